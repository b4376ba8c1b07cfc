#pragma once
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace quill {

struct Session;
class WindowSkeleton;

// Whether the charity claims as a trust (tax years) or as a company or association (its
// accounting years, ending in the month chosen). Opened modally by the main window and by the
// claim window when no status is stored. There is no Cancel: closing the window any other way
// than OK writes nothing.
class frmTaxStatus : public QDialog {
    Q_OBJECT
public:
    frmTaxStatus(Session &s, QWidget *parent = nullptr);

private:
    void load();
    void trustClicked();
    void okClicked();

    Session &m_s;
    WindowSkeleton *m_window;
    QLabel *lblExplanation;
    QCheckBox *chkTrust;
    QLabel *lblYearEnd;
    QComboBox *cmbYearEnd;
    QPushButton *cmdOK;
};

// The main window's "Set tax status" command, and the claim window's question when no status
// is stored.
void ShowTaxStatus(Session &s, QWidget *parent);

} // namespace quill
