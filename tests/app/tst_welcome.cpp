// The welcome window that gives way to the main window, and the about box.
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TestSession.h"
#include "app/admin/frmAbout.h"
#include "app/shell/frmWelcome.h"
#include "engine/core/Version.h"
#include "app/shell/frmMain.h"
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace quill;
using namespace quill::test;

namespace {

// The main windows, shown or (made ready while the welcome window shows) not yet.
QList<frmMain *> AllMainWindows()
{
    QList<frmMain *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<frmMain *>(w))
            out << m;
    return out;
}

QList<frmMain *> MainWindows()
{
    QList<frmMain *> out;
    for (frmMain *m : AllMainWindows())
        if (m->isVisible())
            out << m;
    return out;
}

QString Text(QWidget *w, const char *name)
{
    auto *l = w->findChild<QLabel *>(QLatin1String(name));
    return l ? l->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

// The welcome window's timer, its two seconds (checked in welcomeWindow) cut short so that a test
// does not wait on them: what the timer does is the same.
QTimer *ShortTimer(frmWelcome &w)
{
    auto *timer = w.findChild<QTimer *>(QStringLiteral("Timer1"));
    timer->setInterval(200);
    return timer;
}

} // namespace

class TestWelcomeAndAbout : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { qDeleteAll(AllMainWindows()); }
    void welcomeWindow();
    void clickOpensTheMainWindowOnce();
    void timerOpensTheMainWindow();
    void mainWindowIsReadyBeforeTheClick();
    void clickOnALabelIsNotAClickOnTheWindow();
    void closedWelcomeStillGivesTheMainWindow();
    void aboutBox();
};

void TestWelcomeAndAbout::welcomeWindow()
{
    TestSession t;
    frmWelcome w(t.s);
    QCOMPARE(w.windowTitle(), QStringLiteral("Welcome"));
    QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(w.windowType(), Qt::SplashScreen); // no title bar, not in the task bar
    QCOMPARE(Text(&w, "Label1"), QStringLiteral("Quillmere"));
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("Label1"))->palette().color(QPalette::Window), QColor(128, 255, 255));
    QCOMPARE(Text(&w, "lblVersion"),
             QStringLiteral("Version %1.%2.%3").arg(Version::Major).arg(Version::Minor).arg(Version::Revision));
    QVERIFY(Text(&w, "lblLegalNotice").contains(QStringLiteral("GNU GPL version 3 or later")));
    QCOMPARE(w.findChild<QFrame *>(QStringLiteral("Shape1"))->lineWidth(), 4);
    auto *timer = w.findChild<QTimer *>(QStringLiteral("Timer1"));
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 2000);
}

void TestWelcomeAndAbout::clickOpensTheMainWindowOnce()
{
    TestSession t;
    t.s.CharityName = QStringLiteral("Mill Trust");
    frmWelcome w(t.s);
    QTimer *timer = ShortTimer(w);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(MainWindows().isEmpty());
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(w.width() / 2, w.height() - 10));
    QCOMPARE(MainWindows().size(), 1);
    QVERIFY(MainWindows()[0]->isVisible());
    QCOMPARE(MainWindows()[0]->windowTitle(), QStringLiteral("Gift Aid - Mill Trust"));
    QVERIFY(!w.isVisible());
    // The timer's time passes: no second main window.
    QTest::qWait(3 * timer->interval());
    QCOMPARE(MainWindows().size(), 1);
}

