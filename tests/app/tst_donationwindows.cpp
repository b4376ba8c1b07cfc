// The donation windows' wiring: batch entry (boxes, the donor list, Save, the close refusal),
// the donation view (selection, totals, summary, no rebuild when nothing changed, print), and
// the amend window opened from it.
#include "tests/support/ModalDriver.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TestSession.h"
#include "tests/support/WindowTest.h"
#include "app/base/Controls.h"
#include "app/base/DonorList.h"
#include "app/donations/frmAmendDonation.h"
#include "app/donations/frmDonation.h"
#include "app/donations/frmViewDonations.h"
#include "engine/core/RecordingPrintSurface.h"
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QTest>

using namespace quill;
using namespace quill::test;
using Answer = Prompter::Answer;
using Buttons = Prompter::Buttons;
using Icon = Prompter::Icon;

namespace {

QLineEdit *RowBox(QWidget *w, const char *column, int row)
{
    return Box(w, QStringLiteral("%1(%2)").arg(QLatin1String(column)).arg(row));
}

// Types into a box as a user would (the focus moves there first).
void Type(QLineEdit *b, const QString &text)
{
    b->setFocus();
    QVERIFY(b->hasFocus());
    b->selectAll();
    QTest::keyClicks(b, text);
}

// The line of the list whose item data is number.
QModelIndex LineOf(QListView *list, int number)
{
    for (int i = 0; i < list->model()->rowCount(); ++i)
        if (list->model()->index(i, 0).data(Qt::UserRole).toInt() == number)
            return list->model()->index(i, 0);
    return {};
}

void ClickLine(QListView *list, int number)
{
    const QModelIndex i = LineOf(list, number);
    QVERIFY(i.isValid());
    list->scrollTo(i);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(i).center());
}

// Donors 1 Smith (continuing declaration), 2 Jones (none), 3 Brown (one-off); 22% from 2004.
// Donations 10 (Smith, 10.00), 11 (Jones, 20.00), 12 (Smith, claimed).
// The README's picture of a window: QUILL_SCREENSHOTS=<folder> writes it there.
void Picture(QWidget *w, const char *name)
{
    if (const QString dir = qEnvironmentVariable("QUILL_SCREENSHOTS"); !dir.isEmpty())
        QVERIFY(w->grab().save(dir + u'/' + QLatin1String(name) + QStringLiteral(".png")));
}

void SetUp(TestSession &t)
{
    t.addDonor(1, "Smith", "John", "Mr", true, QDate(2000, 4, 6));
    t.addDonor(2, "Jones", "Bob", "Mr");
    t.addDonor(3, "Brown", "Ann", "Mrs", false, {}, {}, true);
    t.setRate(2004, 22);
    t.setRate(2005, 22);
    t.addDonation(
        {.number = 10, .donor = 1, .date = QDate(2004, 5, 1), .amount = "10.00", .tax = "2.82", .reference = "S1"});
    t.addDonation(
        {.number = 11, .donor = 2, .date = QDate(2004, 6, 1), .amount = "20.00", .reference = "J1", .fund = "Roof"});
    t.addDonation({.number = 12,
                   .donor = 1,
                   .date = QDate(2004, 7, 1),
                   .amount = "5.00",
                   .tax = "1.41",
                   .claimed = true,
                   .claimedOn = QDate(2004, 12, 1),
                   .reference = "S2"});
    t.s.Db.exec("INSERT INTO [Funds] ([Fund Name]) VALUES ('Roof')");
}

} // namespace

class TestDonationWindows : public QObject {
    Q_OBJECT
private slots:
    void batchControls();
    void batchDonorFromListOrNumber();
    void batchSaveAndClose();
    void viewSelectsAndTotals();
    void viewRebuildsOnlyOnChange();
    void viewTotalsWhole();
    void viewAmendsAndDeletes();
    void viewPrints();
};

