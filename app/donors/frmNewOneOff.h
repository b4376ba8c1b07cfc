#pragma once
#include "app/donors/NameAddressRows.h"
#include "engine/donations/OneOff.h"
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace quill {

struct Session;
class WindowSkeleton;

// A donation from a person who gives once, entered together with the person's donor record
// (a new one-off donor, or one found with Find). The donor fields stay filled after a save
// so more donations from the same person follow at once.
class frmNewOneOff : public QDialog {
    Q_OBJECT
public:
    frmNewOneOff(Session &s, QWidget *parent = nullptr);

private:
    OneOffForm gather() const;
    void showForm(const OneOffForm &form);
    void dateLostFocus();
    void amountLostFocus();
    void fundLostFocus();
    void findClicked();
    void saveClicked();
    void clearClicked();

    Session &m_s;
    NameAddressBoxes m_names;
    QLineEdit *txtDate, *txtDonationReference, *txtFund, *txtAmount;
    QCheckBox *chkDuplicate;
    QPushButton *cmdFind, *cmdSave, *cmdCancel, *cmdExit, *cmdHelp;
    WindowSkeleton *m_window;
};

// The main window's "One-off donation".
void ShowNewOneOff(Session &s, QWidget *parent);

} // namespace quill
