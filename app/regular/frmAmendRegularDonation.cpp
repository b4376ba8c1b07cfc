/*
 * Builds the amend dialog for one regular donation plan. setPlan stores the plan's reference. Each
 * activation reads the plan with LoadPlan and fills the seven boxes from the form the engine's
 * ShowPlan returns. When the amount or next-payment box loses focus, its text is checked against
 * the plan read. OK gathers the editable fields into an AmendForm for SaveAmendment and accepts
 * only when the outcome is Saved.
 */
#include "app/regular/frmAmendRegularDonation.h"
#include "app/base/Controls.h"
#include "app/base/WindowSkeleton.h"
#include "engine/core/Session.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quill {

namespace {
const QString kHelpTopic = QStringLiteral("/Donations/Amend_Regular_Donation_Form");
} // namespace

frmAmendRegularDonation::frmAmendRegularDonation(Session &s, QWidget *parent)
    : QDialog(parent), m_s(s), m_window(new WindowSkeleton(s, this, kHelpTopic))
{
    m_window->frame(QStringLiteral("frmAmendRegularDonation"), RegularText::AmendCaption,
                    WindowSkeleton::TitleAndClose);

    auto *form = new QFormLayout;
    auto addRow = [&](QLineEdit *&box, const char *name, const QString &label) {
        box = NamedBox(this, QLatin1String(name), label);
        // The label is named lbl plus the box name after its first three letters; for example,
        // txtFund gets lblFund.
        form->addRow(NamedLabel(this, QStringLiteral("lbl") + QLatin1String(name).mid(3), label, box), box);
    };
    addRow(txtDonor, "txtDonor", QStringLiteral("Donor name"));
    addRow(txtDonationReference, "txtDonationReference", QStringLiteral("&Reference"));
    addRow(txtFund, "txtFund", QStringLiteral("Fund"));
    addRow(txtFrequency, "txtFrequency", QStringLiteral("Frequency"));
    addRow(txtAmount, "txtAmount", QStringLiteral("&Amount"));
    addRow(txtNextPayment, "txtNextPayment", QStringLiteral("Date of &next payment"));
    addRow(txtLastPayment, "txtLastPayment", QStringLiteral("Date of last payment"));
    // Donor, frequency and last payment are disabled, while fund is only read-only, so fund can
    // still take the focus and its text can be selected but not edited.
    for (QLineEdit *box : {txtDonor, txtFrequency, txtLastPayment})
        box->setEnabled(false);
    txtFund->setReadOnly(true);
    // Wide enough for 32 'x' characters in the dialog font.
    txtDonor->setMinimumWidth(QFontMetrics(font()).horizontalAdvance(QString(32, u'x')));

    cmdSave = NamedButton(this, QStringLiteral("cmdSave"), QStringLiteral("&OK"));
    cmdCancel = NamedButton(this, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"));
    cmdHelp = NamedButton(this, QStringLiteral("cmdHelp"), QStringLiteral("&Help"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {cmdSave, cmdCancel, cmdHelp}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    m_window->lostFocus(txtAmount, [this] { amountLostFocus(); });
    m_window->lostFocus(txtNextPayment, [this] { nextPaymentLostFocus(); });
    m_window->command(cmdSave, [this] { saveClicked(); });
    m_window->command(cmdCancel, [this] { QDialog::reject(); });
    m_window->helpCommand(cmdHelp);
    m_window->activated([this] { ShowPlan(); }, Showings::Every);
}

void frmAmendRegularDonation::ShowPlan()
{
    m_plan = LoadPlan(m_s.Db, m_rd);
    // If the plan no longer loads, a message is shown and m_plan stays empty, so the lost-focus
    // handlers do nothing and the boxes keep their old texts.
    if (!m_plan) {
        m_s.prompter->message(RegularText::PlanGone);
        return;
    }
    // The namespace is written out because the member ShowPlan would otherwise hide the free
    // function; the current frequency text goes in with the plan.
    const AmendForm f = quill::ShowPlan(m_s, *m_plan, txtFrequency->text());
    txtDonor->setText(f.donor);
    txtDonationReference->setText(f.reference);
    txtFund->setText(f.fund);
    txtFrequency->setText(f.frequency);
    txtAmount->setText(f.amount);
    txtNextPayment->setText(f.nextPayment);
    txtLastPayment->setText(f.lastPayment);
}

AmendForm frmAmendRegularDonation::gather() const
{
    AmendForm f;
    // Only the four editable fields go into the form; donor, frequency and last payment are not
    // read back.
    f.reference = txtDonationReference->text();
    f.fund = txtFund->text();
    f.amount = txtAmount->text();
    f.nextPayment = txtNextPayment->text();
    return f;
}

void frmAmendRegularDonation::amountLostFocus()
{
    // With no plan loaded there is nothing to check the amount against, so the text stays as
    // typed.
    if (m_plan)
        txtAmount->setText(AmendAmountText(m_s, *m_plan, txtAmount->text()));
}

void frmAmendRegularDonation::nextPaymentLostFocus()
{
    if (m_plan)
        txtNextPayment->setText(AmendNextPaymentText(m_s, *m_plan, txtNextPayment->text()));
}

void frmAmendRegularDonation::saveClicked()
{
    // Any other outcome leaves the dialog open with the user's entries in place.
    if (SaveAmendment(m_s, m_rd, gather()) == AmendOutcome::Saved)
        accept();
}

void ShowAmendRegularDonation(Session &s, QWidget *parent, qint32 rdReference)
{
    OwnedWindow<frmAmendRegularDonation> w(s, parent);
    // setPlan must come before exec, because the showing runs ShowPlan, which loads the plan
    // numbered m_rd.
    w->setPlan(rdReference);
    w->exec();
}

} // namespace quill
