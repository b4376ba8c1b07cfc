#pragma once
#include "engine/regular/RegularPlans.h"
#include <QDialog>

class QGroupBox;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;

namespace quill {

struct Session;
class WindowSkeleton;

// Sets up new standing plans, one per Save; the window stays open for the next plan. Exit
// hides it (refused while the boxes hold a plan half typed), so it keeps what it holds until
// it is shown again; its donor list is read afresh at every showing.
class frmRegularDonations : public QDialog {
    Q_OBJECT
public:
    frmRegularDonations(Session &s, QWidget *parent = nullptr);

    void reject() override; // Esc and the close box act as Exit

private:
    PlanSetupForm gather() const;
    void showForm(const PlanSetupForm &f);
    void donorClicked();
    void frequencyClicked(const QString &code);
    void firstPaymentLostFocus();
    void fundLostFocus();
    void numberLostFocus();
    void saveClicked();
    void cancelClicked();
    void exitClicked();

    Session &m_s;
    WindowSkeleton *m_window;
    PlanSetupForm m_form; // the window's state: the frequency code and the count last read
    QListView *lstDonors;
    QLineEdit *txtDonorRef, *txtDonorName, *txtAmount, *txtDonationReference, *txtFund, *txtFirstPayment,
        *txtNumberOfPayments, *txtFinalPayment;
    QGroupBox *Frame1;
    QRadioButton *optWeekly, *optMonthly, *optQuarterly, *optAnnually;
    QPushButton *cmdSave, *cmdCancel, *cmdExit, *cmdHelp;
};

// The processing window's New: the set-up window it keeps.
void ShowRegularSetup(Session &s, QWidget *parent);

} // namespace quill
