/*
 * Builds the View Tax Claim dialog. The two date boxes bound the claim, and each time one loses
 * focus RefreshClaim rereads the claim from the database. It fills the earliest and latest dates,
 * the per-period lines with their grand totals and the top-up list, and then empties the two donor
 * lists. The claim periods are built once, in the constructor, and kept in m_periods; every fill
 * and every print, export, send and reconcile command reads them together with startDate and
 * endDate. Choosing a line in the period list fills the individual and aggregated donor lists for
 * that one period.
 */
#include "app/claims/frmViewTaxNew.h"
#include "app/base/Controls.h"
#include "app/base/WindowSkeleton.h"
#include "app/base/LineList.h"
#include "app/claims/OnlineProgress.h"
#include "app/claims/frmScheduleChecks.h"
#include "engine/online/OnlineClaim.h"
#include "app/claims/frmTaxStatus.h"
#include "engine/claims/ClaimLines.h"
#include "engine/claims/ClaimOds.h"
#include "engine/claims/ClaimSchedule.h"
#include "engine/claims/ClaimSelection.h"
#include "engine/claims/ClaimSpreadsheet.h"
#include "engine/claims/ClaimTopUps.h"
#include "engine/claims/Reconcile.h"
#include "engine/claims/ScheduleChecks.h"
#include "engine/core/Dates.h"
#include "engine/core/Session.h"
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStringListModel>
#include <QVBoxLayout>

