// The donation view's selection (its statement, kept as [Selected Donations]), the list lines
// with their totals, the summaries by fund and by donor, and the printed listing.
#include "tests/support/RecordedPrint.h"
#include "tests/support/TestSession.h"
#include "engine/core/Database.h"
#include "engine/core/Dates.h"
#include "engine/core/PainterPrintSurface.h"
#include "engine/core/RecordingPrintSurface.h"
#include "engine/donations/DonationListing.h"
#include "engine/donations/ViewDonations.h"
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;
using quill::test::FailingSurface;
using quill::test::OnePrintChooser;
using quill::test::TestSession;
using Answer = Prompter::Answer;
using Buttons = Prompter::Buttons;
using Icon = Prompter::Icon;
using Text = RecordingPrintSurface::Text;

namespace {

// Donors 12 Adams (a continuing declaration), 7 Baker (none) and 3 Carter (one-off). Donations
// 1 to 3 are unclaimed and dated up to 31 March 2004: 10.00, 20.00 and 1,000.00 with tax 2.82,
// 0 and 282.05. Donation 4 was claimed on 1 December 2004; donation 5 is claimed with no date.
void SetUp(TestSession &t)
{
    // The charity name heads the title block of each printed page.
    t.s.CharityName = "St Aldhelm's Trust";
    // Adams's declaration runs from 6 April 2000 and covers all her donations; Baker has none.
    t.addDonor(12, "Adams", "Claire", "Mrs", true, QDate(2000, 4, 6));
    t.addDonor(7, "Baker", "David", "Mr");
    // Carter is the one-off donor; the list line shows 1 in the declaration column, although the
    // declaration's dates end in 2001.
    t.addDonor(3, "Carter", "Eve", "Ms", true, QDate(2001, 1, 1), QDate(2001, 12, 31), true);
    t.addDonation(
        {.number = 1, .donor = 12, .date = QDate(2003, 6, 1), .amount = "10.00", .tax = "2.82", .reference = "A1"});
    // No reference and no tax, in fund Roof; donations given no fund show as General.
    t.addDonation({.number = 2, .donor = 7, .date = QDate(2003, 7, 1), .amount = "20.00", .fund = "Roof"});
    t.addDonation({.number = 3,
                   .donor = 12,
                   .date = QDate(2004, 3, 31),
                   .amount = "1000.00",
                   .tax = "282.05",
                   .reference = "A2"});
    t.addDonation({.number = 4,
                   .donor = 3,
                   .date = QDate(2004, 5, 1),
                   .amount = "50.00",
                   .tax = "14.10",
                   .claimed = true,
                   .claimedOn = QDate(2004, 12, 1),
                   .reference = "C1",
                   .fund = "Roof"});
    // Claimed with no claim date, so the list line shows Yes where a date would stand.
    t.addDonation({.number = 5,
                   .donor = 7,
                   .date = QDate(2004, 6, 1),
                   .amount = "5.00",
                   .tax = "1.41",
                   .claimed = true,
                   .reference = ""});
    // Dated 1 April 2004 but stored in tax year 2005. It falls after the first settings' end date,
    // so only selections reaching later list it.
    t.addDonation({.number = 6,
                   .donor = 12,
                   .date = QDate(2004, 4, 1),
                   .taxYear = 2005,
                   .amount = "1.00",
                   .tax = "0.28",
                   .reference = "A3"});
}

// Sets only the start and end. Every other field keeps its default, which
// statementOfTheFirstSettings shows as unclaimed only, all donors, ordered by name, date and fund.
DonationSelection FirstSettings()
{
    DonationSelection sel;
    sel.start = QDate(2000, 4, 6);
    sel.end = QDate(2004, 3, 31);
    return sel;
}

// The first text on the page that reads `text` once the padding around it is dropped.
std::optional<Text> FindOn(const RecordingPrintSurface &r, int page, const QString &text)
{
    // Texts are compared trimmed, so a figure padded to its column is found by its digits alone.
    for (const Text &t : r.texts())
        if (t.page == page && t.text.trimmed() == text)
            return t;
    return std::nullopt;
}

// Where a text stands: "x,y" (its right edge when it is a figure: "end x,y").
QString At(const RecordingPrintSurface &r, int page, const QString &text)
{
    const auto t = FindOn(r, page, text);
    if (!t)
        return "missing";
    // Money with two decimals, an optional minus and thousands commas, as the listing prints it.
    static const QRegularExpression figure("^-?[0-9,]+\\.[0-9]{2}$");
    // Padded and figure texts are right-aligned, so their right edge is reported: x plus the
    // surface's character width at that font size times the text length, padding included.
    if (t->text.startsWith(' ') || figure.match(t->text).hasMatch())
        return QString("end %1,%2")
            .arg(t->x + RecordingPrintSurface::CharWidth(t->fontSize) * t->text.size())
            .arg(t->y);
    // Other texts are left-aligned and reported by where they start.
    return QString("%1,%2").arg(t->x).arg(t->y);
}

} // namespace

