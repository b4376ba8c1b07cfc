// The regular donation windows: processing a payment from the list, the set-up window opened
// by New (its donor list read at every showing), Amend with the last-payment question, Delete,
// Print and Help, as a user drives them.
#include "tests/support/ModalDriver.h"
#include "tests/support/ScriptedSeams.h"
#include "tests/support/TestSession.h"
#include "tests/support/WindowTest.h"
#include "app/regular/frmAmendRegularDonation.h"
#include "app/regular/frmDoRegularDonations.h"
#include "app/regular/frmRegularDonations.h"
#include "engine/core/Dates.h"
#include "engine/core/RecordingPrintSurface.h"
#include "engine/regular/RegularPlans.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>

using namespace quill;
using namespace quill::test;
using Answer = Prompter::Answer;

namespace {

QListView *List(QWidget *w, const char *name)
{
    return Child<QListView>(w, QLatin1String(name));
}

// Clicks the first line that contains text.
void ClickLine(QListView *list, const QString &text)
{
    // Rows are searched top to bottom in column 0, so when several lines match, only the first is
    // clicked.
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        if (index.data().toString().contains(text)) {
            // Scrolling first brings the row inside the viewport, so the centre of its rectangle
            // is a point the click can reach.
            list->scrollTo(index);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
            return;
        }
    }
    // QFAIL records the failure and returns from this helper only; the calling test goes on to its
    // next step.
    QFAIL(qPrintable("no line holds " + text));
}

// The window's picture, written when QUILL_SCREENSHOTS names a folder (for looking at it).
void Picture(QWidget *w, const char *name)
{
    // With the variable unset or empty, nothing is written, so ordinary runs leave no files. A
    // failed save fails the test.
    if (const QString dir = qEnvironmentVariable("QUILL_SCREENSHOTS"); !dir.isEmpty())
        QVERIFY(w->grab().save(dir + u'/' + QLatin1String(name) + QStringLiteral(".png")));
}

void Type(QLineEdit *box, const QString &text)
{
    // Focus comes first so that the box's lost-focus rule can run later. selectAll makes the typed
    // text replace what the box held. No Tab is pressed, so the rule waits for Leave or for
    // another control to take the focus.
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
}

void Leave(QLineEdit *box)
{
    // Tab moves the focus out of the box, which is what fires its lost-focus check.
    QTest::keyClick(box, Qt::Key_Tab);
}

// A window opened from a modal window's button: the offscreen platform leaves the opener as
// the active window, and focus (so every lost-focus rule) only works in the active one.
void Activate(QWidget *w)
{
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// Builds a plan with a fixed amount of 10 and fund General, and returns its number. An empty count
// means an unlimited plan, and saving one asks for confirmation. That question is therefore
// scripted with Yes before SavePlan runs.
qint32 AddPlan(TestSession &t, qint32 donor, const char *first, const char *count, const char *reference)
{
    PlanSetupForm f;
    f.donorRef = QString::number(donor);
    f.firstPayment = QString::fromLatin1(first);
    f.numberOfPayments = QString::fromLatin1(count);
    f.amount = QStringLiteral("10");
    f.reference = QString::fromLatin1(reference);
    f.fund = QStringLiteral("General");
    if (f.numberOfPayments.isEmpty())
        t.prompter.expect(QStringLiteral("Assuming unlimited number of donations - is this correct?"), Answer::Yes);
    return *SavePlan(t.s, f);
}

// Keeps the text of the document it finished (the job owns and destroys the surface).
class KeptSurface : public RecordingPrintSurface {
public:
    // Only a reference is held, so the string must outlive the surface. OnePrintChooser passes its
    // own printed field.
    explicit KeptSurface(QString &printed) : m_printed(printed) {}

protected:
    void finishDocument() override
    {
        // The base class finishes first so that plainText covers the whole document. The text is
        // then copied out, because the job destroys the surface afterwards.
        RecordingPrintSurface::finishDocument();
        m_printed = plainText();
    }

private:
    QString &m_printed;
};

class OnePrintChooser : public PrintChooser {
public:
    QString printed;
    // Every call hands out a new surface writing into the same field, so a later print replaces
    // the text of an earlier one.
    std::unique_ptr<PrintSurface> choosePrinter(QObject *) override { return std::make_unique<KeptSurface>(printed); }
};

} // namespace

class TestRegularWindows : public QObject {
    Q_OBJECT
private slots:
    void processAPayment();
    void filtersAndActivation();
    void newPlanThroughTheSetUpWindow();
    void amendAndDelete();
    void printAndHelp();
};