namespace quill {

namespace {

const QString kHelpTopic = QStringLiteral("/Admin/Tax_Reclaim_Form");

// A list of text lines that can run to tens of thousands (every donor of a busy year): a view
// over a list of strings, all lines one height, so a long list costs its texts and no more.
QListView *LineList(QWidget *parent, const QString &name, QStringListModel *model)
{
    // The view comes single-selection with no caption. setModel does not take ownership of the
    // model, so the caller keeps it; here the models are children of the dialog.
    QListView *v = NamedLineList(parent, name, QString(), QAbstractItemView::SingleSelection);
    v->setModel(model);
    return v;
}

// A label standing over (or under) a list's column of `chars` characters.
QLabel *ColumnLabel(QWidget *parent, const QString &name, const QString &text, int chars, Qt::Alignment align)
{
    auto *l = NamedLabel(parent, name, text);
    l->setFont(ListFont());
    // The width is fixed at `chars` zeros in the list font, so columns line up with the list's
    // characters. The font is set on the line before so that the measuring uses it. For example,
    // chars = 12 gives the width of "000000000000".
    l->setFixedWidth(QFontMetrics(l->font()).horizontalAdvance(QString(chars, u'0')));
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

} // namespace

// Builds every widget, lays them out, wires the commands and builds the claim periods once. The
// date boxes and lists stay empty until activated fills them.
frmViewTaxNew::frmViewTaxNew(Session &s, QWidget *parent)
    : QDialog(parent), m_s(s), m_window(new WindowSkeleton(s, this, kHelpTopic))
{
    // No minimise or maximise buttons.
    m_window->frame(QStringLiteral("frmViewTaxNew"), QStringLiteral("View Tax Claim"), WindowSkeleton::TitleAndClose);

    txtStartDate = NamedBox(this, QStringLiteral("txtStartDate"), QString());
    auto *startLabel =
        NamedLabel(this, QStringLiteral("lblStartDate"), QStringLiteral("Donations &from"), txtStartDate);
    txtEndDate = NamedBox(this, QStringLiteral("txtEndDate"), QString());
    auto *endLabel = NamedLabel(this, QStringLiteral("lblEndDate"), QStringLiteral("Donations &up to"), txtEndDate);

    auto *earliestLabel = NamedLabel(this, QStringLiteral("lblEarliest"), QStringLiteral("Earliest donation:"));
    lblEarliestDonation = NamedLabel(this, QStringLiteral("lblEarliestDonation"), QString());
    auto *latestLabel = NamedLabel(this, QStringLiteral("lblLatest"), QStringLiteral("Latest donation:"));
    lblLatestDonation = NamedLabel(this, QStringLiteral("lblLatestDonation"), QString());

    // Columns of a period's line: its two dates and the blanks after them, then the total in
    // 12 characters and the tax in 11.
    // 12 characters and the tax in 11. "Total Donations" is wider than its column and reaches
    // to the left over the blanks.
    constexpr int kDatesChars = 10 + 4 + 10 + 24;
    // kDatesChars is 10 + 4 + 10 + 24 = 48. The From head takes 48 - 3 = 45 characters and the
    // Total head takes 12 + 3 = 15. The two together still end at character 60, where a period
    // line's total column ends.
    auto *headFrom = ColumnLabel(this, QStringLiteral("lblHeadFrom"),
                                 QStringLiteral("From                          to"), kDatesChars - 3, Qt::AlignLeft);
    headFrom->setFont(font()); // its blanks were measured for the window's own font
    auto *headTotal =
        ColumnLabel(this, QStringLiteral("lblHeadTotal"), QStringLiteral("Total Donations"), 12 + 3, Qt::AlignRight);
    // The tax head is as wide as the tax column, 11 characters, so its right edge sits over the
    // tax figures.
    auto *headTax = ColumnLabel(this, QStringLiteral("lblHeadTax"), QStringLiteral("Total tax"), 11, Qt::AlignRight);

    // Row i of this list is period i of m_periods; selectedPeriod and the donor fills rely on that
    // match.
    lstAccountingPeriods = NamedList(this, QStringLiteral("lstAccountingPeriods"), QStringLiteral("Claim periods"));
    lstAccountingPeriods->setFont(ListFont());
    lstAccountingPeriods->setSelectionMode(QAbstractItemView::SingleSelection);

    // The two totals stand under their columns, each with its caption to its left.
    auto *totalLabel = ColumnLabel(this, QStringLiteral("lblTotalDonationCaption"), QStringLiteral("TOTAL DONATION"),
                                   kDatesChars, Qt::AlignRight);
    lblTotalDonation = ColumnLabel(this, QStringLiteral("lblTotalDonation"), QString(), 12, Qt::AlignRight);
    // The captions' widths put each total under its own column. The donation caption is 48
    // characters, so its total fills characters 48 to 60. The tax caption is 48 + 12 = 60, so its
    // total fills 60 to 71.
    auto *taxLabel = ColumnLabel(this, QStringLiteral("lblTotalTaxCaption"), QStringLiteral("TOTAL TAX"),
                                 kDatesChars + 12, Qt::AlignRight);
    lblTotalTax = ColumnLabel(this, QStringLiteral("lblTotalTax"), QString(), 11, Qt::AlignRight);
    // The width was already fixed from the list font in ColumnLabel, so the caption changes font
    // but keeps the same column edge.
    for (QLabel *caption : {totalLabel, taxLabel})
        caption->setFont(font());
    // What the four-year time limit takes from the claim: empty when nothing.
    lblTimeLimit = NamedLabel(this, QStringLiteral("lblTimeLimit"), QString());
    // The time-limit text can be a sentence longer than the window, so it wraps instead of
    // widening the dialog.
    lblTimeLimit->setWordWrap(true);
    // A total stands under its column, and one wider than the column reaches out to the
    // right rather than being cut.
    for (QLabel *total : {lblTotalDonation, lblTotalTax})
        total->setMaximumWidth(QWIDGETSIZE_MAX);
    // A blank between a caption and its total, however wide the total.
    for (QLabel *caption : {totalLabel, taxLabel})
        caption->setContentsMargins(0, 0, QFontMetrics(ListFont()).horizontalAdvance(u'0'), 0);
    // A total is read as the figure it shows; its caption is its description.
    lblTotalDonation->setAccessibleDescription(QStringLiteral("TOTAL DONATION"));
    lblTotalTax->setAccessibleDescription(QStringLiteral("TOTAL TAX"));

    // Top-ups on small donations: a line per tax year and place, the year's limits and time limit
    // under it, and what is claimed in all.
    lstTopUps = NamedList(this, QStringLiteral("lstTopUps"), QStringLiteral("Top-ups on small donations"));
    lstTopUps->setFont(ListFont());
    lstTopUps->setSelectionMode(QAbstractItemView::SingleSelection);
    auto *topUpsLabel =
        NamedLabel(this, QStringLiteral("lblTopUps"), QStringLiteral("&Top-ups on small donations"), lstTopUps);
    auto *topUpsHead = NamedLabel(this, QStringLiteral("lblTopUpsHead"), TopUpHeadingLine());
    topUpsHead->setFont(ListFont());
    // The indent is the list's frame width plus 2 pixels, so the heading's characters start where
    // the list items' text starts.
    topUpsHead->setContentsMargins(lstTopUps->frameWidth() + 2, 0, 0, 0);
    lblTopUpSummary = NamedLabel(this, QStringLiteral("lblTopUpSummary"), QString());
    lblTopUpSummary->setWordWrap(true);

    lblIndividualDonationsHeading =
        NamedLabel(this, QStringLiteral("lblIndividualDonationsHeading"), ClaimText::IndividualDesign);
    // Both models are owned by the dialog. The fill methods replace their whole string list, so no
    // item widgets are built for the long donor lists.
    m_individual = new QStringListModel(this);
    lstIndividualDonations = LineList(this, QStringLiteral("lstIndividualDonations"), m_individual);
    auto *nameLabel = NamedLabel(this, QStringLiteral("lblName"), QStringLiteral("&Name"), lstIndividualDonations);

    lblAggregatedDonationsHeading =
        NamedLabel(this, QStringLiteral("lblAggregatedDonationsHeading"), ClaimText::AggregatedDesign);
    m_aggregated = new QStringListModel(this);
    lstAggregatedDonations = LineList(this, QStringLiteral("lstAggregatedDonations"), m_aggregated);
    auto *detailsLabel =
        NamedLabel(this, QStringLiteral("lblDescription"), QStringLiteral("&Description"), lstAggregatedDonations);

    cmdPrint = NamedButton(this, QStringLiteral("cmdPrint"), QStringLiteral("&Print"));
    cmdPreview = NamedButton(this, QStringLiteral("cmdPreview"), QStringLiteral("Pre&view"));
    cmdPreviewListing = NamedButton(this, QStringLiteral("cmdPreviewListing"), QStringLiteral("Preview &listing"));
    cmdPreviewListing->setToolTip(QStringLiteral("The full list of donations for this claim, as Reconcile prints it"));
    cmdSpreadSheet = NamedButton(this, QStringLiteral("cmdSpreadSheet"), QStringLiteral("&Spreadsheet"));
    cmdSchedule = NamedButton(this, QStringLiteral("cmdSchedule"), QStringLiteral("Schedule (.&ods)"));
    SetTip(cmdSchedule, QStringLiteral("The claim as the tax authority's schedule, checked row by row, to upload"));
    cmdSend = NamedButton(this, QStringLiteral("cmdSend"), QStringLiteral("Send onl&ine"));
    SetTip(cmdSend, QStringLiteral("The claim sent to the tax authority's online service, checked row by row"));
    cmdReconcile = NamedButton(this, QStringLiteral("cmdReconcile"), QStringLiteral("&Reconcile"));
    cmdExit = NamedButton(this, QStringLiteral("cmdExit"), QStringLiteral("E&xit"));
    cmdHelp = NamedButton(this, QStringLiteral("cmdHelp"), QStringLiteral("&Help"));
    // With autoDefault off, pressing Enter in a date box does not fire whichever of these buttons
    // has or last had the focus.
    for (QPushButton *b : {cmdPrint, cmdPreview, cmdPreviewListing, cmdSpreadSheet, cmdSchedule, cmdSend, cmdReconcile,
                           cmdExit, cmdHelp})
        b->setAutoDefault(false);

    auto *dates = new QGridLayout;
    dates->addWidget(startLabel, 0, 0);
    dates->addWidget(txtStartDate, 0, 1);
    dates->addWidget(endLabel, 0, 2);
    dates->addWidget(txtEndDate, 0, 3);
    dates->addWidget(earliestLabel, 1, 0);
    dates->addWidget(lblEarliestDonation, 1, 1);
    dates->addWidget(latestLabel, 1, 2);
    dates->addWidget(lblLatestDonation, 1, 3);
    // The stretch in a fifth, empty column keeps the four date columns at their natural widths,
    // packed to the left.
    dates->setColumnStretch(4, 1);

    auto *heads = new QHBoxLayout;
    // The heads get the same indent as the list text and no spacing, so their fixed character
    // widths add up exactly to the list's columns.
    heads->setContentsMargins(lstAccountingPeriods->frameWidth() + 2, 0, 0, 0);
    heads->setSpacing(0);
    heads->addWidget(headFrom);
    heads->addWidget(headTotal);
    heads->addWidget(headTax);
    heads->addStretch(1);

    // The total rows use the same indent and no spacing, so each caption plus its total lines up
    // under the heads.
    const int listIndent = lstAccountingPeriods->frameWidth() + 2;
    auto *totalRow = new QHBoxLayout;
    totalRow->setSpacing(0);
    totalRow->setContentsMargins(listIndent, 0, 0, 0);
    totalRow->addWidget(totalLabel);
    totalRow->addWidget(lblTotalDonation);
    totalRow->addStretch(1);
    auto *taxRow = new QHBoxLayout;
    taxRow->setSpacing(0);
    taxRow->setContentsMargins(listIndent, 0, 0, 0);
    taxRow->addWidget(taxLabel);
    taxRow->addWidget(lblTotalTax);
    taxRow->addStretch(1);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {cmdPrint, cmdPreview, cmdPreviewListing, cmdSpreadSheet, cmdSchedule, cmdSend, cmdReconcile,
                           cmdExit, cmdHelp})
        buttons->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(dates);
    layout->addSpacing(6);
    layout->addLayout(heads);
    // Stretch factors 2, 2, 4 and 2: extra height goes mostly to the individual donor list, which
    // gets twice the share of each other list.
    layout->addWidget(lstAccountingPeriods, 2);
    layout->addLayout(totalRow);
    layout->addLayout(taxRow);
    layout->addWidget(lblTimeLimit);
    layout->addSpacing(6);
    layout->addWidget(topUpsLabel);
    layout->addWidget(topUpsHead);
    layout->addWidget(lstTopUps, 2);
    layout->addWidget(lblTopUpSummary);
    layout->addSpacing(6);
    layout->addWidget(lblIndividualDonationsHeading);
    layout->addWidget(nameLabel);
    layout->addWidget(lstIndividualDonations, 4);
    layout->addWidget(lblAggregatedDonationsHeading);
    layout->addWidget(detailsLabel);
    layout->addWidget(lstAggregatedDonations, 2);
    layout->addLayout(buttons);

