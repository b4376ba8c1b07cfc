/*
 * Writes the annual statements' mail-merge file and settles what the tax-year-ended box shows.
 * WriteStatements checks the date and donor list, then hands RunExport an ExportJob whose
 * callbacks capture this call's locals by reference. When the write callback runs, it gets every
 * donor's totals for the year from one grouped query and the chosen donors' rows in batches. It
 * then writes one line per donor, in the caller's list order, for each donor who passes its
 * checks. YearOf and TaxYearEndedLeft turn typed text into a 5 April date.
 */
#include "engine/donations/Statements.h"
#include "engine/core/StoredKinds.h"
#include "engine/core/Database.h"
#include "engine/core/Dates.h"
#include "engine/core/Money.h"
#include "engine/core/ReportRunner.h"
#include "engine/core/Session.h"
#include "engine/core/TaxRules.h"
#include "engine/donations/MailMergeFile.h"
#include "engine/donors/DonorNames.h"
#include <QHash>
#include <QRegularExpression>

namespace quill {

namespace {

// Twelve columns: the nine donor fields in the order ReadDonors selects them, then the year ended,
// amount and tax, matching the order WriteStatements writes them.
const QStringList kHeader = {QStringLiteral("Title"),        QStringLiteral("Surname"),  QStringLiteral("FirstNames"),
                             QStringLiteral("Salutation"),   QStringLiteral("Address1"), QStringLiteral("Address2"),
                             QStringLiteral("Address3"),     QStringLiteral("Town"),     QStringLiteral("Postcode"),
                             QStringLiteral("TaxYearEnded"), QStringLiteral("Amount"),   QStringLiteral("Tax")};

struct Totals {
    Money amount;
    Money tax;
};

// Every donor's totals of the tax year in one grouped statement, rather than one per donor.
QHash<qint32, Totals> YearTotals(Database &db, const QDate &start, const QDate &end)
{
    // Both ends of the range are inclusive. A donor with no donation in the range gets no entry,
    // which the caller reports the same way as a zero total.
    QHash<qint32, Totals> totals;
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT [Donor Number], sum([Amount]), sum([Tax Recoverable]) FROM [Donations] "
                               "WHERE [Date] >= ? AND [Date] <= ? GROUP BY [Donor Number]"),
                {DateToDb(start), DateToDb(end)});
    while (q.next())
        totals.insert(q.value(0).toInt(),
                      {Money::fromDbTotal(q.value(1), QStringLiteral("Donations"), QStringLiteral("Amount")),
                       Money::fromDbTotal(q.value(2), QStringLiteral("Donations"), QStringLiteral("Tax Recoverable"))});
    return totals;
}

// What a statement line needs of a donor: the nine name and address fields as stored, the
// name its messages give, and the declaration flag.
struct DonorLine {
    QVariantList fields;
    QString name;
    bool declaration = false;
};

// A NULL column gives an empty string, so a missing title or name part drops out of
// FormatDonorName's input.
QString Text(const QSqlQuery &q, int column)
{
    return q.value(column).isNull() ? QString() : q.value(column).toString();
}

// The chosen donors' rows, read a few hundred to a statement rather than one statement each.
QHash<qint32, DonorLine> ReadDonors(Database &db, const QList<qint32> &donors)
{
    // The chosen donors are read in batches of 500 placeholders. For example, 1,201 donors take
    // three statements of 500, 500 and 201.
    constexpr qsizetype kChunk = 500;
    QHash<qint32, DonorLine> rows;
    rows.reserve(donors.size());
    for (qsizetype from = 0; from < donors.size(); from += kChunk) {
        const QList<qint32> chunk = donors.mid(from, kChunk);
        QStringList marks;
        QVariantList binds;
        for (qint32 n : chunk) {
            marks << QStringLiteral("?");
            binds << n;
        }
        QSqlQuery q = db.exec(QStringLiteral("SELECT [Donor Number], [Title], [Surname], [First Names], [Salutation], "
                                             "[Address Line 1], [Address Line 2], [Address Line 3], [Town or County], "
                                             "[PostCode], [Declaration?] FROM [Donors] WHERE [Donor Number] IN (") +
                                  marks.join(u',') + u')',
                              binds);
        while (q.next()) {
            DonorLine line;
            // Columns 1 to 9 are kept as raw values, so the file gets them as stored. Column 0 is
            // the key and column 10 is the declaration flag.
            for (int c = 1; c <= 9; ++c)
                line.fields << q.value(c);
            line.name = FormatDonorName(Text(q, 1), Text(q, 2), Text(q, 3));
            line.declaration = IsYes(q.value(10));
            // A number with no donor row is absent from the map, and the writer skips it silently.
            rows.insert(q.value(0).toInt(), line);
        }
    }
    return rows;
}

// A whole number typed as a year: 100 to 9999 as it stands, 0 to 99 by the two-digit rule
// (00-29 the 2000s, 30-99 the 1900s). Larger numbers are no year a tax year can end in.
std::optional<int> YearOf(const QString &text)
{
    // At most nine digits, so toInt cannot overflow an int. A sign or any other character means
    // the text is not a year.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,9}$"));
    const QString t = text.trimmed();
    if (!digits.match(t).hasMatch())
        return std::nullopt;
    const int n = t.toInt();
    // For example, "29" gives 2029, "30" gives 1930, and "5" gives 2005.
    if (n < 100)
        return n < 30 ? 2000 + n : 1900 + n;
    if (n <= 9999)
        return n;
    return std::nullopt;
}

} // namespace

