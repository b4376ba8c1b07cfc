// The tax windows: the rate window (the list, the year box filling the rate, OK and its
// refusals), the tax status window (what it shows for each status, its questions), the claim
// window (periods with totals, the donors of a chosen period, the date boxes, Print,
// Spreadsheet, Help, a status that gives no period) and the main window's three commands.
#include "tests/support/ModalDriver.h"
#include "tests/support/ScriptedSeams.h"
#include "tests/support/TestSession.h"
#include "tests/support/WindowTest.h"
#include "app/claims/frmScheduleChecks.h"
#include "app/claims/frmTaxRate.h"
#include "app/claims/frmTaxStatus.h"
#include "app/claims/frmViewTaxNew.h"
#include "app/shell/frmMain.h"
#include "engine/claims/ClaimLines.h"
#include "engine/claims/Reconcile.h"
#include "engine/claims/ScheduleChecks.h"
#include "engine/claims/TaxRates.h"
#include "engine/core/Dates.h"
#include "engine/core/Money.h"
#include "engine/core/RecordingPrintSurface.h"
#include "engine/core/Settings.h"
#include "engine/core/TaxRules.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace quill;
using namespace quill::test;
using Answer = Prompter::Answer;
using Buttons = Prompter::Buttons;
using Icon = Prompter::Icon;

namespace {

// Returns the label's current text, so each check compares what the window actually displays
// rather than anything stored behind it.
QString LabelText(const QObject *w, const QString &name)
{
    return Child<QLabel>(w, name)->text();
}

// Collects the display text of column 0 for every row of the view's model, top to bottom. An empty
// model gives an empty list, and the tests compare with QStringList() to mean that nothing is
// shown.
QStringList Lines(const QAbstractItemView *list)
{
    QStringList lines;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        lines << list->model()->index(i, 0).data().toString();
    return lines;
}
// Finds the view by object name and goes through its model, so the same helper reads QListWidget
// and QListView children alike.
QStringList Lines(const QObject *w, const QString &name)
{
    return Lines(Child<QAbstractItemView>(w, name));
}

// Types into a box and leaves it for the next control, as a user does with Tab.
void TypeAndLeave(QWidget *window, const QString &box, const QString &text)
{
    // Focus goes to the box first so that the Tab key below moves focus away from it. Whatever the
    // window does when the box loses focus then runs: filling the rate from the year, or
    // reformatting and applying a date.
    QLineEdit *b = Box(window, box);
    b->setFocus();
    b->setText(text);
    QTest::keyClick(b, Qt::Key_Tab);
}

// "text" answered OK, or "text|Yes" / "text|No".
void Expect(TestSession &t, const QStringList &messages)
{
    // Each message is queued in the order given. section(u'|', 1) is empty when there is no bar,
    // so a plain message is answered Ok. section(u'|', 0, 0) keeps only the text before the bar,
    // so "text|No" expects "text" and answers No.
    for (const QString &m : messages) {
        const QString answer = m.section(u'|', 1);
        t.prompter.expect(m.section(u'|', 0, 0), answer == "Yes"  ? Answer::Yes
                                                 : answer == "No" ? Answer::No
                                                                  : Answer::Ok);
    }
}

// Formats each row from ReadTaxRates as "year=rate", in the order ReadTaxRates returns them, to
// match the rates and stored columns of taxRate_data. For example, 2005 at 22 gives "2005=22".
QStringList StoredRates(Database &db)
{
    QStringList rates;
    for (const TaxRateRow &r : ReadTaxRates(db))
        rates << QString("%1=%2").arg(r.yearEnded).arg(r.rate);
    return rates;
}

// A trust on 7 March 2005: its claim periods are the tax years ended 5 April 2001 to 2005.
// Claimable: Smith's three donations (two in the year ended 2004, one on the first day of the
// year ended 2005) and one collection. Not claimable: a donation after Jones's declaration
// ended, a donation and a collection already claimed.
void ClaimFixture(TestSession &t)
{
    // Trust status makes the claim periods tax years running 6 April to 5 April. Every other
    // window test that sees five periods relies on it.
    SetParameter(t.s.Db, Param::TaxStatus, "Trust");
    t.addDonor(1, "Smith", "John Robert", "Mr", true, QDate(2000, 4, 6));
    // Jones's declaration runs from 1 January to 31 December 2003, so donation 4 on 1 January 2004
    // falls outside it.
    t.addDonor(2, "Jones", "Ann", "Mrs", true, QDate(2003, 1, 1), QDate(2003, 12, 31));
    // Donations 1 and 2 make Smith's 110.00 (tax 31.03) in the year ended 5 April 2004. With the
    // 40.00 collection (tax 11.28), that year totals 150.00 and 42.31.
    t.addDonation(1, 1, QDate(2003, 6, 1), "100.00", "28.21");
    t.addDonation(2, 1, QDate(2003, 9, 1), "10.00", "2.82");
    // 6 April 2004 is the first day of the year ended 5 April 2005, which holds only this 50.00
    // with tax 14.10. The claim therefore totals 200.00 with tax 56.41.
    t.addDonation(3, 1, QDate(2004, 4, 6), "50.00", "14.10");
    t.addDonation(4, 2, QDate(2004, 1, 1), "20.00", "5.64");       // the day after the declaration
    t.addDonation(5, 1, QDate(2003, 7, 1), "30.00", "8.46", true); // claimed
    // The collection runs from 1 March to 31 May 2003. Its first day is the earliest date shown,
    // while its last day places it in the year ended 5 April 2004.
    t.addSmallDonation(1, "Church collection", QDate(2003, 3, 1), QDate(2003, 5, 31), "40.00", "11.28");
    t.addSmallDonation(2, "Street collection", QDate(2003, 6, 1), QDate(2003, 6, 30), "15.00", "4.23", true);
}

// A period's line: its first and last day, four blanks between them and 24 after, the total
// in 12 characters and the tax in 11, both right-aligned.
QString PeriodLine(const QString &ps, const QString &pe, const QString &total, const QString &tax)
{
    // Worked: ("06/04/2003", "05/04/2004", "150.00", "42.31") gives 10 + 4 + 10 + 24 characters of
    // dates and blanks. Then come "      150.00" (12) and "      42.31" (11), 71 characters in
    // all.
    return ps + QString(4, u' ') + pe + QString(24, u' ') + total.rightJustified(12) + tax.rightJustified(11);
}

// Entry i stands for 06/04/(2000+i) to 05/04/(2001+i), so five entries cover the years ended 2001
// to 2005. "-/-" puts a dash in both the total and the tax columns, as a period with nothing
// claimable shows.
QStringList PeriodLines(const QStringList &sums) // "total/tax" per tax year ended 2001 to 2005
{
    QStringList lines;
    for (int i = 0; i < sums.size(); ++i)
        lines << PeriodLine(QString("06/04/%1").arg(2000 + i), QString("05/04/%1").arg(2001 + i),
                            sums[i].section(u'/', 0, 0), sums[i].section(u'/', 1));
    return lines;
}

// Opened and shown as the user sees it, with the focus in the window.
std::unique_ptr<frmViewTaxNew> OpenClaim(TestSession &t, QWidget *owner = nullptr)
{
    // Constructing the window can already raise a message or a modal window. Any prompt expected
    // at opening must therefore be queued before this call.
    auto w = std::make_unique<frmViewTaxNew>(t.s, owner);
    w->show();
    // The window is activated so that key clicks and focus changes reach it. If it never becomes
    // active, only a warning is printed; the test goes on and its own checks decide.
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w.get()))
        qWarning("the claim window did not become active");
    return w;
}

