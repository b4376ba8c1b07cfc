/*
 * Builds the window that sets up standing plans: a donor list, boxes for the plan, a frequency
 * choice, and Save, Cancel, Exit and Help. The boxes and m_form meet in two methods: gather reads
 * every box into a copy of m_form, and showForm writes a form back into both m_form and the boxes.
 * Most handlers gather, hand the form to an engine step (ShowFinalPayment,
 * NumberOfPaymentsLostFocus, SavePlan, ClearPlanFields) and show what comes back. Every handler
 * runs through the WindowSkeleton, and the donor list is refilled at each activation.
 */
#include "app/regular/frmRegularDonations.h"
#include "app/admin/CheckFund.h"
#include "app/base/Controls.h"
#include "app/base/DonorList.h"
#include "app/base/LineList.h"
#include "app/base/WindowSkeleton.h"
#include "engine/core/Session.h"
#include "engine/core/TypedEntry.h"
#include "engine/donors/DonorList.h"
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quill {

namespace {
const QString kHelpTopic = QStringLiteral("/Donations/Setup_Regular_Donations");
} // namespace

frmRegularDonations::frmRegularDonations(Session &s, QWidget *parent)
    : QDialog(parent), m_s(s), m_window(new WindowSkeleton(s, this, kHelpTopic))
{
    m_window->frame(QStringLiteral("frmRegularDonations"), RegularText::SetupCaption, WindowSkeleton::TitleAndClose);

    lstDonors = NamedLineList(this, QStringLiteral("lstDonors"), QString(), QAbstractItemView::SingleSelection);
    DonorListModelOf(lstDonors);
    // Wide enough for 80 'x' characters in the list font, so a whole donor line shows.
    lstDonors->setMinimumWidth(QFontMetrics(ListFont()).horizontalAdvance(QString(80, u'x')));
    auto *donorsLabel = NamedLabel(this, QStringLiteral("lblDonors"), QStringLiteral("&Donors"), lstDonors);

    auto *form = new QFormLayout;
    // The label's name is "lbl" plus the box's name after its first three characters, so "txtFund"
    // gets "lblFund".
    auto addRow = [&](QLineEdit *&box, const char *name, const QString &label) {
        box = NamedBox(this, QLatin1String(name), label);
        form->addRow(NamedLabel(this, QStringLiteral("lbl") + QLatin1String(name).mid(3), label, box), box);
    };
    addRow(txtDonorRef, "txtDonorRef", QStringLiteral("Donor Reference"));
    addRow(txtDonorName, "txtDonorName", QStringLiteral("Donor Name"));
    addRow(txtAmount, "txtAmount", QStringLiteral("&Amount"));
    addRow(txtDonationReference, "txtDonationReference", QStringLiteral("&Reference"));
    addRow(txtFund, "txtFund", QStringLiteral("&Fund"));
    addRow(txtFirstPayment, "txtFirstPayment", QStringLiteral("First &Payment Date"));
    addRow(txtNumberOfPayments, "txtNumberOfPayments", QStringLiteral("N&umber of payments"));
    SetTip(txtNumberOfPayments, QStringLiteral("Leave empty for an unlimited number of payments"));
    addRow(txtFinalPayment, "txtFinalPayment", QStringLiteral("Final payment"));
    // These boxes are shown, not typed in: the donor boxes come from the list through
    // donorClicked, and the final payment comes from the engine through showForm.
    for (QLineEdit *box : {txtDonorRef, txtDonorName, txtFinalPayment})
        box->setEnabled(false);
    txtFinalPayment->setFrame(false);
    // Typing stops at 10 characters; pasted text is cut the same way.
    txtDonationReference->setMaxLength(10);
    // Only the starting text; once the box is emptied, fundLostFocus puts in the session's default
    // fund name instead.
    txtFund->setText(QStringLiteral("General"));

    Frame1 = new QGroupBox(QStringLiteral("Frequency"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto *frequencies = new QHBoxLayout(Frame1);
    // Each radio button carries its interval code, and choosing it runs frequencyClicked with that
    // code as a command of the window.
    const auto option = [&](const char *name, const QString &text, const QString &code) {
        QRadioButton *o = NamedOption(Frame1, QLatin1String(name), text);
        frequencies->addWidget(o);
        OnChosen(o, [this, code] { m_window->runCommand([this, code] { frequencyClicked(code); }); });
        return o;
    };
    optWeekly = option("optWeekly", QStringLiteral("&Weekly"), IntervalCode::Weekly);
    optMonthly = option("optMonthly", QStringLiteral("&Monthly"), IntervalCode::Monthly);
    optQuarterly = option("optQuarterly", QStringLiteral("&Quarterly"), IntervalCode::Quarterly);
    optAnnually = option("optAnnually", QStringLiteral("Annua&lly"), IntervalCode::Yearly);
    SetOption(optMonthly);

    cmdSave = NamedButton(this, QStringLiteral("cmdSave"), QStringLiteral("&Save"));
    cmdCancel = NamedButton(this, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"));
    cmdExit = NamedButton(this, QStringLiteral("cmdExit"), QStringLiteral("E&xit"));
    cmdHelp = NamedButton(this, QStringLiteral("cmdHelp"), QStringLiteral("&Help"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {cmdSave, cmdCancel, cmdExit, cmdHelp}) {
        // Without auto-default, Enter in a box does not press whichever button last had focus.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(donorsLabel);
    layout->addWidget(lstDonors, 1);
    layout->addLayout(form);
    layout->addWidget(Frame1);
    layout->addLayout(buttons);

    // Both signals are needed: currentChanged follows keyboard moves, while clicked catches a
    // click on the line that is already current, which changes nothing.
    connect(lstDonors->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { m_window->run([this] { donorClicked(); }); });
    connect(lstDonors, &QListView::clicked, this, [this] { m_window->run([this] { donorClicked(); }); });
    m_window->lostFocus(txtFirstPayment, [this] { firstPaymentLostFocus(); });
    m_window->lostFocus(txtFund, [this] { fundLostFocus(); });
    m_window->lostFocus(txtNumberOfPayments, [this] { numberLostFocus(); });
    m_window->command(cmdSave, [this] { saveClicked(); });
    m_window->command(cmdCancel, [this] { cancelClicked(); });
    m_window->command(cmdExit, [this] { exitClicked(); });
    m_window->helpCommand(cmdHelp);
    // Donors added or deleted since the last showing appear or go.
    m_window->activated([this] { FillDonorList(lstDonors, m_s, AllButOneOffDonors); }, Showings::Every);
}

PlanSetupForm frmRegularDonations::gather() const
{
    // Starting from m_form keeps what no box holds, such as the frequency code.
    PlanSetupForm f = m_form;
    f.donorRef = txtDonorRef->text();
    f.donorName = txtDonorName->text();
    f.amount = txtAmount->text();
    f.reference = txtDonationReference->text();
    f.fund = txtFund->text();
    f.firstPayment = txtFirstPayment->text();
    f.numberOfPayments = txtNumberOfPayments->text();
    f.finalPayment = txtFinalPayment->text();
    return f;
}

void frmRegularDonations::showForm(const PlanSetupForm &f)
{
    // m_form is replaced first, so the next gather starts from this form.
    m_form = f;
    txtDonorRef->setText(f.donorRef);
    txtDonorName->setText(f.donorName);
    txtAmount->setText(f.amount);
    txtDonationReference->setText(f.reference);
    txtFund->setText(f.fund);
    txtFirstPayment->setText(f.firstPayment);
    txtNumberOfPayments->setText(f.numberOfPayments);
    txtFinalPayment->setText(f.finalPayment);
    SetOption(optWeekly, f.intervalCode == IntervalCode::Weekly);
    SetOption(optMonthly, f.intervalCode == IntervalCode::Monthly);
    SetOption(optQuarterly, f.intervalCode == IntervalCode::Quarterly);
    SetOption(optAnnually, f.intervalCode == IntervalCode::Yearly);
}

void frmRegularDonations::donorClicked()
{
    const std::optional<qint32> donor = SelectedDonor(lstDonors);
    // With no line selected, the donor boxes keep what they show.
    if (!donor)
        return;
    const auto boxes = DonorBoxes(m_s.Db, *donor);
    // A donor that DonorBoxes finds nothing for empties both boxes.
    txtDonorRef->setText(boxes ? boxes->first : QString());
    txtDonorName->setText(boxes ? boxes->second : QString());
}

void frmRegularDonations::frequencyClicked(const QString &code)
{
    // The new code goes into the gathered form before ShowFinalPayment works on it, so the final
    // payment shown follows the frequency just chosen.
    PlanSetupForm f = gather();
    f.intervalCode = code;
    ShowFinalPayment(f);
    showForm(f);
}

void frmRegularDonations::firstPaymentLostFocus()
{
    txtFirstPayment->setText(FormatDateText(m_s, txtFirstPayment->text()));
}

void frmRegularDonations::fundLostFocus()
{
    // An empty fund becomes the session's default before CheckFund sees it; the box then shows
    // whatever name CheckFund returns.
    if (txtFund->text().isEmpty())
        txtFund->setText(m_s.DefaultFundName);
    txtFund->setText(CheckFund(m_s, this, txtFund->text()));
}

void frmRegularDonations::numberLostFocus()
{
    PlanSetupForm f = gather();
    NumberOfPaymentsLostFocus(m_s, f);
    showForm(f);
}

void frmRegularDonations::saveClicked()
{
    PlanSetupForm f = gather();
    // The form as SavePlan leaves it is shown, so the window is ready for the next plan without
    // closing.
    SavePlan(m_s, f);
    showForm(f);
}

void frmRegularDonations::cancelClicked()
{
    // A fresh form, passed through ClearPlanFields, replaces m_form as well as the boxes, so no
    // frequency or count is carried over.
    PlanSetupForm f;
    ClearPlanFields(m_s, f);
    showForm(f);
}

void frmRegularDonations::exitClicked()
{
    // A half-typed plan keeps the window open; the user must Cancel or Save first.
    if (FormHasData(gather())) {
        m_s.prompter->message(QStringLiteral("Data on form - please Cancel or press OK"));
        return;
    }
    accept();
}

void frmRegularDonations::reject()
{
    // Routed through the same command path as the Exit button, so Esc and the close box get the
    // same half-typed-plan check.
    m_window->runCommand([this] { exitClicked(); });
}

void ShowRegularSetup(Session &s, QWidget *parent)
{
    OwnedWindow<frmRegularDonations> w(s, parent);
    w->exec();
}

} // namespace quill
