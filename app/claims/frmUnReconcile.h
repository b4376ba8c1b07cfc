#pragma once
#include <QDate>
#include <QDialog>

class QListWidget;
class QPushButton;

namespace quill {

struct Session;
class WindowSkeleton;

// "UnReconcile": every claim with its total and dates; undoes the reconciliation of the claim
// day chosen, so that its donations can be claimed again.
class frmUnReconcile : public QDialog {
    Q_OBJECT
public:
    frmUnReconcile(Session &s, QWidget *parent = nullptr);

    // Every claim, oldest first, each line carrying its claim day.
    void LoadClaims();

private:
    void okClicked();

    Session &m_s;
    WindowSkeleton *m_window;
    QListWidget *lstClaims;
    QPushButton *cmdOK;
    QPushButton *cmdExit;
};

void ShowUnReconcile(Session &s, QWidget *parent);

} // namespace quill