void ChoosePeriod(frmViewTaxNew *w, int row)
{
    // With ClaimFixture, row 0 is the year ended 5 April 2001 and row 4 the year ended 2005.
    auto *list = Child<QListWidget>(w, "lstAccountingPeriods");
    // A real mouse click at the centre of the row's rectangle selects the row as a user would, so
    // the window's own selection handling fills the donor lists.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

// A printer that keeps what it was given after the print job has let go of it.
class KeptSurface : public RecordingPrintSurface {
public:
    // Holds a reference to the list owned by KeptPrinter. The owning printer must outlive every
    // surface it hands out.
    explicit KeptSurface(QStringList &pages) : m_pages(pages) {}

protected:
    void finishDocument() override
    {
        // The base class finishes the document before its pages are read. Each page is then added
        // as one string of its texts joined by '|', with pages numbered from 1 up to pageCount().
        RecordingPrintSurface::finishDocument();
        for (int p = 1; p <= pageCount(); ++p)
            m_pages << textsOnPage(p).join(u'|');
    }

private:
    QStringList &m_pages;
};

class KeptPrinter : public PrintChooser {
public:
    // Pages add up across print jobs until a test clears them, so a test checks counts only after
    // clearing.
    QStringList pages;
    bool cancel = false;
    std::unique_ptr<PrintSurface> choosePrinter(QObject *) override
    {
        // Returning no surface stands for the user cancelling the printer choice; the claim window
        // answers it with "Operation abandoned".
        if (cancel)
            return nullptr;
        return std::make_unique<KeptSurface>(pages);
    }
};

} // namespace

// Qt Test runs each private slot once; a slot with a matching _data slot runs once per row,
// reading that row's columns with QFETCH.
class TestClaimWindows : public QObject {
    Q_OBJECT
private slots:
    void taxRate_data();
    void taxRate();
    void leavingTheYearFillsTheRate();
    void taxStatus_data();
    void taxStatus();
    void claimOpensWithItsPeriods();
    void claimTotalsWholeAndRead();
    void dateBoxes_data();
    void dateBoxes();
    void printAndSpreadsheetUseTheBoxes();
    void sendOnlineSaysWhatIsMissing();
    void reconcileMarksAndShowsTheClaimAgain();
    void scheduleShowsFailingRowsThenWrites();
    void noStatusAsksForItFirst();
    void statusWithoutPeriodsOpensEmpty();
    void mainMenu_data();
    void mainMenu();
};

void TestClaimWindows::taxRate_data()
{
    QTest::addColumn<QStringList>("rates");    // stored before, "year=rate"
    QTest::addColumn<QStringList>("steps");    // year:, rate:, ok, enter, cancel
    QTest::addColumn<QStringList>("messages"); // in order, "text" or "text|Yes"
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<bool>("closed");

    const QStringList none;
    const QStringList one{"2005=22"};
    // OK with a new year adds its row after the stored 2005 row and closes the window.
    QTest::newRow("new year") << one << QStringList{"year:2009", "rate:20", "ok"} << none
                              << QStringList{"2005=22", "2009=20"} << true;
    QTest::newRow("Enter in the rate box")
        << one << QStringList{"year:2009", "rate:20", "enter"} << none << QStringList{"2005=22", "2009=20"} << true;
    // The list's message comes once, when the window opens, not again after each refusal.
    QTest::newRow("empty table, year 2000")
        << none << QStringList{"year:2000", "rate:22", "ok", "year:2001", "rate:101", "ok", "cancel"}
        << QStringList{"No tax rates set", "Year must be greater than 2000", "Tax rate must be a valid percentage"}
        << none << true;
    // Together with the rows for 100 and 101, this shows that 0 and 100 and above are refused,
    // while 20 and 22 are accepted. Refusal leaves the window open.
    QTest::newRow("rate 0") << one << QStringList{"year:2006", "rate:0", "ok"}
                            << QStringList{"Tax rate must be a valid percentage"} << one << false;
    QTest::newRow("100 would divide by nothing") << one << QStringList{"year:2006", "rate:100", "ok"}
                                                 << QStringList{"Tax rate must be a valid percentage"} << one << false;
    QTest::newRow("year not a number") << one << QStringList{"year:twenty", "rate:20", "ok"}
                                       << QStringList{"Year ended must be a number (e.g. 2002)"} << one << false;
    QTest::newRow("rate not a number") << one << QStringList{"year:2006", "rate:x", "ok"}
                                       << QStringList{"Tax rate must be a number"} << one << false;
    // Answering No to the overwrite question keeps 22 and leaves the window open, so closed is
    // false.
    QTest::newRow("stored rate kept on No")
        << one << QStringList{"year:2005", "rate:20", "ok"}
        << QStringList{"Tax rate of 22% already set up for this year - do you want to force a change?|No"} << one
        << false;
    // Yes replaces the 2005 rate rather than adding a second 2005 row.
    QTest::newRow("stored rate changed on Yes")
        << one << QStringList{"year:2005", "rate:20", "ok"}
        << QStringList{"Tax rate of 22% already set up for this year - do you want to force a change?|Yes"}
        << QStringList{"2005=20"} << true;
    QTest::newRow("cancel writes nothing")
        << one << QStringList{"year:2009", "rate:20", "cancel"} << none << one << true;
}