QDate TaxYearStart(const QDate &d)
{
    // Steps back one year from the tax year's end to its 6 April, so an end of 5 April 2024 gives
    // 6 April 2023.
    return QDate(TaxYearEnd(d).year() - 1, 4, 6);
}

QString TaxYearEndedLeft(Session &s, const QString &text)
{
    QDate end;
    // An empty box gets the end of the current tax year without any message.
    if (text.isEmpty()) {
        end = TaxYearEnd(s.currentDate());
    } else if (const std::optional<QDate> d = ParseDate(text)) {
        end = *d;
        // ParseDate is tried first, so any text it accepts is read as a date, never as a year. For
        // example, 12/05/2023 is moved to 5 April 2023.
        if (d->month() != 4 || d->day() != 5) {
            s.prompter->message(StatementText::DateSet);
            end = QDate(d->year(), 4, 5);
        }
    } else if (const std::optional<int> year = YearOf(text)) {
        // Only text that ParseDate rejects is tried as a year. For example, "24" becomes 5 April
        // 2024.
        end = QDate(*year, 4, 5);
    } else {
        // Unreadable text gives a message and falls back to the same date as an empty box.
        s.prompter->message(StatementText::InvalidInput);
        end = TaxYearEnd(s.currentDate());
    }
    return FormatDate(end, s.DefaultDateFormat);
}

StatementOutcome WriteStatements(Session &s, const QString &taxYearEndedText, const QList<qint32> &donors,
                                 QString &lastFile, const std::function<void()> &running)
{
    // Both refusals come before the file dialog, so a refused run never asks for a file.
    const std::optional<QDate> end = ParseDate(taxYearEndedText);
    if (!end) {
        s.prompter->message(StatementText::NoDate);
        return StatementOutcome::Refused;
    }
    if (donors.isEmpty()) {
        s.prompter->message(StatementText::NoDonors);
        return StatementOutcome::Refused;
    }
    // Receives the same year range that the totals are summed over.
    RefuseWrongKindsOfDonors(s.Db, QStringLiteral("The statements"), donors, TaxYearStart(*end), *end);

    ExportJob job;
    job.request.title = StatementText::DialogTitle;
    job.request.defaultExtension = QStringLiteral("csv");
    job.request.filter = QStringLiteral("Data Files (*.csv)|*.csv|All Files (*.*)|*.*|");
    job.request.proposedName = lastFile;
    job.request.askBeforeReplace = true;
    // The callbacks capture locals by reference, which holds only because RunExport runs them
    // before this function returns.
    job.chosen = [&](const QString &path) {
        lastFile = path;
        if (running)
            running();
    };
    job.write = [&](WholeFile &out) {
        MailMergeFile file(out, kHeader);
        Database &db = s.Db;
        // The totals and the donor rows are each read once for the whole run, not per donor.
        const QHash<qint32, Totals> totals = YearTotals(db, TaxYearStart(*end), *end);
        const QString yearEnded = FormatDate(*end, s.DefaultDateFormat);
        const QHash<qint32, DonorLine> rows = ReadDonors(db, donors);
        // Walks the caller's list rather than the hash, so lines follow list order. A number
        // listed twice gets two lines.
        for (qint32 donor : donors) {
            const auto row = rows.constFind(donor);
            if (row == rows.constEnd())
                continue; // deleted since the list was filled
            if (!row->declaration) {
                s.prompter->message(StatementText::NoDeclaration + row->name);
                continue;
            }
            const auto t = totals.constFind(donor);
            // A zero sum is treated as no donations, so a donor whose gifts net to nothing is
            // skipped with the same message.
            if (t == totals.constEnd() || t->amount.isZero()) {
                s.prompter->message(StatementText::NoDonations + row->name);
                continue;
            }
            for (const QVariant &v : row->fields)
                file.field(v);
            file.field(yearEnded);
            file.field(t->amount.format());
            file.field(t->tax.format(), true);
            // Stops at the first failed write. finish() then reports the failure to RunExport.
            if (!file.ok())
                break;
        }
        return file.finish();
    };
    job.failed = [&](const WholeFile &file) {
        s.prompter->message(QStringLiteral("The statement data could not be written to ") + file.path() +
                                QStringLiteral(" (") + file.error() +
                                QStringLiteral("). Nothing was saved: check that the disk has room and that the "
                                               "folder can be written to, then try again."),
                            Prompter::Icon::Exclamation);
    };
    // RunExport's outcome decides the result: Written, Cancelled and Failed map one to one.
    switch (RunExport(s, job)) {
    case ExportOutcome::Written: return StatementOutcome::Complete;
    case ExportOutcome::Cancelled: return StatementOutcome::Cancelled;
    case ExportOutcome::Failed: break;
    }
    // Failed, and any other outcome value, end here.
    return StatementOutcome::Failed;
}

} // namespace quill
