// The funds window: its controls, adding funds, the fund box cut on leaving it, and the two
// callers (the Funds command and CheckFund for a fund nobody has heard of).
#include "tests/support/ModalDriver.h"
#include "tests/support/ScriptedSeams.h"
#include "tests/support/TestSession.h"
#include "tests/support/WindowTest.h"
#include "app/admin/CheckFund.h"
#include "engine/admin/Funds.h"
#include "app/admin/frmFunds.h"
#include "app/base/HelpWindow.h"
#include "app/base/QtHelpViewer.h"
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace quill;
using namespace quill::test;

namespace {

// Each helper looks its child up by object name on every call, so it works on whichever funds
// window the current handler was given.
QLineEdit *Box(QWidget *w)
{
    return Child<QLineEdit>(w, QStringLiteral("txtFund"));
}
QListWidget *List(QWidget *w)
{
    return Child<QListWidget>(w, QStringLiteral("lstFunds"));
}
QPushButton *Button(QWidget *w, const char *name)
{
    return Child<QPushButton>(w, QLatin1String(name));
}

// The texts come in the order the list shows them, so comparing against a sorted list also checks
// the window's sort.
QStringList Listed(QWidget *w)
{
    QStringList names;
    for (int i = 0; i < List(w)->count(); ++i)
        names << List(w)->item(i)->text();
    return names;
}

// Reads the names back from the database, which is what remains after the window has closed.
QStringList Stored(Database &db)
{
    return FundNames(db);
}

// Returns the first item whose text matches name, or null when the list has none.
QListWidgetItem *ItemNamed(QWidget *w, const QString &name)
{
    const auto found = List(w)->findItems(name, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// One step a user takes in the funds window.
void Step(frmFunds *w, const QString &step)
{
    // The argument is everything after the first colon: "click:General" gives "General", and
    // "type:" gives an empty string, which leaves the box cleared.
    const QString arg = step.section(QLatin1Char(':'), 1);
    if (step == QLatin1String("add")) {
        Button(w, "cmdAddFund")->click();
    } else if (step == QLatin1String("ok")) {
        Button(w, "cmdOK")->click();
    } else if (step == QLatin1String("enter")) {
        // The box is given the focus first, so Return arrives as a user pressing it in the box
        // would.
        Box(w)->setFocus();
        QTest::keyClick(Box(w), Qt::Key_Return);
    } else if (step == QLatin1String("cancel")) {
        Button(w, "cmdCancel")->click();
    } else if (step == QLatin1String("esc")) {
        // Escape goes to the window itself rather than to any one child.
        QTest::keyClick(w, Qt::Key_Escape);
    } else if (step.startsWith(QLatin1String("type:"))) {
        Box(w)->setFocus();
        // Clearing first makes the typed text replace what the box held rather than add to it.
        Box(w)->clear();
        QTest::keyClicks(Box(w), arg);
    } else if (step.startsWith(QLatin1String("click:")) || step.startsWith(QLatin1String("dbl:"))) {
        QListWidgetItem *item = ItemNamed(w, arg);
        // A failed check here returns from Step only; the failure is still recorded against the
        // test.
        QVERIFY2(item, qPrintable(arg));
        // visualItemRect is in viewport coordinates, which is why both clicks go to the viewport
        // and not to the list.
        const QPoint at = List(w)->visualItemRect(item).center();
        // A double click is a click followed by the double-click event.
        QTest::mouseClick(List(w)->viewport(), Qt::LeftButton, {}, at);
        if (step.startsWith(QLatin1String("dbl:")))
            QTest::mouseDClick(List(w)->viewport(), Qt::LeftButton, {}, at);
    } else {
        // Catches a misspelled step in a data row rather than letting it pass silently.
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

} // namespace

// Covers frmFunds through its two entry points, ShowFunds and CheckFund. Each test queues a
// WhenModal handler that plays a user's steps while the call waits for the window to close.
class TestFundsWindow : public QObject {
    Q_OBJECT
private slots:
    void controls();
    void addFund_data();
    void addFund();
    void leavingTheBoxCutsItTo16();
    void checkFund_data();
    void checkFund();
    void knownFundInAnotherCaseOpensNoWindow();
    void oneHiddenWindowPerOwner();
    void helpCanBeReadWhileTheWindowWaits();
};

void TestFundsWindow::controls()
{
    TestSession t;
    // A lower-case name beside a capitalised one shows whether the list sorts regardless of letter
    // case. General is already present in a fresh session.
    t.s.Db.exec(QStringLiteral("INSERT INTO [Funds] ([Fund Name]) VALUES ('roof appeal'), ('Building')"));
    RecordingHelpViewer help;
    // The recording viewer keeps each topic asked for, so the Help button's request can be
    // compared afterwards.
    t.s.helpViewer = &help;
    QWidget owner;

    // The handler must be queued before ShowFunds. It runs while that call waits on the modal
    // window, and ShowFunds returns only once the window has closed.
    WhenModal<frmFunds>([&](frmFunds *w) {
        QCOMPARE(w->windowTitle(), QStringLiteral("Funds"));
        const QList<std::pair<const char *, QString>> buttons = {{"cmdAddFund", "&Add Fund"},
                                                                 {"cmdOK", "&OK"},
                                                                 {"cmdCancel", "&Cancel"},
                                                                 {"Command2", "&Help"}};
        for (const auto &[name, text] : buttons) {
            QPushButton *b = Button(w, name);
            QVERIFY2(b, name);
            QCOMPARE(b->text(), text);
            // For "&Add Fund" the expected accessible name is "Add Fund".
            QCOMPARE(b->accessibleName(), QString(text).remove(u'&'));
        }
        QVERIFY(Box(w) && List(w));
        QCOMPARE(Box(w)->accessibleName(), QStringLiteral("Fund"));
        QVERIFY(w->findChild<QLabel *>() != nullptr);
        // Every fund, in name order whatever its letter case.
        QCOMPARE(Listed(w), (QStringList{"Building", "General", "roof appeal"}));
        Button(w, "Command2")->click();
        QCOMPARE(help.topics, QStringList{QStringLiteral("/Admin/Funds")});
        Step(w, "cancel");
        QVERIFY(!w->isVisible());
    });
    ShowFunds(t.s, &owner);
    QVERIFY(t.prompter.done());
}

// An empty message means no prompt may appear. stored is the expected list, both in the window and
// in the database, in name order.
void TestFundsWindow::addFund_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("stored");

    const QStringList general{"General"};
    QTest::newRow("new fund kept as typed") << "roof Appeal"
                                            << "" << QStringList{"General", "roof Appeal"};
    QTest::newRow("another case of a fund") << "gENERAL"
                                            << "Fund already exists" << general;
    QTest::newRow("empty") << ""
                           << "No Fund name" << general;
    QTest::newRow("blanks only") << "   "
                                 << "No Fund name" << general;
    // The blanks are trimmed before the comparison, so " General " counts as the existing General.
    QTest::newRow("blanks around an existing fund") << " General "
                                                    << "Fund already exists" << general;
    // Add Fund pressed while the box still holds the focus: the box is cut before the add.
    QTest::newRow("20 characters") << "ABCDEFGHIJKLMNOPQRST"
                                   << "" << QStringList{"ABCDEFGHIJKLMNOP", "General"};
}

void TestFundsWindow::addFund()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QStringList, stored);
    TestSession t;
    // Queuing nothing for the accepted rows lets done() also prove that no message was shown.
    if (!message.isEmpty())
        t.prompter.expect(message, Prompter::Answer::Ok, Prompter::Buttons::Ok, Prompter::Icon::None);
    QWidget owner;

    WhenModal<frmFunds>([&](frmFunds *w) {
        Step(w, "type:" + typed);
        Step(w, "add");
        QCOMPARE(Listed(w), stored);
        if (message.isEmpty()) // the box keeps the new name, so OK accepts it
            QVERIFY(stored.contains(Box(w)->text()));
        Step(w, "ok");
        QVERIFY(!w->isVisible());
    });
    ShowFunds(t.s, &owner);
    QCOMPARE(Stored(t.s.Db), stored);
    QVERIFY(t.prompter.done());
}

// A 20-letter name is kept while typing and cut to its first 16 letters, "ABCDEFGHIJKLMNOP", once
// the focus leaves the box.
void TestFundsWindow::leavingTheBoxCutsItTo16()
{
    TestSession t;
    QWidget owner;
    WhenModal<frmFunds>([&](frmFunds *w) {
        Step(w, "type:ABCDEFGHIJKLMNOPQRST");
        QCOMPARE(Box(w)->text().size(), 20); // typing is not refused
        // Tab moves the focus out of the box, which is the exit that triggers the cut.
        QTest::keyClick(Box(w), Qt::Key_Tab);
        QVERIFY(!Box(w)->hasFocus());
        QCOMPARE(Box(w)->text(), QStringLiteral("ABCDEFGHIJKLMNOP"));
        // Every exit counts, not only one after a change.
        Box(w)->setFocus();
        // setText changes the text without key presses. The cut still happens when the focus moves
        // to the list.
        Box(w)->setText(QStringLiteral("0123456789abcdefXYZ"));
        List(w)->setFocus();
        QCOMPARE(Box(w)->text(), QStringLiteral("0123456789abcdef"));
        Step(w, "cancel");
    });
    ShowFunds(t.s, &owner);
    QVERIFY(t.prompter.done());
}

// result is what CheckFund returns, and "" means the caller got no fund. messages are the prompts
// expected, in order.
void TestFundsWindow::checkFund_data()
{
    QTest::addColumn<QString>("fund");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("stored");

    const QStringList general{"General"};
    QTest::newRow("add then OK") << "Roof" << QStringList{"add", "ok"} << QStringList{} << "Roof"
                                 << QStringList{"General", "Roof"};
    QTest::newRow("add then Enter") << "Roof" << QStringList{"add", "enter"} << QStringList{} << "Roof"
                                    << QStringList{"General", "Roof"};
    QTest::newRow("pick another fund") << "Roof" << QStringList{"click:General", "ok"} << QStringList{} << "General"
                                       << general;
    QTest::newRow("double click chooses")
        << "Roof" << QStringList{"dbl:General"} << QStringList{} << "General" << general;
    QTest::newRow("cancel") << "Roof" << QStringList{"cancel"} << QStringList{} << "" << general;
    QTest::newRow("escape acts as cancel") << "Roof" << QStringList{"esc"} << QStringList{} << "" << general;
    QTest::newRow("OK on an empty box") << "Roof" << QStringList{"type:", "ok"} << QStringList{} << "" << general;
    // OK with an unknown "Roof" still in the box is refused and the window stays open. Only the
    // Cancel that follows closes it.
    QTest::newRow("OK refuses an unknown fund")
        << "Roof" << QStringList{"ok", "cancel"} << QStringList{"You must add this fund or Cancel"} << "" << general;
    // Typed in another case in the window: the caller still gets the stored spelling.
    QTest::newRow("typed in another case")
        << "Roof" << QStringList{"type:gENeral", "ok"} << QStringList{} << "General" << general;
    // "GENERAL FUND" is unknown, so the window opens. Adding "general" is refused as a copy of
    // General, and OK then takes General in its stored spelling.
    QTest::newRow("adding another case refused") << "GENERAL FUND" << QStringList{"type:general", "add", "ok"}
                                                 << QStringList{"Fund already exists"} << "General" << general;
}

void TestFundsWindow::checkFund()
{
    QFETCH(QString, fund);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, messages);
    QFETCH(QString, result);
    QFETCH(QStringList, stored);
    TestSession t;
    for (const QString &m : messages)
        t.prompter.expect(m, Prompter::Answer::Ok, Prompter::Buttons::Ok, Prompter::Icon::None);
    QWidget owner;

