// The donor windows' work on a large register: the find list refilled for one keystroke, a
// declaration change re-pricing a donor's 1,000 donations, and deleting such a donor.
#include "tools/bench.h"
#include "engine/core/Dates.h"
#include "engine/core/Session.h"
#include "engine/donors/DeleteDonor.h"
#include "engine/donors/DonorTax.h"
#include "engine/donors/FindList.h"
#include <QFile>
#include <sqlite3.h>

namespace quill::bench {
namespace {

// Answers Yes to every question, as a user who goes through with the deletion.
class YesPrompter : public Prompter {
public:
    Answer ask(const QString &, Buttons buttons, Icon, const QString &) override
    {
        ++asked;
        return buttons == Buttons::Ok || buttons == Buttons::OkCancel ? Answer::Ok : Answer::Yes;
    }
    int asked = 0;
};

void rawExec(sqlite3 *db, const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK)
        qFatal("%s: %s", sql, err);
}

// Gives donor a thousand more unclaimed donations, numbered from first.
void addThousand(Database &db, qint32 donor, qint32 first)
{
    Transaction tx(db);
    QSqlQuery ins = db.prepare(QStringLiteral(
        "INSERT INTO [Donations] ([Donation Number], [Donor Number], [Date], [Tax Year], [Reference], [Fund], "
        "[Amount], [Tax Recoverable], [Claimed?], [Acknowledged?]) VALUES (?, ?, ?, 2005, '', 'General', "
        "100000, 0, 0, 0)"));
    for (int i = 0; i < 1000; ++i)
        db.run(ins, {first + i, donor, DateToDb(QDate(2003, 4, 6).addDays(i))});
    tx.commit();
}

void donorsSection(Context &c)
{
    const QString path = c.workDir + QStringLiteral("/donors.mdb");
    QFile::remove(path);
    if (!QFile::copy(c.largeDb, path))
        qFatal("cannot copy the large database");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    YesPrompter prompter;
    Session s;
    s.prompter = &prompter;
    s.Db.open(path);

    sqlite3 *raw = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);

    // One keystroke in the find window: "Sm" typed in the surname box.
    size_t lines = 0;
    const Timed find = Alternate(
        c.runs, [&] { lines = FindDonorLines(s.Db, QStringLiteral("Sm"), QString(), {}).size(); },
        [&] {
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(raw,
                               "SELECT [Donor Number],[One Off?],[Declaration?],[Title],[Surname],[First Names],"
                               "[Address Line 1],[Address Line 2],[Address Line 3],[Town or County],[PostCode] "
                               "FROM [Donors] WHERE [Surname] LIKE ?1 ESCAPE '\\' AND [PostCode] LIKE ?2 ESCAPE '\\' "
                               "ORDER BY [Donor Number]",
                               -1, &st, nullptr);
            sqlite3_bind_text(st, 1, "Sm%", -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 2, "%", -1, SQLITE_STATIC);
            while (sqlite3_step(st) == SQLITE_ROW)
                for (int i = 0; i < 11; ++i)
                    sqlite3_column_text(st, i);
            sqlite3_finalize(st);
        });
    Report(QStringLiteral("Find list refill for \"Sm\", %1 of %2 donors").arg(lines).arg(c.donors), find,
           QStringLiteral("plain SQLite reading the same donors' fields"));

    // A donor with 1,000 donations whose declaration moves back and forth: each change
    // re-prices every one of them, with no question (none is claimed).
    const qint32 donor =
        qint32(s.Db.scalar(QStringLiteral("SELECT MAX([Donor Number]) + 1 FROM [Donors]")).toLongLong());
    const qint32 firstDonation =
        qint32(s.Db.scalar(QStringLiteral("SELECT MAX([Donation Number]) + 1 FROM [Donations]")).toLongLong());
    // The donor and its donations, made again after a deletion.
    auto ensureDonor = [&] {
        if (s.Db.scalar(QStringLiteral("SELECT count(*) FROM [Donors] WHERE [Donor Number] = ?"), {donor}).toInt() > 0)
            return;
        s.Db.exec(QStringLiteral(
                      "INSERT INTO [Donors] ([Donor Number], [Surname], [PostCode]) VALUES (?, 'Bench', 'B1')"),
                  {donor});
        addThousand(s.Db, donor, firstDonation);
    };
    ensureDonor();
    bool on = false;
    int written = 0;
    const QByteArray repriceSql = "UPDATE [Donations] SET [Tax Recoverable] = ?1 WHERE [Donation Number] = ?2";
    qint64 flip = 0;
    const Timed reprice = Alternate(
        c.runs,
        [&] {
            on = !on;
            written = RecalculateDonorTax(s, donor, false, on, QDate(2000, 4, 6), QDate()).written;
            if (prompter.asked != 0 || written != 1000)
                qFatal("re-pricing asked %d questions and wrote %d rows", prompter.asked, written);
        },
        [&] {
            flip = flip ? 0 : 282100;
            rawExec(raw, "BEGIN");
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(raw, "SELECT [Donation Number] FROM [Donations] WHERE [Donor Number] = ?1", -1, &st,
                               nullptr);
            sqlite3_bind_int(st, 1, donor);
            std::vector<qint64> numbers;
            while (sqlite3_step(st) == SQLITE_ROW)
                numbers.push_back(sqlite3_column_int64(st, 0));
            sqlite3_finalize(st);
            sqlite3_prepare_v2(raw, repriceSql.constData(), -1, &st, nullptr);
            for (qint64 n : numbers) {
                sqlite3_bind_int64(st, 1, flip);
                sqlite3_bind_int64(st, 2, n);
                sqlite3_step(st);
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
            rawExec(raw, "COMMIT");
        });
    Report(QStringLiteral("Declaration change re-pricing a donor's 1,000 donations"), reprice,
           QStringLiteral("plain SQLite: the donor's donation numbers, then a prepared UPDATE each, one transaction"));

    // Deleting that donor (1,000 questions answered Yes), against plain SQLite deleting the
    // same rows in one transaction; the donor is made again before each run of either side.
    const QByteArray delSql = QStringLiteral("BEGIN; DELETE FROM [Donations] WHERE [Donor Number] = %1; "
                                             "DELETE FROM [Regular Donations] WHERE [Donor Number] = %1; "
                                             "DELETE FROM [Donors] WHERE [Donor Number] = %1; COMMIT;")
                                  .arg(donor)
                                  .toUtf8();
    int questions = 0;
    const Timed del = Alternate(
        c.runs,
        [&] {
            prompter.asked = 0;
            if (!DeleteDonor(s, donor))
                qFatal("the deletion was refused");
            questions = prompter.asked;
        },
        [&] { rawExec(raw, delSql.constData()); }, ensureDonor);
    s.Db.close();
    sqlite3_close(raw);
    Report(QStringLiteral("Deleting a donor with 1,000 donations (%1 questions)").arg(questions), del,
           QStringLiteral("plain SQLite deleting the same rows in one transaction"));
}

Registrar donors("donors", donorsSection);

} // namespace
} // namespace quill::bench
