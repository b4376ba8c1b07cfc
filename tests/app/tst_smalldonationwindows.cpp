// The two windows of aggregated small donations: entering one from the main window's menu (the
// window stays for the next), the list with its headings, and amending and deleting from its
// pop-up menu.
#include "tests/support/ModalDriver.h"
#include "tests/support/ScriptedSeams.h"
#include "tests/support/TestSession.h"
#include "tests/support/WindowTest.h"
#include "app/donations/frmNewSmallDonation.h"
#include "app/donations/frmViewSmallDonations.h"
#include "app/shell/frmMain.h"
#include "engine/donations/SmallDonations.h"
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QApplication>
#include <QTest>
#include <QTimer>

using namespace quill;
using namespace quill::test;
using Answer = Prompter::Answer;
using Buttons = Prompter::Buttons;
using Icon = Prompter::Icon;

namespace {

// Types into a box and leaves it with Tab, as a user does.
void Type(QWidget *w, const char *name, const QString &text)
{
    // Typing an empty string with keyClicks would leave the selected text in place, so Delete is
    // used to clear it. Tab then leaves the box and runs its lost-focus check.
    QLineEdit *box = Box(w, name);
    box->setFocus();
    box->selectAll();
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Delete);
    else
        QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Tab);
}

QStringList Boxes(QWidget *w)
{
    QStringList out;
    // The five entry boxes in a fixed order, so a whole form can be compared as one list.
    for (const char *name : {"txtDetails", "txtFund", "txtDateFrom", "txtDateTo", "txtAmount"})
        out << Box(w, name)->text();
    return out;
}

QListWidget *List(QWidget *w)
{
    return Child<QListWidget>(w, QStringLiteral("lstSmallDonations"));
}

void Select(QWidget *w, int row)
{
    QListWidget *list = List(w);
    // Clicks the centre of the row's rectangle, which works only while that row lies inside the
    // viewport.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

} // namespace

class TestSmallDonationWindows : public QObject {
    Q_OBJECT
private slots:
    void enterFromTheMenuAndStayForTheNext();
    void listAmendAndDelete();
    void fundTypedWhole();
};