void TestClaimWindows::taxRate()
{
    QFETCH(QStringList, rates);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, stored);
    QFETCH(bool, closed);
    TestSession t;
    for (const QString &r : rates)
        t.setRate(r.section(u'=', 0, 0).toInt(), r.section(u'=', 1).toInt());
    // The list message is shown as the window opens, so every message is queued before ShowTaxRate
    // is called.
    Expect(t, messages);
    QWidget owner;

    // The callback is registered before ShowTaxRate, the call that opens the window. The stored
    // rates are read only after that call returns.
    WhenModal<frmTaxRate>([&](frmTaxRate *w) {
        QCOMPARE(w->windowTitle(), QStringLiteral("Tax rate"));
        QStringList lines;
        for (const QString &r : rates)
            lines << QString("Y/E 5 April, %1  Tax rate %2%").arg(r.section(u'=', 0, 0), r.section(u'=', 1));
        QCOMPARE(Lines(w, "lstTaxRates"), lines);
        for (const QString &step : steps) {
            // A row whose window closes too early reports the step it had reached.
            QVERIFY2(w->isVisible(), qPrintable("closed before " + step));
            const QString arg = step.section(u':', 1);
            if (step.startsWith("year:"))
                TypeAndLeave(w, "txtYearEnded", arg);
            else if (step.startsWith("rate:")) {
                // The rate is typed without leaving the box, so the "enter" step's Return lands in
                // the rate box itself.
                Box(w, "txtRate")->setFocus();
                Box(w, "txtRate")->setText(arg);
            } else if (step == "ok")
                Click(w, "cmdOK");
            else if (step == "enter")
                QTest::keyClick(Box(w, "txtRate"), Qt::Key_Return);
            else if (step == "cancel")
                Click(w, "cmdCancel");
        }
        // Rows refused by a message or by No expect the window still open; OK accepted or Cancel
        // expect it closed.
        QCOMPARE(!w->isVisible(), closed);
    });
    ShowTaxRate(t.s, &owner);
    QCOMPARE(StoredRates(t.s.Db), stored);
    QVERIFY(t.prompter.done());
}

void TestClaimWindows::leavingTheYearFillsTheRate()
{
    TestSession t;
    t.setRate(2009, 20);
    QWidget owner;
    WhenModal<frmTaxRate>([&](frmTaxRate *w) {
        // A stored year fills its rate, and an unstored valid year (2008) empties the box. A
        // refused year (2000) or a non-number leaves the previous "20" in place.
        const QList<std::pair<QString, QString>> cases{{"2009", "20"},
                                                       {"2008", ""},
                                                       {"2009", "20"},
                                                       {"2000", "20"},
                                                       {"next", "20"}};
        for (const auto &[year, rate] : cases) {
            TypeAndLeave(w, "txtYearEnded", year);
            QCOMPARE(Box(w, "txtRate")->text(), rate);
        }
        // Cancel writes nothing. The prompter being done afterwards also shows that leaving the
        // year box raised no message, even for 2000 or "next".
        Click(w, "cmdCancel");
    });
    ShowTaxRate(t.s, &owner);
    QVERIFY(t.prompter.done());
}

void TestClaimWindows::taxStatus_data()
{
    QTest::addColumn<QString>("status");
    // Months are stored from 1 and listed from 0: a stored "12" shows at index 11, and choosing
    // index 2 stores "3".
    QTest::addColumn<QString>("month");     // "Accounting Period End" stored
    QTest::addColumn<bool>("ticked");       // as the window opens
    QTest::addColumn<int>("shownMonth");    // list position shown, -1 none; -2 list hidden
    QTest::addColumn<QStringList>("steps"); // tick, untick, month:N, ok, close
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("storedStatus");
    QTest::addColumn<QString>("storedMonth");
    QTest::addColumn<bool>("closed");

    const QString toTrust = "Are you sure you wish to change the status of your charity from Company to Trust?";
    const QString toCompany = "Are you sure you wish to change the status of your charity from Trust to Company?";
    QTest::newRow("first time, trust") << ""
                                       << "" << false << -1 << QStringList{"tick", "ok"} << QStringList{} << "Trust"
                                       << "" << true;
    QTest::newRow("first time, company in March")
        << ""
        << "" << false << -1 << QStringList{"month:2", "ok"} << QStringList{} << "Company"
        << "3" << true;
    // OK without a month is refused with a message and stores nothing. The close step then shuts
    // the window, hence closed is true.
    QTest::newRow("company without a month")
        << ""
        << "" << false << -1 << QStringList{"ok", "close"} << QStringList{"You must choose a year end"} << ""
        << "" << true;
    // A stored trust keeps its month hidden and untouched, so "9" survives OK.
    QTest::newRow("trust shows no month") << "Trust"
                                          << "9" << true << -2 << QStringList{"ok"} << QStringList{} << "Trust"
                                          << "9" << true;
    QTest::newRow("company shows its month")
        << "Company"
        << "12" << false << 11 << QStringList{"month:3", "ok"} << QStringList{} << "Company"
        << "4" << true;
    // Declining the change leaves both parameters and the open window as they were.
    QTest::newRow("company to trust, No")
        << "Company"
        << "12" << false << 11 << QStringList{"tick", "ok"} << QStringList{toTrust + "|No"} << "Company"
        << "12" << false;
    QTest::newRow("company to trust, Yes keeps the month")
        << "Company"
        << "12" << false << 11 << QStringList{"tick", "ok"} << QStringList{toTrust + "|Yes"} << "Trust"
        << "12" << true;
    // Unticking shows the month list; index 0 stores "1", January.
    QTest::newRow("trust to company, Yes")
        << "Trust"
        << "" << true << -2 << QStringList{"untick", "month:0", "ok"} << QStringList{toCompany + "|Yes"} << "Company"
        << "1" << true;
    // Closing without OK stores nothing, even after the box was unticked and a month chosen.
    QTest::newRow("closed without OK") << "Trust"
                                       << "" << true << -2 << QStringList{"untick", "month:5", "close"} << QStringList{}
                                       << "Trust"
                                       << "" << true;
}

