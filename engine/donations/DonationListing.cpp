#include "engine/donations/DonationListing.h"
#include "engine/core/ReportRunner.h"
#include "engine/core/Database.h"
#include "engine/core/Dates.h"
#include "engine/core/Format.h"
#include "engine/core/PrintSurface.h"
#include "engine/core/Session.h"
#include "engine/donors/DonorNames.h"
#include <QSqlRecord>
#include <optional>

namespace quill {

namespace {

constexpr double kLeft = 1000;
constexpr double kTop = 1000;
// Nothing is printed lower than this far above the bottom edge: the same margin as the top.
constexpr double kBottomMargin = 1000;

constexpr double kDateX = 3000, kReferenceX = 4500, kFundX = 5800, kAmountEnd = 8900, kTaxEnd = 9900, kClaimedX = 10000;
constexpr double kSummaryAmountEnd = 9500, kSummaryTaxEnd = 10500;

void PrintAt(PrintSurface &p, double x, const QString &text, bool endLine = false)
{
    p.SetCurrentX(x);
    p.Print({text}, endLine);
}

// A figure ending at x, whole.
void PrintEndingAt(PrintSurface &p, double x, const Money &m)
{
    const QString text = m.format();
    p.SetCurrentX(x - p.TextWidth(text));
    p.Print({text}, false);
}

constexpr double kListFontSize = 10;
// A line whose tax figure would run into its amount is printed smaller, down to this size;
// a figure too long even then goes on a line of its own.
constexpr double kSmallestFontSize = 6;
constexpr double kFigureGap = 100;

// The font size of a line whose tax figure ends `room` twips after its amount: the list's
// own size when the figure fits, else the largest half point size at which it does.
// False when it fits at no size: the tax then goes on the next line.
bool FitLineFont(PrintSurface &p, const Money &tax, double room)
{
    const QString text = tax.format();
    for (double size = kListFontSize; size >= kSmallestFontSize; size -= 0.5) {
        p.SetFontSize(size);
        if (p.TextWidth(text) <= room - kFigureGap)
            return true;
    }
    p.SetFontSize(kListFontSize);
    return false;
}

// The amount ending at amountEnd and the tax at taxEnd, neither cut nor run together; ends
// the line and returns to the list's font size.
void PrintFigures(PrintSurface &p, double amountEnd, const Money &amount, double taxEnd,
                  const std::optional<Money> &tax, const std::function<void()> &after = {})
{
    PrintEndingAt(p, amountEnd, amount);
    if (tax) {
        if (p.TextWidth(tax->format()) > taxEnd - amountEnd - kFigureGap)
            p.Print();
        PrintEndingAt(p, taxEnd, *tax);
    }
    if (after)
        after();
    p.Print();
    p.SetFontSize(kListFontSize);
}

// A text cut, a character at a time, until it ends before the next column: a long name or
// fund must not run over the figures beside it.
QString FitTo(const PrintSurface &p, QString text, double width)
{
    while (!text.isEmpty() && p.TextWidth(text.trimmed()) > width)
        text.chop(1);
    return text;
}

void Rule(PrintSurface &p)
{
    p.Line(kLeft, p.CurrentY(), p.Width() - 1000, p.CurrentY());
    p.Print();
}

QString DonorsText(const ListingTitle &t)
{
    return t.allDonors ? QStringLiteral("All donors") : QStringLiteral("Selected donors");
}

QString ClaimText(ClaimFilter c)
{
    switch (c) {
    case ClaimFilter::All: return QStringLiteral("All donations");
    case ClaimFilter::Claimed: return QStringLiteral("Donations claimed for tax");
    case ClaimFilter::Unclaimed: break;
    }
    return QStringLiteral("Donations not claimed for tax");
}

// True when one more line of the current font would run into the bottom margin.
bool PageFull(const PrintSurface &p)
{
    return p.CurrentY() + p.TextHeight(QStringLiteral("X")) > p.Height() - kBottomMargin;
}

void ColumnHeadings(PrintSurface &p)
{
    p.SetFontSize(10);
    p.SetFontBold(true);
    PrintAt(p, kLeft, QStringLiteral("Donor"));
    PrintAt(p, kDateX, QStringLiteral("Date"));
    PrintAt(p, kReferenceX, QStringLiteral("Reference"));
    PrintAt(p, kFundX, QStringLiteral("Fund"));
    PrintAt(p, 8000, QStringLiteral("Amount"));
    PrintAt(p, 9000, QStringLiteral("Tax"));
    PrintAt(p, kClaimedX, QStringLiteral("Claimed?"), true);
    p.Print();
    Rule(p);
    p.SetFontBold(false);
}

// A new page with the title block, for a list that goes on past the bottom of the page.
void ContinueOnNewPage(Session &s, PrintSurface &p, const ListingTitle &title)
{
    const double size = p.FontSize();
    const bool bold = p.FontBold();
    p.NewPage();
    PrintListHeader(s, p, title);
    p.SetFontSize(size);
    p.SetFontBold(bold);
}

void PrintSummary(Session &s, PrintSurface &p, const ListingTitle &title, SummaryKind kind, const QString &heading)
{
    const std::vector<SummaryLine> lines = SummaryLines(s.Db, kind);
    p.SetFontSize(10);
    p.SetFontBold(true);
    if (PageFull(p))
        ContinueOnNewPage(s, p, title);
    PrintAt(p, kLeft, heading, true);
    Rule(p);
    p.SetFontBold(false);
    Money total, tax;
    for (const SummaryLine &line : lines) {
        if (PageFull(p))
            ContinueOnNewPage(s, p, title);
        FitLineFont(p, line.tax, kSummaryTaxEnd - kSummaryAmountEnd);
        PrintAt(p, kFundX,
                FitTo(p, line.label, kSummaryAmountEnd - kFundX - p.TextWidth(line.total.format()) - kFigureGap));
        PrintFigures(p, kSummaryAmountEnd, line.total, kSummaryTaxEnd, line.tax);
        total += line.total;
        tax += line.tax;
    }
    if (PageFull(p))
        ContinueOnNewPage(s, p, title);
    FitLineFont(p, tax, kSummaryTaxEnd - kSummaryAmountEnd);
    PrintAt(p, kFundX, QStringLiteral("TOTAL"));
    PrintFigures(p, kSummaryAmountEnd, total, kSummaryTaxEnd, tax);
}

} // namespace

void PrintListHeader(Session &s, PrintSurface &p, const ListingTitle &title)
{
    p.SetFontSize(12);
    p.SetFontBold(true);
    p.SetCurrentY(kTop);
    Rule(p);
    PrintAt(p, kLeft, s.CharityName, true);
    PrintAt(p, kLeft, DonorsText(title), true);
    PrintAt(p, kLeft, ClaimText(title.claim), true);
    PrintAt(p, kLeft,
            QStringLiteral("List of donations from ") + FormatDate(title.start, s.DefaultDateFormat) +
                QStringLiteral(" to ") + FormatDate(title.end, s.DefaultDateFormat),
            true);
    p.Print();
}

void PrintSummaryByFund(Session &s, PrintSurface &p, const ListingTitle &title)
{
    PrintSummary(s, p, title, SummaryKind::Fund, QStringLiteral("Summary by Fund"));
}

void PrintSummaryByDonor(Session &s, PrintSurface &p, const ListingTitle &title)
{
    PrintSummary(s, p, title, SummaryKind::Donor, QStringLiteral("Summary by Donor"));
}

bool PrintDonationListingPages(Session &s, PrintSurface &p, const QString &sql, const ListingTitle &title)
{
    try {
        // The rows are read as they are printed: a long selection is never held whole.
        QSqlQuery q =
            s.Db.prepare(QStringLiteral("SELECT [Title],[Surname],[First Names],[Date],[Reference],[Fund],[Amount],"
                                        "[Tax Recoverable],[Claimed?],[Donation Number] FROM (") +
                         sql + u')');
        q.setForwardOnly(true);
        s.Db.run(q);
        if (!q.next())
            return false;

        p.SetFontName(QStringLiteral("Arial"));
        PrintListHeader(s, p, title);
        ColumnHeadings(p);
        Money total, tax;
        do {
            if (PageFull(p)) {
                p.NewPage();
                PrintListHeader(s, p, title);
                ColumnHeadings(p);
            }
            const auto text = [&](int i) { return q.value(i).isNull() ? QString() : q.value(i).toString(); };
            const QVariant key = q.value(9);
            const Money amount = Money::fromDb(q.value(6), QStringLiteral("Donations"), key, QStringLiteral("Amount"));
            const Money rowTax =
                Money::fromDb(q.value(7), QStringLiteral("Donations"), key, QStringLiteral("Tax Recoverable"));
            const bool withTax = rowTax > Money();
            if (withTax)
                FitLineFont(p, rowTax, kTaxEnd - kAmountEnd);
            const QString name = FormatFixed(FormatDonorName(text(0), text(1), text(2)), u'!' + QString(26, u'@'));
            PrintAt(p, kLeft, FitTo(p, name, kDateX - kLeft - 100));
            PrintAt(p, kDateX,
                    FormatFixed(FormatDate(DateFromDb(q.value(3)), s.DefaultDateFormat), u'!' + QString(12, u'@')));
            if (!text(4).isEmpty())
                PrintAt(p, kReferenceX, FitTo(p, text(4), kFundX - kReferenceX - 100));
            PrintAt(p, kFundX, FitTo(p, text(5), kAmountEnd - p.TextWidth(amount.format()) - kFundX - 100));
            const QString claimed = IsYes(q.value(8)) ? QStringLiteral("Yes") : QStringLiteral("No");
            PrintFigures(p, kAmountEnd, amount, kTaxEnd, withTax ? std::optional<Money>(rowTax) : std::nullopt, [&] {
                if (withTax)
                    PrintAt(p, kClaimedX, claimed);
            });
            if (withTax)
                tax += rowTax;
            total += amount;
        } while (q.next());
        q.finish();

        if (PageFull(p)) {
            p.NewPage();
            PrintListHeader(s, p, title);
            p.SetFontSize(10);
        }
        FitLineFont(p, tax, kTaxEnd - kAmountEnd);
        PrintAt(p, kFundX, QStringLiteral("TOTAL"));
        PrintFigures(p, kAmountEnd, total, kTaxEnd, tax);

        p.NewPage();
        PrintListHeader(s, p, title);
        PrintSummaryByFund(s, p, title);
        PrintSummaryByDonor(s, p, title);
        p.EndDoc();
        return true;
    } catch (...) {
        // Half a listing must never reach the printer, nor be added to by the next job.
        p.Abort();
        throw;
    }
}

namespace {

ReportTexts ListingTexts()
{
    return {ListingText::Abandoned, ListingText::NothingToPrint, Prompter::Icon::Exclamation, ViewText::Caption};
}

} // namespace

bool PrintDonationListing(Session &s, QObject *window, const std::function<QString()> &statement,
                          const ListingTitle &title)
{
    return PrintReport(s, window, ListingTexts(), [&](PrintSurface &p) {
               PrintDonationListingPages(s, p, statement(), title);
           }) == ReportOutcome::Done;
}

void PreviewDonationListing(Session &s, QObject *window, const std::function<QString()> &statement,
                            const ListingTitle &title)
{
    // The statement once, for every time the preview lays the pages out.
    std::optional<QString> sql;
    PreviewReport(s, window, ListingTexts(), [&](PrintSurface &p) {
        if (!sql)
            sql = statement();
        PrintDonationListingPages(s, p, *sql, title);
    });
}

} // namespace quill