    // Wide enough for a whole line of the lists.
    const int lineWidth = QFontMetrics(ListFont()).horizontalAdvance(QString(40 + 10 + 12 + 11 + 4, u'0'));
    resize(lineWidth + 60, 720);
    // Centres the window on the parent's screen, or on the primary screen without a parent. When
    // no screen is found, the window stays where it is.
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        QRect r(QPoint(), size());
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }

    // Tab moves from top to bottom as the layout stands: the dates, the three lists, then the
    // buttons from left to right.
    setTabOrder(txtStartDate, txtEndDate);
    setTabOrder(txtEndDate, lstAccountingPeriods);
    setTabOrder(lstAccountingPeriods, lstTopUps);
    setTabOrder(lstTopUps, lstIndividualDonations);
    setTabOrder(lstIndividualDonations, lstAggregatedDonations);
    setTabOrder(lstAggregatedDonations, cmdPrint);
    setTabOrder(cmdPrint, cmdPreview);
    setTabOrder(cmdPreview, cmdPreviewListing);
    setTabOrder(cmdPreviewListing, cmdSpreadSheet);
    setTabOrder(cmdSpreadSheet, cmdSchedule);
    setTabOrder(cmdSchedule, cmdSend);
    setTabOrder(cmdSend, cmdReconcile);
    setTabOrder(cmdReconcile, cmdExit);
    setTabOrder(cmdExit, cmdHelp);