void TestClaimWindows::taxStatus()
{
    QFETCH(QString, status);
    QFETCH(QString, month);
    QFETCH(bool, ticked);
    QFETCH(int, shownMonth);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, messages);
    QFETCH(QString, storedStatus);
    QFETCH(QString, storedMonth);
    QFETCH(bool, closed);
    TestSession t;
    // An empty column leaves the parameter unset; the rows expect an unset parameter to read back
    // as "".
    if (!status.isEmpty())
        SetParameter(t.s.Db, Param::TaxStatus, status);
    if (!month.isEmpty())
        SetParameter(t.s.Db, Param::AccountingPeriodEnd, month);
    Expect(t, messages);
    QWidget owner;

    WhenModal<frmTaxStatus>([&](frmTaxStatus *w) {
        QCOMPARE(w->windowTitle(), QStringLiteral("Tax Status"));
        auto *trust = Child<QCheckBox>(w, "chkTrust");
        auto *months = Child<QComboBox>(w, "cmbYearEnd");
        QCOMPARE(months->count(), 12);
        QCOMPARE(months->itemText(0), QStringLiteral("January"));
        QCOMPARE(trust->isChecked(), ticked);
        // The month list is visible only when the trust box is unticked.
        QCOMPARE(months->isVisible(), shownMonth != -2);
        if (shownMonth != -2)
            QCOMPARE(months->currentIndex(), shownMonth);
        for (const QString &step : steps) {
            if (step == "tick" || step == "untick") {
                // The click lands 8 pixels in from the left, at mid-height, on the box's
                // indicator. This toggles it as a user would, so the window's handler shows or
                // hides the month list.
                QTest::mouseClick(trust, Qt::LeftButton, {}, QPoint(8, trust->height() / 2));
                QCOMPARE(trust->isChecked(), step == "tick");
                QCOMPARE(months->isVisible(), step == "untick");
            } else if (step.startsWith("month:")) {
                // The index is set directly on the list, counting from 0.
                months->setCurrentIndex(step.section(u':', 1).toInt());
            } else if (step == "ok") {
                Click(w, "cmdOK");
            } else if (step == "close") {
                // close() stands for shutting the window from its title bar rather than by a
                // button.
                w->close();
            }
        }
        QCOMPARE(!w->isVisible(), closed);
    });
    ShowTaxStatus(t.s, &owner);
    QCOMPARE(GetParameter(t.s.Db, Param::TaxStatus), storedStatus);
    QCOMPARE(GetParameter(t.s.Db, Param::AccountingPeriodEnd), storedMonth);
    QVERIFY(t.prompter.done());
}

