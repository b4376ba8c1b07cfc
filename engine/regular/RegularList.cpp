/*
 * Prints the list of every regular donation plan through a PrintSurface, one line per plan.
 * AllPlans reads all plans and their donors' names in one joined query, ordered by next payment.
 * PrintPlanListPages then draws the title block once and the column headings. It draws each plan
 * line, and starts a new page with the headings repeated whenever the next line would pass the
 * bottom margin. PrintPlanList and PreviewPlanList pass that same page routine to the shared
 * report runner, one for the printer and one for the preview. The heading x positions match the
 * positions used for each line's fields.
 */
#include "engine/regular/RegularList.h"
#include "engine/core/ReportRunner.h"
#include <functional>
#include "engine/core/Database.h"
#include "engine/core/Dates.h"
#include "engine/core/Format.h"
#include "engine/core/PrintSurface.h"
#include "engine/core/Session.h"
#include "engine/donors/DonorNames.h"
#include "engine/regular/RegularPlans.h"
#include <exception>
#include <vector>

namespace quill {

namespace {

// A plan and its donor's formatted name; the name stays empty when the join finds no donor.
struct ListedPlan {
    Plan plan;
    QString donorName;
};

// Every plan with its donor's name, in one query.
std::vector<ListedPlan> AllPlans(Database &db)
{
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT r.[RD Reference], r.[Next Payment], r.[Interval], r.[Reference], r.[Fund], r.[Amount], "
                       "r.[Last Payment], d.[Title], d.[Surname], d.[First Names], d.[Donor Number] "
                       "FROM [Regular Donations] r LEFT JOIN [Donors] d ON d.[Donor Number] = r.[Donor Number] "
                       "ORDER BY r.[Next Payment], r.[Reference]"));
    std::vector<ListedPlan> plans;
    while (q.next()) {
        ListedPlan l;
        l.plan.rdReference = q.value(0).toInt();
        l.plan.next = DateFromDb(q.value(1));
        l.plan.interval = q.value(2).toString();
        l.plan.reference = q.value(3).toString();
        l.plan.fund = q.value(4).toString();
        l.plan.amount = Money::fromDb(q.value(5), QStringLiteral("Regular Donations"), l.plan.rdReference,
                                      QStringLiteral("Amount"));
        l.plan.last = DateFromDb(q.value(6));
        // Column 10 is the joined donor number, null when the plan's donor no longer exists; the
        // name is then left empty instead of being built from null parts.
        if (!q.value(10).isNull())
            l.donorName = FormatDonorName(q.value(7).toString(), q.value(8).toString(), q.value(9).toString());
        plans.push_back(std::move(l));
    }
    return plans;
}

// Each word ten characters long, so the column lines up in any font.
QString FrequencyWord(const QString &code)
{
    if (code == QLatin1String("yyyy"))
        return QStringLiteral("Annual    ");
    if (code == QLatin1String("q"))
        return QStringLiteral("Quarterly ");
    if (code == QLatin1String("m"))
        return QStringLiteral("Monthly   ");
    if (code == QLatin1String("ww"))
        return QStringLiteral("Weekly    ");
    return QStringLiteral("????????? ");
}

// X is set before each field, so a field starts at its column whatever the width of the text
// before it.
void PrintAt(PrintSurface &p, double x, const QString &text)
{
    p.SetCurrentX(x);
    p.Print({text}, false);
}