class TestDonationView : public QObject {
    Q_OBJECT
private slots:
    void statementOfTheFirstSettings();
    void donorCondition_data();
    void donorCondition();
    void orderClause_data();
    void orderClause();
    void selection_data();
    void selection();
    void listLines();
    void summaries();
    void listingPage();
    void summaryPage();
    void longListingBreaksPagesWithHeadings();
    void printRefusalsAndFailures();
    void pdfReadsBack();
};

void TestDonationView::statementOfTheFirstSettings()
{
    // All donors give the always-true AND TRUE; both dates are inclusive ISO strings; the
    // statement ends with a blank after the order clause.
    QCOMPARE(SelectionSql(FirstSettings()),
             QString("SELECT * FROM [Donors and Donations] WHERE [Claimed?] = 0 AND TRUE AND [Date] >= '2000-04-06' "
                     "AND [Date] <= '2004-03-31' ORDER BY [Surname],[First Names],[Date],[Fund] "));
}

void TestDonationView::donorCondition_data()
{
    QTest::addColumn<bool>("all");
    QTest::addColumn<QList<int>>("donors");
    QTest::addColumn<QString>("condition");
    // All donors ignores the list and adds AND TRUE.
    QTest::newRow("all donors") << true << QList<int>{12} << "AND TRUE ";
    // Selected donors with an empty list adds AND FALSE, so nothing is selected rather than
    // everything.
    QTest::newRow("selected, none") << false << QList<int>{} << "AND FALSE ";
    // The numbers go into IN in the order listed, not sorted.
    QTest::newRow("12 and 7 in list order") << false << QList<int>{12, 7} << "AND [Donor Number] IN (12,7) ";
}

void TestDonationView::donorCondition()
{
    QFETCH(bool, all);
    QFETCH(QList<int>, donors);
    QFETCH(QString, condition);
    DonationSelection sel;
    sel.allDonors = all;
    sel.donors.assign(donors.begin(), donors.end());
    QCOMPARE(DonorCondition(sel), condition);
}

void TestDonationView::orderClause_data()
{
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("clause");
    // Donor name sorts by surname, then first names; the four boxes give their keys in box order.
    QTest::newRow("first settings") << QStringList{"Donor name", "Date", "Fund", "Reference"}
                                    << "ORDER BY [Surname],[First Names],[Date],[Fund],[Reference]";
    // Donor reference sorts by donor number; a key chosen twice appears twice.
    QTest::newRow("donor reference") << QStringList{"Donor reference", "Date", "Fund", "Fund"}
                                     << "ORDER BY [Donor Number],[Date],[Fund],[Fund]";
    // A typed text that is no key adds none, and leaves no stray comma behind.
    QTest::newRow("typed text ignored") << QStringList{"amount", "Date", "Fund", "x"} << "ORDER BY [Date],[Fund]";
}

void TestDonationView::orderClause()
{
    QFETCH(QStringList, boxes);
    QFETCH(QString, clause);
    QCOMPARE(OrderClause(boxes), clause);
}

