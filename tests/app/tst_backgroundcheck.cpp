// The check of the whole file once the main window is up: a register whose [Donations] pages
// are overwritten starts and shows its donors as before; the check, on a thread of its own,
// then tells the user plainly what the damage means and what to do, and changes nothing. Amounts
// and dates stored as something else are told of the same way.
#include "tests/support/DamagedRegister.h"
#include "tests/support/DatabaseSnapshot.h"
#include "tests/support/TestSession.h"
#include "app/shell/BackgroundCheck.h"
#include "app/shell/Startup.h"
#include "app/shell/frmMain.h"
#include "app/shell/frmWelcome.h"
#include "engine/admin/FileCheck.h"
#include "engine/core/Database.h"
#include "engine/core/Session.h"
#include "engine/core/StoredKinds.h"
#include <QListView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;
using namespace quill::test;

namespace {

// Records every message with its details.
class RecordingPrompter : public Prompter {
public:
    Answer ask(const QString &text, Buttons buttons, Icon, const QString &) override
    {
        texts << text;
        details << QString();
        return buttons == Buttons::Ok ? Answer::Ok : Answer::No;
    }
    void detailedMessage(const QString &text, const QString &detail, Icon icon) override
    {
        ask(text, Buttons::Ok, icon, {});
        details.last() = detail;
    }
    QStringList texts, details;
};

} // namespace

class tst_BackgroundCheck : public QObject {
    Q_OBJECT
private slots:
    void checkOnceTheMainWindowIsUp_data();
    void checkOnceTheMainWindowIsUp();
};

void tst_BackgroundCheck::checkOnceTheMainWindowIsUp_data()
{
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<bool>("wrongKind");
    QTest::newRow("a sound register") << false << false;
    QTest::newRow("a register with its donations overwritten") << true << false;
    QTest::newRow("a register with text in an amount") << false << true;
}

void tst_BackgroundCheck::checkOnceTheMainWindowIsUp()
{
    QFETCH(bool, damaged);
    QFETCH(bool, wrongKind);
    QTemporaryDir dir;
    const QString path = dir.filePath(Session::kDatabaseName);
    MakeRegister(path);
    if (damaged)
        DamageDonations(path);
    const std::vector<WrongKind> found{{"Donations", "3001", "Amount", "ten pounds"}};
    if (wrongKind) {
        Database db;
        db.open(path);
        db.exec(QStringLiteral("INSERT INTO [Donations] ([Donation Number], [Donor Number], [Date], [Amount], "
                               "[Tax Recoverable]) VALUES (3001, 1, '2004-06-12', 'ten pounds', 0)"));
    }
    const QByteArray before = FileHash(path);
    const QByteArray rowsBefore = damaged ? QByteArray() : ContentChecksum(path);

    RecordingPrompter prompter;
    FixedClock clock(QDate(2005, 3, 7));
    Session s;
    s.prompter = &prompter;
    s.clock = &clock;
    {
        Startup start(s, dir.path(), QStringLiteral(QUILL_BIN_DIR));
        QCOMPARE(start.run(), Startup::Result::Run);
        QCOMPARE(prompter.texts, QStringList()); // the damage does not show at the start

        frmWelcome welcome(s);
        welcome.show();
        QVERIFY(QTest::qWaitForWindowExposed(&welcome));
        QTest::mouseClick(&welcome, Qt::LeftButton, {}, QPoint(8, welcome.height() - 8));
        frmMain *main = welcome.mainWindow();
        QVERIFY(main && main->isVisible());
        QCOMPARE(main->donorList()->model()->rowCount(), 20);

        // The check works on its own thread: the window is up and in use before it ends.
        auto *check = main->findChild<BackgroundCheck *>();
        QVERIFY(check);
        QSignalSpy finished(check, &BackgroundCheck::finished);
        QCOMPARE(prompter.texts, QStringList());
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.first().first().toBool(), damaged);
        if (damaged) {
            QCOMPARE(prompter.texts, QStringList{DamagedFileText(s.DatabasePath)});
            QVERIFY(!prompter.details.first().isEmpty()); // the engine's findings, for the details
        } else if (wrongKind) {
            // Which row, and the list offered (declined here).
            QCOMPARE(prompter.texts,
                     QStringList{WrongKindText::Found(found) + QStringLiteral("\r\n\r\n") + WrongKindText::ShowThem});
        } else {
            QCOMPARE(prompter.texts, QStringList());
        }
        delete main;
    }
    // The check itself writes nothing. A damaged file is left byte for byte as it was; into a
    // sound one the program stores the planner's statistics as it closes, and nothing else.
    if (damaged) {
        QCOMPARE(FileHash(path), before);
    } else {
        QCOMPARE(ContentChecksum(path), rowsBefore);
        QVERIFY(FileHash(path) != before);
    }
}

QTEST_MAIN(tst_BackgroundCheck)
#include "tst_backgroundcheck.moc"
