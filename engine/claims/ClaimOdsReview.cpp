// The list of the rows the schedule's checks found wanting: as a CSV file, on paper and in
// the print preview.
#include "engine/claims/ClaimOds.h"
#include "engine/core/CsvWriter.h"
#include "engine/core/Dates.h"
#include "engine/core/FileFailure.h"
#include "engine/core/Format.h"
#include "engine/core/PrintSurface.h"
#include "engine/core/ReportRunner.h"
#include "engine/core/Session.h"
#include <QBuffer>
#include <QDir>

namespace quill {

// Builds the problem list as CSV in memory: a header line, then one line per problem. The date is
// always in day/month/year form, whatever the user's own format.
QByteArray ScheduleProblemsCsv(const std::vector<ScheduleProblem> &problems)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    CsvWriter w(&buffer);
    const auto line = [&](const QStringList &fields) {
        // The second argument is true for every field but the last one of the line.
        for (int i = 0; i < fields.size(); ++i)
            w.WriteCsvField(fields[i], i + 1 < fields.size());
    };
    line({QStringLiteral("Donor or donation"), QStringLiteral("Date"), QStringLiteral("Amount"),
          QStringLiteral("Check failed")});
    for (const ScheduleProblem &p : problems)
        line({p.who, FormatDate(p.date, QStringLiteral("dd/mm/yyyy")), p.amount.format(), p.rule});
    return out;
}

// Declared ahead so that the wrapper below can call it before its definition.
static void PrintProblemPages(PrintSurface &p, const ScheduleReview &review, const QString &charityName);

// If drawing throws anything at all, the surface is aborted before the exception goes on to the
// caller, so no half-drawn document is left open.
void PrintScheduleProblems(PrintSurface &p, const ScheduleReview &review, const QString &charityName)
{
    try {
        PrintProblemPages(p, review, charityName);
    } catch (...) {
        p.Abort();
        throw;
    }
}

namespace {

// The texts given to the report runner for an abandoned job and for an empty report.
ReportTexts ReviewTexts()
{
    return {QStringLiteral("Operation abandoned"),
            QStringLiteral("No information to print"),
            Prompter::Icon::Exclamation,
            {}};
}

} // namespace

void PrintScheduleReview(Session &s, QObject *window, const ScheduleReview &review)
{
    // Printing and previewing share PrintScheduleProblems, so both produce the same pages.
    PrintReport(s, window, ReviewTexts(), [&](PrintSurface &p) { PrintScheduleProblems(p, review, s.CharityName); });
}

void PreviewScheduleReview(Session &s, QObject *window, const ScheduleReview &review)
{
    PreviewReport(s, window, ReviewTexts(), [&](PrintSurface &p) { PrintScheduleProblems(p, review, s.CharityName); });
}

// Asks for a file name, writes the CSV through the export runner, and confirms with the chosen
// path. It returns true only when the runner reports Written.
bool SaveScheduleReview(Session &s, const ScheduleReview &review)
{
    ExportJob job;
    job.request.title = QStringLiteral("File name for the list of failed checks");
    job.request.filter = QStringLiteral("Comma-separated text (*.csv)|*.csv|Text (*.txt)|*.txt");
    job.request.defaultExtension = QStringLiteral("csv");
    job.request.askBeforeReplace = true;
    // The CSV is built only at write time, after a name has been chosen.
    job.write = [&](WholeFile &file) { return file.write(ScheduleProblemsCsv(review.problems)); };
    job.failed = [&](const WholeFile &file) {
        s.prompter->message(QStringLiteral("The list could not be written to ") +
                                QDir::toNativeSeparators(file.path()) + QStringLiteral(" (") + file.error() +
                                QStringLiteral("). Nothing was saved: check that the folder can be written to, then "
                                               "try again."),
                            Prompter::Icon::Exclamation);
    };
    QString path;
    // The chosen path is kept for the confirmation message, because the runner's result carries
    // only the outcome.
    job.chosen = [&](const QString &chosen) { path = chosen; };
    if (RunExport(s, job) != ExportOutcome::Written)
        return false;
    s.prompter->message(QStringLiteral("The list was saved to ") + QDir::toNativeSeparators(path) + u'.',
                        Prompter::Icon::Information);
    return true;
}