void TestDonationView::selection_data()
{
    QTest::addColumn<int>("claim");
    QTest::addColumn<QList<int>>("donors"); // empty list and all = -1 means all donors
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QList<int>>("listed");
    QTest::addColumn<QString>("totals");

    const QDate first(2000, 4, 6), end(2004, 3, 31), later(2005, 3, 7);
    // The order the view starts with: surname, first names, date and fund.
    const QString initial = DonationSelection::InitialOrderClause();
    // The filters travel through the data table as ints and are turned back in selection().
    const int all = int(ClaimFilter::All), claimed = int(ClaimFilter::Claimed), unclaimed = int(ClaimFilter::Unclaimed);
    // Donations 1 to 3: donation 3 falls on the end date and is kept. Adams's two come before
    // Baker's by surname, then by date. 10 + 20 + 1,000 = 1,030.00, tax 2.82 + 282.05 = 284.87.
    QTest::newRow("first settings, the end date included")
        << unclaimed << QList<int>{-1} << first << end << initial << QList<int>{1, 3, 2} << "1,030.00 284.87";
    // End before start matches no date; an empty list leaves the totals blank.
    QTest::newRow("end before start") << unclaimed << QList<int>{-1} << end << first << initial << QList<int>{} << "";
    // Donation 5 (Baker) comes before 4 (Carter) by surname; 5.00 + 50.00 = 55.00, tax 1.41 +
    // 14.10 = 15.51.
    QTest::newRow("claimed") << claimed << QList<int>{-1} << first << later << initial << QList<int>{5, 4}
                             << "55.00 15.51";
    // Donor 7 under every claim state: donation 2, then 5 by date; tax 0 + 1.41.
    QTest::newRow("donor 7 selected") << all << QList<int>{7} << first << later << initial << QList<int>{2, 5}
                                      << "25.00 1.41";
    QTest::newRow("selected, none") << all << QList<int>{} << first << later << initial << QList<int>{} << "";
    // Donor 3's donation 4, donor 7's 2 and 5, then donor 12's 1, 3 and 6 by date; all six make
    // 1,086.00 with tax 300.66.
    QTest::newRow("by donor reference then date")
        << all << QList<int>{-1} << first << later << OrderClause({"Donor reference", "Date", "Fund", "Reference"})
        << QList<int>{4, 2, 5, 1, 3, 6} << "1,086.00 300.66";
}

void TestDonationView::selection()
{
    QFETCH(int, claim);
    QFETCH(QList<int>, donors);
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(QString, order);
    QFETCH(QList<int>, listed);
    QFETCH(QString, totals);
    TestSession t;
    SetUp(t);
    DonationSelection sel;
    sel.claim = ClaimFilter(claim);
    // The data's {-1} stands for all donors; any other list is the selected donors.
    sel.allDonors = donors == QList<int>{-1};
    if (!sel.allDonors)
        sel.donors.assign(donors.begin(), donors.end());
    sel.start = start;
    sel.end = end;
    sel.order = order;
    const QString sql = SelectionSql(sel);
    // SelectDonations runs the statement for the numbers and totals, and also keeps it as the
    // [Selected Donations] view.
    const DonationKeys keys = SelectDonations(t.s.Db, sql);
    QCOMPARE(QList<int>(keys.numbers.begin(), keys.numbers.end()), listed);
    // Totals are compared only when something is listed.
    QCOMPARE(listed.isEmpty() ? QString() : keys.total.format() + ' ' + keys.tax.format(), totals);
    // The stored query holds exactly the statement of the list.
    QCOMPARE(t.s.Db.scalar("SELECT sql FROM sqlite_master WHERE type = 'view' AND name = 'Selected Donations'")
                 .toString(),
             "CREATE VIEW \"Selected Donations\" AS " + sql.trimmed()); // SQLite drops the last blank
}

