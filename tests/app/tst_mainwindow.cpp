// The main window: its list and menus, when the list is refilled, and closing it with the
// exit question and the backup reminder.
#include "tests/support/ModalDriver.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/ScriptedSeams.h"
#include "tests/support/TestSession.h"
#include "tests/support/WindowTest.h"
#include "engine/admin/UpdateDatabase.h"
#include "app/admin/frmAbout.h"
#include "app/admin/frmBackRest.h"
#include "app/base/Activation.h"
#include "engine/core/Settings.h"
#include "app/core/frmOptions.h"
#include "app/shell/frmMain.h"
#include <QAction>
#include <QFontInfo>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace quill;
using namespace quill::test;
using Answer = Prompter::Answer;
using Buttons = Prompter::Buttons;
using Icon = Prompter::Icon;

namespace {

const QString kNeverBackedUp =
    QStringLiteral("Warning your data has not been backed up recently\r\nDo you wish to backup your data?");

struct MainFixture {
    TestSession t;
    frmMain w{t.s};
    MainFixture()
    {
        t.s.CharityName = QStringLiteral("Friends of the Mill");
        t.addDonor(1, QStringLiteral("Smith"), QStringLiteral("john robert"), QStringLiteral("Mr"), true,
                   QDate(2004, 5, 1));
        t.addDonor(2, QStringLiteral("Adams"), QStringLiteral("anne"), QStringLiteral("Mrs"));
        t.addDonor(3, QStringLiteral("Jones"), QStringLiteral("bill"), {}, false, {}, {}, true);
    }
    QListView *list() { return w.donorList(); }
};

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void controlsAndMenus();
    void activationRefills();
    void popupSorts();
    void popupFromTheKeyboard_data();
    void popupFromTheKeyboard();
    void doubleClickOnEmptyList();
    void resizingSizesTheList_data();
    void resizingSizesTheList();
    void resizingRefillsOnceDone();
    void resizingKeepsTheSelection();
    void minimumSize();
    void exitCommandAsksOnlyAboutBackup();
    void closeBoxAsksFirst_data();
    void closeBoxAsksFirst();
    void backupReminder();
    void backupReminderYesOpensTheBackupWindow();
    void childWindowsReturnToARefilledList();
    void returnWithNothingChangedKeepsTheList();
    void updateCommandRefillsTheList();
};

void TestMainWindow::controlsAndMenus()
{
    MainFixture f;
    QCOMPARE(f.w.windowTitle(), QStringLiteral("Gift Aid"));
    QCOMPARE(f.w.findChild<QLabel *>(QStringLiteral("Label1"))->text(), QStringLiteral("Donors"));
    QListView *list = f.list();
    QCOMPARE(list->objectName(), QStringLiteral("lstDonors"));
    QCOMPARE(list->accessibleName(), QStringLiteral("Donors"));
    QCOMPARE(list->toolTip(), QStringLiteral("Double click on a donor to edit his or her details"));
    QVERIFY(list->uniformItemSizes());
    QVERIFY(QFontInfo(list->font()).fixedPitch());
    QCOMPARE(list->font().pointSizeF(), 8.25);

    // The menu bar, in order, with the items whose windows exist.
    QStringList bar;
    for (QAction *menu : f.w.menuBar()->actions()) {
        QStringList items;
        for (QAction *item : menu->menu()->actions()) {
            if (QMenu *sub = item->menu()) { // a submenu, with its items in brackets
                QStringList subItems;
                for (QAction *subItem : sub->actions())
                    subItems << subItem->objectName() + u'=' + subItem->text();
                items << sub->objectName() + u'=' + item->text() + u'[' + subItems.join(u',') + u']';
            } else {
                items << item->objectName() + u'=' + item->text();
            }
        }
        bar << menu->menu()->objectName() + u':' + items.join(u',');
    }
    QCOMPARE(bar,
             (QStringList{
                 "mnuFile:mnuExit=E&xit",
                 "mnuDonors:mnuCreateDonor=&Create New Donor,mnuEditDonor=&Edit Donor Details,"
                 "mnuDeleteDonor=&Delete Donor,mnuFindDonor=&Find Donor",
                 "mnuDonations:mnuAddDonation=&New Donation,mnuOneOff=&One-off donation,"
                 "mnuDoRegularDonations=&Regular Donations,mnuViewDonations=&View/amend donations,"
                 "mnuAggregatedDonations=&Aggregated donations["
                 "mnuCreateAggregatedDonation=&Create new aggregated small donation,"
                 "mnuViewAggregatedDonations=&View / amend aggregated small donations],"
                 "mnuAcknowledge=A&cknowledge Donations,mnuCollections=Small-donation co&llections...",
                 "mnuAdministration:mnuViewTax=&Tax Claim,mnuOldTaxClaims=O&ld Tax Claims,"
                 "mnuChangeDetails=&Change Charity Details,"
                 "mnuTaxStatus=&Set tax status,mnuFunds=&Funds,mnuTaxRate=Tax &Rate,mnuStatements=&Annual Statements,"
                 "mnuUpdateDatabase=&Update / Compress database,mnuBackRest=&Backup/Restore,"
                 "mnuExportRegister=E&xport register...,mnuUnReconcile=U&nReconcile,mnuCleanUpTax=Cl&ean Up "
                 "Tax,mnuOptions=&Options,mnuTopUpSettings=To&p-up settings...",
                 "mnuHelp:mnuHelpContents=&Contents and Index,mnuAbout=&About Quillmere",
             }));
    // The pop-up menu of the list is not in the menu bar.
    auto *popup = f.w.findChild<QMenu *>(QStringLiteral("mnuPopup"));
    QVERIFY(popup);
    QCOMPARE(popup->title(), QStringLiteral("Popup"));
    QCOMPARE(Item(popup, "mnuSortRef")->text(), QStringLiteral("Sort by &Reference"));
    QCOMPARE(Item(popup, "mnuSortSurname")->text(), QStringLiteral("Sort by &Surname"));
    QVERIFY(!f.w.menuBar()->actions().contains(popup->menuAction()));
}