void PrintPlanLine(Session &s, PrintSurface &p, const ListedPlan &l)
{
    const Plan &plan = l.plan;
    PrintAt(p, 900, FormatFixed(l.donorName, QStringLiteral("!@@@@@@@@@@@@@@@@@@@@@@@")));
    PrintAt(p, 2900, FrequencyWord(plan.interval));
    PrintAt(p, 4100, FormatFixed(FormatDate(plan.next, s.DefaultDateFormat), QStringLiteral("!@@@@@@@@@@@@")));
    PrintAt(p, 5500, FormatFixed(plan.reference, QStringLiteral("!@@@@@@@@@@@@")));
    // Amounts end at one edge whatever their width; a long amount is never cut, and the fund
    // before it gives way, a character at a time, so neither is drawn over the other.
    const QString amount = plan.amount.format();
    // The amount's right edge is 9100. An amount 800 wide starts at 8300, so the fund, which
    // starts at 6900, must end by 8200, 100 short of it.
    const double amountX = 9100 - p.TextWidth(amount);
    QString fund = FormatFixed(plan.fund, QStringLiteral("!@@@@@@@@@@@@@@@@@@")).trimmed();
    while (!fund.isEmpty() && 6900 + p.TextWidth(fund) > amountX - 100)
        fund.chop(1);
    PrintAt(p, 6900, fund.trimmed());
    PrintAt(p, amountX, amount);
    // A plan without a last payment shows dashes in place of a date.
    const QString last =
        plan.last.isValid() ? FormatDate(plan.last, s.DefaultDateFormat) : QStringLiteral("----------");
    PrintAt(p, 9200, FormatFixed(last, QStringLiteral("!@@@@@@@@@@@@")));
    p.Print();
}

} // namespace

void PrintListTitle(Session &s, PrintSurface &p)
{
    p.SetFontSize(12);
    p.SetFontBold(true);
    // The title block starts at y 1000 and is ruled above and below across the page, 900 in from
    // the left and 1000 from the right.
    p.SetCurrentY(1000);
    p.Line(900, p.CurrentY(), p.Width() - 1000, p.CurrentY());
    p.Print();
    PrintAt(p, 900, s.CharityName);
    p.Print();
    PrintAt(p, 900, RegularListText::Title);
    p.Print();
    p.Line(900, p.CurrentY(), p.Width() - 1000, p.CurrentY());
}

void PrintPageHeader(PrintSurface &p)
{
    p.SetFontBold(true);
    p.SetCurrentX(900);
    p.Print();
    PrintAt(p, 900, QStringLiteral("Name of donor"));
    PrintAt(p, 2900, QStringLiteral("Frequency"));
    PrintAt(p, 4100, QStringLiteral("Next payment"));
    PrintAt(p, 5500, QStringLiteral("Reference"));
    PrintAt(p, 6900, QStringLiteral("Fund"));
    PrintAt(p, 8200, QStringLiteral("Amount"));
    PrintAt(p, 9200, QStringLiteral("Last payment"));
    p.Print();
    // Bold is turned off again so the plan lines that follow print in normal weight.
    p.SetFontBold(false);
}

bool PrintPlanListPages(Session &s, PrintSurface &p)
{
    try {
        const std::vector<ListedPlan> plans = AllPlans(s.Db);
        // An empty table returns before anything is drawn, so the runner can report that there is
        // nothing to print.
        if (plans.empty())
            return false;
        PrintListTitle(s, p);
        // The title prints in the surface's starting font at 12 point bold; the headings and lines
        // switch to 10 point Arial.
        p.SetFontName(QStringLiteral("Arial"));
        p.SetFontSize(10);
        PrintPageHeader(p);
        for (const ListedPlan &l : plans) {
            // A page break comes once y passes the page height less six text lines and the 1000
            // margin. The new page restarts at y 1000 and repeats only the headings, not the
            // title.
            if (p.CurrentY() > p.Height() - 6 * p.TextHeight(QStringLiteral("xxx")) - 1000) {
                p.NewPage();
                p.SetCurrentY(1000);
                PrintPageHeader(p);
            }
            PrintPlanLine(s, p, l);
        }
        p.EndDoc();
        return true;
    } catch (...) {
        // Half a list must never reach the printer, nor be added to by the next job.
        p.Abort();
        throw;
    }
}

namespace {

ReportTexts PlanListTexts()
{
    // The abandoned and nothing-to-print messages for this list, shared by print and preview.
    return {RegularListText::Abandoned, RegularListText::NothingToPrint, Prompter::Icon::None, {}};
}

} // namespace

void PrintPlanList(Session &s, QObject *window)
{
    PrintReport(s, window, PlanListTexts(), [&](PrintSurface &p) { PrintPlanListPages(s, p); });
}

void PreviewPlanList(Session &s, QObject *window)
{
    PreviewReport(s, window, PlanListTexts(), [&](PrintSurface &p) { PrintPlanListPages(s, p); });
}

} // namespace quill