void TestRegularWindows::processAPayment()
{
    // The clock reads 7/3/2005. A plan from 15/02/2005 with 2 payments has its first payment due,
    // while its second, on 15/03/2005, is not yet due.
    TestSession t(QDate(2005, 3, 7));
    t.addDonor(1, QStringLiteral("Smith"), QStringLiteral("John"), QStringLiteral("Mr"));
    const qint32 rd = AddPlan(t, 1, "15/02/2005", "2", "SO");
    // The callback is registered before ShowDoRegularDonations opens the window. That call returns
    // only after the callback's Exit has hidden the window.
    QWidget owner;
    WhenModal<frmDoRegularDonations>([&](frmDoRegularDonations *w) {
        QCOMPARE(w->windowTitle(), QStringLiteral("Regular Donations"));
        QListView *list = List(w, "lstRegularDonations");
        QCOMPARE(list->toolTip(), QStringLiteral("Use left button to select donation"));
        QCOMPARE(Lines(list).size(), 1);

        // OK with no line picked.
        t.prompter.expect(QStringLiteral("You must select a donation"));
        Click(w, "cmdOK");

        ClickLine(list, QStringLiteral("Smith"));
        QCOMPARE(Box(w, "txtDonorName")->text(), QStringLiteral("Smith, Mr J"));
        QCOMPARE(Box(w, "txtFrequency")->text(), QStringLiteral("Monthly"));
        // The amount is shown right-aligned in a field 11 characters wide; once edited and left,
        // it shows without that padding, as 12.50 below.
        QCOMPARE(Box(w, "txtAmount")->text(), QStringLiteral("      10.00"));
        QCOMPARE(Box(w, "txtActualDate")->text(), QStringLiteral("15/02/2005"));
        Picture(w, "regular-donations");
        // The date moves by a day with + and -, and a date in the future is put back to the due date.
        Click(w, "cmdPlusDate");
        Click(w, "cmdPlusDate");
        Click(w, "cmdMinusDate");
        QCOMPARE(Box(w, "txtActualDate")->text(), QStringLiteral("16/02/2005"));
        // 1/4/2005 is after the clock's 7/3/2005, so leaving the box warns under the window's own
        // title and puts the due date, 15/02/2005, back.
        Type(Box(w, "txtActualDate"), QStringLiteral("1/4/2005"));
        t.prompter.expect(QStringLiteral("01/04/2005 is in the future"), Answer::Ok, Prompter::Buttons::Ok,
                          Prompter::Icon::Exclamation, QStringLiteral("Regular Donations"));
        Leave(Box(w, "txtActualDate"));
        QCOMPARE(Box(w, "txtActualDate")->text(), QStringLiteral("15/02/2005"));
        // A two-digit year is accepted. The box is not left here, so its check runs when OK is
        // pressed below.
        Type(Box(w, "txtActualDate"), QStringLiteral("17/2/05"));
        Type(Box(w, "txtAmount"), QStringLiteral("12.5"));
        Leave(Box(w, "txtAmount"));
        QCOMPARE(Box(w, "txtAmount")->text(), QStringLiteral("12.50"));
        // OK pressed from the date box: its lost-focus rule runs first.
        Box(w, "txtActualDate")->setFocus();
        Click(w, "cmdOK");
        // The date is stored as ISO text, and 12.50 is stored as 125000.
        QCOMPARE(t.s.Db.scalar("SELECT [Date] || ' ' || [Amount] FROM [Donations]").toString(),
                 QStringLiteral("2005-02-17 125000"));
        // One of two payments has been made, so the next one moves a month on, to 15/03/2005,
        // which is also the last.
        QCOMPARE(LoadPlan(t.s.Db, rd)->next, QDate(2005, 3, 15));
        // The list is rebuilt and the boxes emptied; the plan must be picked again.
        QVERIFY(Lines(list)[0].endsWith(RegularText::FinalPayment));
        QVERIFY(list->selectionModel()->selectedRows().isEmpty());
        QCOMPARE(Box(w, "txtAmount")->text(), QString());

        // Its last payment is not yet due by the clock.
        ClickLine(list, QStringLiteral("Smith"));
        // With the clock at 7/3, skipping the final payment due on 15/3 is refused. Once the clock
        // reaches 15/3, the skip deletes the plan and the list empties.
        t.prompter.expect(RegularText::NotYetDue);
        Click(w, "cmdSkip");
        t.clock.setDate(QDate(2005, 3, 15));
        t.prompter.expect(RegularText::LastPaymentDeleting);
        Click(w, "cmdSkip");
        QVERIFY(Lines(list).isEmpty());
        Click(w, "cmdExit");
        QVERIFY(!w->isVisible());
    });
    ShowDoRegularDonations(t.s, &owner);
    // Only the paid payment made a donation; the skips added none.
    QCOMPARE(t.s.Db.scalar("SELECT count(*) FROM [Donations]").toInt(), 1);
    // done confirms that every scripted question was asked.
    QVERIFY(t.prompter.done());
}

