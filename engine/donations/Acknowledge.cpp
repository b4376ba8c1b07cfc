/*
 * Lists the donations still to be thanked for, formats each as a fixed-width line for the
 * selection list, writes a comma-separated mail-merge data file for the chosen ones, then marks
 * them acknowledged. AcknowledgeDonations sets the order of work: it refuses an empty choice, may
 * write the file through RunExport, and marks donations only when no file was asked for or the
 * file was written. Reading rows and marking them both use IN lists of at most kChunk numbers,
 * built by Marks and Binds, which must be given the same chunk.
 */
#include "engine/donations/Acknowledge.h"
#include "engine/core/StoredKinds.h"
#include "engine/core/Database.h"
#include "engine/core/Dates.h"
#include "engine/core/Format.h"
#include "engine/core/Money.h"
#include "engine/core/ReportRunner.h"
#include "engine/core/Session.h"
#include "engine/donations/MailMergeFile.h"
#include "engine/donors/DonorNames.h"
#include <QHash>

namespace quill {

namespace {

// Twelve column names, in the order WriteAcknowledgements gives each row's fields: nine donor
// columns, then date, amount and fund.
const QStringList kHeader = {QStringLiteral("Title"),      QStringLiteral("Surname"),  QStringLiteral("FirstNames"),
                             QStringLiteral("Salutation"), QStringLiteral("Address1"), QStringLiteral("Address2"),
                             QStringLiteral("Address3"),   QStringLiteral("Town"),     QStringLiteral("Postcode"),
                             QStringLiteral("Date"),       QStringLiteral("Amount"),   QStringLiteral("Fund")};

// Donations read or marked by one statement: few enough for any engine's limit on bound values.
constexpr qsizetype kChunk = 500;

// Placeholder list for an IN clause with n marks: n = 3 gives "?,?,?". Callers pass only non-empty
// chunks, since their loops stop at the list's size.
QString Marks(qsizetype n)
{
    QString marks = QStringLiteral("?");
    for (qsizetype i = 1; i < n; ++i)
        marks += QStringLiteral(",?");
    return marks;
}

// Bound values in the same order as the numbers, one for each mark that Marks makes for the same
// chunk.
QVariantList Binds(const QList<qint32> &numbers)
{
    QVariantList binds;
    binds.reserve(numbers.size());
    for (qint32 n : numbers)
        binds << n;
    return binds;
}

// A NULL column reads as a null QString, so missing name parts come out empty in the line.
QString Text(const QSqlQuery &q, int column)
{
    return q.value(column).isNull() ? QString() : q.value(column).toString();
}

} // namespace

std::vector<qint32> UnacknowledgedDonations(Database &db)
{
    std::vector<qint32> numbers;
    // The inner join leaves out donations whose donor row is gone; the rest come in ascending
    // donation number.
    RowStream rows(db, QStringLiteral("SELECT d.[Donation Number] FROM [Donations] d INNER JOIN [Donors] o "
                                      "ON o.[Donor Number] = d.[Donor Number] WHERE d.[Acknowledged?] = 0 "
                                      "ORDER BY d.[Donation Number]"));
    while (rows.next())
        numbers.push_back(qint32(rows.integer(0)));
    return numbers;
}

QString AcknowledgeLine(Session &s, qint32 donation)
{
    Database &db = s.Db;
    // The statement comes from db.cached and is run again for each list line, so finish below must
    // release its result before the next call.
    QSqlQuery &q = db.cached(QStringLiteral(
        "SELECT o.[Title], o.[Surname], o.[First Names], o.[Declaration?], d.[Date], d.[Reference], d.[Fund], "
        "d.[Amount], d.[Claimed?] FROM [Donations] d INNER JOIN [Donors] o ON o.[Donor Number] = d.[Donor Number] "
        "WHERE d.[Donation Number] = ?"));
    db.run(q, {donation});
    QString line;
    // No row when the donation or its donor is gone, and the line then stays empty.
    if (q.next()) {
        const Money amount = Money::fromDb(q.value(7), QStringLiteral("Donations"), donation, QStringLiteral("Amount"));
        line =
            FormatFixed(FormatDonorName(Text(q, 0), Text(q, 1), Text(q, 2)), QStringLiteral("!@@@@@@@@@@@@@@@@@@@@")) +
            (IsYes(q.value(3)) ? QStringLiteral("Yes  ") : QStringLiteral("No   ")) +
            FormatFixed(FormatDate(DateFromDb(q.value(4)), s.DefaultDateFormat), QStringLiteral("!@@@@@@@@@@@@")) +
            FormatFixed(Text(q, 5), QStringLiteral("!@@@@@@@@@@@@@@")) +
            FormatFixed(Text(q, 6), QStringLiteral("!@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@"))
            // An amount is never cut: a cut figure would read as another amount.
            + RightFigure(amount.format(), 12) + (IsYes(q.value(8)) ? QStringLiteral("  Yes") : QStringLiteral("  No"));
    }
    // Releases the result so the same cached statement can run again for the next donation.
    q.finish();
    return line;
}

namespace {

// The header line, then one line per donation in the order given.
bool WriteAcknowledgements(Database &db, WholeFile &out, const QList<qint32> &donations)
{
    // Given the header columns; each row written below must supply exactly kHeader.size() fields.
    MailMergeFile file(out, kHeader);
    // A few hundred donations to a statement rather than one statement each; the lines are
    // written in the order given.
    for (qsizetype from = 0; from < donations.size() && file.ok(); from += kChunk) {
        // mid stops at the end of the list: 1,200 donations give chunks of 500, 500 and 200.
        const QList<qint32> chunk = donations.mid(from, kChunk);
        QSqlQuery q = db.exec(QStringLiteral("SELECT d.[Donation Number], o.[Title], o.[Surname], o.[First Names], "
                                             "o.[Salutation], o.[Address Line 1], o.[Address Line 2], "
                                             "o.[Address Line 3], o.[Town or County], o.[PostCode], d.[Date], "
                                             "d.[Amount], d.[Fund] FROM [Donors] o INNER JOIN [Donations] d "
                                             "ON o.[Donor Number] = d.[Donor Number] WHERE d.[Donation Number] IN (") +
                                  Marks(chunk.size()) + u')',
                              Binds(chunk));
        // IN returns rows in no set order, so they are held by number and written back in the
        // chunk's order.
        QHash<qint32, QVariantList> rows;
        while (q.next()) {
            const qint32 n = q.value(0).toInt();
            QVariantList fields;
            // Columns 1 to 9 are title through postcode, matching kHeader's first nine names.
            for (int c = 1; c <= 9; ++c)
                fields << q.value(c);
            fields << DateFromDb(q.value(10));
            fields << Money::fromDb(q.value(11), QStringLiteral("Donations"), n, QStringLiteral("Amount")).format();
            fields << q.value(12);
            rows.insert(n, fields);
        }
        for (qint32 n : chunk) {
            const auto row = rows.constFind(n);
            if (row == rows.constEnd())
                continue; // gone since the list was filled: there is nobody to write to
            for (qsizetype c = 0; c < row->size(); ++c)
                file.field(row->at(c), c + 1 == row->size());
        }
    }
    return file.finish();
}

} // namespace

bool WriteAcknowledgementFile(Database &db, const QString &path, const QList<qint32> &donations, QString *why)
{
    WholeFile file(path);
    // Short-circuit order: nothing is written when open fails, and commit runs only after every
    // line was written.
    const bool written = file.open() && WriteAcknowledgements(db, file, donations) && file.commit();
    // why must point somewhere whenever writing can fail.
    if (!written)
        *why = file.error();
    return written;
}

bool AcknowledgeDonations(Session &s, const QList<qint32> &donations)
{
    if (donations.isEmpty()) {
        s.prompter->message(AcknowledgeText::NoneSelected);
        return false;
    }
    RefuseWrongKindsInDonations(s.Db, QStringLiteral("The acknowledgements"), donations);
    // Answering no skips the file, but the donations are still marked below.
    if (s.prompter->yes(AcknowledgeText::Question)) {
        ExportJob job;
        job.request.title = AcknowledgeText::DialogTitle;
        job.request.defaultExtension = QStringLiteral("csv");
        job.request.filter = QStringLiteral("Data Files (*.csv)|*.csv|All Files (*.*)|*.*|");
        job.cancelled = AcknowledgeText::Abandoned;
        job.cancelledIcon = Prompter::Icon::None;
        // Both lambdas capture s and donations by reference; they are called only inside RunExport
        // below, while these are still alive.
        job.write = [&](WholeFile &file) { return WriteAcknowledgements(s.Db, file, donations); };
        job.failed = [&](const WholeFile &file) {
            s.prompter->message(QStringLiteral("The data for letters could not be written to ") + file.path() +
                                    QStringLiteral(" (") + file.error() +
                                    QStringLiteral("). No donation was marked as acknowledged: check that the disk "
                                                   "has room and that the folder can be written to, then try again."),
                                Prompter::Icon::Exclamation);
        };
        // A cancelled dialog or a failed write returns here, before any donation is marked.
        if (RunExport(s, job) != ExportOutcome::Written)
            return false;
    }

    // Every selected donation or none: one transaction, one disk sync.
    Transaction t(s.Db);
    for (qsizetype from = 0; from < donations.size(); from += kChunk) {
        const QList<qint32> chunk = donations.mid(from, kChunk);
        // -1 is the value stored for yes; UnacknowledgedDonations selects only rows holding 0.
        s.Db.exec(QStringLiteral("UPDATE [Donations] SET [Acknowledged?] = -1 WHERE [Donation Number] IN (") +
                      Marks(chunk.size()) + u')',
                  Binds(chunk));
    }
    t.commit();
    return true;
}

} // namespace quill