void TestClaimWindows::claimOpensWithItsPeriods()
{
    TestSession t;
    ClaimFixture(t);
    // The help viewer records the topics asked for, so the Help button can be checked without
    // showing help.
    RecordingHelpViewer help;
    t.s.helpViewer = &help;
    auto w = OpenClaim(t);

    QCOMPARE(w->windowTitle(), QStringLiteral("View Tax Claim"));
    // Neither the minimise nor the maximise button is offered.
    QVERIFY(!(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // The start box defaults to the first day of the earliest period, and the end box to the
    // session's date.
    QCOMPARE(Box(w.get(), "txtStartDate")->text(), QStringLiteral("06/04/2000"));
    QCOMPARE(Box(w.get(), "txtEndDate")->text(), QStringLiteral("07/03/2005"));
    // The collection's first day counts as the earliest date.
    QCOMPARE(LabelText(w.get(), "lblEarliestDonation"), QStringLiteral("01/03/2003"));
    // The latest date is Smith's donation of 6 April 2004. Jones's later-dated 1 January 2004
    // donation is not claimable and does not count.
    QCOMPARE(LabelText(w.get(), "lblLatestDonation"), QStringLiteral("06/04/2004"));
    const QStringList periods = Lines(w.get(), "lstAccountingPeriods");
    // One line is pinned literally, so an error in PeriodLine's spacing cannot hide behind the
    // comparison on the next line.
    QCOMPARE(periods.value(3),
             QStringLiteral("06/04/2003    05/04/2004                              150.00      42.31"));
    QCOMPARE(periods, PeriodLines({"-/-", "-/-", "-/-", "150.00/42.31", "50.00/14.10"}));
    // The total is 150.00 + 50.00 = 200.00, and the tax is 42.31 + 14.10 = 56.41.
    QCOMPARE(LabelText(w.get(), "lblTotalDonation"), QStringLiteral("200.00"));
    QCOMPARE(LabelText(w.get(), "lblTotalTax"), QStringLiteral("56.41"));
    // The total label is right-aligned, matching the right-aligned columns of the period lines.
    QCOMPARE(Child<QLabel>(w.get(), "lblTotalDonation")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    for (const char *list : {"lstIndividualDonations", "lstAggregatedDonations"})
        QCOMPARE(Lines(w.get(), list), QStringList());
    QCOMPARE(LabelText(w.get(), "lblIndividualDonationsHeading"), QStringLiteral("No individual donations to show"));
    QCOMPARE(LabelText(w.get(), "lblAggregatedDonationsHeading"), QStringLiteral("No aggregated donations to show"));

    // A period chosen shows its donors (one line per donor, with the last date) and collections.
    ChoosePeriod(w.get(), 3);
    QCOMPARE(LabelText(w.get(), "lblIndividualDonationsHeading"),
             QStringLiteral("Individual donations between 06/04/2003 and 05/04/2004"));
    // Smith's two donations of that year appear as one line: 100.00 + 10.00 = 110.00, with tax
    // 28.21 + 2.82 = 31.03. The line carries the later date, 01/09/2003. The name is padded to 40
    // characters, the amount takes 12 and the tax 11.
    QCOMPARE(Lines(w.get(), "lstIndividualDonations"),
             QStringList{QString("Smith, Mr J R").leftJustified(40) + "01/09/2003" + "      110.00" + "      31.03"});
    QCOMPARE(LabelText(w.get(), "lblAggregatedDonationsHeading"),
             QStringLiteral("Aggregated donations between 06/04/2003 and 05/04/2004"));
    // A collection line shows the collection's last day, 31/05/2003, not its first.
    QCOMPARE(Lines(w.get(), "lstAggregatedDonations"), QStringList{QString("Church collection").leftJustified(40) +
                                                                   "31/05/2003" + "       40.00" + "      11.28"});
    // From the keyboard: the next period has donors but no collection.
    QTest::keyClick(Child<QListWidget>(w.get(), "lstAccountingPeriods"), Qt::Key_Down);
    QCOMPARE(Lines(w.get(), "lstIndividualDonations"),
             QStringList{QString("Smith, Mr J R").leftJustified(40) + "06/04/2004" + "       50.00" + "      14.10"});
    QCOMPARE(LabelText(w.get(), "lblAggregatedDonationsHeading"), QStringLiteral("No aggregated donations to show"));
    QCOMPARE(Lines(w.get(), "lstAggregatedDonations"), QStringList());
    // A period without donations.
    ChoosePeriod(w.get(), 0);
    QCOMPARE(LabelText(w.get(), "lblIndividualDonationsHeading"), QStringLiteral("No individual donations to show"));

    Click(w.get(), "cmdHelp");
    QCOMPARE(help.topics, QStringList{"/Admin/Tax_Reclaim_Form"});
    // Exit hides the window; the prompter being done also shows that no closing question was
    // asked.
    Click(w.get(), "cmdExit");
    QVERIFY(!w->isVisible());
    QVERIFY(t.prompter.done());
}

// Totals past a hundred million shown whole; the totals and the headings read by a screen
// reader as they show, the headings also after they change.
void TestClaimWindows::claimTotalsWholeAndRead()
{
    TestSession t;
    ClaimFixture(t);
    // Donations 6 and 7 both fall in the year ended 2004; Jones's 2 November 2003 lies within his
    // declaration. The total becomes 200.00 + 2 × 99,999,999.99 = 200,000,199.98, and the tax
    // 56.41 + 2 × 24,999,999.99 = 50,000,056.39.
    t.addDonation(6, 1, QDate(2004, 1, 2), "99,999,999.99", "24,999,999.99");
    t.addDonation(7, 2, QDate(2003, 11, 2), "99,999,999.99", "24,999,999.99");
    auto w = OpenClaim(t);
    // Reads a label's accessible name, which is what a screen reader announces for it.
    const auto read = [&](const char *name) {
        return QAccessible::queryAccessibleInterface(Child<QLabel>(w.get(), name))->text(QAccessible::Name);
    };
    QCOMPARE(LabelText(w.get(), "lblTotalDonation"), QStringLiteral("200,000,199.98"));
    QCOMPARE(LabelText(w.get(), "lblTotalTax"), QStringLiteral("50,000,056.39"));
    for (const char *name : {"lblTotalDonation", "lblTotalTax"}) {
        auto *total = Child<QLabel>(w.get(), name);
        // The text's drawn width must fit the label's contents, so no digit of the large total is
        // cut off.
        QVERIFY2(total->fontMetrics().horizontalAdvance(total->text()) <= total->contentsRect().width(), name);
        QCOMPARE(read(name), total->text());
    }
    QCOMPARE(Child<QLabel>(w.get(), "lblTotalDonation")->accessibleDescription(), QStringLiteral("TOTAL DONATION"));
    QCOMPARE(read("lblIndividualDonationsHeading"), QStringLiteral("No individual donations to show"));
    ChoosePeriod(w.get(), 3);
    QCOMPARE(read("lblIndividualDonationsHeading"),
             QStringLiteral("Individual donations between 06/04/2003 and 05/04/2004"));
    // The 13-character amounts overflow their usual columns, so the check is that a blank still
    // separates the date, the amount and the tax in Jones's line.
    for (const QString &line : Lines(w.get(), "lstIndividualDonations"))
        if (line.startsWith("Jones"))
            QVERIFY2(line.contains(" 99,999,999.99 24,999,999.99"), qPrintable(line));
    // A picture to look at: QUILL_SCREENSHOTS=<folder> writes it there.
    if (const QString dir = qEnvironmentVariable("QUILL_SCREENSHOTS"); !dir.isEmpty())
        QVERIFY(w->grab().save(dir + QStringLiteral("/claim-large-totals.png")));
    QVERIFY(t.prompter.done());
}

void TestClaimWindows::dateBoxes_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("shown"); // the box's text afterwards
    QTest::addColumn<QString>("earliest");
    QTest::addColumn<QString>("latest");
    QTest::addColumn<QStringList>("sums"); // per period, "total/tax"
    QTest::addColumn<QString>("total");

    const QStringList all{"-/-", "-/-", "-/-", "150.00/42.31", "50.00/14.10"};
    // Start 1 September 2003 drops Smith's 1 June donation and the collection, which ended 31 May.
    // The year ended 2004 keeps 10.00/2.82, and the claim totals 10.00 + 50.00 = 60.00. Typed as
    // 1/9/2003, the date shows as 01/09/2003.
    QTest::newRow("start on a donation's day")
        << "txtStartDate"
        << "1/9/2003" << QStringList{} << "01/09/2003"
        << "01/09/2003"
        << "06/04/2004" << QStringList{"-/-", "-/-", "-/-", "10.00/2.82", "50.00/14.10"} << "60.00";
    // Only the collection's last day decides; its first day then lies before Start.
    QTest::newRow("start inside a collection")
        << "txtStartDate"
        << "15 May 2003" << QStringList{} << "15/05/2003"
        << "01/03/2003"
        << "06/04/2004" << QStringList{"-/-", "-/-", "-/-", "150.00/42.31", "50.00/14.10"} << "200.00";
    // An impossible date gives the message and puts the previous start back; the totals are
    // unchanged.
    QTest::newRow("start not a date") << "txtStartDate"
                                      << "31/02/2003" << QStringList{"Start date must be a valid date"} << "06/04/2000"
                                      << "01/03/2003"
                                      << "06/04/2004" << all << "200.00";
    // The end date counts inclusively: a donation on the end day itself is still claimed.
    QTest::newRow("end on a donation's day") << "txtEndDate"
                                             << "6/4/2004" << QStringList{} << "06/04/2004"
                                             << "01/03/2003"
                                             << "06/04/2004" << all << "200.00";
    // Dashes are accepted as separators. Ending on 5 April 2004 drops the 6 April donation,
    // leaving 150.00 and a latest date of 01/09/2003.
    QTest::newRow("end the day before") << "txtEndDate"
                                        << "05-04-2004" << QStringList{} << "05/04/2004"
                                        << "01/03/2003"
                                        << "01/09/2003" << QStringList{"-/-", "-/-", "-/-", "150.00/42.31", "-/-"}
                                        << "150.00";
    QTest::newRow("end not a date") << "txtEndDate"
                                    << "soon" << QStringList{"End date must be a valid date"} << "07/03/2005"
                                    << "01/03/2003"
                                    << "06/04/2004" << all << "200.00";
    // An end before every donation empties both date labels and every period, and the total shows
    // 0.00.
    QTest::newRow("nothing left") << "txtEndDate"
                                  << "1/1/2001" << QStringList{} << "01/01/2001"
                                  << ""
                                  << "" << QStringList{"-/-", "-/-", "-/-", "-/-", "-/-"} << "0.00";
}

void TestClaimWindows::dateBoxes()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QStringList, messages);
    QFETCH(QString, shown);
    QFETCH(QString, earliest);
    QFETCH(QString, latest);
    QFETCH(QStringList, sums);
    QFETCH(QString, total);
    TestSession t;
    ClaimFixture(t);
    Expect(t, messages);
    auto w = OpenClaim(t);
    // A period is chosen first, so that the checks below prove the date change clears the
    // selection and the donor list.
    ChoosePeriod(w.get(), 3);
    QCOMPARE(Lines(w.get(), "lstIndividualDonations").size(), 1);

    TypeAndLeave(w.get(), box, typed);
    // The box shows the accepted date reformatted as dd/MM/yyyy, or the previous value after a
    // refusal.
    QCOMPARE(Box(w.get(), box)->text(), shown);
    QCOMPARE(LabelText(w.get(), "lblEarliestDonation"), earliest);
    QCOMPARE(LabelText(w.get(), "lblLatestDonation"), latest);
    QCOMPARE(Lines(w.get(), "lstAccountingPeriods"), PeriodLines(sums));
    QCOMPARE(LabelText(w.get(), "lblTotalDonation"), total);
    // Every change shows the claim afresh: no period is chosen, the lower lists are empty.
    QVERIFY(Child<QListWidget>(w.get(), "lstAccountingPeriods")->selectedItems().isEmpty());
    QCOMPARE(Lines(w.get(), "lstIndividualDonations"), QStringList());
    QCOMPARE(LabelText(w.get(), "lblIndividualDonationsHeading"), QStringLiteral("No individual donations to show"));
    QVERIFY(t.prompter.done());
}

