// quill_sample: writes a demonstration charity database made by the engine's own rules.
#include "engine/core/Database.h"
#include "engine/core/DatabaseLock.h"
#include "tools/sampledata/SampleData.h"
#include "engine/core/Session.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

// Writes a demonstration database at the --out path, filled by GenerateSampleData. It reads and
// checks the options, resolves the real file behind the path, and refuses to go on if the file
// exists without --force or if a running Quillmere holds its lock. The template shipped beside the
// executable is copied to a .tmp file, filled and closed there, and only then renamed over the
// output. Exit codes: 2 for bad options, 1 for any refusal or failure, 0 when the file is written.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quill_sample"));
    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("Writes a realistic, repeatable sample charity database for trying Quillmere.\n"
                       "Example: quill_sample --out demo/quillbook.mdb --donors 500 --donations 5000\n"
                       "then start Quillmere in that folder: ./scripts/run demo"));
    p.addHelpOption();
    p.addOption({QStringLiteral("out"), QStringLiteral("Database file to write (must not exist)."),
                 QStringLiteral("path"), QStringLiteral("quillbook.mdb")});
    p.addOption(
        {QStringLiteral("donors"), QStringLiteral("Number of donors."), QStringLiteral("n"), QStringLiteral("500")});
    p.addOption({QStringLiteral("donations"), QStringLiteral("Number of donations."), QStringLiteral("n"),
                 QStringLiteral("5000")});
    p.addOption({QStringLiteral("seed"), QStringLiteral("Seed: the same seed gives the same data."),
                 QStringLiteral("n"), QStringLiteral("1")});
    p.addOption({QStringLiteral("today"), QStringLiteral("The day the data ends (yyyy-mm-dd); default today."),
                 QStringLiteral("date")});
    p.addOption({QStringLiteral("force"), QStringLiteral("Replace the output file if it exists.")});
    p.process(app);

    // Each flag says whether its text read as a whole number; a flag that fails leaves the run
    // refused below rather than given a default.
    bool okD = false, okM = false, okS = false;
    quill::SampleOptions o;
    o.donors = p.value(QStringLiteral("donors")).toInt(&okD);
    o.donations = p.value(QStringLiteral("donations")).toInt(&okM);
    o.seed = p.value(QStringLiteral("seed")).toUInt(&okS);
    // No donors is allowed only with no donations, as each donation is given to a donor: --donors
    // 0 --donations 0 writes an empty register, while --donors 0 --donations 5 exits with 2.
    if (!okD || !okM || !okS || o.donors < 0 || o.donations < 0 || (o.donors == 0 && o.donations > 0)) {
        std::fprintf(stderr, "quill_sample: --donors, --donations and --seed take whole numbers "
                             "(donations need at least one donor)\n");
        return 2;
    }
    if (p.isSet(QStringLiteral("today"))) {
        // Only the strict yyyy-mm-dd form is taken; a day that does not exist, such as the 30th of
        // February, gives an invalid date and exit code 2. Without --today the option's own
        // default of the current date stays.
        o.today = QDate::fromString(p.value(QStringLiteral("today")), Qt::ISODate);
        if (!o.today.isValid()) {
            std::fprintf(stderr, "quill_sample: --today takes a date as yyyy-mm-dd\n");
            return 2;
        }
    }

    // The real file behind the name, so that a link stays a link and the lock is Quillmere's own.
    const QString out = quill::ResolveDatabasePath(p.value(QStringLiteral("out")));
    // The template is looked for in the executable's own folder, not the working folder, and is
    // only ever copied, so it stays empty for later runs.
    const QString templ = QCoreApplication::applicationDirPath() + QLatin1Char('/') + quill::Session::kTemplateName;
    if (QFileInfo::exists(out) && !p.isSet(QStringLiteral("force"))) {
        std::fprintf(stderr, "quill_sample: %s exists; give --force to replace it\n", qPrintable(out));
        return 1;
    }
    // Makes any missing folders on the way to the output, so the .tmp copy can be written where no
    // folder existed yet.
    QDir().mkpath(QFileInfo(out).absolutePath());
    // Never replace a database that a running Quillmere has open: it would go on writing into
    // a file that is no longer there. The program's own lock says whether one has.
    quill::DatabaseLock lock(out);
    // The lock object lives until main returns, so it is held through the copy, the fill and the
    // rename. Any outcome other than Locked or HeldByOther is taken as a folder the lock cannot be
    // made in.
    switch (lock.tryLock()) {
    case quill::DatabaseLock::Outcome::Locked: break;
    case quill::DatabaseLock::Outcome::HeldByOther:
        std::fprintf(stderr, "quill_sample: %s is open in Quillmere (process %lld); close Quillmere first\n",
                     qPrintable(out), static_cast<long long>(lock.holderPid()));
        return 1;
    default:
        std::fprintf(stderr, "quill_sample: cannot lock %s (is its folder writable?)\n", qPrintable(out));
        return 1;
    }
    // The .tmp sits in the same folder as the output, so the last step is a rename within that
    // folder.
    const QString tmp = out + QStringLiteral(".tmp");
    QFile::remove(tmp);
    QElapsedTimer timer;
    timer.start();
    try {
        if (!QFile::copy(templ, tmp))
            throw std::runtime_error(("cannot copy the template " + templ).toStdString());
        // Sets the new file to read-write for its owner and read-only for group and others.
        QFile::setPermissions(tmp, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                       QFileDevice::ReadOther);
        {
            // Scoped in its own block so the Database object is gone before the file is renamed.
            quill::Database db;
            db.open(tmp);
            quill::GenerateSampleData(db, o);
            db.close();
        }
        // rename fails if the target exists, so the old output, already allowed by --force, is
        // removed first.
        QFile::remove(out);
        if (!QFile::rename(tmp, out))
            throw std::runtime_error("cannot move the new database into place");
    } catch (const std::exception &e) {
        // On any failure the partly filled .tmp is deleted before exit code 1.
        QFile::remove(tmp);
        std::fprintf(stderr, "quill_sample: %s\n", e.what());
        return 1;
    }
    // The time shown covers the copy, the fill and the rename, not the option parsing or the lock.
    std::printf("Wrote %s: %d donors, %d donations in %.1f s\n", qPrintable(out), o.donors, o.donations,
                timer.elapsed() / 1000.0);
    return 0;
}