void TestMainWindow::activationRefills()
{
    MainFixture f;
    QCOMPARE(f.list()->model()->rowCount(), 0); // filled when first shown
    f.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.w));
    QCOMPARE(f.w.windowTitle(), QStringLiteral("Gift Aid - Friends of the Mill"));
    QCOMPARE(Numbers(f.list()), (QList<qint32>{1, 2, 3}));
    QCOMPARE(Lines(f.list()).value(0), QStringLiteral("00001 Y    Smith, Mr J R") + QString(19, u' ') + "  ");
    QVERIFY(Lines(f.list()).value(2).startsWith(QStringLiteral("00003 1    Jones,  B")));

    // Qt's window activation (after a message box, a dialog, another program) is not a
    // return from a window this one opened: the list stays as it is.
    f.t.addDonor(4, QStringLiteral("Brown"));
    f.list()->setCurrentIndex(f.list()->model()->index(1, 0));
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&f.w, &activate);
    f.w.hide();
    f.w.show();
    QCOMPARE(f.list()->model()->rowCount(), 3);
    QCOMPARE(f.list()->currentIndex().row(), 1);

    // A window it opened has closed: refilled.
    OpenChildWindow(&f.w, [] {});
    QCOMPARE(Numbers(f.list()), (QList<qint32>{1, 2, 3, 4}));
}

void TestMainWindow::popupSorts()
{
    MainFixture f;
    f.w.show();
    Item(&f.w, "mnuSortSurname")->trigger();
    QCOMPARE(f.t.s.SortOrder, QStringLiteral("Surname"));
    QCOMPARE(Numbers(f.list()), (QList<qint32>{2, 3, 1}));
    Item(&f.w, "mnuSortRef")->trigger();
    QCOMPARE(f.t.s.SortOrder, QStringLiteral("Reference"));
    QCOMPARE(Numbers(f.list()), (QList<qint32>{1, 2, 3}));
}

void TestMainWindow::popupFromTheKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Menu key") << int(Qt::Key_Menu) << Qt::KeyboardModifiers();
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << Qt::KeyboardModifiers(Qt::ShiftModifier);
}

void TestMainWindow::popupFromTheKeyboard()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    MainFixture f;
    f.w.show();
    QVERIFY(QTest::qWaitForWindowActive(&f.w));
    f.list()->setFocus();
    f.list()->setCurrentIndex(f.list()->model()->index(1, 0));
    QWidget *shown = nullptr;
    QTimer::singleShot(0, [&] {
        shown = QApplication::activePopupWidget();
        if (shown)
            shown->close();
    });
    QTest::keyClick(f.list(), Qt::Key(key), modifiers);
    QCOMPARE(shown, f.w.findChild<QMenu *>(QStringLiteral("mnuPopup")));
}

void TestMainWindow::doubleClickOnEmptyList()
{
    TestSession t;
    frmMain w(t.s);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::mouseDClick(w.donorList()->viewport(), Qt::LeftButton, {}, QPoint(20, 8));
    QCOMPARE(w.donorList()->model()->rowCount(), 0);
    QVERIFY(w.isVisible());
    QVERIFY(t.prompter.done()); // no message either
}

void TestMainWindow::resizingSizesTheList_data()
{
    // The list keeps its place and takes the window's outer size less 400 twips across and
    // 1500 down; at 96 dots per inch those are 27 and 100 pixels. Without a window manager
    // the outer size counts a usual frame of 120 by 450 twips (8 by 30 pixels).
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QSize>("list");
    QTest::newRow("opening size") << QSize(780, 540) << QSize(761, 470);
    QTest::newRow("wider") << QSize(1000, 540) << QSize(981, 470);
    QTest::newRow("smaller") << QSize(500, 300) << QSize(481, 230);
}

