// The start of the program: first use in an empty folder, the charity details asked for,
// the welcome window giving way to the main window, and every file that cannot be used
// refused with a clear message and nothing written. Some cases need a second process (a second
// copy of the program, another user): this same program runs as that child when
// QUILL_STARTUP_CHILD names the folder to start in.
#include "tests/support/ModalDriver.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/Files.h"
#include "tests/support/TestSession.h"
#include "app/shell/frmWelcome.h"
#include "engine/core/Database.h"
#include "engine/core/Session.h"
#include "engine/core/Settings.h"
#include "app/shell/Startup.h"
#include "app/core/frmInitialise.h"
#include "app/shell/frmMain.h"
#include "engine/admin/BackupRestore.h"
#include "engine/core/DatabaseLock.h"
#include <QDir>
#include <QLineEdit>
#include <QLockFile>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <unistd.h>

using namespace quill;
using namespace quill::test;
using Answer = Prompter::Answer;
using Buttons = Prompter::Buttons;
using Icon = Prompter::Icon;

namespace {

// Takes every message with OK (or the answer given) and keeps it, for the messages whose
// wording carries a path or a process number.
class RecordingPrompter : public Prompter {
public:
    Answer ask(const QString &text, Buttons buttons, Icon icon, const QString &) override
    {
        texts << text;
        icons << icon;
        details << QString();
        return buttons == Buttons::Ok ? Answer::Ok : answer;
    }
    void detailedMessage(const QString &text, const QString &detail, Icon icon) override
    {
        ask(text, Buttons::Ok, icon, {});
        details.last() = detail;
    }
    QStringList texts;
    QStringList details;
    QList<Icon> icons;
    Answer answer = Answer::Ok;
};

const char *const kChildVariable = "QUILL_STARTUP_CHILD";

// The child: starts the program in the folder named and prints every message and the
// outcome. A question about copying the template is answered Cancel, so the child never
// makes a database.
int RunChild(const QString &folder)
{
    class PrintingPrompter : public Prompter {
    public:
        Answer ask(const QString &text, Buttons buttons, Icon, const QString &) override
        {
            std::printf("message: %s\n",
                        qPrintable(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral(" | "))));
            std::fflush(stdout);
            return buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
        }
    } prompter;
    Clock clock;
    Session s;
    s.prompter = &prompter;
    s.clock = &clock;
    Startup start(s, folder, QStringLiteral(QUILL_BIN_DIR));
    const Startup::Result r = start.run();
    std::printf("result: %s\n", r == Startup::Result::Run ? "run" : r == Startup::Result::Ended ? "ended" : "refused");
    std::fflush(stdout);
    return 0;
}

// Runs the child in `folder` (as another user when `asUser` is given) to its end; its output.
QString RunChildStart(const QString &folder, const QString &asUser = {}, const QString &tempFolder = {})
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVariable), folder);
    if (!tempFolder.isEmpty())
        env.insert(QStringLiteral("TMPDIR"), tempFolder);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    if (asUser.isEmpty()) {
        child.start(QCoreApplication::applicationFilePath(), {});
    } else {
        // Root may write anything: a file's modes only tell on another user.
        child.start(QStringLiteral("setpriv"),
                    {QStringLiteral("--reuid=") + asUser, QStringLiteral("--regid=nogroup"),
                     QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath()});
    }
    if (!child.waitForFinished(60000))
        child.kill();
    return QString::fromUtf8(child.readAll());
}

// A database with the charity's details, so that a start goes straight through.
void MakeNamedDatabase(const QString &path)
{
    QVERIFY(QFile::copy(TestSession::templatePath(), path));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                    QFileDevice::ReadOther);
    Database db;
    db.open(path);
    SetParameter(db, Param::CharityName, QStringLiteral("Friends of the Mill"));
}

// An SQLite file of some other program.
void MakeForeignDatabase(const QString &path, bool stampedAsOurs)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE recipes (name TEXT, serves INTEGER)")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO recipes VALUES ('soup', 4)")));
        if (stampedAsOurs)
            QVERIFY(q.exec(QStringLiteral("PRAGMA application_id=%1").arg(Database::kApplicationId)));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
}