void TestDonationView::listLines()
{
    TestSession t;
    SetUp(t);
    // Lines use the short date format, so dates read dd/MM/yyyy.
    const auto line = [&](int n) { return DonationLineText(t.s.Db, n, kShortDateFormat); };
    // name 26, Decl? 5, date 12, reference 13, fund 17, amount 12, tax 12, then the claim.
    const auto expected = [](QString name, QString decl, QString date, QString ref, QString fund, QString amount,
                             QString tax, QString claimed) {
        return name.leftJustified(26) + decl.leftJustified(5) + date.leftJustified(12) + ref.leftJustified(13) +
               fund.leftJustified(17) + amount.rightJustified(12) + tax.rightJustified(12) + claimed;
    };
    // The claim column starts with a blank and reads No while unclaimed.
    QCOMPARE(line(1), expected("Adams, Mrs C", "Y", "01/06/2003", "A1", "General", "10.00", "2.82", " No"));
    // No reference stored, no tax: blanks in their columns; no declaration: N.
    QCOMPARE(line(2), expected("Baker, Mr D", "N", "01/07/2003", "", "Roof", "20.00", "", " No"));
    // A one-off donor is "1" whatever the declaration says; claimed on a known day.
    QCOMPARE(line(4), expected("Carter, Ms E", "1", "01/05/2004", "C1", "Roof", "50.00", "14.10", " 01/12/2004"));
    // Claimed with no day recorded.
    QCOMPARE(line(5), expected("Baker, Mr D", "N", "01/06/2004", "", "General", "5.00", "1.41", " Yes"));
    // A name longer than its column is cut to it, so the columns stay in line.
    t.s.Db.exec("UPDATE [Donors] SET [Surname] = 'Featherstonehaugh-Smythe', [Title] = 'Dr' WHERE [Donor Number] = 12");
    // Featherstonehaugh-Smythe is 24 characters, so with the comma and blank it fills all 26 and
    // the title and initial are cut off; Y and four blanks follow.
    QCOMPARE(line(1).left(31), QString("Featherstonehaugh-Smythe, Y    "));
    // An unknown donation number gives an empty line.
    QCOMPARE(line(99), QString());
}

void TestDonationView::summaries()
{
    TestSession t;
    SetUp(t);
    // The summaries read the selection SelectDonations keeps, here donations 1 to 3.
    SelectDonations(t.s.Db, SelectionSql(FirstSettings()));
    QStringList fund, donor;
    // By fund: General holds donations 1 and 3, Roof donation 2.
    for (const SummaryLine &l : SummaryLines(t.s.Db, SummaryKind::Fund))
        fund << SummaryLineText(l);
    for (const SummaryLine &l : SummaryLines(t.s.Db, SummaryKind::Donor))
        donor << SummaryLineText(l);
    const auto expected = [](QString label, QString total, QString tax) {
        return label.leftJustified(26) + total.rightJustified(12) + tax.rightJustified(12);
    };
    // 1,010.00 is 10.00 + 1,000.00, with tax 2.82 + 282.05 = 284.87. Roof's missing tax prints
    // 0.00 here, unlike the blank in the list line.
    QCOMPARE(fund, (QStringList{expected("General", "1,010.00", "284.87"), expected("Roof", "20.00", "0.00")}));
    // In the order the grouping gives: by donor number.
    QCOMPARE(donor,
             (QStringList{expected("Baker, Mr D", "20.00", "0.00"), expected("Adams, Mrs C", "1,010.00", "284.87")}));
    QCOMPARE(SummaryCaption(SummaryKind::Fund), QString("Summary by: Fund"));

    // The summaries follow the last stored selection, also on a connection opened afresh (the
    // printed listing after a restart reads the stored query, not what this connection kept).
    DonationSelection one = FirstSettings();
    // Narrowing to donor 7 alone makes the fund summary differ, so the reopened connection below
    // can be told apart.
    one.allDonors = false;
    one.donors = {7};
    SelectDonations(t.s.Db, SelectionSql(one));
    const auto fundLines = [&] {
        QStringList lines;
        for (const SummaryLine &l : SummaryLines(t.s.Db, SummaryKind::Fund))
            lines << SummaryLineText(l);
        return lines;
    };
    const QStringList forOne = fundLines();
    QVERIFY(forOne != fund);
    // Closing and reopening the same file drops whatever the connection held; the summaries must
    // then come from the stored view.
    const QString path = t.s.Db.path();
    t.s.Db.close();
    t.s.Db.open(path);
    QCOMPARE(fundLines(), forOne);
    // The order is not part of the result, so it is sorted before comparing.
    std::vector<qint32> declared = DonorsWithDeclaration(t.s.Db);
    std::sort(declared.begin(), declared.end());
    QCOMPARE(declared, (std::vector<qint32>{3, 12})); // a declaration, or a one-off donor
}