void TestMainWindow::resizingSizesTheList()
{
    QFETCH(QSize, window);
    QFETCH(QSize, list);
    MainFixture f;
    if (f.w.logicalDpiX() != 96)
        QSKIP("the pixel sizes in the table are those of a 96 dpi screen");
    f.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.w));
    f.w.resize(window);
    QCOMPARE(f.w.size(), window);
    const QSize outer = f.w.frameGeometry().size();
    // Under a window manager the frame is its own; the table's sizes hold for the usual one.
    if (outer != window && outer != window + QSize(8, 30))
        list += outer - (window + QSize(8, 30));
    QTRY_COMPARE(f.list()->size(), list);
    // The list stays inside the window.
    QVERIFY(f.list()->geometry().bottom() < f.w.centralWidget()->height());
    QVERIFY(f.list()->geometry().right() < f.w.centralWidget()->width());
}

void TestMainWindow::resizingRefillsOnceDone()
{
    MainFixture f;
    f.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.w));
    f.t.addDonor(4, QStringLiteral("Brown"));
    f.w.resize(700, 500);
    QTRY_COMPARE(f.list()->model()->rowCount(), 4);
}

void TestMainWindow::resizingKeepsTheSelection()
{
    // A new size shows the same lines: with no donor changed, the list keeps its lines, the
    // chosen donor and its place through a drag of several sizes.
    MainFixture f;
    for (int i = 4; i <= 200; ++i)
        f.t.addDonor(i, QStringLiteral("Donor %1").arg(i));
    f.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.w));
    QSignalSpy refills(f.list()->model(), &QAbstractItemModel::modelReset);
    const QModelIndex chosen = f.list()->model()->index(150, 0);
    f.list()->setCurrentIndex(chosen);
    f.list()->scrollTo(chosen);
    for (const QSize size : {QSize(700, 500), QSize(720, 520), QSize(900, 600)}) {
        f.w.resize(size);
        QTest::qWait(20);
    }
    QTRY_VERIFY(f.list()->width() > 800);
    QTest::qWait(50); // the look after the drag has run
    QCOMPARE(refills.count(), 0);
    QCOMPARE(f.list()->currentIndex().row(), 150);
    QCOMPARE(f.list()->selectionModel()->selectedRows().value(0).row(), 150);
    QCOMPARE(f.list()->model()->rowCount(), 200);
}

void TestMainWindow::minimumSize()
{
    // Never so small that the list cannot be used.
    MainFixture f;
    f.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.w));
    f.w.resize(50, 40);
    QVERIFY(f.w.width() >= 300);
    QVERIFY(f.w.height() >= 200);
    QTRY_VERIFY(f.list()->width() >= 250);
    QVERIFY(f.list()->height() >= 100);
}

void TestMainWindow::exitCommandAsksOnlyAboutBackup()
{
    MainFixture f;
    f.w.show();
    f.t.prompter.expect(kNeverBackedUp, Answer::No, Buttons::YesNo, Icon::Exclamation);
    Item(&f.w, "mnuExit")->trigger();
    QVERIFY(f.t.prompter.done());
    QVERIFY(!f.w.isVisible());
}

void TestMainWindow::closeBoxAsksFirst_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::newRow("Yes") << Answer::Yes;
    QTest::newRow("No") << Answer::No;
}

void TestMainWindow::closeBoxAsksFirst()
{
    QFETCH(Answer, answer);
    MainFixture f;
    f.w.show();
    f.t.prompter.expect(QStringLiteral("Do you wish to exit the Quillmere?"), answer, Buttons::YesNo,
                        Icon::Exclamation);
    if (answer == Answer::Yes)
        f.t.prompter.expect(kNeverBackedUp, Answer::No);
    f.w.close();
    QVERIFY(f.t.prompter.done());
    QCOMPARE(f.w.isVisible(), answer == Answer::No);
}

void TestMainWindow::backupReminder()
{
    // The reminder's wording for each age of backup is the engine's (engine/admin/tst_backupreminder);
    // here: the window shows it, with the session's day and date format.
    MainFixture f;
    SetParameter(f.t.s.Db, Param::LastBackup, QStringLiteral("25/02/2005"));
    f.t.s.DefaultDateFormat = QStringLiteral("dd-mmm-yyyy");
    f.w.show();
    f.t.prompter.expect("Your data was last backed up on 25-Feb-2005\r\nDo you wish to backup your data?", Answer::No,
                        Buttons::YesNo, Icon::Information);
    Item(&f.w, "mnuExit")->trigger();
    QVERIFY(f.t.prompter.done());
    QVERIFY(!f.w.isVisible());
}

