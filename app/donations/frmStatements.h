#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;

namespace quill {

struct Session;
class WindowSkeleton;

// Annual statements: the donors to write to, the tax year, and the data file that a word
// processor merges into the letters. Exit hides the window: the main window keeps one, so the
// tax year box and the last file name chosen are there next time; the donor list is read
// afresh at each showing.
class frmStatements : public QDialog {
    Q_OBJECT
public:
    frmStatements(Session &s, QWidget *parent = nullptr);

    static inline const QString kCaption = QStringLiteral("Annual Statements");

private:
    void fillList();
    void showPopup(const QPoint &at);
    void selectAll();
    void invertSelection();
    void mailMergeClicked();

    Session &m_s;
    WindowSkeleton *m_window;
    QLabel *lblStatus;
    QListView *lstDonors;
    QLineEdit *txtTaxYearEnded;
    QPushButton *cmdMailMerge;
    QPushButton *cmdExit;
    QMenu *mnuDonorPopup;
    QString m_lastFile; // proposed again by the file dialog until the program ends
};

// The main window's "Annual Statements".
void ShowStatements(Session &s, QWidget *parent);

} // namespace quill