struct Program {
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    FixedClock clock{QDate(2005, 3, 7)};
    Session s;
    Program()
    {
        s.prompter = &prompter;
        s.clock = &clock;
    }
    QString database() const { return dir.filePath(Session::kDatabaseName); }
};

} // namespace

class tst_Startup : public QObject {
    Q_OBJECT
private slots:
    void firstStartInAnEmptyFolder();
    void declinedCopyCreatesNothing();
    void detailsCancelledEndsTheProgram();
    void startsWithStoredDetailsAndOptions();
    void unusableFileIsRefused_data();
    void unusableFileIsRefused();
    void secondCopyIsToldWhichProcessHoldsTheDatabase();
    void secondCopyThroughAnotherNameIsRefused_data();
    void secondCopyThroughAnotherNameIsRefused();
    void notWritableForTheUser_data();
    void notWritableForTheUser();
    void firstDatabaseOnAFullDisk();
    void linkedDatabaseIsBackedUpAndRestoredInPlace();
    void databaseInUseByAnotherProgram_data();
    void databaseInUseByAnotherProgram();
    void sampleGeneratorRespectsTheLock();
};

void tst_Startup::firstStartInAnEmptyFolder()
{
    Program p;
    p.prompter.expect(Startup::kCopyTemplate, Answer::Ok, Buttons::OkCancel, Icon::Question)
        .expect(Startup::kNotInitialised, Answer::Ok, Buttons::Ok, Icon::None);
    WhenModal<frmInitialise>([](frmInitialise *w) {
        QCOMPARE(w->windowTitle(), QStringLiteral("Charity details"));
        w->findChild<QLineEdit *>(QStringLiteral("txtCharityName"))->setText(QStringLiteral("  St Aldhelm's Trust "));
        w->findChild<QLineEdit *>(QStringLiteral("txtTaxReference"))->setText(QStringLiteral("XR12345"));
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
    });

    {
        Startup start(p.s, p.dir.path(), QStringLiteral(QUILL_BIN_DIR));
        QCOMPARE(start.run(), Startup::Result::Run);
        QVERIFY(p.prompter.done());
        QCOMPARE(p.s.DatabasePath, p.database());
        QCOMPARE(p.s.Today, QDate(2005, 3, 7));
        QCOMPARE(p.s.CharityName, QStringLiteral("St Aldhelm's Trust"));
        QCOMPARE(p.s.DefaultDateFormat, QStringLiteral("dd/mm/yyyy"));
        QCOMPARE(p.s.DefaultFundName, QStringLiteral("General"));
        QCOMPARE(p.s.Capitalisation, qint16(1));
        QVERIFY(QFileInfo(p.database()).isWritable());
        QVERIFY(QFileInfo::exists(Startup::LockPath(p.database())));

        // The welcome window, then the main window with the charity in its caption.
        frmWelcome welcome(p.s);
        welcome.show();
        QVERIFY(QTest::qWaitForWindowExposed(&welcome));
        QTest::mouseClick(&welcome, Qt::LeftButton, {}, QPoint(8, welcome.height() - 8));
        QVERIFY(welcome.mainWindow());
        QVERIFY(welcome.mainWindow()->isVisible());
        QCOMPARE(welcome.mainWindow()->windowTitle(), QStringLiteral("Gift Aid - St Aldhelm's Trust"));
        delete welcome.mainWindow();
    }
    // The lock goes with the program; the charity's details stay.
    QVERIFY(!QFileInfo::exists(Startup::LockPath(p.database())));
    Database db;
    db.open(p.database());
    QCOMPARE(GetParameter(db, Param::TaxReference), QStringLiteral("XR12345"));
}

void tst_Startup::declinedCopyCreatesNothing()
{
    Program p;
    p.prompter.expect(Startup::kCopyTemplate, Answer::Cancel, Buttons::OkCancel, Icon::Question);
    {
        Startup start(p.s, p.dir.path(), QStringLiteral(QUILL_BIN_DIR));
        QCOMPARE(start.run(), Startup::Result::Ended);
    }
    QVERIFY(p.prompter.done());
    QVERIFY(FolderHashes(p.dir.path()).isEmpty());
}