void TestMainWindow::backupReminderYesOpensTheBackupWindow()
{
    MainFixture f;
    f.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.w));
    const QString reminder = kNeverBackedUp;
    f.t.prompter.expect(reminder, Answer::Yes);
    f.t.addDonor(4, QStringLiteral("Brown"));
    bool shown = false;
    WhenModal<frmBackRest>([&](frmBackRest *b) {
        shown = true;
        QTest::mouseClick(b->findChild<QPushButton *>(QStringLiteral("cmdExit")), Qt::LeftButton);
    });
    Item(&f.w, "mnuExit")->trigger();
    QVERIFY(f.t.prompter.done());
    QVERIFY(shown);
    // Back from the backup window: the main window stays, with its list refilled.
    QVERIFY(f.w.isVisible());
    QCOMPARE(f.list()->model()->rowCount(), 4);

    // Closing it again asks again.
    f.t.prompter.expect(reminder, Answer::No);
    Item(&f.w, "mnuExit")->trigger();
    QVERIFY(f.t.prompter.done());
    QVERIFY(!f.w.isVisible());
}

void TestMainWindow::updateCommandRefillsTheList()
{
    MainFixture f;
    f.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.w));
    f.t.addDonor(4, QStringLiteral("Brown"));
    f.t.prompter.expect(UpdateText::TakenBackup, Answer::No);
    Item(&f.w, "mnuUpdateDatabase")->trigger();
    QVERIFY(f.t.prompter.done());
    QCOMPARE(f.list()->model()->rowCount(), 4);
}

void TestMainWindow::childWindowsReturnToARefilledList()
{
    MainFixture f;
    RecordingHelpViewer help;
    f.t.s.helpViewer = &help;
    f.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.w));

    // Options and About open modally; the list is refilled when they close.
    f.t.addDonor(4, QStringLiteral("Brown"));
    WhenModal<frmOptions>([](frmOptions *o) { o->reject(); });
    Item(&f.w, "mnuOptions")->trigger();
    QCOMPARE(f.list()->model()->rowCount(), 4);

    f.t.addDonor(5, QStringLiteral("Clark"));
    WhenModal<frmAbout>([](frmAbout *a) { a->accept(); });
    Item(&f.w, "mnuAbout")->trigger();
    QCOMPARE(f.list()->model()->rowCount(), 5);

    // Help opens the start page, beside the window.
    Item(&f.w, "mnuHelpContents")->trigger();
    QCOMPARE(help.topics, QList<QString>{QString()});
    QCOMPARE(help.windows.value(0), &f.w);
}

void TestMainWindow::returnWithNothingChangedKeepsTheList()
{
    // Back from a window that changed no donor, the list already shows what a refill would
    // show: it is left as it is, its selection and place kept. Any change to a donor, or to the
    // order, refills it.
    MainFixture f;
    for (int i = 4; i <= 400; ++i)
        f.t.addDonor(i, QStringLiteral("Donor %1").arg(i));
    f.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.w));
    QSignalSpy refills(f.list()->model(), &QAbstractItemModel::modelReset);
    const QModelIndex chosen = f.list()->model()->index(350, 0);
    f.list()->setCurrentIndex(chosen);
    f.list()->scrollTo(chosen);
    const int scrolled = f.list()->verticalScrollBar()->value();

    WhenModal<frmAbout>([](frmAbout *a) { a->accept(); });
    Item(&f.w, "mnuAbout")->trigger();
    WhenModal<frmOptions>([](frmOptions *o) { o->reject(); });
    Item(&f.w, "mnuOptions")->trigger();
    OpenChildWindow(&f.w, [&] { f.t.s.Db.exec("UPDATE [Funds] SET [Fund Name] = [Fund Name]"); });
    QCOMPARE(refills.count(), 0);
    QCOMPARE(f.list()->currentIndex().row(), 350);
    QCOMPARE(f.list()->verticalScrollBar()->value(), scrolled);

    // A changed donor, a deleted one, another order.
    OpenChildWindow(&f.w, [&] { f.t.s.Db.exec("UPDATE [Donors] SET [Surname] = 'Aaron' WHERE [Donor Number] = 2"); });
    QCOMPARE(refills.count(), 1);
    QVERIFY(Lines(f.list()).value(1).contains(QStringLiteral("Aaron, Mrs A")));
    OpenChildWindow(&f.w, [&] { f.t.s.Db.exec("DELETE FROM [Donors] WHERE [Donor Number] = 400"); });
    QCOMPARE(refills.count(), 2);
    QCOMPARE(f.list()->model()->rowCount(), 399);
    OpenChildWindow(&f.w, [&] { f.t.s.SortOrder = QStringLiteral("Surname"); });
    QCOMPARE(refills.count(), 3);
    QCOMPARE(Numbers(f.list()).value(0), 2);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
