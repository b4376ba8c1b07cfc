/*
 * Builds the regular donations processing window. It has a list of plans filtered by four
 * frequency check boxes, a panel with the payment of the picked plan, and buttons to record, skip,
 * create, amend, delete, print or preview. FillPlanList reads the plans that match the ticked
 * boxes into a KeyedLineModel keyed by [RD Reference]. Picking a line runs listClicked, which
 * loads that plan, fills the panel and keeps the plan in m_selected. OK and Skip pass the panel
 * and m_selected to ProcessPayment, and unless the outcome is Refused they refill the list and
 * empty the panel.
 */
#include "app/regular/frmDoRegularDonations.h"
#include "app/base/Activation.h"
#include "app/base/Controls.h"
#include "app/base/LineList.h"
#include "app/base/WindowSkeleton.h"
#include "app/regular/frmAmendRegularDonation.h"
#include "app/regular/frmRegularDonations.h"
#include "engine/core/Format.h"
#include "engine/donors/DonorNames.h"
#include "engine/core/Session.h"
#include "engine/regular/RegularList.h"
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <memory>

namespace quill {

namespace {
const QString kHelpTopic = QStringLiteral("/Donations/Regular_donations_form");
} // namespace

frmDoRegularDonations::frmDoRegularDonations(Session &s, QWidget *parent)
    : QDialog(parent), m_s(s), m_window(new WindowSkeleton(s, this, kHelpTopic))
{
    m_window->frame(QStringLiteral("frmDoRegularDonations"), RegularText::Caption, WindowSkeleton::TitleAndClose);

    // The column headings, in the list's own fixed-pitch font so they stand over their columns.
    lblHeadings = new QLabel(QStringLiteral("  ") + PadTo(QStringLiteral("Name of donor"), 23) +
                                 PadTo(QStringLiteral("Date due"), 12) + PadTo(QStringLiteral("Reference"), 12) +
                                 PadTo(QStringLiteral("Fund"), 18) + QStringLiteral("Amount").rightJustified(12),
                             this);
    lblHeadings->setObjectName(QStringLiteral("lblHeadings"));
    lblHeadings->setFont(ListFont());
    lstRegularDonations = NamedLineList(this, QStringLiteral("lstRegularDonations"),
                                        QStringLiteral("Regular donations"), QAbstractItemView::SingleSelection);
    SetTip(lstRegularDonations, QStringLiteral("Use left button to select donation"));
    // The model is created with the list view as its parent.
    m_model = new KeyedLineModel(lstRegularDonations);
    lstRegularDonations->setModel(m_model);
    // Wide enough for 96 characters in the list font, more than the 79 of the heading line.
    lstRegularDonations->setMinimumWidth(QFontMetrics(ListFont()).horizontalAdvance(QString(96, u'x')));

    auto *show = new QLabel(QStringLiteral("Show"), this);
    chkAnnual = NamedCheckBox(this, QStringLiteral("chkAnnual"), QStringLiteral("&Annual"));
    chkQuarterly = NamedCheckBox(this, QStringLiteral("chkQuarterly"), QStringLiteral("&Quarterly"));
    chkMonthly = NamedCheckBox(this, QStringLiteral("chkMonthly"), QStringLiteral("&Monthly"));
    chkWeekly = NamedCheckBox(this, QStringLiteral("chkWeekly"), QStringLiteral("&Weekly"));
    cmdNew = NamedButton(this, QStringLiteral("cmdNew"), QStringLiteral("&New"));
    SetTip(cmdNew, QStringLiteral("Create a new Regular Donation"));
    cmdAmend = NamedButton(this, QStringLiteral("cmdAmend"), QStringLiteral("Am&end"));
    SetTip(cmdAmend, QStringLiteral("Amend this and all subsequent donations"));
    cmdDelete = NamedButton(this, QStringLiteral("cmdDelete"), QStringLiteral("&Delete"));
    SetTip(cmdDelete, QStringLiteral("Delete this Regular Donation"));
    cmdPrint = NamedButton(this, QStringLiteral("cmdPrint"), QStringLiteral("&Print"));
    cmdPreview = NamedButton(this, QStringLiteral("cmdPreview"), QStringLiteral("Pre&view"));
    auto *filters = new QHBoxLayout;
    filters->addWidget(show);
    for (QWidget *w : {static_cast<QWidget *>(chkAnnual), static_cast<QWidget *>(chkQuarterly),
                       static_cast<QWidget *>(chkMonthly), static_cast<QWidget *>(chkWeekly)})
        filters->addWidget(w);
    filters->addStretch(1);
    for (QPushButton *b : {cmdNew, cmdAmend, cmdDelete, cmdPrint, cmdPreview})
        filters->addWidget(b);

    auto *details = new QFormLayout;
    auto addRow = [&](QLineEdit *&box, const char *name, const QString &label) {
        box = NamedBox(this, QLatin1String(name), label);
        details->addRow(NamedLabel(this, QStringLiteral("lbl") + QLatin1String(name).mid(3), label, box), box);
    };
    addRow(txtDonorName, "txtDonorName", QStringLiteral("Donor Name"));
    addRow(txtDonationReference, "txtDonationReference", QStringLiteral("Reference"));
    addRow(txtFund, "txtFund", QStringLiteral("Fund"));
    addRow(txtFrequency, "txtFrequency", QStringLiteral("Frequency"));
    for (QLineEdit *box : {txtDonorName, txtDonationReference, txtFund, txtFrequency})
        box->setReadOnly(true);
    addRow(txtAmount, "txtAmount", QStringLiteral("Amount &received"));
    txtAmount->setAlignment(Qt::AlignRight);
    // The amount box, and the date box below, are capped at the width of 18 zeros in the dialog
    // font.
    txtAmount->setMaximumWidth(QFontMetrics(font()).horizontalAdvance(QString(18, u'0')));
    // The date row carries its two small buttons.
    txtActualDate = NamedBox(this, QStringLiteral("txtActualDate"), QStringLiteral("Date actually re&ceived"));
    SetTip(txtActualDate, QStringLiteral("Enter date donation actually received"));
    txtActualDate->setMaximumWidth(QFontMetrics(font()).horizontalAdvance(QString(18, u'0')));
    cmdPlusDate = NamedButton(this, QStringLiteral("cmdPlusDate"), QStringLiteral("&+"));
    SetTip(cmdPlusDate, QStringLiteral("Increase date actually received by one day"));
    cmdMinusDate = NamedButton(this, QStringLiteral("cmdMinusDate"), QStringLiteral("&-"));
    SetTip(cmdMinusDate, QStringLiteral("Decrease date actually received by one day"));
    for (QPushButton *b : {cmdPlusDate, cmdMinusDate})
        b->setMaximumWidth(QFontMetrics(font()).horizontalAdvance(QStringLiteral("+")) * 4 + 12);
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(txtActualDate);
    dateRow->addWidget(cmdPlusDate);
    dateRow->addWidget(cmdMinusDate);
    dateRow->addStretch(1);
    // The date box is made with NamedBox rather than addRow, because its row is a layout that
    // holds the box and the two buttons.
    details->addRow(NamedLabel(this, QStringLiteral("lblActualDate"), QStringLiteral("Date actually re&ceived"),
                               txtActualDate),
                    dateRow);

    cmdOK = NamedButton(this, QStringLiteral("cmdOK"), QStringLiteral("&OK"));
    cmdSkip = NamedButton(this, QStringLiteral("cmdSkip"), QStringLiteral("&Skip"));
    SetTip(cmdSkip, QStringLiteral("Update the date without creating the donation"));
    cmdExit = NamedButton(this, QStringLiteral("cmdExit"), QStringLiteral("E&xit"));
    cmdHelp = NamedButton(this, QStringLiteral("cmdHelp"), QStringLiteral("&Help"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {cmdOK, cmdSkip, cmdExit, cmdHelp})
        buttons->addWidget(b);
    // Enter in a box must not record a payment by itself.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblHeadings);
    layout->addWidget(lstRegularDonations, 1);
    layout->addLayout(filters);
    layout->addLayout(details);
    layout->addLayout(buttons);

    // Ticked or cleared by any means (a click, Space, a screen reader's "Toggle"), the list follows.
    for (QCheckBox *c : {chkAnnual, chkQuarterly, chkMonthly, chkWeekly})
        connect(c, &QCheckBox::toggled, this, [this] { m_window->runCommand([this] { FillPlanList(); }); });
    // A line picked with the mouse or the arrow keys.
    connect(lstRegularDonations->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        // m_filling is true while FillPlanList clears and reloads the model, so the current-item
        // changes that causes are not taken as the user's pick.
        if (!m_filling)
            m_window->run([this] { listClicked(); });
    });
    // A click is handled as well because clicking the line that is already current emits no
    // currentChanged; the click still reloads the panel.
    connect(lstRegularDonations, &QListView::clicked, this, [this] { m_window->run([this] { listClicked(); }); });
    m_window->lostFocus(txtActualDate, [this] { actualDateLostFocus(); });
    m_window->lostFocus(txtAmount, [this] { amountLostFocus(); });
    m_window->command(cmdPlusDate, [this] { shiftDate(1); });
    m_window->command(cmdMinusDate, [this] { shiftDate(-1); });
    // OK and Skip share processPayment; the flag tells ProcessPayment whether to create the
    // donation or only move the plan's date.
    m_window->command(cmdOK, [this] { processPayment(false); });
    m_window->command(cmdSkip, [this] { processPayment(true); });
    m_window->command(cmdNew, [this] { newClicked(); });
    m_window->command(cmdAmend, [this] { amendClicked(); });
    m_window->command(cmdDelete, [this] { deleteClicked(); });
    m_window->command(cmdPrint, [this] { printClicked(); });
    m_window->command(cmdPreview, [this] { previewClicked(); });
    m_window->command(cmdExit, [this] { accept(); });
    m_window->helpCommand(cmdHelp);
    // Hidden by Exit and shown again by the next command: that opening is an activation too.
    m_window->activated([this] { activated(); }, Showings::Every);
}

void frmDoRegularDonations::activated()
{
    // All four boxes are ticked again at each showing, so filters from the last visit do not carry
    // over.
    for (QCheckBox *c : {chkAnnual, chkQuarterly, chkMonthly, chkWeekly}) {
        const QSignalBlocker quiet(c); // one fill below, not one per box
        c->setChecked(true);
    }
    FillPlanList();
    ClearPaymentFields();
}

void frmDoRegularDonations::FillPlanList()
{
    // PlanFilter takes one flag per check box, copied as they stand; if none is ticked, every flag
    // is false.
    PlanFilter f;
    f.annual = chkAnnual->isChecked();
    f.quarterly = chkQuarterly->isChecked();
    f.monthly = chkMonthly->isChecked();
    f.weekly = chkWeekly->isChecked();
    // The clear is wrapped in m_filling so the change of current index it causes does not call
    // listClicked.
    m_filling = true;
    m_model->clear();
    m_filling = false;
    // The plans are read whole in one query, keyed by [RD Reference]; a line looks up its
    // donor's name only when the list draws it (a large charity has thousands of plans, and
    // thousands of lookups scattered over the donor table would cost many times the query).
    auto rows = std::make_shared<const std::vector<PlanListRow>>(PlanListRows(m_s, f));
    std::vector<qint32> keys;
    keys.reserve(rows->size());
    for (const PlanListRow &r : *rows)
        keys.push_back(r.rdReference);
    m_filling = true;
    // Each line is built when the list needs it, from its row index. For example, row 5 takes
    // (*rows)[5], looks up that plan's donor name, and PlanRowText formats the line. The key
    // argument is ignored, so keys and rows must stay in the same order, as the loop above keeps
    // them.
    m_model->setKeys(m_s.Db, std::move(keys), KeyedLineModel::ByLine([this, rows](qint32, size_t row) {
                         const PlanListRow &plan = (*rows)[row];
                         return PlanRowText(m_s, plan, DonorDisplayName(m_s.Db, plan.donor));
                     }));
    // No line stays selected after a refill, so Amend, Delete, OK and Skip see no selection until
    // the user picks again.
    lstRegularDonations->selectionModel()->clear();
    m_filling = false;
}

void frmDoRegularDonations::ClearPaymentFields()
{
    // The frequency box is not among those emptied; it keeps its last text, which listClicked
    // passes to ShowPayment.
    for (QLineEdit *box : {txtDonorName, txtActualDate, txtAmount, txtFund, txtDonationReference})
        box->clear();
}

std::optional<qint32> frmDoRegularDonations::selectedLine() const
{
    const QModelIndexList rows = lstRegularDonations->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    // keyAt turns the first selected row into its [RD Reference]; with nothing selected the result
    // is empty, and Amend, Delete and processPayment treat that as no pick.
    return m_model->keyAt(rows.constFirst().row());
}

void frmDoRegularDonations::listClicked()
{
    const std::optional<qint32> rd = selectedLine();
    if (!rd)
        return;
    // The plan is read afresh rather than taken from the list rows, so the panel shows the stored
    // state at the moment of the pick.
    const std::optional<Plan> plan = LoadPlan(m_s.Db, *rd);
    if (!plan) {
        m_s.prompter->message(RegularText::PlanGone);
        return;
    }
    const PaymentForm f = ShowPayment(m_s, *plan, txtFrequency->text());
    txtDonorName->setText(f.donorName);
    txtAmount->setText(f.amount);
    txtDonationReference->setText(f.reference);
    txtFund->setText(f.fund);
    txtActualDate->setText(f.actualDate);
    txtFrequency->setText(f.frequency);
    // m_selected keeps the plan's reference, donor and next due date; actualDateLostFocus uses the
    // due date, and processPayment hands the whole record to ProcessPayment.
    m_selected = {plan->rdReference, plan->donor, plan->next};
}

void frmDoRegularDonations::actualDateLostFocus()
{
    // The due date of the last picked plan goes to ActualDateText together with the typed text.
    txtActualDate->setText(ActualDateText(m_s, txtActualDate->text(), m_selected.due));
}

void frmDoRegularDonations::amountLostFocus()
{
    txtAmount->setText(ActualAmountText(m_s, txtAmount->text()));
}

void frmDoRegularDonations::shiftDate(int days)
{
    txtActualDate->setText(ShiftedDateText(m_s, txtActualDate->text(), days));
}

void frmDoRegularDonations::processPayment(bool skip)
{
    PaymentForm f;
    f.actualDate = txtActualDate->text();
    f.amount = txtAmount->text();
    f.reference = txtDonationReference->text();
    f.fund = txtFund->text();
    const std::optional<SelectedPayment> selected =
        selectedLine() ? std::optional<SelectedPayment>(m_selected) : std::nullopt;
    // After a Refused outcome the panel keeps what the user typed; any other outcome refills the
    // list and empties the panel.
    if (ProcessPayment(m_s, selected, f, skip) == PaymentOutcome::Refused)
        return;
    FillPlanList();
    ClearPaymentFields();
}

void frmDoRegularDonations::newClicked()
{
    // The list is not refilled here after ShowRegularSetup returns.
    OpenChildWindow(this, [this] { ShowRegularSetup(m_s, this); });
}

void frmDoRegularDonations::amendClicked()
{
    const std::optional<qint32> rd = selectedLine();
    if (!rd) {
        m_s.prompter->message(QStringLiteral("Please select a donation to amend"));
        return;
    }
    // Amend opens for the selected plan's reference; the list is not refilled here after it
    // returns.
    OpenChildWindow(this, [&] { ShowAmendRegularDonation(m_s, this, *rd); });
}

void frmDoRegularDonations::deleteClicked()
{
    const std::optional<qint32> rd = selectedLine();
    if (!rd) {
        m_s.prompter->message(QStringLiteral("Please select a donation to delete"));
        return;
    }
    // When DeletePlan returns false, the list and the panel stay as they are.
    if (!DeletePlan(m_s, *rd))
        return;
    // The panel is emptied first, then the refill drops the deleted plan's line and any selection.
    ClearPaymentFields();
    FillPlanList();
}

void frmDoRegularDonations::printClicked()
{
    PrintPlanList(m_s, this);
}

void frmDoRegularDonations::previewClicked()
{
    PreviewPlanList(m_s, this);
}

void ShowDoRegularDonations(Session &s, QWidget *parent)
{
    OwnedWindow<frmDoRegularDonations> w(s, parent);
    // Exit accepts the dialog and ends exec; the activated handler ticks all four boxes and
    // refills at the next showing.
    w->exec();
}

} // namespace quill
