// The start of the program: first use in an empty folder, the charity details asked for,
// the welcome window giving way to the main window, and every file that cannot be used
// refused with a clear message and nothing written.
#include "tests/support/ModalDriver.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TestSession.h"
#include "app/shell/frmWelcome.h"
#include "engine/core/Database.h"
#include "engine/core/Session.h"
#include "engine/core/Settings.h"
#include "app/shell/Startup.h"
#include "app/core/frmInitialise.h"
#include "app/shell/frmMain.h"
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QLockFile>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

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
        return buttons == Buttons::Ok ? Answer::Ok : answer;
    }
    QStringList texts;
    QList<Icon> icons;
    Answer answer = Answer::Ok;
};

// Every file in a folder with a hash of its bytes.
QMap<QString, QByteArray> Snapshot(const QString &dir)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        out.insert(QDir(dir).relativeFilePath(path), QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256));
    }
    return out;
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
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
    QVERIFY(Snapshot(p.dir.path()).isEmpty());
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

    QTest::newRow("another program's database") << "foreign" << "database of another program";
    QTest::newRow("stamped as ours without the tables") << "no tables" << "no [Donors] or [Donations] table";
    QTest::newRow("a text file") << "text" << "not a Quillmere database";
    QTest::newRow("the old Windows version") << "jet" << "old Windows version";
    QTest::newRow("cut short") << "short" << "damaged";
    QTest::newRow("the template missing") << "no template" << "does not exist";
    QTest::newRow("the template foreign") << "foreign template" << "database of another program";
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
    } else if (kind == QLatin1String("no template"))
        executableDirectory = exeDir.path();
    else if (kind == QLatin1String("foreign template")) {
        executableDirectory = exeDir.path();
        MakeForeignDatabase(exeDir.filePath(Session::kTemplateName), false);
    }
    const auto before = Snapshot(dir.path());
    const auto templateBefore = Snapshot(exeDir.path());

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
    QCOMPARE(Snapshot(dir.path()), before);
    QCOMPARE(Snapshot(exeDir.path()), templateBefore);
}

void tst_Startup::secondCopyIsToldWhichProcessHoldsTheDatabase()
{
    Program p;
    QVERIFY(QFile::copy(TestSession::templatePath(), p.database()));
    QFile::setPermissions(p.database(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The first copy may be making a backup right now: its copy in the making is not touched.
    WriteFile(p.dir.filePath(QStringLiteral("quillbook.bak.partial-00beef")), "a backup in the making");
    const auto before = Snapshot(p.dir.path());

    // The first copy of the program holds the lock (this process stands in for it).
    QLockFile first(Startup::LockPath(p.database()));
    QVERIFY(first.tryLock(0));
    const auto locked = Snapshot(p.dir.path());

    RecordingPrompter prompter;
    p.s.prompter = &prompter;
    {
        Startup second(p.s, p.dir.path(), QStringLiteral(QUILL_BIN_DIR));
        QCOMPARE(second.run(), Startup::Result::Refused);
    }
    QCOMPARE(prompter.texts.size(), 1);
    QVERIFY2(prompter.texts[0].contains(QStringLiteral("in use by another copy of Quillmere")), qPrintable(prompter.texts[0]));
    QVERIFY2(prompter.texts[0].contains(QString::number(QCoreApplication::applicationPid())), qPrintable(prompter.texts[0]));
    QCOMPARE(Snapshot(p.dir.path()), locked); // the first copy's lock stays as it was
    first.unlock();
    QCOMPARE(Snapshot(p.dir.path()), before);

    // Once the first copy has gone, the database opens.
    p.s.prompter = &p.prompter;
    p.prompter.expect(Startup::kNotInitialised).expect(frmInitialise::kFailed);
    WhenModal<frmInitialise>([](frmInitialise *w) { w->reject(); });
    Startup third(p.s, p.dir.path(), QStringLiteral(QUILL_BIN_DIR));
    QCOMPARE(third.run(), Startup::Result::Ended);
    QVERIFY(p.prompter.done());
}

QTEST_MAIN(tst_Startup)
#include "tst_startup.moc"
