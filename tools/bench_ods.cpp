// The claim schedule as .ods: checking and writing a claim of 1,000 and of 50,000 rows, beside
// the XML spreadsheet export of the same claim.
#include "tools/bench.h"
#include "engine/claims/ClaimOds.h"
#include "engine/claims/ClaimSpreadsheet.h"
#include "engine/claims/TaxStatus.h"
#include "engine/core/Dates.h"
#include "engine/core/Session.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quill::bench {
namespace {

const QDate kToday(2026, 12, 14);

struct Quiet : Prompter {
    Answer ask(const QString &, Buttons, Icon, const QString &) override { return Answer::Ok; }
};

struct FixedFile : FileChooser {
    QString path;
    std::optional<QString> chooseSaveFile(const SaveFileRequest &) override { return path; }
};

// A register of `donors` one-off donors, one gift each in the tax year 2025-26: a claim of that
// many rows, every one passing the checks.
QString odsRegister(Context &c, int donors)
{
    const QString path = c.workDir + QStringLiteral("/ods%1.mdb").arg(donors);
    QFile::remove(path);
    QFile::copy(c.templatePath, path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    Database db;
    db.open(path);
    Transaction t(db);
    QSqlQuery donor = db.prepare(QStringLiteral(
        "INSERT INTO [Donors] ([Donor Number], [Title], [Surname], [First Names], [Address Line 1], [PostCode], "
        "[One Off?], [Declaration?]) VALUES (?, 'Mrs', ?, 'Anne Marie', ?, 'AB1 2CD', -1, 0)"));
    QSqlQuery gift = db.prepare(QStringLiteral(
        "INSERT INTO [Donations] ([Donation Number], [Donor Number], [Date], [Tax Year], [Amount], [Tax Recoverable], "
        "[Claimed?], [Acknowledged?]) VALUES (?, ?, ?, 2026, 125000, 31250, 0, 0)"));
    for (int i = 1; i <= donors; ++i) {
        db.run(donor,
               {i, QStringLiteral("Surname%1").arg(i, 6, 10, QChar(u'0')), QStringLiteral("%1 High Street").arg(i)});
        db.run(gift, {i, i, DateToDb(QDate(2025, 5, 1).addDays(i % 300))});
    }
    t.commit();
    return path;
}

void odsSection(Context &c)
{
    for (int n : {1000, 50000}) {
        const QString path = odsRegister(c, n);
        Session s;
        Quiet quiet;
        FixedClock clock(kToday);
        FixedFile file;
        s.prompter = &quiet;
        s.fileChooser = &file;
        s.clock = &clock;
        s.Today = kToday;
        s.Db.open(path);
        const ClaimPeriods periods = ClaimPeriodsFor(QStringLiteral("Trust"), {}, kToday, quiet);
        const QString ods = c.workDir + QStringLiteral("/claim.ods");
        const QString xml = c.workDir + QStringLiteral("/claim.xml");
        int files = 0;
        const Timed t = Alternate(
            c.runs,
            [&] {
                file.path = ods;
                const ScheduleResult r = ExportClaimSchedule(s, periods, QDate(2000, 4, 6), kToday, {});
                if (r.outcome != ScheduleOutcome::Written)
                    qFatal("the schedule was not written");
                files = int(r.files.size());
            },
            [&] {
                file.path = xml;
                if (!ExportClaimSpreadsheet(s, periods, QDate(2000, 4, 6), kToday))
                    qFatal("the spreadsheet was not written");
            },
            [&] {
                for (const QString &f : QDir(c.workDir).entryList({QStringLiteral("claim*.ods")}, QDir::Files))
                    QFile::remove(c.workDir + u'/' + f);
            });
        Report(QStringLiteral("Claim schedule .ods, %1 rows checked and written (%2 file%3)")
                   .arg(n)
                   .arg(files)
                   .arg(files == 1 ? "" : "s"),
               t,
               QStringLiteral("the XML spreadsheet export of the same claim (%1 MB)")
                   .arg(QFileInfo(xml).size() / 1e6, 0, 'f', 1));
        s.Db.close();
        QFile::remove(path);
    }
}

} // namespace

QUILL_BENCH_SECTION("claim schedule ods", odsSection);

} // namespace quill::bench