void TestSmallDonationWindows::enterFromTheMenuAndStayForTheNext()
{
    TestSession t;
    // The tax rate for year 2005 is 22; the stored row's tax is worked out from it.
    t.setRate(2005, 22);
    t.addDonor(1, QStringLiteral("Smith"));
    RecordingHelpViewer help;
    t.s.helpViewer = &help;
    frmMain main(t.s);

    bool shown = false;
    WhenModal<frmNewSmallDonation>([&](frmNewSmallDonation *w) {
        shown = true;
        QCOMPARE(w->windowTitle(), QStringLiteral("New Aggregated small donations"));
        // Neither the minimise nor the maximise hint may be set on this window.
        QVERIFY(!(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(Child<QPushButton>(w, "cmdExit")->isVisible());
        QCOMPARE(Box(w, "txtDetails")->maxLength(), 35);
        QCOMPARE(Box(w, "txtDateFrom")->toolTip(),
                 QStringLiteral("Enter the date of the earliest donation in this group"));
        QCOMPARE(Box(w, "txtDateTo")->toolTip(), QStringLiteral("Enter the date of the last donation in this group"));
        QVERIFY(w->findChild<QLabel *>("lblDetailsNote")->text() == QStringLiteral("(max. 35 characters)"));
        // The per-gift limit set in Options is shown where the gifts are grouped.
        QVERIFY(w->findChild<QLabel *>("lblGiftLimit")->text().startsWith("Group only gifts of under 20.00 each"));

        Type(w, "txtDetails", QStringLiteral("Collection plate"));
        // The empty fund box takes the default fund, which is read back as General below.
        Type(w, "txtFund", QString()); // an empty fund box takes the default fund
        Type(w, "txtDateFrom", QStringLiteral("20/3/04"));
        // The date form "10 Apr 2004" is accepted as well as the short form.
        Type(w, "txtDateTo", QStringLiteral("10 Apr 2004"));
        // OK pressed while the amount box still holds the focus: the box is checked first.
        Box(w, "txtAmount")->setFocus();
        QTest::keyClicks(Box(w, "txtAmount"), QStringLiteral("1234.5"));
        // The amount is typed without a Tab, so OK itself must run the box's check before storing
        // 1234.50.
        Click(w, "cmdOK");
        // Stored; the boxes are empty for the next group and the window stays.
        QVERIFY(w->isVisible());
        // QStringList(5) holds five empty strings, so this checks that every box was cleared.
        QCOMPARE(Boxes(w), QStringList(5));

        // Cancel empties the boxes and keeps the window.
        Type(w, "txtDetails", QStringLiteral("Box"));
        Click(w, "cmdCancel");
        QVERIFY(w->isVisible());
        QCOMPARE(Boxes(w), QStringList(5));

        Click(w, "cmdHelp");
        Click(w, "cmdExit");
        QVERIFY(!w->isVisible());
    });
    // Triggering the menu action opens the modal window, and shown proves the callback really ran.
    Item(&main, "mnuCreateAggregatedDonation")->trigger();
    QVERIFY(shown);
    QVERIFY(t.prompter.done());
    QCOMPARE(help.topics, QStringList{"/Donations/Aggregated_Small_Donations"});

    const auto row = ReadSmallDonation(t.s.Db, 1);
    QVERIFY(row);
    QCOMPARE(row->details, QStringLiteral("Collection plate"));
    QCOMPARE(row->fund, QStringLiteral("General"));
    QCOMPARE(row->dateFrom, QDate(2004, 3, 20));
    QCOMPARE(row->dateTo, QDate(2004, 4, 10));
    // 1234.50 is 123450 pence, and 123450 × 22 / 78 is 34819.2, which matches the expected tax of
    // 34819 pence.
    QCOMPARE(row->amount, Money::fromPence(123450));
    QCOMPARE(row->taxYear, 2005);
    QCOMPARE(row->tax, Money::fromPence(34819));
}

void TestSmallDonationWindows::listAmendAndDelete()
{
    TestSession t;
    t.setRate(2005, 22);
    t.setRate(2006, 22);
    t.addDonor(1, QStringLiteral("Smith"));
    // Two groups are stored, and the second is then marked claimed directly in the table, with -1
    // as the true value.
    SaveSmallDonation(t.s, {"Plate", "General", "01/05/2004", "31/05/2004", "100.00"});
    SaveSmallDonation(t.s, {"Box", "General", "01/05/2005", "31/05/2005", "20.00"});
    t.s.Db.exec(
        "UPDATE [Small Donations] SET [Claimed?] = -1, [Date Claimed] = '2005-09-01' WHERE [Donation Number] = 2");
    RecordingHelpViewer help;
    t.s.helpViewer = &help;
    frmMain main(t.s);

    bool shown = false;
    WhenModal<frmViewSmallDonations>([&](frmViewSmallDonations *w) {
        shown = true;
        QCOMPARE(w->windowTitle(), QStringLiteral("View / amend aggregated donations"));
        QCOMPARE(List(w)->toolTip(), QStringLiteral("Right click to amend or delete a donation"));
        // The headings stand over their columns.
        const QString headings = Child<QLabel>(w, "lblHeadings")->text();
        const QString line = List(w)->item(0)->text();
        QCOMPARE(List(w)->count(), 2);
        // Each heading must start at the same column as its value in the first line. "Amount" and
        // "100.00" are both six characters long, so adding 6 to both sides compares their ends.
        QCOMPARE(headings.indexOf("Fund"), line.indexOf("General"));
        QCOMPARE(headings.indexOf("Date from"), line.indexOf("01/05/2004"));
        QCOMPARE(headings.indexOf("Date to"), line.indexOf("31/05/2004"));
        QCOMPARE(headings.indexOf("Amount") + 6, line.indexOf("100.00") + 6);
        // The last column is the claimed flag: no for the unclaimed row, yes for the claimed one.
        QVERIFY(line.endsWith("  no") && List(w)->item(1)->text().endsWith(" yes"));

        // Nothing selected.
        t.prompter.expect("No donation selected", Answer::Ok, Buttons::Ok, Icon::Exclamation);
        Item(w, "mnuPopupAmend")->trigger();

        // Amend: the row in the entry window without Exit; OK stores it and closes.
        Select(w, 0);
        bool amended = false;
        WhenModal<frmNewSmallDonation>([&](frmNewSmallDonation *e) {
            amended = true;
            QVERIFY(!Child<QPushButton>(e, "cmdExit")->isVisible());
            QCOMPARE(Boxes(e), (QStringList{"Plate", "General", "01/05/2004", "31/05/2004", "100.00"}));
            Type(e, "txtAmount", QStringLiteral("150"));
            Click(e, "cmdOK");
            QVERIFY(!e->isVisible());
        });
        Item(w, "mnuPopupAmend")->trigger();
        QVERIFY(amended);
        QVERIFY(List(w)->item(0)->text().contains("150.00"));

        // Cancel closes the amend window without storing.
        Select(w, 0);
        // Cancel in amend mode closes the window without storing, so the amount stays at 150.00.
        WhenModal<frmNewSmallDonation>([&](frmNewSmallDonation *e) {
            Type(e, "txtAmount", QStringLiteral("999"));
            Click(e, "cmdCancel");
            QVERIFY(!e->isVisible());
        });
        Item(w, "mnuPopupAmend")->trigger();
        QVERIFY(List(w)->item(0)->text().contains("150.00"));

        // A claimed row: neither amended nor deleted.
        Select(w, 1);
        t.prompter
            .expect("You cannot amend a donation on which the tax has been claimed.", Answer::Ok, Buttons::Ok,
                    Icon::Exclamation)
            .expect("You cannot delete a donation for which you have claimed the tax", Answer::Ok, Buttons::Ok,
                    Icon::Exclamation);
        Item(w, "mnuPopupAmend")->trigger();
        Item(w, "mnuPopupDelete")->trigger();

        Select(w, 0);
        // The question quotes the details and the amount with a pound sign, which is why the text
        // is built from UTF-8.
        t.prompter.expect(QString::fromUtf8(
                              "Are you sure you wish to delete the selected aggregated donation \"Plate\" "
                              "of £150.00"),
                          Answer::Yes, Buttons::YesNo, Icon::None);
        Item(w, "mnuPopupDelete")->trigger();
        QCOMPARE(List(w)->count(), 1);

        Click(w, "cmdHelp");
        Click(w, "cmdExit");
        QVERIFY(!w->isVisible());
    });
    Item(&main, "mnuViewAggregatedDonations")->trigger();
    QVERIFY(shown);
    QVERIFY(t.prompter.done());
    QCOMPARE(help.topics, QStringList{"/Donations/View_Aggregated_Donations"});
    // Row 1 was deleted, while the claimed row 2 is untouched at 20.
    QVERIFY(!ReadSmallDonation(t.s.Db, 1));
    QCOMPARE(ReadSmallDonation(t.s.Db, 2)->amount, Money::fromPounds(20));
}

// A fund longer than the row keeps is typed and matched whole: no "Unrecognised Fund" window,
// the row keeps the first 16 characters, and amending shows the fund whole again.
void TestSmallDonationWindows::fundTypedWhole()
{
    TestSession t;
    t.setRate(2005, 22);
    t.s.Db.exec("INSERT INTO [Funds] ([Fund Name]) VALUES ('Bell Restoration Fund')");
    // The 20 ms timer records and hides any modal window other than the entry window, so an
    // unexpected question cannot block the test and shows up in this list.
    QStringList modals; // any window the boxes open, put away at once
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget(); modal && !qobject_cast<frmNewSmallDonation *>(modal)) {
            modals << modal->windowTitle();
            modal->hide();
        }
    });
    watch.start(20);
    {
        frmNewSmallDonation w(t.s);
        // Inserting set true with Number -1 makes a new entry. The window is shown directly rather
        // than through the menu.
        w.Inserting = true;
        w.Number = -1;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        Type(&w, "txtDetails", QStringLiteral("Tower tours"));
        // The fund is typed in lower case, matched to the stored name and shown with that name's
        // own case.
        Type(&w, "txtFund", QStringLiteral("bell restoration fund"));
        QCOMPARE(Box(&w, "txtFund")->text(), QStringLiteral("Bell Restoration Fund"));
        Type(&w, "txtDateFrom", QStringLiteral("1/3/05"));
        Type(&w, "txtDateTo", QStringLiteral("6/3/05"));
        Type(&w, "txtAmount", QStringLiteral("40"));
        Click(&w, "cmdOK");
    }
    QCOMPARE(modals, QStringList());
    QVERIFY(t.prompter.done());
    // The stored fund keeps only the first 16 characters of the full name.
    QCOMPARE(ReadSmallDonation(t.s.Db, 1)->fund, QStringLiteral("Bell Restoration"));

    frmNewSmallDonation amend(t.s);
    amend.Inserting = false;
    amend.Number = 1;
    amend.show();
    QVERIFY(QTest::qWaitForWindowActive(&amend));
    // Amending shows the full fund name again, and typing it once more opens no window.
    QCOMPARE(Box(&amend, "txtFund")->text(), QStringLiteral("Bell Restoration Fund"));
    Type(&amend, "txtFund", QStringLiteral("Bell Restoration Fund"));
    QCOMPARE(modals, QStringList());
}

QTEST_MAIN(TestSmallDonationWindows)
#include "tst_smalldonationwindows.moc"