void TestRegularWindows::filtersAndActivation()
{
    TestSession t(QDate(2005, 3, 7));
    t.addDonor(1, QStringLiteral("Smith"));
    // The empty count makes this an unlimited monthly plan, and AddPlan scripts the confirmation
    // it triggers.
    AddPlan(t, 1, "15/02/2005", "", "MONTHLY");
    PlanSetupForm q;
    q.donorRef = "1";
    q.firstPayment = "15/02/2005";
    q.numberOfPayments = "4";
    q.amount = "5";
    q.intervalCode = IntervalCode::Quarterly;
    q.reference = "QUARTER";
    SavePlan(t.s, q);
    QWidget owner;
    // The window opens twice, and each showing unticks boxes. The checks at the start of the
    // second showing prove that every box is ticked again rather than left as before.
    for (int opening = 0; opening < 2; ++opening) {
        WhenModal<frmDoRegularDonations>([&](frmDoRegularDonations *w) {
            QListView *list = List(w, "lstRegularDonations");
            // Every opening shows every frequency again.
            for (const char *box : {"chkAnnual", "chkQuarterly", "chkMonthly", "chkWeekly"})
                QVERIFY(Child<QCheckBox>(w, box)->isChecked());
            QCOMPARE(Lines(list).size(), 2);
            ClickLine(list, QStringLiteral("QUARTER"));
            // Unticking Monthly hides the unlimited plan and leaves only the quarterly one.
            QTest::mouseClick(Child<QCheckBox>(w, "chkMonthly"), Qt::LeftButton);
            QCOMPARE(Lines(list).size(), 1);
            QVERIFY(Lines(list)[0].contains("QUARTER"));
            // The boxes keep their text, but nothing is picked any more.
            QCOMPARE(Box(w, "txtDonationReference")->text(), QStringLiteral("QUARTER"));
            // The boxes still show QUARTER, but the rebuilt list lost its selection, so OK
            // refuses.
            t.prompter.expect(QStringLiteral("You must select a donation"));
            Click(w, "cmdOK");
            // Annual and Weekly stay ticked, but no plan has those frequencies, so the list
            // empties.
            QTest::mouseClick(Child<QCheckBox>(w, "chkQuarterly"), Qt::LeftButton);
            QVERIFY(Lines(list).isEmpty());
            Click(w, "cmdExit");
        });
        ShowDoRegularDonations(t.s, &owner);
    }
    QVERIFY(t.prompter.done());
}