void TestDonationView::listingPage()
{
    TestSession t;
    SetUp(t);
    const DonationSelection sel = FirstSettings();
    SelectDonations(t.s.Db, SelectionSql(sel));
    RecordingPrintSurface r;
    // The title's first field true prints All donors; the claim filter and the dates feed the
    // heading lines.
    QVERIFY(PrintDonationListingPages(t.s, r, SelectionSql(sel), {true, ClaimFilter::Unclaimed, sel.start, sel.end}));
    // One finished document of two pages: the listing and the summary page.
    QCOMPARE(r.finishedDocuments(), std::vector<int>{2});

    // The title block at 12 points from y 1000, under a rule.
    QCOMPARE(r.rules().front().y1, 1000.0);
    QCOMPARE(r.textsOnPage(1).mid(0, 4),
             (QStringList{"St Aldhelm's Trust", "All donors", "Donations not claimed for tax",
                          "List of donations from 06/04/2000 to 31/03/2004"}));
    // The charity name starts at x 1000, below the rule drawn at y 1000.
    QCOMPARE(At(r, 1, "St Aldhelm's Trust"), QString("1000,1276"));
    // Column headings, then the rows: names at 1000, dates at 3000, figures ending at 8900 and 9900.
    QCOMPARE(At(r, 1, "Donor"), QString("1000,2656"));
    QCOMPARE(At(r, 1, "Claimed?"), QString("10000,2656"));
    // The first row sits at y 3346, 690 below the headings; each further row is 230 lower.
    QCOMPARE(At(r, 1, "Adams, Mrs C"), QString("1000,3346"));
    QCOMPARE(At(r, 1, "01/06/2003"), QString("3000,3346"));
    QCOMPARE(At(r, 1, "A1"), QString("4500,3346"));
    // Amounts end at 8900 and tax at 9900; the claim column starts at 10000.
    QCOMPARE(At(r, 1, "10.00"), QString("end 8900,3346"));
    QCOMPARE(At(r, 1, "2.82"), QString("end 9900,3346"));
    QCOMPARE(At(r, 1, "No"), QString("10000,3346"));
    // The donation without tax shows neither tax nor claimed status.
    const auto baker = FindOn(r, 1, "Baker, Mr D");
    QVERIFY(baker);
    // Gathers every text at Baker's height: with no reference and no tax, nothing is drawn in
    // those columns or in the claim column.
    QStringList bakerLine;
    for (const Text &x : r.texts())
        if (x.page == 1 && x.y == baker->y)
            bakerLine << x.text.trimmed();
    QCOMPARE(bakerLine, (QStringList{"Baker, Mr D", "01/07/2003", "Roof", "20.00"}));
    // 10.00 + 20.00 + 1,000.00, with tax 2.82 + 282.05.
    QCOMPARE(At(r, 1, "TOTAL"), QString("5800,%1").arg(3346 + 3 * 230));
    // Totals sit on the row after the three donations, 3346 + 3 x 230 = 4036, with TOTAL starting
    // at 5800.
    QCOMPARE(At(r, 1, "1,030.00"), QString("end 8900,%1").arg(3346 + 3 * 230));
    QCOMPARE(At(r, 1, "284.87"), QString("end 9900,%1").arg(3346 + 3 * 230));
}