void TestWelcomeAndAbout::mainWindowIsReadyBeforeTheClick()
{
    // While the welcome window shows, the main window is made and its list filled, so the
    // click shows it at once: nothing is read again then.
    TestSession t;
    for (int i = 1; i <= 300; ++i)
        t.addDonor(i, QStringLiteral("Donor %1").arg(i));
    frmWelcome w(t.s);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_COMPARE(AllMainWindows().size(), 1);
    frmMain *ready = AllMainWindows()[0];
    QVERIFY(!ready->isVisible());
    QCOMPARE(ready->donorList()->model()->rowCount(), 300);
    QSignalSpy refilled(ready->donorList()->model(), &QAbstractItemModel::modelReset);
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(w.width() / 2, w.height() - 10));
    QCOMPARE(MainWindows(), QList<frmMain *>{ready});
    QCOMPARE(refilled.count(), 0);
    QCOMPARE(ready->donorList()->model()->index(299, 0).data(Qt::UserRole).toInt(), 300);

    // A welcome window that goes without showing the main window takes the one it made along.
    {
        frmWelcome other(t.s);
        other.show();
        QTRY_COMPARE(AllMainWindows().size(), 2);
        other.hide();
    }
    // (closing it would show its main window: it is destroyed instead)
    QCOMPARE(AllMainWindows(), QList<frmMain *>{ready});
}

void TestWelcomeAndAbout::timerOpensTheMainWindow()
{
    TestSession t;
    frmWelcome w(t.s);
    QTimer *timer = ShortTimer(w);
    w.show();
    QTest::qWait(timer->interval() / 4);
    QVERIFY(MainWindows().isEmpty());
    QTRY_COMPARE(MainWindows().size(), 1);
    QVERIFY(!w.isVisible());
    QTest::qWait(3 * timer->interval());
    QCOMPARE(MainWindows().size(), 1);
}

void TestWelcomeAndAbout::clickOnALabelIsNotAClickOnTheWindow()
{
    TestSession t;
    frmWelcome w(t.s);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(w.findChild<QLabel *>(QStringLiteral("Label1")), Qt::LeftButton);
    QVERIFY(MainWindows().isEmpty());
    QVERIFY(w.isVisible());
}

void TestWelcomeAndAbout::closedWelcomeStillGivesTheMainWindow()
{
    TestSession t;
    frmWelcome w(t.s);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.close();
    QVERIFY(!w.isVisible());
    QCOMPARE(MainWindows().size(), 1);
    QVERIFY(MainWindows()[0]->isVisible());
}

void TestWelcomeAndAbout::aboutBox()
{
    TestSession t;
    frmAbout a(t.s);
    QCOMPARE(a.windowTitle(), QStringLiteral("About Quillmere"));
    QCOMPARE(Text(&a, "lblTitle"), QStringLiteral("Quillmere"));
    QCOMPARE(Text(&a, "lblVersion"), Version::Text);
    QCOMPARE(Text(&a, "lblLegalNotice"), Version::LegalNotice);
    QCOMPARE(Text(&a, "lblDatabase"), QStringLiteral("Database: ") + t.s.DatabasePath);
    QVERIFY(a.findChild<QFrame *>(QStringLiteral("Line1")));
    QVERIFY(!(a.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    auto *ok = a.findChild<QPushButton *>(QStringLiteral("cmdOK"));
    auto *sysInfo = a.findChild<QPushButton *>(QStringLiteral("cmdSysInfo"));
    QCOMPARE(ok->text(), QStringLiteral("&OK"));
    QVERIFY(ok->isDefault());
    QCOMPARE(sysInfo->text(), QStringLiteral("&System Info..."));
    QCOMPARE(sysInfo->accessibleName(), QStringLiteral("System Info..."));

    a.show();
    QVERIFY(QTest::qWaitForWindowActive(&a));
    t.prompter.expect(QStringLiteral("System Information Is Unavailable At This Time"), Prompter::Answer::Ok,
                      Prompter::Buttons::Ok, Prompter::Icon::None);
    QTest::keyClick(&a, Qt::Key_S, Qt::AltModifier);
    QTRY_COMPARE(t.prompter.shown().size(), 1); // the access key clicks the button
    QVERIFY(t.prompter.done());
    QVERIFY(a.isVisible());
    QTest::keyClick(&a, Qt::Key_Escape);
    QVERIFY(!a.isVisible());
}

QTEST_MAIN(TestWelcomeAndAbout)
#include "tst_welcome.moc"