void TestRegularWindows::newPlanThroughTheSetUpWindow()
{
    TestSession t(QDate(2005, 3, 7));
    t.addDonor(1, QStringLiteral("Smith"), QStringLiteral("John"));
    // The final argument marks this donor as one-off, and the set-up window's donor list leaves it
    // out.
    t.addDonor(2, QStringLiteral("Oneoff"), QStringLiteral("Olive"), {}, false, {}, {}, true);
    QWidget owner;
    WhenModal<frmDoRegularDonations>([&](frmDoRegularDonations *w) {
        // This callback is registered inside the first one because the set-up window opens from
        // cmdNew while the list window is modal.
        WhenModal<frmRegularDonations>([&](frmRegularDonations *n) {
            Activate(n);
            QCOMPARE(n->windowTitle(), QStringLiteral("Setup Regular Donations"));
            QListView *donors = List(n, "lstDonors");
            QCOMPARE(Lines(donors).size(), 1); // not the one-off donor
            QCOMPARE(Box(n, "txtFund")->text(), QStringLiteral("General"));
            ClickLine(donors, QStringLiteral("Smith"));
            QCOMPARE(Box(n, "txtDonorRef")->text(), QStringLiteral("1"));
            QCOMPARE(Box(n, "txtDonorName")->text(), QStringLiteral("Smith, John"));
            Type(Box(n, "txtAmount"), QStringLiteral("20"));
            // The reference box takes only 10 characters, so the fourteen typed become ABCDEFGHIJ.
            Type(Box(n, "txtDonationReference"), QStringLiteral("ABCDEFGHIJKLMN"));
            QCOMPARE(Box(n, "txtDonationReference")->text(), QStringLiteral("ABCDEFGHIJ"));
            // The short date 31/1/05 is expanded to 31/01/2005 when the box is left.
            Type(Box(n, "txtFirstPayment"), QStringLiteral("31/1/05"));
            Leave(Box(n, "txtFirstPayment"));
            QCOMPARE(Box(n, "txtFirstPayment")->text(), QStringLiteral("31/01/2005"));
            // Three monthly payments from 31/01 end on 31/03/2005. Switching to quarterly spaces
            // them three months apart, so the last one falls on 31/07/2005.
            Type(Box(n, "txtNumberOfPayments"), QStringLiteral("3"));
            Leave(Box(n, "txtNumberOfPayments"));
            QCOMPARE(Box(n, "txtFinalPayment")->text(), QStringLiteral("31/03/2005"));
            QTest::mouseClick(Child<QRadioButton>(n, "optQuarterly"), Qt::LeftButton);
            QCOMPARE(Box(n, "txtFinalPayment")->text(), QStringLiteral("31/07/2005"));
            Picture(n, "regular-setup");
            // Exit with data on the form asks this question, and the window stays open.
            t.prompter.expect(QStringLiteral("Data on form - please Cancel or press OK"));
            Click(n, "cmdExit");
            QVERIFY(n->isVisible());
            // Save clears the boxes and resets the frequency to Monthly, so the next Exit finds
            // nothing to lose and closes.
            Click(n, "cmdSave");
            // Cleared for the next plan; nothing left, so Exit hides the window.
            QCOMPARE(Box(n, "txtAmount")->text(), QString());
            QVERIFY(Child<QRadioButton>(n, "optMonthly")->isChecked());
            Click(n, "cmdExit");
            QVERIFY(!n->isVisible());
        });
        Click(w, "cmdNew");
        // Back from the set-up window: the new plan is listed.
        QCOMPARE(Lines(List(w, "lstRegularDonations")).size(), 1);

        // A donor added since is listed at the next showing.
        t.addDonor(3, QStringLiteral("Newcomer"));
        WhenModal<frmRegularDonations>([&](frmRegularDonations *n) {
            QCOMPARE(Lines(List(n, "lstDonors")).size(), 2);
            Click(n, "cmdExit");
        });
        Click(w, "cmdNew");
        Click(w, "cmdExit");
    });
    ShowDoRegularDonations(t.s, &owner);
    // The plan saved through the window is number 1, and quarterly is stored as interval "q".
    const Plan p = *LoadPlan(t.s.Db, 1);
    QCOMPARE(p.interval, QStringLiteral("q"));
    QCOMPARE(p.reference, QStringLiteral("ABCDEFGHIJ"));
    QCOMPARE(p.last, QDate(2005, 7, 31));
    QCOMPARE(p.amount, Money::fromPounds(20));
    QVERIFY(t.prompter.done());
}