    // Leaving either date box rewrites its text and then rereads the whole claim.
    m_window->lostFocus(txtStartDate, [this] { startLostFocus(); });
    m_window->lostFocus(txtEndDate, [this] { endLostFocus(); });
    m_window->command(cmdPrint, [this] { printClicked(); });
    m_window->command(cmdPreview, [this] { previewClicked(); });
    m_window->command(cmdPreviewListing, [this] { previewListingClicked(); });
    m_window->command(cmdSpreadSheet, [this] { spreadsheetClicked(); });
    m_window->command(cmdSchedule, [this] { scheduleClicked(); });
    m_window->command(cmdSend, [this] { sendClicked(); });
    m_window->command(cmdReconcile, [this] { reconcileClicked(); });
    m_window->command(cmdExit, [this] { accept(); });
    m_window->helpCommand(cmdHelp);
    // A period chosen with the mouse or the arrow keys shows its donors.
    connect(lstAccountingPeriods, &QListWidget::itemSelectionChanged, this, [this] {
        m_window->run([this] {
            FillIndividualDonations();
            FillAggregatedDonations();
        });
    });

    // Loading: the claim periods, once per opening. With no tax status stored the status
    // window asks for it first.
    m_window->run([this] {
        // BuildClaimPeriods is given a callback that opens the tax status window when it needs
        // one. With no periods, the seven claim buttons are switched off; only Exit and Help stay
        // on.
        m_periods = BuildClaimPeriods(m_s, [this] { ShowTaxStatus(m_s, this); });
        // Without a claim period nothing can be claimed: the buttons that write, print or mark
        // a claim are off, and the window says why (FillClaimPeriods).
        if (m_periods.PeriodCount() == 0)
            for (QPushButton *b :
                 {cmdPrint, cmdPreview, cmdPreviewListing, cmdSpreadSheet, cmdSchedule, cmdSend, cmdReconcile})
                b->setEnabled(false);
    });
    // Each activation resets the date boxes and fills the window again.
    m_window->activated([this] { activated(); });
}