    // Shows that CheckFund opened a window at all for a fund it did not know.
    bool shown = false;
    WhenModal<frmFunds>([&](frmFunds *w) {
        shown = true;
        QCOMPARE(w->windowTitle(), QStringLiteral("Unrecognised Fund"));
        QCOMPARE(Box(w)->text(), fund);
        for (const QString &step : steps) {
            // Fails with the step's name if an earlier step already closed the window.
            QVERIFY2(w->isVisible(), qPrintable(QStringLiteral("closed before ") + step));
            Step(w, step);
        }
        QVERIFY(!w->isVisible());
    });
    // CheckFund blocks until the handler's steps have closed the window.
    QCOMPARE(CheckFund(t.s, &owner, fund), result);
    QVERIFY(shown);
    QCOMPARE(Stored(t.s.Db), stored);
    QVERIFY(t.prompter.done());
}

// A fund known under another letter case opens no window, and the stored spelling comes straight
// back.
void TestFundsWindow::knownFundInAnotherCaseOpensNoWindow()
{
    TestSession t;
    t.s.Db.exec(QStringLiteral("INSERT INTO [Funds] ([Fund Name]) VALUES ('Roof Appeal')"));
    QWidget owner;
    QCOMPARE(CheckFund(t.s, &owner, QStringLiteral("roof APPEAL")), QStringLiteral("Roof Appeal"));
    QCOMPARE(CheckFund(t.s, &owner, QStringLiteral("general")), QStringLiteral("General"));
    // No frmFunds was ever created under owner.
    QVERIFY(owner.findChild<frmFunds *>() == nullptr);
    QVERIFY(t.prompter.done());
}

