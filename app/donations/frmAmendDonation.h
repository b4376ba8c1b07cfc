#pragma once
#include "engine/donations/AmendDonation.h"
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace quill {

struct Session;
class WindowSkeleton;

// Corrects one unclaimed donation. Its owner keeps one window (OwnedWindow), gives it the
// donation with setRS before each showing, and finds it hidden, not closed, afterwards.
class frmAmendDonation : public QDialog {
    Q_OBJECT
public:
    frmAmendDonation(Session &s, QWidget *parent = nullptr);

    // The donation to amend; the boxes show it.
    void setRS(const DonationRecord &rs);
    const DonationRecord &RS() const { return m_rs; }

    void reject() override; // Esc and the close box act as Exit

private:
    AmendDonationForm gather() const;
    void ShowDonation();
    bool DonationChanged() const;
    void saveClicked();
    void exitClicked();

    Session &m_s;
    WindowSkeleton *m_window;
    DonationRecord m_rs;
    QLineEdit *txtDonorName, *txtDonationDate, *txtReference, *txtFund, *txtAmount;
    QPushButton *cmdSave, *cndCancel, *cmdExit, *Command1;
};

} // namespace quill