// Dates typed before are discarded: the boxes go back to the scheme's start and today, in the
// session's date format.
void frmViewTaxNew::activated()
{
    txtStartDate->setText(FormatDate(SchemeStart(), m_s.DefaultDateFormat));
    txtEndDate->setText(FormatDate(m_s.currentDate(), m_s.DefaultDateFormat));
    lblTotalDonation->clear();
    lblTotalTax->clear();
    RefreshClaim();
}

QDate frmViewTaxNew::startDate() const
{
    // Text that does not parse, blank included, counts as the scheme's start date.
    return ParseDate(txtStartDate->text()).value_or(SchemeStart());
}

QDate frmViewTaxNew::endDate() const
{
    // Text that does not parse, blank included, counts as today.
    return ParseDate(txtEndDate->text()).value_or(m_s.currentDate());
}

void frmViewTaxNew::startLostFocus()
{
    // The box shows the text ClaimStartText gives back for what was typed, before the claim is
    // reread from it.
    txtStartDate->setText(ClaimStartText(m_s, txtStartDate->text()));
    dateBoxLeft();
}

void frmViewTaxNew::endLostFocus()
{
    txtEndDate->setText(ClaimEndText(m_s, txtEndDate->text()));
    dateBoxLeft();
}

// Both date boxes end here, so a change in either rereads everything.
void frmViewTaxNew::dateBoxLeft()
{
    lblEarliestDonation->clear();
    lblLatestDonation->clear();
    RefreshClaim();
}