// The window stays a hidden child of its owner between calls: the same object returns each time,
// with its fund box as last left. Its caption and list are set by the caller.
void TestFundsWindow::oneHiddenWindowPerOwner()
{
    TestSession t;
    QWidget owner;
    frmFunds *first = nullptr;

    // OK hides the window; the same window comes back with its fund box as it was left.
    WhenModal<frmFunds>([&](frmFunds *w) {
        first = w;
        Step(w, "click:General");
        Step(w, "ok");
    });
    ShowFunds(t.s, &owner);
    // OK hides the window rather than destroying it, so the pointer stays valid for the next call.
    QVERIFY(first && !first->isVisible());

    WhenModal<frmFunds>([&](frmFunds *w) {
        QCOMPARE(w, first);
        QCOMPARE(w->windowTitle(), QStringLiteral("Funds"));
        QCOMPARE(Box(w)->text(), QStringLiteral("General"));
        Step(w, "type:New Fund");
        Step(w, "add");
        Step(w, "cancel"); // Cancel empties the box
    });
    ShowFunds(t.s, &owner);

    // The next caller's caption and the list read afresh, including the fund added last time.
    WhenModal<frmFunds>([&](frmFunds *w) {
        QCOMPARE(w, first);
        QCOMPARE(w->windowTitle(), QStringLiteral("Unrecognised Fund"));
        QCOMPARE(Listed(w), (QStringList{"General", "New Fund"}));
        Step(w, "click:New Fund");
        Step(w, "ok");
    });
    // "Organ" is not a known fund, but the user picked New Fund, so that is what the caller
    // receives.
    QCOMPARE(CheckFund(t.s, &owner, QStringLiteral("Organ")), QStringLiteral("New Fund"));

    WhenModal<frmFunds>([&](frmFunds *w) {
        QCOMPARE(w->windowTitle(), QStringLiteral("Funds"));
        // The box still shows the fund chosen by CheckFund's OK, not the empty box left by the
        // Cancel two calls back.
        QCOMPARE(Box(w)->text(), QStringLiteral("New Fund"));
        Step(w, "cancel");
    });
    ShowFunds(t.s, &owner);
    // Four calls, yet only one funds window exists under owner.
    QCOMPARE(owner.findChildren<frmFunds *>().size(), 1);
    QVERIFY(t.prompter.done());
}