void TestDonationWindows::batchControls()
{
    TestSession t;
    SetUp(t);
    frmDonation w(t.s);
    QCOMPARE(w.windowTitle(), QStringLiteral("Donations form"));
    QVERIFY(!(w.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    auto *list = Child<QListView>(&w, "lstDonors");
    QCOMPARE(list->toolTip(), QStringLiteral("Select the donor from this list"));
    QCOMPARE(Numbers(list), (QList<int>{1, 2})); // one-off donors are not listed
    QStringList headings;
    for (int c = 0; c < 6; ++c)
        headings << PlainText(Child<QLabel>(&w, QStringLiteral("lblHeading%1").arg(c))->text());
    QCOMPARE(headings,
             (QStringList{"Donor Ref.", "Donor Name", "Date of Donation", "Reference", "Fund", "Amount of donation"}));
    for (const char *column : {"txtDonorRef", "txtDonorName", "txtDate", "txtDonationRef", "txtDetails", "txtAmount"})
        for (int r = 0; r < 10; ++r)
            QVERIFY(RowBox(&w, column, r)->text().isEmpty());
    QVERIFY(RowBox(&w, "txtDonorName", 4)->isReadOnly());
    QCOMPARE(RowBox(&w, "txtDonationRef", 9)->maxLength(), 12);
    QCOMPARE(RowBox(&w, "txtDetails", 9)->maxLength(), 32);
    const QList<std::pair<const char *, QString>> buttons = {{"cmdSave", "&Save"},
                                                             {"cmdCancel", "&Cancel"},
                                                             {"cmdExit", "E&xit"},
                                                             {"cmdHelp", "&Help"}};
    for (const auto &[name, text] : buttons)
        QCOMPARE(Child<QPushButton>(&w, name)->text(), text);
    QCOMPARE(Item(&w, "mnuSortReference")->text(), QStringLiteral("Sort by &Reference"));
    QCOMPARE(Item(&w, "mnuSortSurname")->text(), QStringLiteral("Sort by &Surname"));
    // Sorting by surname refills the list and keeps the order for every donor list.
    Item(&w, "mnuSortSurname")->trigger();
    QCOMPARE(Numbers(list), (QList<int>{2, 1}));
    QCOMPARE(t.s.SortOrder, QStringLiteral("Surname"));
    QVERIFY(t.prompter.done());
}

void TestDonationWindows::batchDonorFromListOrNumber()
{
    TestSession t;
    SetUp(t);
    frmDonation w(t.s);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto *list = Child<QListView>(&w, "lstDonors");

    // The donor box of row 3 had the focus last: the donor picked goes into row 3.
    RowBox(&w, "txtDonorRef", 3)->setFocus();
    QCOMPARE(w.currentRow(), 3);
    ClickLine(list, 2);
    QCOMPARE(RowBox(&w, "txtDonorRef", 3)->text(), QStringLiteral("2"));
    QCOMPARE(RowBox(&w, "txtDonorName", 3)->text(), QStringLiteral("Jones, Bob"));

    // A typed number: the formatted name, and the focus moves on to the date.
    Type(RowBox(&w, "txtDonorRef", 5), "1");
    QTest::keyClick(RowBox(&w, "txtDonorRef", 5), Qt::Key_Tab);
    QCOMPARE(RowBox(&w, "txtDonorName", 5)->text(), QStringLiteral("Smith, Mr J"));
    QVERIFY(RowBox(&w, "txtDate", 5)->hasFocus());
    QCOMPARE(w.currentRow(), 5);

    // A number of no donor empties the row's number and name.
    t.prompter.expect("Donor not found", Answer::Ok, Buttons::Ok, Icon::None);
    Type(RowBox(&w, "txtDonorRef", 5), "99");
    RowBox(&w, "txtAmount", 5)->setFocus();
    QVERIFY(t.prompter.done());
    QVERIFY(RowBox(&w, "txtDonorRef", 5)->text().isEmpty() && RowBox(&w, "txtDonorName", 5)->text().isEmpty());

    // The other boxes' rules on leaving them: the date (the clock stands on 7 March 2005), the
    // amount, and an empty fund, which becomes the default fund.
    Type(RowBox(&w, "txtDate", 5), "31/2/2005");
    t.prompter.expect("Invalid date", Answer::Ok, Buttons::Ok, Icon::None);
    Type(RowBox(&w, "txtAmount", 5), "1234.5");
    QVERIFY(t.prompter.done());
    QCOMPARE(RowBox(&w, "txtDate", 5)->text(), QStringLiteral("07/03/2005"));
    RowBox(&w, "txtDetails", 5)->setFocus();
    QCOMPARE(RowBox(&w, "txtAmount", 5)->text(), QStringLiteral("1,234.50"));
    Type(RowBox(&w, "txtDonationRef", 5), "ABCDEFGHIJKLMNOP");
    QCOMPARE(RowBox(&w, "txtDonationRef", 5)->text(), QStringLiteral("ABCDEFGHIJKL")); // typing stops at 12
    QCOMPARE(RowBox(&w, "txtDetails", 5)->text(), QStringLiteral("General"));
    w.ClearRows();
}

void TestDonationWindows::batchSaveAndClose()
{
    TestSession t;
    SetUp(t);
    frmDonation w(t.s);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Rows 2 and 5 filled.
    for (int row : {2, 5}) {
        Type(RowBox(&w, "txtDonorRef", row), row == 2 ? "1" : "2");
        Type(RowBox(&w, "txtDate", row), "1/2/2005");
        Type(RowBox(&w, "txtDonationRef", row), QStringLiteral("R%1").arg(row));
        Type(RowBox(&w, "txtDetails", row), "roof");
        Type(RowBox(&w, "txtAmount", row), "50");
    }
    Picture(&w, "donation-batch");
    // Save pressed while the last amount box holds the focus: its rule runs first.
    Click(&w, "cmdSave");
    QVERIFY(t.prompter.done());
    QSqlQuery q = t.s.Db.exec("SELECT [Donation Number],[Donor Number],[Fund],[Amount],[Tax Recoverable] FROM "
                              "[Donations] WHERE [Donation Number] > 12 ORDER BY 1");
    QStringList stored;
    while (q.next())
        stored << QStringLiteral("%1|%2|%3|%4|%5")
                      .arg(q.value(0).toInt())
                      .arg(q.value(1).toInt())
                      .arg(q.value(2).toString())
                      .arg(q.value(3).toLongLong())
                      .arg(q.value(4).toLongLong());
    QCOMPARE(stored, (QStringList{"13|1|Roof|500000|141000", "14|2|Roof|500000|0"}));
    QVERIFY(!w.FormDirty());

    // One fund box holding text keeps the window open, whichever way it is asked to close.
    RowBox(&w, "txtDetails", 9)->setText("General");
    t.prompter.expect(BatchText::Unsaved, Answer::Ok, Buttons::Ok, Icon::None)
        .expect(BatchText::Unsaved, Answer::Ok, Buttons::Ok, Icon::None)
        .expect(BatchText::Unsaved, Answer::Ok, Buttons::Ok, Icon::None);
    Click(&w, "cmdExit");
    QVERIFY(w.isVisible());
    w.close();
    QVERIFY(w.isVisible());
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(w.isVisible());
    QVERIFY(t.prompter.done());
    Click(&w, "cmdCancel");
    QVERIFY(!w.FormDirty());
    Click(&w, "cmdExit");
    QVERIFY(!w.isVisible());
    QVERIFY(t.prompter.done());
}

void TestDonationWindows::viewSelectsAndTotals()
{
    TestSession t;
    SetUp(t);
    frmViewDonations w(t.s);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(w.windowTitle(), QStringLiteral("View/Amend Donations"));
    auto *donations = Child<QListView>(&w, "lstDonations");
    auto *summary = Child<QListView>(&w, "lstSummary");
    // Opened on unclaimed donations of every donor, by surname: Jones, then Smith.
    QCOMPARE(Numbers(donations), (QList<int>{11, 10}));
    QVERIFY(Lines(donations).at(0).startsWith("Jones, Mr B               N    01/06/2004  J1"));
    QCOMPARE(Box(&w, "txtTotal")->text(), QStringLiteral("30.00"));
    QCOMPARE(Box(&w, "txtTotalTax")->text(), QStringLiteral("2.82"));
    QCOMPARE(Child<QLabel>(&w, "lblSummary")->text(), QStringLiteral("Summary by: Donor"));
    QCOMPARE(Lines(summary).size(), 2);
    QCOMPARE(Box(&w, "txtStartDate")->text(), QStringLiteral("06/04/2000"));
    QCOMPARE(Box(&w, "txtEndDate")->text(), QStringLiteral("07/03/2005"));
    Picture(&w, "donation-view");
    QStringList sorts;
    for (int i = 0; i < 4; ++i)
        sorts << Child<QComboBox>(&w, QStringLiteral("cmbsort(%1)").arg(i))->currentText();
    QCOMPARE(sorts, (QStringList{"Donor name", "Date", "Fund", "Reference"}));
    QVERIFY(!Child<QComboBox>(&w, "cmbsort(1)")->isEditable() && Child<QComboBox>(&w, "cmbsort(3)")->isEditable());

    // "Selected (above)" with no donor line selected lists nothing, with empty totals.
    Child<QRadioButton>(&w, "optSelectedDonors")->click();
    QVERIFY(w.SelectionSql().contains("AND FALSE "));
    QVERIFY(Numbers(donations).isEmpty());
    QVERIFY(Box(&w, "txtTotal")->text().isEmpty() && Lines(summary).isEmpty());
    // A click on a donor line applies at once.
    ClickLine(Child<QListView>(&w, "lstDonors"), 1);
    QCOMPARE(Numbers(donations), (QList<int>{10}));
    Child<QRadioButton>(&w, "optAllDonations")->click();
    QCOMPARE(Numbers(donations), (QList<int>{10, 12}));
    QVERIFY(Lines(donations).at(1).endsWith(" 01/12/2004"));

    // The summary by fund changes only the summary.
    Item(&w, "mnuSummarybyFund")->trigger();
    QCOMPARE(Child<QLabel>(&w, "lblSummary")->text(), QStringLiteral("Summary by: Fund"));
    QCOMPARE(Lines(summary), QStringList{QStringLiteral("General").leftJustified(26) + "       15.00        4.23"});
    QCOMPARE(Numbers(donations), (QList<int>{10, 12}));

    // An end date that is not a date: the message, today's date, and the list follows.
    t.prompter.expect("Invalid end date specified", Answer::Ok, Buttons::Ok, Icon::Exclamation);
    Type(Box(&w, "txtEndDate"), "31/02/2004");
    Box(&w, "txtStartDate")->setFocus();
    QVERIFY(t.prompter.done());
    QCOMPARE(Box(&w, "txtEndDate")->text(), QStringLiteral("07/03/2005"));
    Type(Box(&w, "txtStartDate"), "1 Jun 2004");
    Box(&w, "txtEndDate")->setFocus();
    QCOMPARE(Box(&w, "txtStartDate")->text(), QStringLiteral("01/06/2004"));
    QCOMPARE(Numbers(donations), (QList<int>{12}));

    // Declaration Received selects Smith and Brown (one-off); Invert leaves Jones.
    Item(&w, "mnuSelectDeclaration")->trigger();
    QVERIFY(w.SelectionSql().contains("IN (1,3) "));
    Item(&w, "mnuInvertSelection")->trigger();
    QVERIFY(w.SelectionSql().contains("IN (2) "));
    QVERIFY(t.prompter.done());
}

// Totals past a hundred million are shown whole, inside their boxes.
void TestDonationWindows::viewTotalsWhole()
{
    TestSession t;
    SetUp(t);
    t.addDonation(20, 1, QDate(2004, 7, 1), "99999999.99", "24999999.99");
    t.addDonation(21, 2, QDate(2004, 7, 2), "99999999.99", "24999999.99");
    frmViewDonations w(t.s);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(Box(&w, "txtTotal")->text(), QStringLiteral("200,000,029.98"));
    QCOMPARE(Box(&w, "txtTotalTax")->text(), QStringLiteral("50,000,002.80"));
    for (const char *name : {"txtTotal", "txtTotalTax"}) {
        QLineEdit *box = Box(&w, name);
        QVERIFY2(box->fontMetrics().horizontalAdvance(box->text()) + 8 <= box->width(), name);
    }
    Picture(&w, "donation-view-large-totals");
}

void TestDonationWindows::viewRebuildsOnlyOnChange()
{
    TestSession t;
    SetUp(t);
    frmViewDonations w(t.s);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto *donations = Child<QListView>(&w, "lstDonations");
    QSignalSpy resets(donations->model(), &QAbstractItemModel::modelReset);
    // Leaving an unchanged date box, choosing the option already chosen, or selecting donor lines
    // while "All" is chosen: the same selection, so the list is left as it is.
    Box(&w, "txtStartDate")->setFocus();
    Box(&w, "txtEndDate")->setFocus();
    Child<QRadioButton>(&w, "optUnclaimed")->click();
    ClickLine(Child<QListView>(&w, "lstDonors"), 2);
    QCOMPARE(resets.count(), 0);
    // Sort with new keys rebuilds, in the new order.
    Child<QComboBox>(&w, "cmbsort(0)")->setCurrentText("Donor reference");
    Click(&w, "cmdOK");
    QVERIFY(resets.count() > 0);
    QCOMPARE(Numbers(donations), (QList<int>{10, 11}));
}

void TestDonationWindows::viewAmendsAndDeletes()
{
    TestSession t;
    SetUp(t);
    frmViewDonations w(t.s);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto *donations = Child<QListView>(&w, "lstDonations");
    t.prompter.expect("No donation selected", Answer::Ok, Buttons::Ok, Icon::Exclamation);
    Item(&w, "mnuAmendDonation")->trigger();
    QVERIFY(t.prompter.done());

    // Amend Smith's 10.00 to 100.00; Save keeps the window open, Exit hides it, and the list
    // shows the new amount.
    donations->setCurrentIndex(LineOf(donations, 10));
    WhenModal<frmAmendDonation>([&](frmAmendDonation *a) {
        QCOMPARE(a->windowTitle(), QStringLiteral("Amend donation"));
        QCOMPARE(Box(a, "txtDonorName")->text(), QStringLiteral("Smith, Mr J"));
        QVERIFY(!Box(a, "txtDonorName")->isEnabled());
        QCOMPARE(Box(a, "txtDonationDate")->text(), QStringLiteral("01/05/2004"));
        // Opened over a window that was active itself: the focus follows a moment later.
        QTRY_COMPARE(QApplication::activeWindow(), a);
        Type(Box(a, "txtAmount"), "1");
        t.prompter.expect("Changed data - please save or cancel", Answer::Ok, Buttons::Ok, Icon::None);
        Click(a, "cmdExit"); // the amount box's rule runs first: 1.00 differs from 10.00
        QVERIFY(a->isVisible());
        Click(a, "cndCancel");
        QCOMPARE(Box(a, "txtAmount")->text(), QStringLiteral("10.00"));
        Type(Box(a, "txtAmount"), "100");
        Click(a, "cmdSave");
        QCOMPARE(Box(a, "txtAmount")->text(), QStringLiteral("100.00"));
        QVERIFY(a->isVisible());
        Click(a, "cmdExit");
        QVERIFY(!a->isVisible());
    });
    Item(&w, "mnuAmendDonation")->trigger();
    QVERIFY(t.prompter.done());
    QCOMPARE(t.s.Db.scalar("SELECT [Tax Recoverable] FROM [Donations] WHERE [Donation Number] = 10").toLongLong(),
             282100);
    QVERIFY(Lines(donations).at(1).contains("100.00       28.21 No"));
    QCOMPARE(Box(&w, "txtTotal")->text(), QStringLiteral("120.00"));

    // Delete Jones's donation after the question.
    donations->setCurrentIndex(LineOf(donations, 11));
    t.prompter.expect("Are you sure you want to delete this donation of 20.00 dated 01/06/04 from Jones, Mr B?",
                      Answer::Yes, Buttons::YesNo, Icon::Question);
    Item(&w, "mnuDeleteDonation")->trigger();
    QVERIFY(t.prompter.done());
    QCOMPARE(Numbers(donations), (QList<int>{10}));

    // A claimed donation can be neither amended nor deleted.
    Child<QRadioButton>(&w, "optClaimed")->click();
    donations->setCurrentIndex(LineOf(donations, 12));
    t.prompter
        .expect("You cannot amend a donation for which you have claimed the tax", Answer::Ok, Buttons::Ok,
                Icon::Exclamation)
        .expect("You cannot delete a donation for which you have claimed the tax", Answer::Ok, Buttons::Ok,
                Icon::Exclamation);
    Item(&w, "mnuAmendDonation")->trigger();
    Item(&w, "mnuDeleteDonation")->trigger();
    QVERIFY(t.prompter.done());
}

namespace {
// Keeps what the job printed, as the surface is gone when the job ends.
class KeepingSurface : public RecordingPrintSurface {
public:
    explicit KeepingSurface(QStringList &texts) : m_texts(texts) {}
    ~KeepingSurface() override
    {
        for (int p = 1; p <= pageCount(); ++p)
            m_texts << textsOnPage(p);
    }

private:
    QStringList &m_texts;
};

class KeepingChooser : public PrintChooser {
public:
    QStringList texts;
    std::unique_ptr<PrintSurface> choosePrinter(QObject *) override { return std::make_unique<KeepingSurface>(texts); }
};
} // namespace

void TestDonationWindows::viewPrints()
{
    TestSession t;
    SetUp(t);
    t.s.CharityName = "Friends of the Mill";
    KeepingChooser chooser;
    t.s.printChooser = &chooser;
    frmViewDonations w(t.s);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto *donations = Child<QListView>(&w, "lstDonations");
    // The sort boxes changed but Sort not pressed: the print takes their order, the list on
    // screen keeps its own until it is next rebuilt, which then uses the printed order.
    Child<QComboBox>(&w, "cmbsort(0)")->setCurrentText("Donor reference");
    Click(&w, "cmdPrint");
    QVERIFY(t.prompter.done());
    QCOMPARE(Numbers(donations), (QList<int>{11, 10}));
    QCOMPARE(chooser.texts.mid(0, 4), (QStringList{"Friends of the Mill", "All donors", "Donations not claimed for tax",
                                                   "List of donations from 06/04/2000 to 07/03/2005"}));
    const int smith = int(chooser.texts.indexOf(QRegularExpression("^Smith, Mr J *$")));
    const int jones = int(chooser.texts.indexOf(QRegularExpression("^Jones, Mr B *$")));
    QVERIFY(smith > 0 && jones > smith);
    Child<QRadioButton>(&w, "optAllDonations")->click();
    QCOMPARE(Numbers(donations), (QList<int>{10, 12, 11}));
}

QTEST_MAIN(TestDonationWindows)
#include "tst_donationwindows.moc"
