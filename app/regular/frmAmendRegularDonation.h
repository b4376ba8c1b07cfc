#pragma once
#include "engine/regular/RegularPlans.h"
#include <QDialog>
#include <optional>

class QLineEdit;
class QPushButton;

namespace quill {

struct Session;
class WindowSkeleton;

// Changes a standing plan for every payment not yet processed: its reference, amount and next
// payment (the donor, fund and frequency are shown, fixed). OK and Cancel hide the window; each
// showing reads the plan afresh, so nothing typed survives a Cancel.
class frmAmendRegularDonation : public QDialog {
    Q_OBJECT
public:
    frmAmendRegularDonation(Session &s, QWidget *parent = nullptr);

    // The plan to amend, by its [RD Reference], handed over before the window is shown.
    void setPlan(qint32 rdReference) { m_rd = rdReference; }

private:
    AmendForm gather() const;
    void ShowPlan();
    void amountLostFocus();
    void nextPaymentLostFocus();
    void saveClicked();

    Session &m_s;
    WindowSkeleton *m_window;
    qint32 m_rd = 0;
    std::optional<Plan> m_plan; // as read at the showing
    QLineEdit *txtDonor, *txtDonationReference, *txtFund, *txtFrequency, *txtAmount, *txtNextPayment, *txtLastPayment;
    QPushButton *cmdSave, *cmdCancel, *cmdHelp;
};

// The processing window's Amend on the plan of the selected line.
void ShowAmendRegularDonation(Session &s, QWidget *parent, qint32 rdReference);

} // namespace quill