void TestFundsWindow::helpCanBeReadWhileTheWindowWaits()
{
    TestSession t;
    QtHelpViewer viewer;
    t.s.helpViewer = &viewer;
    QWidget owner;
    owner.show();
    // Help opened earlier from the main window, then again from the modal funds window: the
    // same help window must take mouse clicks while the funds window waits for its answer.
    viewer.showHelpTopic(&owner, QString());
    WhenModal<frmFunds>([&](frmFunds *w) {
        Button(w, "Command2")->click();
        HelpWindow *help = viewer.window();
        QVERIFY(help && help->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(help));
        // The funds window's Help opens funds.html, and the home button then moves the same window
        // to index.html.
        QCOMPARE(help->currentPage().fileName(), QStringLiteral("funds.html"));
        auto *home = help->findChild<QPushButton *>(QStringLiteral("cmdHome"));
        // Through the window system, where a modal window's block applies.
        QTest::mouseClick(help->windowHandle(), Qt::LeftButton, {}, home->mapTo(help, home->rect().center()));
        QCOMPARE(help->currentPage().fileName(), QStringLiteral("index.html"));
        Step(w, "cancel");
    });
    ShowFunds(t.s, &owner);
    QVERIFY(t.prompter.done());
}

// Builds the application and runs each private slot in declaration order, calling each _data slot
// before its test.
QTEST_MAIN(TestFundsWindow)
#include "tst_funds.moc"