void TestClaimWindows::printAndSpreadsheetUseTheBoxes()
{
    TestSession t;
    ClaimFixture(t);
    KeptPrinter printer;
    // The print and file seams are replaced, so Print and Spreadsheet record what they produce
    // instead of reaching a printer or a dialog.
    t.s.printChooser = &printer;
    ScriptedFileChooser files;
    t.s.fileChooser = &files;
    auto w = OpenClaim(t);

    // A section for each period that holds a donation: the years ended 2004 and 2005.
    Click(w.get(), "cmdPrint");
    // The first page is the year ended 2004, with the collection; the second is the year ended
    // 2005, with its 50.00.
    QCOMPARE(printer.pages.size(), 2);
    QVERIFY(printer.pages[0].contains("Church collection"));
    QVERIFY(printer.pages[1].contains("50.00"));

    // The date boxes as they stand when the button is pressed (the box left first).
    printer.pages.clear();
    Box(w.get(), "txtEndDate")->setFocus();
    Box(w.get(), "txtEndDate")->setText("5/4/2004");
    Click(w.get(), "cmdPrint");
    // The end box was reformatted by the click, showing it was applied before printing.
    QCOMPARE(Box(w.get(), "txtEndDate")->text(), QStringLiteral("05/04/2004"));
    // With the end at 5 April 2004, only the year ended 2004 holds a donation, so one section is
    // printed.
    QCOMPARE(printer.pages.size(), 1);

    // The printer now returns no surface, and the window reports that the print was abandoned.
    printer.cancel = true;
    t.prompter.expect("Operation abandoned", Answer::Ok, Buttons::Ok, Icon::Exclamation);
    Click(w.get(), "cmdPrint");
    QVERIFY(t.prompter.done());

    // The spreadsheet of the same claim: the donor of the year ended 2004 and the collection.
    const QString path = t.dir() + "/claim.xml";
    // The two Spreadsheet clicks below use these queued answers in turn: the first writes to path,
    // the second is cancelled.
    files.answer(path).cancel();
    // Both postcode messages are expected before the success message, in this order: first the
    // donor warning, then the summary.
    t.prompter.expect("Warning - Smith, Mr J R has no postcode", Answer::Ok, Buttons::Ok, Icon::Exclamation);
    t.prompter.expect("At least one address had no postcode", Answer::Ok, Buttons::Ok, Icon::Information);
    // The schedule printed for these dates was recorded as the claim; the spreadsheet replaces it.
    t.prompter.expect("Spreadsheet generated\n\nIt replaces the claim of the same dates written on 07/03/2005 and "
                      "never reconciled: only this one will be marked when you reconcile.",
                      Answer::Ok, Buttons::Ok, Icon::Information);
    Click(w.get(), "cmdSpreadSheet");
    // The first file request carries the dialog's title.
    QCOMPARE(files.requests.value(0).title, QStringLiteral("File name for spreadsheet"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(f.readAll());
    // Smith's donation of 1 September 2003 is written as a DateTime cell.
    QVERIFY(xml.contains("<ss:Data ss:Type=\"DateTime\">2003-09-01T00:00:00.000</ss:Data>"));
    QVERIFY(xml.contains("Church collection"));
    QVERIFY(!xml.contains("2004-04-06")); // after the end box
    t.prompter.expect("Operation cancelled", Answer::Ok, Buttons::Ok, Icon::Exclamation);
    Click(w.get(), "cmdSpreadSheet");
    QVERIFY(t.prompter.done());
}

void TestClaimWindows::scheduleShowsFailingRowsThenWrites()
{
    // A company whose year ends in December, seen on 1 June 2015: its first period, ended
    // 5 April 2011, is past the four-year limit.
    TestSession t(QDate(2015, 6, 1));
    SetParameter(t.s.Db, Param::TaxStatus, "Company");
    SetParameter(t.s.Db, Param::AccountingPeriodEnd, "12");
    t.addDonor(1, "Smith", "John", "Mr", false, {}, {}, true);
    t.addDonor(2, "Jones", "Ann", "Mrs", false, {}, {}, true);
    // Smith gets a postcode that passes, and Jones gets "AB12". Jones's row is then the only one
    // the checks fail.
    t.s.Db.exec("UPDATE [Donors] SET [Address Line 1] = '1', [PostCode] = 'AB1 2CD' WHERE [Donor Number] = 1");
    t.s.Db.exec("UPDATE [Donors] SET [Address Line 1] = '2', [PostCode] = 'AB12' WHERE [Donor Number] = 2");
    t.addDonation(1, 1, QDate(2014, 6, 1), "100.00", "25.00");
    t.addDonation(2, 2, QDate(2014, 7, 1), "10.00", "2.50");
    // This 40.00 (tax 10.00) falls in a period beyond the limit; the label and the final message
    // report it.
    t.addDonation(3, 1, QDate(2011, 2, 1), "40.00", "10.00");
    ScriptedFileChooser files;
    t.s.fileChooser = &files;
    auto w = OpenClaim(t);

    QCOMPARE(Child<QLabel>(w.get(), "lblTimeLimit")->text(),
             QStringLiteral("Past the four-year time limit: donations of 40.00 (tax 10.00) are in claim periods that "
                            "ended more than four years ago and can no longer be claimed; the schedule (.ods) leaves "
                            "them out."));
    auto *button = Child<QPushButton>(w.get(), "cmdSchedule");
    // The ampersand marks the keyboard shortcut in the button text, and the accessible name leaves
    // it out.
    QCOMPARE(button->text(), QStringLiteral("Schedule (.&ods)"));
    QCOMPARE(button->accessibleName(), QStringLiteral("Schedule (.ods)"));

    // The failing row listed with its donor and rule; Cancel goes back without a file.
    WhenModal<frmScheduleChecks>([](frmScheduleChecks *c) {
        auto *list = Child<QTreeWidget>(c, "lstProblems");
        // Of the two rows in time, Jones's 10.00 fails on the postcode rule and Smith's 100.00
        // passes, hence "1 row fails ... (1 row passes)".
        QCOMPARE(list->topLevelItemCount(), 1);
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("Jones, Mrs A (donor 2)"));
        QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("01/07/2014"));
        QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("10.00"));
        QCOMPARE(list->topLevelItem(0)->text(3), ScheduleRule::Postcode);
        QVERIFY(Child<QLabel>(c, "lblSummary")
                    ->text()
                    .startsWith("1 row of the claim fails the tax authority's checks (1 row passes)."));
        QVERIFY(Child<QLabel>(c, "lblAggregatedLimit")->text().contains("under 20.00 each"));
        Click(c, "cmdCancel");
    });
    Click(w.get(), "cmdSchedule");
    // Cancel in the checks window goes back before any file name is asked for.
    QVERIFY(files.requests.isEmpty());

    // Written without it, and the message says what was left out.
    const QString path = t.dir() + "/claim.ods";
    files.answer(path);
    // The second press chooses Write. The message then counts only Smith's row (1 row, 100.00),
    // names the failed row left out and repeats the 40.00 past the limit.
    WhenModal<frmScheduleChecks>([](frmScheduleChecks *c) { Click(c, "cmdWrite"); });
    t.prompter.expect("The claim schedule was written to " + path +
                          ": 1 row, donations of 100.00.\n\n1 row that failed the checks was left out; once "
                          "corrected, it can be sent in a later claim.\n\nDonations of 40.00 in claim periods that "
                          "ended more than four years ago were left out: they can no longer be claimed.",
                      Answer::Ok, Buttons::Ok, Icon::Information);
    Click(w.get(), "cmdSchedule");
    QVERIFY(t.prompter.done());
    QVERIFY(QFile::exists(path));
}

