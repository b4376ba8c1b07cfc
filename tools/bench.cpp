// quill_bench: times the operations that must stay fast on a large register, each beside
// the same work done in plain SQLite in the same run (the machines are shared and noisy:
// the ratio holds where an absolute time does not).
#include "tools/bench.h"
#include "tools/RawSqlite.h"
#include "engine/core/Database.h"
#include "engine/core/Dates.h"
#include "engine/donors/DonorList.h"
#include "tools/sampledata/SampleData.h"
#include "engine/core/Session.h"
#include "engine/core/TaxRules.h"
#include "engine/donations/Donations.h"
#include <QCommandLineParser>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <algorithm>
#include <cstdio>

namespace quill::bench {

std::vector<Section> &Sections()
{
    static std::vector<Section> s;
    return s;
}

double BestOf(int repeats, const std::function<void()> &fn)
{
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer t;
        t.start();
        fn();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

void Report(const QString &what, double oursMs, double baselineMs)
{
    std::printf("%-58s %10.1f ms   baseline %10.1f ms   ratio %5.2f\n", qPrintable(what), oursMs, baselineMs,
                baselineMs > 0 ? oursMs / baselineMs : 0.0);
    std::fflush(stdout);
}

namespace {


QString copyOf(const Context &c, const QString &name)
{
    const QString path = c.workDir + QLatin1Char('/') + name;
    QFile::remove(path);
    if (!QFile::copy(c.largeDb, path))
        qFatal("cannot copy the large database");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

void donorListSection(Context &c)
{
    Database db;
    db.open(c.largeDb, Database::Mode::ReadOnly);
    size_t lines = 0;
    const double ours = BestOf(3, [&] { lines = DonorListLines(db, AllDonors, QStringLiteral("Surname")).size(); });
    db.close();

    // Baseline: the same rows read in the same order, with no line built.
    Raw raw(c.largeDb);
    const double base = BestOf(3, [&] {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(raw.db,
                           "SELECT [Donor Number],[One Off?],[Declaration?],[Title],[Surname],[First Names],"
                           "[Address Line 1],[Address Line 2],[Address Line 3],[Town or County],[PostCode] "
                           "FROM [Donors] ORDER BY [Surname],[First Names]",
                           -1, &st, nullptr);
        size_t n = 0, bytes = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++n;
            for (int i = 3; i < 11; ++i)
                bytes += size_t(sqlite3_column_bytes(st, i));
        }
        sqlite3_finalize(st);
        if (n != lines)
            qFatal("baseline read %zu rows, engine %zu", n, lines);
    });
    Report(QStringLiteral("Donor list lines, %1 donors, by surname").arg(lines), ours, base);
}

void addDonationSection(Context &c)
{
    const int n = 10000;
    const QString path = copyOf(c, QStringLiteral("adddonation.mdb"));
    Session s;
    s.Db.open(path);
    s.Today = QDate(2026, 12, 14);
    const QDate first(2024, 4, 6);
    auto addAll = [&] {
        for (int i = 0; i < n; ++i)
            AddDonation(s, QString::number(1 + (i * 37) % c.donors), FormatDate(first.addDays(i % 900), kShortDateFormat),
                        QStringLiteral("BENCH"), QStringLiteral("General"), QStringLiteral("25.00"));
    };
    const double inTx = BestOf(1, [&] {
        Transaction t(s.Db);
        addAll();
        t.commit();
    });
    const double oneByOne = BestOf(1, addAll);
    s.Db.close();

    Raw raw(path);
    auto rawInsert = [&](bool tx) {
        if (tx)
            raw.exec("BEGIN");
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(raw.db,
                           "INSERT INTO [Donations] ([Donation Number],[Donor Number],[Date],[Tax Year],[Reference],"
                           "[Fund],[Amount],[Tax Recoverable],[Claimed?],[Acknowledged?]) "
                           "VALUES ((SELECT MAX([Donation Number])+1 FROM [Donations]),?,?,2025,'BENCH','General',"
                           "250000,62500,0,0)",
                           -1, &st, nullptr);
        for (int i = 0; i < n; ++i) {
            sqlite3_bind_int(st, 1, 1 + (i * 37) % c.donors);
            const QByteArray d = first.addDays(i % 900).toString(Qt::ISODate).toUtf8();
            sqlite3_bind_text(st, 2, d.constData(), int(d.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(st) != SQLITE_DONE)
                qFatal("baseline insert failed");
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        if (tx)
            raw.exec("COMMIT");
    };
    const double rawTx = BestOf(1, [&] { rawInsert(true); });
    const double rawOne = BestOf(1, [&] { rawInsert(false); });
    Report(QStringLiteral("AddDonation x %1 in one transaction").arg(n), inTx, rawTx);
    Report(QStringLiteral("AddDonation x %1 one by one (a sync each)").arg(n), oneByOne, rawOne);
    QFile::remove(path);
}

Registrar donorList("donorlist", donorListSection);
Registrar addDonation("adddonation", addDonationSection);

} // namespace
} // namespace quill::bench

int main(int argc, char **argv)
{
    using namespace quill;
    // Some sections time windows; they need no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Times Quillmere's operations on a large sample register."));
    p.addHelpOption();
    p.addOption({QStringLiteral("donors"), QStringLiteral("Donors in the sample."), QStringLiteral("n"),
                 QStringLiteral("100000")});
    p.addOption({QStringLiteral("donations"), QStringLiteral("Donations in the sample."), QStringLiteral("n"),
                 QStringLiteral("1000000")});
    p.addOption({QStringLiteral("db"), QStringLiteral("Keep the sample database here and reuse it when it exists."),
                 QStringLiteral("path")});
    p.addOption({QStringLiteral("only"), QStringLiteral("Run only the sections whose names contain this."),
                 QStringLiteral("text")});
    p.process(app);

    QTemporaryDir work;
    bench::Context c;
    c.workDir = work.path();
    c.donors = p.value(QStringLiteral("donors")).toInt();
    c.donations = p.value(QStringLiteral("donations")).toInt();
    c.templatePath = QCoreApplication::applicationDirPath() + QStringLiteral("/empty.mdb");
    c.largeDb = p.isSet(QStringLiteral("db")) ? QFileInfo(p.value(QStringLiteral("db"))).absoluteFilePath()
                                              : work.filePath(QStringLiteral("large.mdb"));

    if (!QFileInfo::exists(c.largeDb)) {
        const QString tmp = c.largeDb + QStringLiteral(".tmp");
        QFile::remove(tmp);
        QFile::copy(c.templatePath, tmp);
        QFile::setPermissions(tmp, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        SampleOptions o;
        o.donors = c.donors;
        o.donations = c.donations;
        o.today = QDate(2026, 12, 14);
        QElapsedTimer t;
        t.start();
        {
            Database db;
            db.open(tmp);
            GenerateSampleData(db, o);
        }
        QFile::rename(tmp, c.largeDb);
        std::printf("Sample register of %d donors and %d donations made in %.1f s (%.0f MB)\n", c.donors,
                    c.donations, t.elapsed() / 1000.0, QFileInfo(c.largeDb).size() / 1e6);
    } else {
        Database db;
        db.open(c.largeDb, Database::Mode::ReadOnly);
        c.donors = db.scalar(QStringLiteral("SELECT count(*) FROM [Donors]")).toInt();
        c.donations = db.scalar(QStringLiteral("SELECT count(*) FROM [Donations]")).toInt();
        std::printf("Using %s: %d donors, %d donations\n", qPrintable(c.largeDb), c.donors, c.donations);
    }

    const QString only = p.value(QStringLiteral("only"));
    for (const bench::Section &s : bench::Sections())
        if (only.isEmpty() || QString::fromLatin1(s.name).contains(only))
            s.run(c);
    return 0;
}