void tst_Startup::detailsCancelledEndsTheProgram()
{
    Program p;
    QVERIFY(QFile::copy(TestSession::templatePath(), p.database()));
    QFile::setPermissions(p.database(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    p.prompter.expect(Startup::kNotInitialised).expect(frmInitialise::kFailed);
    WhenModal<frmInitialise>([](frmInitialise *w) {
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("cmdCancel")), Qt::LeftButton);
    });
    Startup start(p.s, p.dir.path(), QStringLiteral(QUILL_BIN_DIR));
    QCOMPARE(start.run(), Startup::Result::Ended);
    QVERIFY(p.prompter.done());
}

void tst_Startup::startsWithStoredDetailsAndOptions()
{
    Program p;
    QVERIFY(QFile::copy(TestSession::templatePath(), p.database()));
    QFile::setPermissions(p.database(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    {
        Database db;
        db.open(p.database());
        SetParameter(db, Param::CharityName, QStringLiteral("Friends of the Mill"));
        SetParameter(db, Param::DefaultDateFormat, QStringLiteral("dd-mmm-yyyy"));
        SetParameter(db, Param::DefaultFundName, QStringLiteral("Roof"));
        SetParameter(db, Param::Capitalisation, QStringLiteral("0"));
    }
    p.s.SortOrder = QStringLiteral("Surname");
    // A restore killed part-way left its copy in the making; the start clears it.
    const QString leftover = p.database() + QStringLiteral(".restoring-0a1b2c");
    WriteFile(leftover, "half a copy");
    Startup start(p.s, p.dir.path(), QStringLiteral(QUILL_BIN_DIR));
    QCOMPARE(start.run(), Startup::Result::Run); // no message at all
    QVERIFY(!QFileInfo::exists(leftover));
    QCOMPARE(p.s.CharityName, QStringLiteral("Friends of the Mill"));
    QCOMPARE(p.s.DefaultDateFormat, QStringLiteral("dd-mmm-yyyy"));
    QCOMPARE(p.s.DefaultFundName, QStringLiteral("Roof"));
    QCOMPARE(p.s.Capitalisation, qint16(0));
    QVERIFY(p.s.SortOrder.isEmpty());
    QVERIFY(p.s.Db.isOpen());
}

void tst_Startup::unusableFileIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected"); // a part of the message

    QTest::newRow("another program's database") << "foreign"
                                                << "database of another program";
    QTest::newRow("stamped as ours without the tables") << "no tables"
                                                        << "no [Donors] or [Donations] table";
    QTest::newRow("a text file") << "text"
                                 << "not a Quillmere database";
    QTest::newRow("the old Windows version") << "jet"
                                             << "old Windows version";
    QTest::newRow("cut short") << "short"
                               << "damaged";
    QTest::newRow("the template missing") << "no template"
                                          << "does not exist";
    QTest::newRow("the template foreign") << "foreign template"
                                          << "database of another program";
    QTest::newRow("written by a newer version") << "newer"
                                                << "newer version of Quillmere";
}

void tst_Startup::unusableFileIsRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QTemporaryDir exeDir;
    QString executableDirectory = QStringLiteral(QUILL_BIN_DIR);
    const QString database = dir.filePath(Session::kDatabaseName);
    if (kind == QLatin1String("foreign"))
        MakeForeignDatabase(database, false);
    else if (kind == QLatin1String("no tables"))
        MakeForeignDatabase(database, true);
    else if (kind == QLatin1String("text"))
        WriteFile(database, "Name,Amount\r\nSmith,12.00\r\n");
    else if (kind == QLatin1String("jet"))
        WriteFile(database, QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(2000, 'x'));
    else if (kind == QLatin1String("short")) {
        QFile t(TestSession::templatePath());
        QVERIFY(t.open(QIODevice::ReadOnly));
        WriteFile(database, t.read(60));
    } else if (kind == QLatin1String("newer")) {
        MakeNamedDatabase(database);
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("newer"));
        raw.setDatabaseName(database);
        QVERIFY(raw.open());
        QVERIFY(QSqlQuery(raw).exec(QStringLiteral("PRAGMA user_version=%1").arg(Database::kSchemaVersion + 1)));
        raw.close();
        raw = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("newer"));
    } else if (kind == QLatin1String("no template"))
        executableDirectory = exeDir.path();
    else if (kind == QLatin1String("foreign template")) {
        executableDirectory = exeDir.path();
        MakeForeignDatabase(exeDir.filePath(Session::kTemplateName), false);
    }
    const auto before = FolderHashes(dir.path());
    const auto templateBefore = FolderHashes(exeDir.path());

    RecordingPrompter prompter;
    FixedClock clock(QDate(2005, 3, 7));
    Session s;
    s.prompter = &prompter;
    s.clock = &clock;
    {
        Startup start(s, dir.path(), executableDirectory);
        QCOMPARE(start.run(), Startup::Result::Refused);
        QVERIFY(!s.Db.isOpen());
    }
    // A missing database was offered from the template first; then one message says why not.
    const int offset = before.isEmpty() ? 1 : 0;
    if (offset)
        QCOMPARE(prompter.texts.value(0), Startup::kCopyTemplate);
    QCOMPARE(prompter.texts.size(), 1 + offset);
    QVERIFY2(prompter.texts[offset].contains(expected), qPrintable(prompter.texts[offset]));
    QVERIFY(prompter.texts[offset].endsWith(QStringLiteral("Quillmere cannot start.")));
    QCOMPARE(prompter.icons[offset], Icon::Exclamation);
    QCOMPARE(FolderHashes(dir.path()), before);
    QCOMPARE(FolderHashes(exeDir.path()), templateBefore);
}