// Send online, before the charity has set it up: what is missing is said, nothing is sent.
void TestClaimWindows::sendOnlineSaysWhatIsMissing()
{
    TestSession t(QDate(2015, 6, 1));
    SetParameter(t.s.Db, Param::TaxStatus, "Company");
    SetParameter(t.s.Db, Param::AccountingPeriodEnd, "12");
    t.addDonor(1, "Smith", "John", "Mr", false, {}, {}, true);
    t.addDonation(1, 1, QDate(2014, 6, 1), "100.00", "25.00");
    // The keyring starts empty, so no sender ID or password is found.
    MemoryCredentials keyring;
    t.s.credentials = &keyring;
    auto w = OpenClaim(t);
    auto *button = Child<QPushButton>(w.get(), "cmdSend");
    QCOMPARE(button->text(), QStringLiteral("Send onl&ine"));
    QCOMPARE(button->accessibleName(), QStringLiteral("Send online"));
    t.prompter.expectOpening("The claim cannot be sent online yet:\n\n", Answer::Ok, Buttons::Ok, Icon::Exclamation);
    Click(w.get(), "cmdSend");
    QVERIFY(t.prompter.done());
    QVERIFY(t.prompter.shown().last().endsWith("No sender ID and password are kept for this charity (Charity "
                                               "details).\n\nPut these right, then press Send online again. Nothing "
                                               "was sent."));
    // Nothing is recorded as a claim when the send is refused.
    QCOMPARE(t.s.Db.scalar("SELECT count(*) FROM [Claims]").toInt(), 0);
    // No modal window is left open after the refusal.
    QVERIFY(!QApplication::activeModalWidget());
}

void TestClaimWindows::reconcileMarksAndShowsTheClaimAgain()
{
    TestSession t;
    ClaimFixture(t);
    KeptPrinter printer;
    t.s.printChooser = &printer;
    auto w = OpenClaim(t);
    ChoosePeriod(w.get(), 3);

    // Declined: nothing changes, the window keeps what it shows.
    t.prompter.expect("Have you printed out the schedule and / or generated the spreadsheet?", Answer::No);
    // With No, the chosen period and its one donor line stay as they were.
    Click(w.get(), "cmdReconcile");
    QCOMPARE(Lines(w.get(), "lstIndividualDonations").size(), 1);

    // The boxes as typed (the end box left by the click): the donation of 6 April 2004 stays.
    Box(w.get(), "txtEndDate")->setFocus();
    Box(w.get(), "txtEndDate")->setText("5/4/2004");
    // The three questions are answered Yes in turn. The last is built with
    // ReconcileText::Question, so its wording is taken from the same place the window takes it.
    t.prompter.expect("Have you printed out the schedule and / or generated the spreadsheet?", Answer::Yes)
        .expect("Would you like a full list of donations for this claim?", Answer::Yes)
        .expect(ReconcileText::Question(std::nullopt, t.s.DefaultDateFormat), Answer::Yes);
    Click(w.get(), "cmdReconcile");
    QVERIFY(t.prompter.done());
    // Answering Yes to the full list printed one page, the detailed listing, through the kept
    // printer.
    QCOMPARE(printer.pages.size(), 1);
    QVERIFY(printer.pages[0].contains("Detailed listing of donations"));
    // After marking, nothing claimable is left before 5 April 2004, so every period shows dashes
    // and the total is 0.00.
    QCOMPARE(Lines(w.get(), "lstAccountingPeriods"), PeriodLines({"-/-", "-/-", "-/-", "-/-", "-/-"}));
    QCOMPARE(LabelText(w.get(), "lblTotalDonation"), QStringLiteral("0.00"));
    QCOMPARE(LabelText(w.get(), "lblEarliestDonation"), QString());
    // Two rows of the donations table, donations 1 and 2, are marked with the session's date as
    // their claim date.
    QCOMPARE(t.s.Db.scalar("SELECT count(*) FROM [Donations] WHERE [Claimed?] <> 0 AND [Date Claimed] = '2005-03-07'")
                 .toInt(),
             2);
    // Moving the end back to 7 March 2005 brings back only the unmarked 6 April 2004 donation,
    // 50.00/14.10.
    TypeAndLeave(w.get(), "txtEndDate", "7/3/2005");
    QCOMPARE(Lines(w.get(), "lstAccountingPeriods"), PeriodLines({"-/-", "-/-", "-/-", "-/-", "50.00/14.10"}));
    QVERIFY(t.prompter.done());
}