void TestDonationView::summaryPage()
{
    TestSession t;
    SetUp(t);
    // Claimed donations of donor 3 up to 7 March 2005 leave only donation 4: Roof, 50.00, tax
    // 14.10.
    DonationSelection sel = FirstSettings();
    sel.claim = ClaimFilter::Claimed;
    sel.end = QDate(2005, 3, 7);
    sel.allDonors = false;
    sel.donors = {3};
    SelectDonations(t.s.Db, SelectionSql(sel));
    RecordingPrintSurface r;
    // false prints Selected donors in the title block.
    QVERIFY(PrintDonationListingPages(t.s, r, SelectionSql(sel), {false, ClaimFilter::Claimed, sel.start, sel.end}));
    // The summary page begins with the same title block.
    QCOMPARE(r.textsOnPage(2).mid(0, 4),
             (QStringList{"St Aldhelm's Trust", "Selected donors", "Donations claimed for tax",
                          "List of donations from 06/04/2000 to 07/03/2005"}));
    // The summary heading takes the place of the listing's column headings.
    QCOMPARE(At(r, 2, "Summary by Fund"), QString("1000,2656"));
    // One fund: one line and a TOTAL line with the same figures, ending at 9500 and 10500.
    QStringList page2;
    // mid(4) skips the four-line title block.
    for (const QString &s : r.textsOnPage(2).mid(4))
        page2 << s.trimmed();
    QCOMPARE(page2, (QStringList{"Summary by Fund", "Roof", "50.00", "14.10", "TOTAL", "50.00", "14.10",
                                 "Summary by Donor", "Carter, Ms E", "50.00", "14.10", "TOTAL", "50.00", "14.10"}));
    // Summary lines start at 5800, two rows under the heading (2656 + 2 x 230 = 3116); their
    // figures end at 9500 and 10500, further right than the listing's.
    QCOMPARE(At(r, 2, "Roof"), QString("5800,3116"));
    QCOMPARE(At(r, 2, "50.00"), QString("end 9500,3116"));
    QCOMPARE(At(r, 2, "14.10"), QString("end 10500,3116"));
}

void TestDonationView::longListingBreaksPagesWithHeadings()
{
    TestSession t;
    SetUp(t);
    // Eighty more of Baker's donations, N100 to N179, all inside the first settings, push the
    // listing onto a second page.
    for (int n = 100; n < 180; ++n)
        t.addDonation(
            {.number = n, .donor = 7, .date = QDate(2003, 1, 1), .amount = "1.00", .reference = QString("N%1").arg(n)});
    const DonationSelection sel = FirstSettings();
    SelectDonations(t.s.Db, SelectionSql(sel));
    RecordingPrintSurface r;
    QVERIFY(PrintDonationListingPages(t.s, r, SelectionSql(sel), {true, ClaimFilter::Unclaimed, sel.start, sel.end}));
    // Three pages: two for the listing, and the summary on the third.
    QCOMPARE(r.finishedDocuments(), std::vector<int>{3});
    int rows = 0;
    double lowest = 0;
    for (const Text &x : r.texts()) {
        // Counts the texts in the reference column of the listing pages, leaving out the heading
        // and empty texts, and keeps the lowest row.
        if (x.page < 3 && x.x == 4500 && x.text != "Reference" && !x.text.isEmpty()) {
            ++rows;
            lowest = std::max(lowest, x.y);
        }
    }
    QCOMPARE(rows, 82); // every reference once: 80 and A1, A2
    // The lowest row, with its 230 height, stays 1000 clear of the bottom of the page.
    QVERIFY(lowest + 230 <= r.Height() - 1000);
    // The continuation page repeats the title block and the column headings, and the rows go on
    // under them.
    QCOMPARE(r.textsOnPage(2).mid(0, 5),
             (QStringList{"St Aldhelm's Trust", "All donors", "Donations not claimed for tax",
                          "List of donations from 06/04/2000 to 31/03/2004", "Donor"}));
    QCOMPARE(At(r, 2, "Reference"), QString("4500,2656"));
    // The TOTAL line follows the last rows on the continuation page.
    QVERIFY(FindOn(r, 2, "TOTAL"));
    QCOMPARE(At(r, 3, "Summary by Fund"), QString("1000,2656"));
}