void tst_Startup::secondCopyIsToldWhichProcessHoldsTheDatabase()
{
    Program p;
    QVERIFY(QFile::copy(TestSession::templatePath(), p.database()));
    QFile::setPermissions(p.database(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The first copy may be making a backup right now: its copy in the making is not touched.
    WriteFile(p.dir.filePath(QStringLiteral("quillbook.bak.partial-00beef")), "a backup in the making");
    const auto before = FolderHashes(p.dir.path());

    // The first copy of the program holds the lock (this process stands in for it).
    QLockFile first(Startup::LockPath(p.database()));
    QVERIFY(first.tryLock(0));
    const auto locked = FolderHashes(p.dir.path());

    RecordingPrompter prompter;
    p.s.prompter = &prompter;
    {
        Startup second(p.s, p.dir.path(), QStringLiteral(QUILL_BIN_DIR));
        QCOMPARE(second.run(), Startup::Result::Refused);
    }
    QCOMPARE(prompter.texts.size(), 1);
    QVERIFY2(prompter.texts[0].contains(QStringLiteral("in use by another copy of Quillmere")),
             qPrintable(prompter.texts[0]));
    QVERIFY2(prompter.texts[0].contains(QString::number(QCoreApplication::applicationPid())),
             qPrintable(prompter.texts[0]));
    QCOMPARE(FolderHashes(p.dir.path()), locked); // the first copy's lock stays as it was
    first.unlock();
    QCOMPARE(FolderHashes(p.dir.path()), before);

    // Once the first copy has gone, the database opens.
    p.s.prompter = &p.prompter;
    p.prompter.expect(Startup::kNotInitialised).expect(frmInitialise::kFailed);
    WhenModal<frmInitialise>([](frmInitialise *w) { w->reject(); });
    Startup third(p.s, p.dir.path(), QStringLiteral(QUILL_BIN_DIR));
    QCOMPARE(third.run(), Startup::Result::Ended);
    QVERIFY(p.prompter.done());
}

void tst_Startup::secondCopyThroughAnotherNameIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("the same folder") << "same";
    QTest::newRow("a symbolic link in another folder") << "symlink";
    QTest::newRow("a hard link in another folder") << "hardlink";
    // Each user may have a temporary folder of their own: the lock must not live there.
    QTest::newRow("a hard link, another temporary folder") << "hardlink-own-temp";
}

void tst_Startup::secondCopyThroughAnotherNameIsRefused()
{
    QFETCH(QString, name);
    QTemporaryDir work;
    const QString home = work.filePath(QStringLiteral("home")), other = work.filePath(QStringLiteral("other"));
    QVERIFY(QDir().mkpath(home) && QDir().mkpath(other));
    const QString database = home + QStringLiteral("/quillbook.mdb");
    MakeNamedDatabase(database);
    QString folder = other, tempFolder;
    if (name == QLatin1String("hardlink-own-temp")) {
        tempFolder = work.filePath(QStringLiteral("temp"));
        QVERIFY(QDir().mkpath(tempFolder));
    }
    if (name == QLatin1String("same"))
        folder = home;
    else if (name == QLatin1String("symlink"))
        QVERIFY(QFile::link(database, other + QStringLiteral("/quillbook.mdb")));
    else
        QCOMPARE(::link(QFile::encodeName(database).constData(),
                        QFile::encodeName(other + QStringLiteral("/quillbook.mdb")).constData()),
                 0);

    {
        // The first copy of the program: this process.
        RecordingPrompter prompter;
        Clock clock;
        Session s;
        s.prompter = &prompter;
        s.clock = &clock;
        Startup first(s, home, QStringLiteral(QUILL_BIN_DIR));
        QCOMPARE(first.run(), Startup::Result::Run);

        // The second: another process, reaching the same file by another name.
        const QString said = RunChildStart(folder, {}, tempFolder);
        QVERIFY2(said.contains(QStringLiteral("result: refused")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("in use by another copy of Quillmere (process %1")
                                   .arg(QCoreApplication::applicationPid())),
                 qPrintable(said));
    }
    // Once the first copy has gone, the second starts.
    const QString said = RunChildStart(folder, {}, tempFolder);
    QVERIFY2(said.contains(QStringLiteral("result: run")), qPrintable(said));
}

void tst_Startup::notWritableForTheUser_data()
{
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a read-only database file") << true << "is read-only";
    QTest::newRow("a read-only folder") << false << "cannot write in the folder";
}

void tst_Startup::notWritableForTheUser()
{
    QFETCH(bool, folderWritable);
    QFETCH(QString, expected);
    QTemporaryDir work;
    QVERIFY(QFile::setPermissions(work.path(),
                                  QFile::permissions(work.path()) | QFileDevice::ExeOther | QFileDevice::ReadOther));
    const QString folder = work.filePath(QStringLiteral("charity"));
    QVERIFY(QDir().mkdir(folder));
    const QString database = folder + QStringLiteral("/quillbook.mdb");
    MakeNamedDatabase(database);
    // The user "nobody" owns the folder but not the file, or the file but not the folder.
    const QByteArray owned = QFile::encodeName(folderWritable ? folder : database);
    QCOMPARE(::chown(owned.constData(), 65534, 65534), 0);
    const auto before = FolderHashes(folder);

    const QString said = RunChildStart(folder, QStringLiteral("nobody"));
    QVERIFY2(said.contains(QStringLiteral("result: refused")), qPrintable(said));
    QVERIFY2(said.contains(expected), qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("Nothing has been changed")), qPrintable(said));
    QCOMPARE(FolderHashes(folder), before);
}

