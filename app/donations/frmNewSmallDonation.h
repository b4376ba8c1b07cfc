#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace quill {

struct Session;
class WindowSkeleton;

// Creates an aggregated small donation, or amends one. The opener sets Inserting and Number
// before showing it. Creating, the window stays open after each save for the next entry;
// amending, it closes after a save or Cancel.
class frmNewSmallDonation : public QDialog {
    Q_OBJECT
public:
    frmNewSmallDonation(Session &s, QWidget *parent = nullptr);

    bool Inserting = true;
    qint32 Number = -1;

    static inline const QString kCaption = QStringLiteral("New Aggregated small donations");

private:
    void load();
    void ClearAggregateFields();
    void fundLostFocus();
    void okClicked();
    void cancelClicked();

    Session &m_s;
    WindowSkeleton *m_window;
    QLineEdit *txtDetails;
    QLineEdit *txtFund;
    QLineEdit *txtDateFrom;
    QLineEdit *txtDateTo;
    QLineEdit *txtAmount;
    QPushButton *cmdOK;
    QPushButton *cmdCancel;
    QPushButton *cmdExit;
    QPushButton *cmdHelp;
};

// The main window's "Create new aggregated small donation".
void ShowNewSmallDonation(Session &s, QWidget *parent);

} // namespace quill
