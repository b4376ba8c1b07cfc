// The donation windows on the large register: the view opened on every donor and every
// donation (its ordered numbers and totals, and a screenful of lines), the summaries by fund
// and by donor, and a batch of ten donations saved.
#include "tools/bench.h"
#include "tools/RawSqlite.h"
#include "engine/core/Dates.h"
#include "engine/core/Session.h"
#include "engine/donations/BatchEntry.h"
#include "engine/donations/ViewDonations.h"
#include <QFile>
#include <sqlite3.h>

namespace quill::bench {
namespace {

const QDate kToday(2026, 12, 14);

// Answers Yes to every question and OK to every message.
struct AnswersYes : Prompter {
    Answer ask(const QString &, Buttons buttons, Icon, const QString &) override
    {
        return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
    }
};

const char *kWhere = " WHERE TRUE AND TRUE AND d.[Date] >= '2000-04-06' AND d.[Date] <= '2026-12-14' ";

void viewSection(Context &c)
{
    const QString path = CopyOfLarge(c, QStringLiteral("view.mdb"));
    Session s;
    AnswersYes quiet;
    s.prompter = &quiet;
    s.Today = kToday;
    s.Db.open(path);
    DonationSelection all;
    all.claim = ClaimFilter::All;
    all.start = SchemeStart();
    all.end = kToday;
    const QString sql = SelectionSql(all);

    // Baselines: the bare ordered query reading every column of every row, and its sums; the
    // bare GROUP BY of each summary.
    Raw raw(path);
    const QByteArray ordered = QByteArray("SELECT * FROM [Donors] o JOIN [Donations] d ON o.[Donor Number] = "
                                          "d.[Donor Number]") +
                               kWhere + "ORDER BY o.[Surname],o.[First Names],d.[Date],d.[Fund]";
    const QByteArray sums =
        QByteArray("SELECT sum(d.[Amount]), sum(d.[Tax Recoverable]) FROM [Donors] o JOIN [Donations] d ON "
                   "o.[Donor Number] = d.[Donor Number]") +
        kWhere;
    const QByteArray byFund = QByteArray("SELECT d.[Fund], sum(d.[Amount]), sum(d.[Tax Recoverable]) FROM [Donors] o "
                                         "JOIN [Donations] d ON o.[Donor Number] = d.[Donor Number]") +
                              kWhere + "GROUP BY d.[Fund]";
    const QByteArray byDonor =
        QByteArray(
            "SELECT d.[Donor Number], o.[Title], o.[Surname], o.[First Names], sum(d.[Amount]), "
            "sum(d.[Tax Recoverable]) FROM [Donors] o JOIN [Donations] d ON o.[Donor Number] = d.[Donor Number]") +
        kWhere + "GROUP BY d.[Donor Number]";

    // Opening the view: the statement stored, the numbers read in order with the totals, and
    // the first screenful of 40 lines built.
    size_t listed = 0;
    Money total;
    const Timed open = Alternate(
        c.runs,
        [&] {
            DonationKeys keys = SelectDonations(s.Db, sql);
            listed = keys.numbers.size();
            total = keys.total;
            for (size_t i = 0; i < 40 && i < keys.numbers.size(); ++i)
                DonationLineText(s.Db, keys.numbers[i], s.DefaultDateFormat);
        },
        [&] {
            raw.rows(ordered.constData(), {});
            raw.rows(sums.constData(), {});
        });
    Report(QStringLiteral("Donation view opened on all %1 donations of all donors (total %2)")
               .arg(listed)
               .arg(total.format()),
           open, QStringLiteral("plain SQLite: the same selection in the same order, every column, and its sums"),
           Goal{0, 2.0});
    size_t funds = 0, donors = 0;
    const Timed fund = Alternate(
        c.runs, [&] { funds = SummaryLines(s.Db, SummaryKind::Fund).size(); },
        [&] { raw.rows(byFund.constData(), {}); });
    Report(QStringLiteral("Summary by fund, %1 lines").arg(funds), fund,
           QStringLiteral("plain SQLite GROUP BY of the same donations"), Goal{0, 1.5});
    const Timed donor = Alternate(
        c.runs, [&] { donors = SummaryLines(s.Db, SummaryKind::Donor).size(); },
        [&] { raw.rows(byDonor.constData(), {}); });
    Report(QStringLiteral("Summary by donor, %1 lines").arg(donors), donor,
           QStringLiteral("plain SQLite GROUP BY of the same donations, with the names"), Goal{0, 1.5});
    s.Db.close();
    QFile::remove(path);
}

void batchSection(Context &c)
{
    const QString path = CopyOfLarge(c, QStringLiteral("batch.mdb"));
    Session s;
    AnswersYes quiet;
    s.prompter = &quiet;
    s.Today = kToday;
    s.clock = nullptr;
    s.Db.open(path);
    // Plain SQLite: the same ten rows in one transaction (one commit, one sync of the file), and
    // the same rows committed one by one (ten syncs), on the same file.
    Raw raw(path);
    const auto tenRows = [&](bool oneTransaction) {
        if (oneTransaction)
            raw.exec("BEGIN");
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(raw.db,
                           "INSERT INTO [Donations] ([Donation Number],[Donor Number],[Date],[Tax Year],[Reference],"
                           "[Fund],[Amount],[Tax Recoverable],[Claimed?],[Acknowledged?]) SELECT "
                           "MAX([Donation Number]) + 1, ?1, '2025-06-01', 2026, 'B', 'General', 250000, 62500, 0, 0 "
                           "FROM [Donations]",
                           -1, &st, nullptr);
        for (int i = 0; i < 10; ++i) {
            sqlite3_bind_int(st, 1, 1 + i * 997);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        if (oneTransaction)
            raw.exec("COMMIT");
    };
    const auto saveBatch = [&] {
        BatchRows rows;
        for (int i = 0; i < kBatchRows; ++i)
            rows[size_t(i)] = {QString::number(1 + i * 997), QStringLiteral("x"),       QStringLiteral("01/06/2025"),
                               QStringLiteral("B%1").arg(i), QStringLiteral("General"), QStringLiteral("25.00")};
        if (const int stored = SaveBatch(s, rows); stored != kBatchRows)
            qFatal("the batch stored %d rows", stored);
    };
    const Timed t = Alternate(c.runs, saveBatch, [&] { tenRows(true); });
    Report(QStringLiteral("Batch of ten donations saved (one transaction)"), t,
           QStringLiteral("plain SQLite: the same ten rows in one transaction"));
    if (c.oneByOne)
        Report(QStringLiteral("  the same, beside ten rows committed one by one"),
               Alternate(c.runs, saveBatch, [&] { tenRows(false); }),
               QStringLiteral("plain SQLite: ten rows, each committed on its own"));
    s.Db.close();
    QFile::remove(path);
}

Registrar view("donationview", viewSection);
Registrar batch("batch", batchSection);

} // namespace
} // namespace quill::bench
