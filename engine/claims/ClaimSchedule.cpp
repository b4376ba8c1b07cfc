/*
 * Prints a claim on a PrintSurface and, after a whole print, records it. Each period with
 * unclaimed donor lines or aggregated donations gets a schedule section, and a top-up page follows
 * when the top-ups claimed are not zero. PrintClaim and PreviewClaim check the span for wrong
 * kinds, then hand PrintClaimPages to the report runner. PrintClaimPages ends the document with
 * EndDoc, or aborts it and rethrows. Only a print that comes back Done goes on to RecordClaim.
 * Positions are in the surface's units, laid out from the fixed columns below.
 */
#include "engine/claims/ClaimSchedule.h"
#include "engine/claims/ClaimRecord.h"
#include "engine/claims/ClaimTopUps.h"
#include "engine/core/StoredKinds.h"
#include "engine/core/ReportRunner.h"
#include "engine/claims/TaxStatus.h"
#include "engine/core/Dates.h"
#include "engine/core/Format.h"
#include "engine/core/PrintSurface.h"
#include "engine/core/Session.h"
#include "engine/core/Settings.h"
#include "engine/core/TaxRules.h"
#include <array>

namespace quill {

namespace {

// The x positions of the name, date and amount columns, and the y where each page's heading
// starts; PrintScheduleFooter also uses kHeaderTop as the margin above the bottom edge.
constexpr double kLeft = 1000;
constexpr double kDateColumn = 5000;
constexpr double kThirdColumn = 8000;
constexpr double kHeaderTop = 1440.18;

// The right edge of the amount column, in the current font.
double AmountEdge(PrintSurface &p)
{
    // The edge lies fourteen zero-widths past the third column in the current font, so a figure up
    // to fourteen characters wide fits between the column and the edge at any font size.
    return kThirdColumn + p.TextWidth(QString(14, u'0'));
}

// A figure right-aligned in `width` characters, its end placed on the amount column's edge.
void PrintAmountAtEdge(PrintSurface &p, const Money &amount, int width)
{
    // The width of the padded text is subtracted, so its last character ends exactly on the edge
    // whatever `width` is.
    const QString text = amount.format().rightJustified(width, u' ');
    p.SetCurrentX(AmountEdge(p) - p.TextWidth(text));
    p.Print({text});
}

void PrintAt(PrintSurface &p, double x, const QString &text, bool endLine)
{
    p.SetCurrentX(x);
    p.Print({text}, endLine);
}

void Rule(PrintSurface &p)
{
    // The rule runs from the left margin to 1000 units short of the right edge; the empty Print
    // then moves down a line so text is not drawn over it.
    p.Line(kLeft, p.CurrentY(), p.Width() - 1000, p.CurrentY());
    p.Print();
}

} // namespace

// The top of a page: a rule, the charity's name and reference in bold, then the font for what
// follows (still bold).
static void PrintCharityHeading(Session &s, PrintSurface &p)
{
    // Leaves the font bold at size 12; callers turn bold off themselves.
    p.SetFontBold(true);
    p.SetFontSize(14);
    p.SetDrawWidth(10);
    p.SetCurrentY(kHeaderTop);
    Rule(p);
    PrintAt(p, kLeft, QStringLiteral("Charity Name: ") + s.CharityName, true);
    PrintAt(p, kLeft, QStringLiteral("Reference: ") + GetParameter(s.Db, Param::TaxReference), true);
    p.Print();
    p.SetFontSize(12);
}

void PrintScheduleHeader(Session &s, PrintSurface &p, const QDate &periodStart, const QDate &periodEnd)
{
    PrintCharityHeading(s, p);
    PrintAt(p, kLeft,
            QStringLiteral("Donations received between ") + FormatDate(periodStart, s.DefaultDateFormat) +
                QStringLiteral(" and ") + FormatDate(periodEnd, s.DefaultDateFormat),
            true);
    Rule(p);
    p.SetFontBold(false);
    // Each of the three rows prints one line across all three columns, so each column's heading is
    // three lines deep.
    const char *headings[3][3] = {{"Name of donor or", "Date of payment", "Total"},
                                  {"details of", "or last payment", "donation(s)"},
                                  {"aggregated donations", "in series", "received"}};
    for (const auto &line : headings) {
        PrintAt(p, kLeft, QString::fromLatin1(line[0]), false);
        PrintAt(p, kDateColumn, QString::fromLatin1(line[1]), false);
        PrintAt(p, kThirdColumn, QString::fromLatin1(line[2]), true);
    }
    p.Print();
}

// The text cut, a character at a time, until it fits the width on this surface: details of an
// aggregated donation never run into the date column.
static QString FitWidth(PrintSurface &p, QString text, double width)
{
    // Drops a whole surrogate pair when the last unit is a low surrogate, so no character is split
    // in half; the empty check ends the loop even when a single character is wider than `width`.
    while (!text.isEmpty() && p.TextWidth(text) > width)
        text.chop(text.size() > 1 && text.back().isLowSurrogate() ? 2 : 1);
    return text;
}

void PrintScheduleFooter(PrintSurface &p)
{
    p.SetCurrentX(kLeft);
    // The footer is placed kHeaderTop above the bottom edge, the same margin the heading keeps at
    // the top.
    p.SetCurrentY(p.Height() - kHeaderTop);
    p.Print({ScheduleText::Footer});
}

void PrintClaimSchedule(Session &s, PrintSurface &p, const ClaimSpan &span, const std::vector<ClaimDonorLine> &donors,
                        const std::vector<ClaimSmallLine> &aggregated)
{
    p.SetFontName(QStringLiteral("Arial"));
    PrintScheduleHeader(s, p, span.periodStart, span.periodEnd);
    Money amountTotal, taxTotal;

    // A page is full when fewer than six lines of "XXX" height plus the bottom margin remain. The
    // running amount is then printed as carried forward, followed by the footer, a new page and
    // header, and the same amount brought forward. taxTotal keeps adding across pages but is
    // printed only at the end.
    auto breakPageWhenFull = [&] {
        if (p.CurrentY() <= p.Height() - 6 * p.TextHeight(QStringLiteral("XXX")) - kHeaderTop)
            return;
        p.Print();
        p.SetFontBold(true);
        PrintAt(p, kLeft, ScheduleText::CarriedForward, false);
        PrintAmountAtEdge(p, amountTotal, 14);
        p.SetFontBold(false);
        PrintScheduleFooter(p);
        p.NewPage();
        PrintScheduleHeader(s, p, span.periodStart, span.periodEnd);
        p.SetFontBold(true);
        PrintAt(p, kLeft, ScheduleText::BroughtForward, false);
        PrintAmountAtEdge(p, amountTotal, 14);
        p.Print();
        p.SetFontBold(false);
    };

    for (const ClaimDonorLine &row : donors) {
        breakPageWhenFull();
        PrintAt(p, kLeft, FormatFixed(row.surname + QStringLiteral(", ") + row.firstNames, u'!' + QString(30, u'@')),
                false);
        PrintAt(p, kDateColumn, FormatDate(row.maxDate, s.DefaultDateFormat), false);
        PrintAmountAtEdge(p, row.total, 12);
        amountTotal += row.total;
        taxTotal += row.tax;
    }
    for (const ClaimSmallLine &row : aggregated) {
        breakPageWhenFull();
        // Details are cut to the gap between the name and date columns less the width of two
        // spaces.
        PrintAt(p, kLeft, FitWidth(p, row.details, kDateColumn - kLeft - p.TextWidth(QStringLiteral("  "))), false);
        PrintAt(p, kDateColumn, FormatDate(row.dateTo, s.DefaultDateFormat), false);
        PrintAmountAtEdge(p, row.amount, 12);
        amountTotal += row.amount;
        taxTotal += row.tax;
    }

    p.Print();
    p.SetFontBold(true);
    PrintAt(p, kLeft, ScheduleText::TotalReceived, false);
    PrintAmountAtEdge(p, amountTotal, 12);
    p.Print();
    // The rate in force at the period's start gives the fraction: for n = 20 the line reads "A x
    // 20/80".
    const int n = TaxRateForDate(s.Db, span.periodStart);
    PrintAt(p, kLeft, QStringLiteral("Total tax claimed = A x ") + QString::number(n) + u'/' + QString::number(100 - n),
            false);
    // The tax printed is what is stored with the donations, not worked out again from A.
    PrintAmountAtEdge(p, taxTotal, 12);
}

namespace {

// The words of `text` in lines no wider than `width` on this surface.
QStringList WrapToWidth(PrintSurface &p, const QString &text, double width)
{
    QStringList lines;
    QString line;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + u' ' + word;
        if (!line.isEmpty() && p.TextWidth(longer) > width) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

} // namespace

void PrintTopUpPage(Session &s, PrintSurface &p, const ClaimTopUps &topUps)
{
    p.SetFontName(QStringLiteral("Arial"));
    PrintCharityHeading(s, p);
    PrintAt(p, kLeft, ScheduleText::TopUpHeading, true);
    Rule(p);
    p.SetFontSize(10);

    // Four figures, each right-aligned on its edge, after the place.
    const double right = p.Width() - 1000;
    // Four right edges 1800 units apart, the last on the right margin; `figures` ends the line
    // after the fourth.
    const double edges[4] = {right - 5400, right - 3600, right - 1800, right};
    const auto figures = [&](const std::array<QString, 4> &texts) {
        for (int i = 0; i < 4; ++i) {
            p.SetCurrentX(edges[i] - p.TextWidth(texts[size_t(i)]));
            p.Print({texts[size_t(i)]}, i == 3);
        }
    };
    // Room left for the place before the first figure: enough for a figure as wide as "000,000.00
    // ", plus a gap of 400.
    const double placeWidth = edges[0] - p.TextWidth(QStringLiteral("000,000.00  ")) - kLeft - 400;
    auto breakPageWhenFull = [&] {
        // Top-up pages break with four lines left. The new page starts at kHeaderTop, and neither
        // the heading nor the column titles are repeated.
        if (p.CurrentY() <= p.Height() - 4 * p.TextHeight(QStringLiteral("XXX")) - kHeaderTop)
            return;
        PrintScheduleFooter(p);
        p.NewPage();
        p.SetCurrentY(kHeaderTop);
    };
    p.SetFontBold(true);
    PrintAt(p, kLeft, QStringLiteral("Tax year and place"), false);
    figures({QStringLiteral("Collected"), QStringLiteral("Claimed before"), QStringLiteral("Claimed now"),
             QStringLiteral("Top-up")});
    p.SetFontBold(false);
    p.Print();
    for (const ClaimTopUpYear &y : topUps.years) {
        breakPageWhenFull();
        p.SetFontBold(true);
        // The basic rate is shown only when it is above zero.
        PrintAt(p, kLeft,
                TaxYearName(y.taxYearEnded) +
                    (y.rate > 0 ? QStringLiteral(" (basic rate %1%)").arg(y.rate) : QString()),
                true);
        p.SetFontBold(false);
        for (const TopUpPlace &place : y.places) {
            breakPageWhenFull();
            PrintAt(p, kLeft + 300, FitWidth(p, place.where, placeWidth), false);
            figures({place.collected.format(), place.earlier.format(), place.claimed.format(), place.topUp.format()});
        }
        for (const QString &note : y.notes)
            for (const QString &line : WrapToWidth(p, note, right - kLeft - 300)) {
                breakPageWhenFull();
                PrintAt(p, kLeft + 300, line, true);
            }
        p.Print();
    }
    breakPageWhenFull();
    p.SetFontBold(true);
    PrintAt(p, kLeft, ScheduleText::TopUpTotal, false);
    // The collected and claimed-before columns are left blank on the total line.
    figures({QString(), QString(), topUps.claimed.format(), topUps.topUp.format()});
    p.SetFontBold(false);
}

void PrintClaimPages(Session &s, PrintSurface &surface, const ClaimPeriods &periods, const QDate &start,
                     const QDate &end)
{
    try {
        for (int i = 0; i < periods.PeriodCount(); ++i) {
            const ClaimSpan span = PeriodSpan(periods, i, start, end);
            const auto donors = ClaimDonorLines(s.Db, span);
            const auto aggregated = ClaimSmallLines(s.Db, span);
            // A period with neither donor lines nor aggregated rows gets no section and no page.
            if (donors.empty() && aggregated.empty())
                continue;
            PrintClaimSchedule(s, surface, span, donors, aggregated);
            surface.NewPage();
        }
        // The last page: the top-ups the claim records, worked out as it will record them.
        std::vector<ClaimSpan> spans;
        for (int i = 0; i < periods.PeriodCount(); ++i)
            spans.push_back(PeriodSpan(periods, i, start, end));
        const ClaimTopUps topUps = PreviewClaimTopUps(s.Db, start, end, spans, s.Today);
        // No top-up page is printed when nothing is claimed for top-ups.
        if (!topUps.claimed.isZero()) {
            PrintTopUpPage(s, surface, topUps);
            surface.NewPage();
        }
        surface.EndDoc();
    } catch (...) {
        // Half a claim must never reach the printer, nor be added to by the next job.
        surface.Abort();
        throw;
    }
}

namespace {

ReportTexts ClaimTexts()
{
    // The message for an abandoned job, the message when nothing is printed, and their icon,
    // handed to the report runner.
    return {ScheduleText::Abandoned, ScheduleText::NothingToPrint, Prompter::Icon::Exclamation, {}};
}

} // namespace

void PrintClaim(Session &s, QObject *window, const ClaimPeriods &periods, const QDate &start, const QDate &end)
{
    // The span is checked before the print dialog opens, so nothing is printed for a span holding
    // rows of the wrong kind.
    RefuseWrongKindsInSpan(s.Db, QStringLiteral("The claim"), start, end, true);
    // Any outcome other than Done returns before recording, so a cancelled, empty or failed job
    // leaves no claim.
    if (PrintReport(s, window, ClaimTexts(), [&](PrintSurface &p) { PrintClaimPages(s, p, periods, start, end); }) !=
        ReportOutcome::Done)
        return;
    // Printed whole: the paper claim is recorded with the rows it lists, every claimable row
    // of its periods.
    ClaimContent content;
    content.start = start;
    content.end = end;
    content.form = ClaimForm::Printed;
    for (int i = 0; i < periods.PeriodCount(); ++i)
        content.spans.push_back(PeriodSpan(periods, i, start, end));
    // No row is left out, so the claim holds every claimable row of its periods. An earlier
    // prepared claim of the same date boxes is replaced by this one.
    const RecordedClaim recorded = RecordClaim(s.Db, content, s.Today);
    // The note is empty when no earlier claim was replaced, and then no message is shown.
    if (const QString note = ReplacedClaimNote(recorded, s.DefaultDateFormat); !note.isEmpty())
        s.prompter->message(QStringLiteral("The claim schedule was printed. ") + note, Prompter::Icon::Information);
}

void PreviewClaim(Session &s, QObject *window, const ClaimPeriods &periods, const QDate &start, const QDate &end)
{
    RefuseWrongKindsInSpan(s.Db, QStringLiteral("The claim"), start, end, true);
    // A preview records no claim, even when it is printed from the preview.
    PreviewReport(s, window, ClaimTexts(), [&](PrintSurface &p) { PrintClaimPages(s, p, periods, start, end); });
}

} // namespace quill