void frmViewTaxNew::RefreshClaim()
{
    // The dates and the periods' sums in one pass over the claim.
    const ClaimOverview claim = ReadClaimOverview(m_s.Db, m_periods, startDate(), endDate());
    const ClaimDateRange &range = claim.dates;
    lblEarliestDonation->clear();
    lblLatestDonation->clear();
    // With no earliest date, both labels stay blank. A missing latest date is shown as the
    // earliest date.
    if (range.earliest) {
        lblEarliestDonation->setText(FormatDate(*range.earliest, m_s.DefaultDateFormat));
        lblLatestDonation->setText(FormatDate(range.latest.value_or(*range.earliest), m_s.DefaultDateFormat));
    }
    FillClaimPeriods(claim.totals);
    FillTopUps();
    {
        // Clearing without the blocker would fire itemSelectionChanged. The two fills below then
        // run once, with no period chosen, leaving both lists empty under their "none" headings.
        const QSignalBlocker quiet(lstAccountingPeriods);
        lstAccountingPeriods->clearSelection();
        lstAccountingPeriods->setCurrentRow(-1);
    }
    FillIndividualDonations();
    FillAggregatedDonations();
}

void frmViewTaxNew::FillClaimPeriods(const std::vector<ClaimTotals> &totals)
{
    {
        const QSignalBlocker quiet(lstAccountingPeriods);
        // Clearing the list removes the selected item, which would fire the selection signal; the
        // blocker stops it.
        lstAccountingPeriods->clear();
    }
    QStringList lines;
    // totals must hold at least PeriodCount entries, since it is indexed by period.
    for (int i = 0; i < m_periods.PeriodCount(); ++i)
        lines << ClaimPeriodLine(m_periods.PeriodStart[i], m_periods.PeriodEnd[i], totals[i], m_s.DefaultDateFormat);
    {
        const QSignalBlocker quiet(lstAccountingPeriods);
        lstAccountingPeriods->addItems(lines);
    }
    // The grand totals are summed over the periods and shown in the caption rows.
    const ClaimTotals sum = ClaimGrandTotals(m_periods, totals);
    lblTotalDonation->setText(sum.amount.format());
    lblTotalTax->setText(sum.tax.format());
    lblTimeLimit->setText(TimeLimitText(m_periods, totals, m_s.currentDate()));
    // An empty time-limit text hides the label, so no blank row stays under the totals.
    lblTimeLimit->setVisible(!lblTimeLimit->text().isEmpty());
}

void frmViewTaxNew::FillTopUps()
{
    // Top-ups are read in their own query over the same dates; today's date is passed as well.
    const ClaimTopUps topUps = PreviewClaimTopUps(m_s.Db, m_periods, startDate(), endDate(), m_s.currentDate());
    lstTopUps->clear();
    lstTopUps->addItems(TopUpLines(topUps));
    QStringList sentences = TopUpNotes(topUps);
    // The summary sentence comes first, then the notes, joined by spaces into one wrapped
    // paragraph.
    sentences.prepend(TopUpSummary(topUps));
    lblTopUpSummary->setText(sentences.join(u' '));
}

int frmViewTaxNew::selectedPeriod() const
{
    const QList<QListWidgetItem *> chosen = lstAccountingPeriods->selectedItems();
    // Returns -1 when nothing is chosen; with single selection there is at most one item, and its
    // row is the period index.
    return chosen.isEmpty() ? -1 : lstAccountingPeriods->row(chosen.first());
}