// Column positions are in the surface's units. Donor, date and rule text start at their x, and
// amounts end at amountEdge, so they line up on the right.
static void PrintProblemPages(PrintSurface &p, const ScheduleReview &review, const QString &charityName)
{
    constexpr double left = 1000, dateX = 5600, amountEdge = 8200, ruleX = 8500;
    // Starts a page at y=1000 with the title, the charity name, a blank line and the column
    // headings. It runs on the first page and after every page break.
    const auto heading = [&] {
        p.SetCurrentY(1000);
        p.SetFontBold(true);
        p.SetFontSize(12);
        p.SetCurrentX(left);
        p.Print({QStringLiteral("Claim schedule: rows that fail the checks")});
        p.SetFontSize(10);
        p.SetCurrentX(left);
        p.Print({charityName});
        p.Print();
        // Each heading but the last is printed with false, and the last without it, so the four
        // headings share one line.
        for (auto [x, t] : {std::pair{left, "Donor or donation"}, std::pair{dateX, "Date"}})
            (p.SetCurrentX(x), p.Print({QString::fromUtf8(t)}, false));
        p.SetCurrentX(amountEdge - p.TextWidth(QStringLiteral("Amount")));
        p.Print({QStringLiteral("Amount")}, false);
        p.SetCurrentX(ruleX);
        p.Print({QStringLiteral("Check failed")});
        p.SetFontBold(false);
    };
    heading();
    // The rule column runs from ruleX to 800 short of the page width. For example, a width of
    // 11000 gives 11000 - 800 - 8500 = 1700.
    const double ruleWidth = p.Width() - 800 - ruleX;
    for (const ScheduleProblem &problem : review.problems) {
        // The rule's words wrapped to its column.
        QStringList lines;
        QString current;
        // Greedy wrap: each word joins the current line while the line still fits. A first word is
        // always taken, even if it alone is too wide, so every line holds at least one word.
        for (const QString &word : problem.rule.split(u' ')) {
            const QString tried = current.isEmpty() ? word : current + u' ' + word;
            if (!current.isEmpty() && p.TextWidth(tried) > ruleWidth) {
                lines << current;
                current = word;
            } else {
                current = tried;
            }
        }
        lines << current;
        // Breaks the page when all of the row's wrapped lines would pass 1000 above the bottom, so
        // a row is never split across pages.
        if (p.CurrentY() + p.TextHeight(QStringLiteral("X")) * lines.size() > p.Height() - 1000) {
            p.NewPage();
            heading();
        }
        QString who = problem.who;
        // Trims the donor text one character at a time until it fits before the date column with a
        // gap of 200. At least one character is always kept.
        while (who.size() > 1 && p.TextWidth(who) > dateX - left - 200)
            who.chop(1);
        p.SetCurrentX(left);
        p.Print({who}, false);
        p.SetCurrentX(dateX);
        p.Print({FormatDate(problem.date, QStringLiteral("dd/mm/yyyy"))}, false);
        const QString amount = problem.amount.format();
        p.SetCurrentX(amountEdge - p.TextWidth(amount));
        p.Print({amount}, false);
        for (const QString &l : lines) {
            p.SetCurrentX(ruleX);
            p.Print({l});
        }
    }
    // Leaves room for the blank line and the summary line, or starts a new page with its heading.
    if (p.CurrentY() + 2 * p.TextHeight(QStringLiteral("X")) > p.Height() - 1000) {
        p.NewPage();
        heading();
    }
    p.Print();
    p.SetCurrentX(left);
    p.Print({QStringLiteral("%1 rows fail the checks; %2 rows pass.").arg(review.failingRows).arg(review.goodRows)});
    p.EndDoc();
}

} // namespace quill