void TestClaimWindows::noStatusAsksForItFirst()
{
    TestSession t;
    t.addDonor(1, "Smith", "John", "Mr", true, QDate(2000, 4, 6));
    t.addDonation(1, 1, QDate(2004, 5, 1), "10.00", "2.82");
    QWidget owner;
    bool asked = false;
    // With no status stored, building the claim window first opens the tax status window. The
    // callback ticks Trust and confirms, so the claim can go on.
    WhenModal<frmTaxStatus>([&](frmTaxStatus *s) {
        asked = true;
        QTest::mouseClick(Child<QCheckBox>(s, "chkTrust"), Qt::LeftButton, {}, QPoint(8, 8));
        Click(s, "cmdOK");
    });
    // The window is built directly, since the question comes during construction; asked shows the
    // status window really appeared.
    frmViewTaxNew w(t.s, &owner);
    QVERIFY(asked);
    QCOMPARE(GetParameter(t.s.Db, Param::TaxStatus), QStringLiteral("Trust"));
    // The answer given in the status window takes effect at once: five trust periods.
    QCOMPARE(w.periods().PeriodCount(), 5);
    w.show();
    // The 1 May 2004 donation falls in the year ended 5 April 2005, the last of the five lines.
    QCOMPARE(Lines(&w, "lstAccountingPeriods").value(4), PeriodLine("06/04/2004", "05/04/2005", "10.00", "2.82"));
    QVERIFY(t.prompter.done());
}

void TestClaimWindows::statusWithoutPeriodsOpensEmpty()
{
    TestSession t;
    ClaimFixture(t);
    SetParameter(t.s.Db, Param::TaxStatus, "Company");
    // A month of 13 gives no valid company year end. The error message appears while the window
    // opens, so it is queued before OpenClaim.
    SetParameter(t.s.Db, Param::AccountingPeriodEnd, "13");
    KeptPrinter printer;
    t.s.printChooser = &printer;
    ScriptedFileChooser files;
    files.answer(t.dir() + "/empty.xml");
    t.s.fileChooser = &files;
    t.prompter.expect("Unexpected error - tax status incorrectly set", Answer::Ok, Buttons::Ok, Icon::Exclamation);
    auto w = OpenClaim(t);
    QVERIFY(t.prompter.done());

    QCOMPARE(Lines(w.get(), "lstAccountingPeriods"), QStringList());
    QCOMPARE(LabelText(w.get(), "lblEarliestDonation"), QString());
    QCOMPARE(LabelText(w.get(), "lblTotalDonation"), QStringLiteral("0.00"));
    // Typing a start date does not bring any period back while the status stays wrong.
    TypeAndLeave(w.get(), "txtStartDate", "1/1/2003");
    // Nothing can be claimed without a period: the window says why, and every button that
    // would write, print or mark a claim is off (marking would have run over every date).
    QCOMPARE(LabelText(w.get(), "lblTimeLimit"), ClaimText::NoPeriods);
    for (const char *name :
         {"cmdPrint", "cmdPreview", "cmdPreviewListing", "cmdSpreadSheet", "cmdSchedule", "cmdReconcile"})
        QVERIFY2(!Child<QPushButton>(w.get(), name)->isEnabled(), name);
    // Exit stays enabled, so the window can still be closed.
    QVERIFY(Child<QPushButton>(w.get(), "cmdExit")->isEnabled());
    QCOMPARE(printer.pages, QStringList());
    QVERIFY(!QFile::exists(t.dir() + "/empty.xml"));
    QVERIFY(t.prompter.done());
}

void TestClaimWindows::mainMenu_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("taxReference");
    QTest::addColumn<QStringList>("messages");
    // The expected name carries the quill namespace, since the class name is read from the
    // metaobject.
    QTest::addColumn<QString>("window"); // the class of the window opened, or empty

    const QString question = "No tax reference - do you wish to continue?";
    // Answering No to the missing reference opens no window, so the expected class is empty.
    QTest::newRow("claim without a tax reference, No") << "mnuViewTax"
                                                       << "" << QStringList{question + "|No"} << "";
    QTest::newRow("claim without a tax reference, Yes")
        << "mnuViewTax"
        << "" << QStringList{question + "|Yes"} << "quill::frmViewTaxNew";
    QTest::newRow("claim with a tax reference") << "mnuViewTax"
                                                << "AB12345" << QStringList{} << "quill::frmViewTaxNew";
    QTest::newRow("tax status") << "mnuTaxStatus"
                                << "" << QStringList{} << "quill::frmTaxStatus";
    // The session holds no rates, so opening the rate window raises its list message.
    QTest::newRow("tax rate") << "mnuTaxRate"
                              << "" << QStringList{"No tax rates set"} << "quill::frmTaxRate";
    QTest::newRow("old tax claims") << "mnuOldTaxClaims"
                                    << "" << QStringList{} << "quill::frmOldTaxClaims";
    QTest::newRow("unreconcile") << "mnuUnReconcile"
                                 << "" << QStringList{} << "quill::frmUnReconcile";
    QTest::newRow("clean up tax") << "mnuCleanUpTax"
                                  << "" << QStringList{} << "quill::frmCleanUpTax";
}

void TestClaimWindows::mainMenu()
{
    QFETCH(QString, item);
    QFETCH(QString, taxReference);
    QFETCH(QStringList, messages);
    QFETCH(QString, window);
    TestSession t;
    // Trust is stored, so opening the claim window asks no status question first.
    SetParameter(t.s.Db, Param::TaxStatus, "Trust");
    if (!taxReference.isEmpty())
        SetParameter(t.s.Db, Param::TaxReference, taxReference);
    Expect(t, messages);
    frmMain m(t.s);
    m.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m));
    QAction *action = Item(&m, item);
    // Each command is checked to sit in the Administration menu.
    QCOMPARE(qobject_cast<QMenu *>(action->parent())->objectName(), QStringLiteral("mnuAdministration"));

    // Whatever window opens is noted and closed; a timer that never fired goes with the test.
    QString opened;
    QTimer closer;
    // A zero-interval single shot fires once the event loop runs, which is inside the modal loop
    // that trigger() starts. It notes the active dialog's class and rejects it, so trigger()
    // returns.
    closer.setSingleShot(true);
    connect(&closer, &QTimer::timeout, [&] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            opened = QString::fromLatin1(d->metaObject()->className());
            d->done(QDialog::Rejected);
        }
    });
    closer.start(0);
    action->trigger();
    // When nothing opened, opened stays empty, which matches rows whose window column is empty.
    QCOMPARE(opened, window);
    QVERIFY(t.prompter.done());
}

// Creates the application object that every window needs, then runs the slots above in order.
QTEST_MAIN(TestClaimWindows)
#include "tst_claimwindows.moc"