void TestDonationView::printRefusalsAndFailures()
{
    TestSession t;
    SetUp(t);
    // PrintDonationListing gets its surface from this chooser.
    OnePrintChooser chooser;
    t.s.printChooser = &chooser;
    DonationSelection sel = FirstSettings();
    const ListingTitle title{true, ClaimFilter::Unclaimed, sel.start, sel.end};
    SelectDonations(t.s.Db, SelectionSql(sel));

    // The dialog cancelled.
    t.prompter.expect("Operation abandoned", Answer::Ok, Buttons::Ok, Icon::Exclamation);
    // The statement is passed as a function, so it is built from sel at print time; the later
    // changes to sel reach the following calls.
    QVERIFY(!PrintDonationListing(
        t.s, nullptr, [&] { return SelectionSql(sel); }, title));
    QVERIFY(t.prompter.done());

    // Nothing selected: nothing printed.
    auto *empty = new RecordingPrintSurface;
    // The chooser's next takes ownership of the surface.
    chooser.next.reset(empty);
    // An end one day before the start selects nothing.
    sel.end = sel.start.addDays(-1);
    t.prompter.expect("No information to print", Answer::Ok, Buttons::Ok, Icon::Exclamation, "View/Amend Donations");
    QVERIFY(!PrintDonationListing(
        t.s, nullptr, [&] { return SelectionSql(sel); }, title));
    QVERIFY(t.prompter.done());

    // The printer fails part-way: the whole job is discarded and the user told.
    sel = FirstSettings();
    // A surface that fails part-way through the job.
    chooser.next = std::make_unique<FailingSurface>(30);
    t.prompter.expect("Operation abandoned", Answer::Ok, Buttons::Ok, Icon::Exclamation);
    QVERIFY(!PrintDonationListing(
        t.s, nullptr, [&] { return SelectionSql(sel); }, title));
    QVERIFY(t.prompter.done());
    // The surface's error text is kept as the message's only detail.
    QCOMPARE(t.prompter.details().size(), 1);
    QVERIFY(t.prompter.details().first().contains("The printer went away"));

    FailingSurface direct(30);
    // Printing the pages directly lets the PrintError out instead of showing a message.
    QVERIFY_THROWS_EXCEPTION(PrintError, PrintDonationListingPages(t.s, direct, SelectionSql(sel), title));
    // The failed document is aborted, not finished, and none is left open.
    QVERIFY(direct.finishedDocuments().empty());
    QCOMPARE(direct.abortedDocuments(), 1);
    QVERIFY(!direct.DocumentOpen());
}

void TestDonationView::pdfReadsBack()
{
    const QString tool = QStandardPaths::findExecutable("pdftotext");
    // The test fails rather than skips when pdftotext cannot be found.
    if (tool.isEmpty())
        QFAIL("pdftotext is missing: install poppler-utils (scripts/deps.sh does)");
    TestSession t;
    SetUp(t);
    const DonationSelection sel = FirstSettings();
    SelectDonations(t.s.Db, SelectionSql(sel));
    QTemporaryDir dir;
    const QString path = dir.filePath("listing.pdf");
    {
        // The inner block ends the surface's life before pdftotext reads the file.
        auto surface = CreatePdfPrintSurface(path);
        QVERIFY(PrintDonationListingPages(t.s, *surface, SelectionSql(sel),
                                          {true, ClaimFilter::Unclaimed, sel.start, sel.end}));
    }
    QProcess p;
    // -layout keeps the columns apart with blanks, which the patterns below match; - sends the
    // text to standard output.
    p.start(tool, {"-layout", path, "-"});
    QVERIFY(p.waitForFinished(30000));
    // pdftotext separates pages with form feeds; empty parts, such as the one after the last page,
    // are dropped.
    const QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split('\f', Qt::SkipEmptyParts);
    // Two pages, as in listingPage: the listing and the summary.
    QCOMPARE(pages.size(), 2);
    QVERIFY(pages[0].contains("List of donations from 06/04/2000 to 31/03/2004"));
    QVERIFY(pages[0].contains("Adams, Mrs C"));
    QVERIFY(pages[0].contains(QRegularExpression("TOTAL +1,030.00 +284.87")));
    QVERIFY(pages[1].contains("Summary by Fund"));
    QVERIFY(pages[1].contains("Summary by Donor"));
    QVERIFY(pages[1].contains(QRegularExpression("General +1,010.00 +284.87")));
    // The listing to look at: QUILL_SCREENSHOTS=<folder> writes it there.
    if (const QString shots = qEnvironmentVariable("QUILL_SCREENSHOTS"); !shots.isEmpty()) {
        // QFile::copy will not overwrite an existing file, so an earlier copy is removed first.
        QFile::remove(shots + "/donation-listing.pdf");
        QVERIFY(QFile::copy(path, shots + "/donation-listing.pdf"));
    }
}

QTEST_MAIN(TestDonationView)
#include "tst_donationview.moc"