void tst_Startup::firstDatabaseOnAFullDisk()
{
    // A disk with less room than the template: a small tmpfs of its own (the tests run as root).
    QTemporaryDir mountPoint;
    QProcess mount;
    mount.setProcessChannelMode(QProcess::MergedChannels);
    mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                          QStringLiteral("size=64k"), QStringLiteral("tmpfs"), mountPoint.path()});
    QVERIFY(mount.waitForFinished());
    QVERIFY2(mount.exitCode() == 0, qPrintable(QStringLiteral("a small tmpfs could not be mounted: ") +
                                               QString::fromLocal8Bit(mount.readAll())));
    auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {mountPoint.path()}); });
    QVERIFY(QFileInfo(TestSession::templatePath()).size() > 64 * 1024);

    RecordingPrompter prompter;
    FixedClock clock(QDate(2005, 3, 7));
    Session s;
    s.prompter = &prompter;
    s.clock = &clock;
    {
        Startup start(s, mountPoint.path(), QStringLiteral(QUILL_BIN_DIR));
        QCOMPARE(start.run(), Startup::Result::Refused);
    }
    QCOMPARE(prompter.texts.size(), 2);
    QCOMPARE(prompter.texts[0], Startup::kCopyTemplate);
    QVERIFY2(prompter.texts[1].contains(QStringLiteral("not enough space")), qPrintable(prompter.texts[1]));
    QVERIFY2(prompter.texts[1].contains(QStringLiteral("Nothing has been written")), qPrintable(prompter.texts[1]));
    // No quillbook.mdb, whole or cut short, and no copy in the making.
    QCOMPARE(QDir(mountPoint.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList());
}

