#pragma once
#include <QDialog>

class QListView;
class QPushButton;

namespace quill {

class KeyedLineModel;
struct Session;
class WindowSkeleton;

// Lists the donations not yet acknowledged; OK writes the mail-merge data file for the chosen
// ones (when asked to) and marks them acknowledged. Exit hides the window: the main window
// keeps one, refreshed each time it is shown.
class frmAcknowledge : public QDialog {
    Q_OBJECT
public:
    frmAcknowledge(Session &s, QWidget *parent = nullptr);

    static inline const QString kCaption = QStringLiteral("Acknowledge Donations");

private:
    void RefreshUnacknowledged();
    void okClicked();

    Session &m_s;
    WindowSkeleton *m_window;
    // The donations waiting, one line each with its donation number as item data: a register
    // where thousands wait for a letter opens at once.
    KeyedLineModel *m_model;
    QListView *lstDonations;
    QPushButton *cmdOK;
    QPushButton *cmdExit;
};

// The main window's "Acknowledge Donations".
void ShowAcknowledge(Session &s, QWidget *parent);

} // namespace quill