void frmViewTaxNew::FillIndividualDonations()
{
    // The list is reset first, so every early return leaves it empty under the NoIndividual
    // heading.
    m_individual->setStringList({});
    lblIndividualDonationsHeading->setText(ClaimText::NoIndividual);
    const int i = selectedPeriod();
    // The guard also covers a row beyond the periods, as well as no selection.
    if (i < 0 || i >= m_periods.PeriodCount())
        return;
    // The span for period i under the two box dates gives both the donors read and the dates in
    // the heading.
    const ClaimSpan span = PeriodSpan(m_periods, i, startDate(), endDate());
    const std::vector<ClaimDonorLine> rows = ClaimDonorLines(m_s.Db, span);
    if (rows.empty())
        return;
    lblIndividualDonationsHeading->setText(
        ClaimText::IndividualHeading(span.periodStart, span.periodEnd, m_s.DefaultDateFormat));
    QStringList lines;
    // The list is reserved at once, since a busy year can have tens of thousands of donor lines.
    lines.reserve(qsizetype(rows.size()));
    for (const ClaimDonorLine &row : rows)
        lines << ClaimDonorListLine(row, m_s.DefaultDateFormat);
    m_individual->setStringList(lines);
}

void frmViewTaxNew::FillAggregatedDonations()
{
    // The list is reset first, so every early return leaves it empty under the NoAggregated
    // heading.
    m_aggregated->setStringList({});
    lblAggregatedDonationsHeading->setText(ClaimText::NoAggregated);
    const int i = selectedPeriod();
    if (i < 0 || i >= m_periods.PeriodCount())
        return;
    const ClaimSpan span = PeriodSpan(m_periods, i, startDate(), endDate());
    const std::vector<ClaimSmallLine> rows = ClaimSmallLines(m_s.Db, span);
    if (rows.empty())
        return;
    lblAggregatedDonationsHeading->setText(
        ClaimText::AggregatedHeading(span.periodStart, span.periodEnd, m_s.DefaultDateFormat));
    QStringList lines;
    for (const ClaimSmallLine &row : rows)
        lines << ClaimSmallListLine(row, m_s.DefaultDateFormat);
    m_aggregated->setStringList(lines);
}

void frmViewTaxNew::printClicked()
{
    // Printing, like each command below, works on the stored periods and the dates the boxes hold
    // at the click.
    PrintClaim(m_s, this, m_periods, startDate(), endDate());
}

void frmViewTaxNew::previewClicked()
{
    PreviewClaim(m_s, this, m_periods, startDate(), endDate());
}

void frmViewTaxNew::previewListingClicked()
{
    PreviewClaimListing(m_s, this, m_periods, startDate(), endDate());
}

void frmViewTaxNew::spreadsheetClicked()
{
    ExportClaimSpreadsheet(m_s, m_periods, startDate(), endDate());
}

void frmViewTaxNew::scheduleClicked()
{
    // The engine calls the reviewer with its row-by-row checks; the review dialog it opens has
    // this window as its parent.
    ExportClaimSchedule(m_s, m_periods, startDate(), endDate(),
                        [this](const ScheduleReview &review) { return ReviewScheduleChecks(m_s, this, review); });
}

void frmViewTaxNew::sendClicked()
{
    // The transport is owned here for the length of the send. The progress window lives on the
    // stack and is gone once SendClaimOnline returns.
    const std::unique_ptr<GatewayTransport> transport = HttpTransport();
    const auto reviewer = [this](const ScheduleReview &review) { return ReviewScheduleChecks(m_s, this, review); };
    OnlineProgress progress(m_s, this);
    SendClaimOnline(m_s, m_periods, startDate(), endDate(), reviewer, *transport, progress);
}

void frmViewTaxNew::reconcileClicked()
{
    // Marked donations leave the claim: it is shown again without them.
    if (ReconcileClaim(m_s, this, m_periods, startDate(), endDate()))
        RefreshClaim();
}

void ShowTaxClaim(Session &s, QWidget *parent)
{
    // The dialog lives on the stack and runs modally; the call returns when the window closes.
    frmViewTaxNew(s, parent).exec();
}

} // namespace quill
