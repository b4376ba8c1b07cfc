#pragma once
#include <QDialog>

class QCheckBox;
class QPushButton;

namespace quill {

struct Session;
class WindowSkeleton;

// Brings the stored tax of unclaimed donations into line with their declarations, asking
// about each donation: tax set to nothing where no declaration covers it, worked out where one
// does and none is stored.
class frmCleanUpTax : public QDialog {
    Q_OBJECT
public:
    frmCleanUpTax(Session &s, QWidget *parent = nullptr);

private:
    void okClicked();

    Session &m_s;
    WindowSkeleton *m_window;
    QCheckBox *chkClearTax;
    QCheckBox *chkSetTax;
    QPushButton *cmdOK;
    QPushButton *cmdCancel;
    QPushButton *cmdHelp;
};

void ShowCleanUpTax(Session &s, QWidget *parent);

} // namespace quill