void TestRegularWindows::amendAndDelete()
{
    TestSession t(QDate(2005, 3, 7));
    t.addDonor(1, QStringLiteral("Smith"), QStringLiteral("John"), QStringLiteral("Mr"));
    // Four monthly payments from 15/03/2005 end on 15/06/2005.
    const qint32 rd = AddPlan(t, 1, "15/03/2005", "4", "SO");
    QWidget owner;
    WhenModal<frmDoRegularDonations>([&](frmDoRegularDonations *w) {
        QListView *list = List(w, "lstRegularDonations");
        // Amend and Delete with no line picked each ask for a selection.
        t.prompter.expect(QStringLiteral("Please select a donation to amend"));
        Click(w, "cmdAmend");
        t.prompter.expect(QStringLiteral("Please select a donation to delete"));
        Click(w, "cmdDelete");

        ClickLine(list, QStringLiteral("Smith"));
        WhenModal<frmAmendRegularDonation>([&](frmAmendRegularDonation *a) {
            Activate(a);
            QCOMPARE(a->windowTitle(), QStringLiteral("Amend Regular Donation"));
            QCOMPARE(Box(a, "txtDonor")->text(), QStringLiteral("Smith, Mr J"));
            QCOMPARE(Box(a, "txtFrequency")->text(), QStringLiteral("Monthly"));
            QCOMPARE(Box(a, "txtLastPayment")->text(), QStringLiteral("15/06/2005"));
            Picture(a, "regular-amend");
            // OK without a change does nothing.
            Click(a, "cmdSave");
            QVERIFY(a->isVisible());
            // A zero amount is refused when the box is left, and the box returns to 10.00.
            Type(Box(a, "txtAmount"), QStringLiteral("0"));
            t.prompter.expect(QStringLiteral("Amount must be greater than 0.00"));
            Leave(Box(a, "txtAmount"));
            QCOMPARE(Box(a, "txtAmount")->text(), QStringLiteral("10.00"));
            // Moving the next payment from 15/03 to 20/03 shifts the remaining payments, so the
            // last moves from 15/06 to 20/06, and Save asks with OK and Cancel first.
            Type(Box(a, "txtNextPayment"), QStringLiteral("20/3/2005"));
            t.prompter.expect(QStringLiteral("This action will change the last payment date from 15/06/2005 to "
                                             "20/06/2005 - OK to continue"),
                              Answer::Ok, Prompter::Buttons::OkCancel, Prompter::Icon::None);
            Click(a, "cmdSave");
            QVERIFY(!a->isVisible());
        });
        Click(w, "cmdAmend");
        QCOMPARE(LoadPlan(t.s.Db, rd)->last, QDate(2005, 6, 20));
        // The list line now shows the new next payment date.
        QVERIFY(Lines(list)[0].contains("20/03/2005"));

        ClickLine(list, QStringLiteral("Smith"));
        // Answering No keeps the plan. Answering Yes below deletes it, empties the list and clears
        // the boxes.
        t.prompter.expect(QStringLiteral("Are you sure you wish to delete this regular donation?"), Answer::No);
        Click(w, "cmdDelete");
        QCOMPARE(Lines(list).size(), 1);
        t.prompter.expect(QStringLiteral("Are you sure you wish to delete this regular donation?"), Answer::Yes);
        Click(w, "cmdDelete");
        QVERIFY(Lines(list).isEmpty());
        QCOMPARE(Box(w, "txtDonorName")->text(), QString());
        Click(w, "cmdExit");
    });
    ShowDoRegularDonations(t.s, &owner);
    QVERIFY(!LoadPlan(t.s.Db, rd));
    QVERIFY(t.prompter.done());
}

void TestRegularWindows::printAndHelp()
{
    TestSession t(QDate(2005, 3, 7));
    t.addDonor(1, QStringLiteral("Smith"));
    AddPlan(t, 1, "15/03/2005", "4", "SO");
    OnePrintChooser chooser;
    RecordingHelpViewer help;
    // The session's print chooser and help viewer point at these locals, which live until the
    // window has closed.
    t.s.printChooser = &chooser;
    t.s.helpViewer = &help;
    QWidget owner;
    WhenModal<frmDoRegularDonations>([&](frmDoRegularDonations *w) {
        // Every plan is printed, whatever the window shows.
        QTest::mouseClick(Child<QCheckBox>(w, "chkMonthly"), Qt::LeftButton);
        QVERIFY(Lines(List(w, "lstRegularDonations")).isEmpty());
        Click(w, "cmdPrint");
        QVERIFY2(chooser.printed.contains("Smith"), qPrintable(chooser.printed));
        // Each window's Help adds one topic. The final comparison expects three, in order: list,
        // set-up and amend.
        Click(w, "cmdHelp");
        WhenModal<frmRegularDonations>([&](frmRegularDonations *n) {
            Click(n, "cmdHelp");
            Click(n, "cmdExit");
        });
        Click(w, "cmdNew");
        // The line is listed again once the set-up window closes, so it can be picked for Amend.
        ClickLine(List(w, "lstRegularDonations"), QStringLiteral("Smith"));
        WhenModal<frmAmendRegularDonation>([&](frmAmendRegularDonation *a) {
            Click(a, "cmdHelp");
            Click(a, "cmdCancel");
        });
        Click(w, "cmdAmend");
        Click(w, "cmdExit");
    });
    ShowDoRegularDonations(t.s, &owner);
    QCOMPARE(help.topics, (QStringList{"/Donations/Regular_donations_form", "/Donations/Setup_Regular_Donations",
                                       "/Donations/Amend_Regular_Donation_Form"}));
    QVERIFY(t.prompter.done());
}

QTEST_MAIN(TestRegularWindows)
#include "tst_regularwindows.moc"