void tst_Startup::linkedDatabaseIsBackedUpAndRestoredInPlace()
{
    // quillbook.mdb in the working folder is a symbolic link to the charity's file elsewhere.
    QTemporaryDir work;
    const QString data = work.filePath(QStringLiteral("data")), run = work.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(data) && QDir().mkpath(run));
    const QString real = data + QStringLiteral("/charity.mdb"), link = run + QStringLiteral("/quillbook.mdb");
    MakeNamedDatabase(real);
    QVERIFY(QFile::link(real, link));

    RecordingPrompter prompter;
    prompter.answer = Answer::Yes;
    FixedClock clock(QDate(2005, 3, 7));
    Session s;
    s.prompter = &prompter;
    s.clock = &clock;
    Startup start(s, run, QStringLiteral(QUILL_BIN_DIR));
    QCOMPARE(start.run(), Startup::Result::Run);
    QCOMPARE(s.DatabasePath, QFileInfo(real).canonicalFilePath());
    QVERIFY(QFileInfo::exists(Startup::LockPath(real)));

    const QString backup = run + QStringLiteral("/quillbook.bak");
    Backup(s, backup);
    QCOMPARE(prompter.texts.value(0), BackupText::Completed);
    s.Db.exec(QStringLiteral("INSERT INTO [Funds] ([Fund Name]) VALUES ('Roof')"));
    Restore(s, backup);
    QVERIFY2(prompter.texts.last().startsWith(BackupText::Completed), qPrintable(prompter.texts.last()));
    QCOMPARE(SafetyCopies(s).size(), 1);
    const QString safetyCopy = SafetyCopies(s).first();

    // The link is still a link to the same file, and that file holds the restored data.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), QFileInfo(real).canonicalFilePath());
    QCOMPARE(s.Db.scalar(QStringLiteral("SELECT count(*) FROM [Funds] WHERE [Fund Name] = 'Roof'")).toInt(), 0);
    s.Db.close();
    {
        Database restored;
        restored.open(link, Database::Mode::ReadOnly);
        QCOMPARE(restored.scalar(QStringLiteral("SELECT count(*) FROM [Funds] WHERE [Fund Name] = 'Roof'")).toInt(), 0);
        // The safety copy lies beside the real file and holds what was replaced.
        Database kept;
        kept.open(safetyCopy, Database::Mode::ReadOnly);
        QCOMPARE(QFileInfo(safetyCopy).absolutePath(), QFileInfo(real).canonicalPath());
        QCOMPARE(kept.scalar(QStringLiteral("SELECT count(*) FROM [Funds] WHERE [Fund Name] = 'Roof'")).toInt(), 1);
    }
    // Nothing but the link and the backup in the working folder.
    QStringList names = QDir(run).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("quillbook.bak"), QStringLiteral("quillbook.mdb")}));
}

void tst_Startup::databaseInUseByAnotherProgram_data()
{
    QTest::addColumn<QString>("begin");
    QTest::newRow("writing (a reserved lock)") << "BEGIN IMMEDIATE";
    QTest::newRow("writing out its changes (an exclusive lock)") << "BEGIN EXCLUSIVE";
}

void tst_Startup::databaseInUseByAnotherProgram()
{
    QFETCH(QString, begin);
    Program p;
    MakeNamedDatabase(p.database());
    const auto before = FolderHashes(p.dir.path());

    // Another program: the sqlite3 tool, holding a write transaction open.
    QProcess tool;
    tool.start(QStringLiteral("sqlite3"), {p.database()});
    QVERIFY2(tool.waitForStarted(), "the sqlite3 tool is needed for this test");
    tool.write((begin + QStringLiteral(";\nUPDATE [Parameters] SET [Value] = [Value];\n")).toUtf8());
    auto endTool = qScopeGuard([&] {
        tool.write("ROLLBACK;\n.quit\n");
        tool.closeWriteChannel();
        tool.waitForFinished();
    });
    // Wait until the tool holds the file: a writer of our own is then turned away at once.
    bool held = false;
    for (int i = 0; i < 100 && !held; ++i) {
        QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
        probe.setDatabaseName(p.database());
        probe.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        if (probe.open()) {
            QSqlQuery q(probe);
            held = !q.exec(QStringLiteral("BEGIN IMMEDIATE"));
            if (!held)
                q.exec(QStringLiteral("ROLLBACK"));
            probe.close();
        }
        probe = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("probe"));
        if (!held)
            QTest::qWait(50);
    }
    QVERIFY(held);

    RecordingPrompter prompter;
    p.s.prompter = &prompter;
    {
        Startup start(p.s, p.dir.path(), QStringLiteral(QUILL_BIN_DIR));
        QCOMPARE(start.run(), Startup::Result::Refused);
    }
    QCOMPARE(prompter.texts.size(), 1);
    QVERIFY2(prompter.texts[0].contains(QStringLiteral("in use by another program")), qPrintable(prompter.texts[0]));
    QVERIFY2(prompter.texts[0].contains(QStringLiteral("Nothing has been changed")), qPrintable(prompter.texts[0]));
    QVERIFY2(!prompter.texts[0].contains(QStringLiteral("damaged")), qPrintable(prompter.texts[0]));
    QVERIFY2(prompter.details[0].contains(QStringLiteral("locked")), qPrintable(prompter.details[0]));
    endTool.dismiss();
    tool.write("ROLLBACK;\n.quit\n");
    tool.closeWriteChannel();
    QVERIFY(tool.waitForFinished());
    QCOMPARE(FolderHashes(p.dir.path()), before);
}

void tst_Startup::sampleGeneratorRespectsTheLock()
{
    Program p;
    MakeNamedDatabase(p.database());
    const QByteArray before = FolderHashes(p.dir.path()).value(Session::kDatabaseName);
    auto generate = [&](const QString &out) {
        QProcess tool;
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(QStringLiteral(QUILL_BIN_DIR "/quill_sample"),
                   {QStringLiteral("--out"), out, QStringLiteral("--force"), QStringLiteral("--donors"),
                    QStringLiteral("3"), QStringLiteral("--donations"), QStringLiteral("3")});
        if (!tool.waitForFinished(60000))
            tool.kill();
        return std::make_pair(tool.exitCode(), QString::fromUtf8(tool.readAll()));
    };
    // Through its own name and through a symbolic link to it.
    const QString link = p.dir.filePath(QStringLiteral("elsewhere.mdb"));
    QVERIFY(QFile::link(p.database(), link));
    {
        RecordingPrompter prompter;
        p.s.prompter = &prompter;
        Startup start(p.s, p.dir.path(), QStringLiteral(QUILL_BIN_DIR));
        QCOMPARE(start.run(), Startup::Result::Run);
        for (const QString &out : {p.database(), link}) {
            const auto [code, said] = generate(out);
            QCOMPARE(code, 1);
            QVERIFY2(said.contains(
                         QStringLiteral("open in Quillmere (process %1)").arg(QCoreApplication::applicationPid())),
                     qPrintable(said));
        }
    }
    QCOMPARE(FolderHashes(p.dir.path()).value(Session::kDatabaseName), before);
    QVERIFY(QFileInfo(link).isSymLink());
    // With Quillmere closed, --force replaces the file.
    const auto [code, said] = generate(p.database());
    QVERIFY2(code == 0, qPrintable(said));
    QVERIFY(FolderHashes(p.dir.path()).value(Session::kDatabaseName) != before);
}

// Runs as the child of a test when asked to (see RunChild); otherwise the tests.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kChildVariable))
        return RunChild(qEnvironmentVariable(kChildVariable));
    app.setAttribute(Qt::AA_Use96Dpi, true);
    tst_Startup tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_startup.moc"
