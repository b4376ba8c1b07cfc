// The printed claim schedule: sections per period, carried and brought forward totals, the
// footer on continued pages, the tax line's rate, and a job that fails part-way.
#include "tests/support/RecordedPrint.h"
#include "tests/support/TestSession.h"
#include "engine/claims/ClaimSchedule.h"
#include "engine/claims/TaxStatus.h"
#include "engine/core/Dates.h"
#include "engine/core/PainterPrintSurface.h"
#include "engine/core/RecordingPrintSurface.h"
#include "engine/core/Settings.h"
#include "engine/core/TaxRules.h"
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;
using quill::test::FailingSurface;
using quill::test::OnePrintChooser;
using quill::test::TestSession;
using Answer = Prompter::Answer;
using Text = RecordingPrintSurface::Text;

namespace {

// Recording metrics: 12 pt text is 120 twips a character and 276 twips a line, 14 pt 322.
constexpr double kLine12 = 276, kLine14 = 322;
// The y of the first rule above the charity name; a continued page's footer sits the same distance
// above the 16838-twip page height used in carriedAndBroughtForward.
constexpr double kTop = 1440.18;
// Header: rule, charity, reference, blank (14 pt); period, rule, three heading lines, blank (12 pt).
constexpr double kBodyTop = kTop + 4 * kLine14 + 6 * kLine12; // 4384.18
// For example, 8000 + 14 x 120 = 9680. An amount n characters wide starts at kEdge12 - n x 120, so
// a 12-character amount starts at 8240.
constexpr double kEdge12 = 8000 + 14 * 120;                   // R in 12 pt

// Every test calls this first. Rates of 22 and 20 show on the tax line as rate/(100 - rate): 22/78
// for the period ending in 2008 and 20/80 for the one ending in 2009.
void setUp(TestSession &t)
{
    t.s.CharityName = "St Aldhelm's Trust";
    SetParameter(t.s.Db, Param::TaxReference, "XR12345");
    t.setRate(2008, 22);
    t.setRate(2009, 20);
}

// A donor per surname, each giving `amount` once in the year ended 5 April 2009.
void addDonors(TestSession &t, int count, const QString &amount = "1.00", const QString &tax = "0.25")
{
    // One transaction holds every donor and donation and commits them together at the end.
    Transaction tr(t.s.Db);
    for (int i = 1; i <= count; ++i) {
        // Zero-padding the surname number keeps alphabetical order equal to numeric order, which
        // the page-break test relies on when it looks for Donor034 and Donor035.
        t.addDonor(i, QString("Donor%1").arg(i, 3, 10, QChar('0')), "Ann", "Ms", false, {}, {}, true);
        // Donation number equals donor number. Dates run from 2 June 2008 for i = 1, which gives
        // the 02/06/2008 and 03/06/2008 rows expected below.
        t.addDonation(i, i, QDate(2008, 6, 1).addDays(i), amount, tax);
    }
    tr.commit();
}

// Two consecutive years running 6 April to 5 April. The first has no donations unless a test adds
// one, and then it prints no section.
ClaimPeriods periods2009()
{
    ClaimPeriods p;
    p.append(QDate(2007, 4, 6), QDate(2008, 4, 5));
    p.append(QDate(2008, 4, 6), QDate(2009, 4, 5));
    return p;
}

// Returns the first text drawn on that page with exactly this string. This lets a test tell the
// figure carried from page 1 apart from the same figure brought forward on page 2.
std::optional<Text> findOn(const RecordingPrintSurface &r, int page, const QString &text)
{
    for (const Text &t : r.texts())
        if (t.page == page && t.text == text)
            return t;
    return std::nullopt;
}

// Counts the documents it finished, for a surface the job owns and destroys.
class CountingSurface : public RecordingPrintSurface {
public:
    // Keeps a reference to the caller's counter, so the count is still readable after the job
    // destroys the surface. The int must outlive the surface.
    explicit CountingSurface(int &finished) : m_finished(finished) {}

protected:
    // Counts only after the base class has finished the document.
    void finishDocument() override
    {
        RecordingPrintSurface::finishDocument();
        ++m_finished;
    }

private:
    int &m_finished;
};

// Returns the tool's standard output. When the tool is not on the path, it returns a one-line
// message instead, and the page checks then fail with that message shown.
QString runTool(const QString &tool, const QStringList &args)
{
    const QString exe = QStandardPaths::findExecutable(tool);
    if (exe.isEmpty())
        return "<" + tool + " is missing: install poppler-utils (scripts/deps.sh does)>";
    QProcess p;
    p.start(exe, args);
    // Waits at most 30 seconds. The exit status is not checked; a run that stops early just yields
    // shorter output.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// Each slot builds its own TestSession, so no donors, rates or settings carry from one test to the
// next.
class TestClaimSchedule : public QObject {
    Q_OBJECT
private slots:
    void headerAndOneSection();
    void carriedAndBroughtForward();
    void periodsWithoutDonationsPrintNothing();
    void longDetailsStayInTheirColumn();
    void splitPeriodTakesItsOwnRate();
    void failurePartWayAbandonsTheJob();
    void cancelledDialogAbandons();
    void pdfReadsBack();
};

void TestClaimSchedule::headerAndOneSection()
{
    TestSession t;
    setUp(t);
    // Two donations of 1,234.50 plus the aggregated 10.00 give the section total of 2,479.00.
    // Their stored tax figures, 308.63 x 2 + 25.00, give 642.26.
    addDonors(t, 2, "1,234.50", "308.63");
    t.addSmallDonation(1, "Plate & box", QDate(2008, 7, 1), QDate(2008, 7, 31), "10.00", "25.00");
    RecordingPrintSurface r;
    // These boxes include every donation, so only the periods decide the sections. The first
    // period has none, so one page is printed.
    PrintClaimPages(t.s, r, periods2009(), QDate(2000, 4, 6), QDate(2026, 12, 14));
    // The list holds one page count per finished document: one document of one page.
    QCOMPARE(r.finishedDocuments(), std::vector<int>{1});

    // Only two rules: one above the charity name and one under the period line. Their x span is
    // the page width of 11906 less 1000 on each side.
    QCOMPARE(r.rules().size(), size_t(2));
    QCOMPARE(r.rules()[0].y1, kTop);
    QCOMPARE(r.rules()[0].x1, 1000.0);
    QCOMPARE(r.rules()[0].x2, 11906.0 - 1000);
    QCOMPARE(r.rules()[0].width, 10);
    QCOMPARE(r.rules()[1].y1, kTop + 4 * kLine14 + kLine12);

    // Texts in drawing order. The column headings go line by line across the three columns, and
    // each amount is padded to 12 characters.
    const QStringList expected = {"Charity Name: St Aldhelm's Trust",
                                  "Reference: XR12345",
                                  "Donations received between 06/04/2008 and 05/04/2009",
                                  "Name of donor or",
                                  "Date of payment",
                                  "Total",
                                  "details of",
                                  "or last payment",
                                  "donation(s)",
                                  "aggregated donations",
                                  "in series",
                                  "received",
                                  "Donor001, Ann                 ",
                                  "02/06/2008",
                                  "    1,234.50",
                                  "Donor002, Ann                 ",
                                  "03/06/2008",
                                  "    1,234.50",
                                  "Plate & box",
                                  "31/07/2008",
                                  "       10.00",
                                  "Total donations received (A)",
                                  "    2,479.00",
                                  "Total tax claimed = A x 20/80",
                                  "      642.26"};
    QCOMPARE(r.textsOnPage(1), expected);

    const Text charity = *r.find("Charity Name: St Aldhelm's Trust");
    // The charity line's y is one 14 pt line below the first rule.
    QCOMPARE(charity.y, kTop + kLine14);
    QVERIFY(charity.bold);
    QCOMPARE(charity.fontSize, 14.0);
    QCOMPARE(charity.fontName, QString("Arial"));
    const Text row = *r.find("Donor001, Ann                 ");
    QCOMPARE(row.x, 1000.0);
    QCOMPARE(row.y, kBodyTop);
    QVERIFY(!row.bold);
    QCOMPARE(r.find("02/06/2008")->x, 5000.0);
    // Every amount ends on the column's right edge.
    QCOMPARE(r.find("    1,234.50")->x, kEdge12 - 12 * 120);
    const Text total = *r.find("Total donations received (A)");
    QCOMPARE(total.y, kBodyTop + 4 * kLine12); // three rows, then the line is ended
    QVERIFY(total.bold);
    // The tax line is two lines below the total line.
    QCOMPARE(r.find("Total tax claimed = A x 20/80")->y, kBodyTop + 6 * kLine12);
    QVERIFY(!r.find(ScheduleText::Footer)); // a section on one page has no footer
}

void TestClaimSchedule::carriedAndBroughtForward()
{
    TestSession t;
    setUp(t);
    // A page holds rows while y <= 16838 - 6 x 276 - 1440.18 = 13741.82: 34 rows from 4384.18.
    addDonors(t, 35);
    RecordingPrintSurface r;
    PrintClaimPages(t.s, r, periods2009(), QDate(2000, 4, 6), QDate(2026, 12, 14));
    // One document of two pages: 35 rows do not fit within the 34 that a page holds.
    QCOMPARE(r.finishedDocuments(), std::vector<int>{2});

    QVERIFY(findOn(r, 1, "Donor034, Ann                 "));
    // Donor034 is the 34th and last row on page 1.
    QCOMPARE(findOn(r, 1, "Donor034, Ann                 ")->y, kBodyTop + 33 * kLine12);
    const auto carried = findOn(r, 1, "Total carried forward");
    QVERIFY(carried);
    QCOMPARE(carried->y, kBodyTop + 35 * kLine12); // the row's line ended, then one more
    QVERIFY(carried->bold);
    // 34 rows of 1.00 carried forward, padded to 14 characters rather than the rows' 12, so it
    // starts 14 characters left of the edge.
    const auto carriedFigure = findOn(r, 1, "         34.00");
    QVERIFY(carriedFigure);
    QCOMPARE(carriedFigure->x, kEdge12 - 14 * 120);
    QCOMPARE(carriedFigure->y, carried->y);
    const auto footer = findOn(r, 1, ScheduleText::Footer);
    QVERIFY(footer);
    QCOMPARE(footer->x, 1000.0);
    QCOMPARE(footer->y, 16838 - kTop);

    // The next page: the whole header again, the same figure brought forward, a blank line.
    QVERIFY(findOn(r, 2, "Charity Name: St Aldhelm's Trust"));
    const auto brought = findOn(r, 2, "Total brought forward");
    QVERIFY(brought);
    // The brought-forward line takes the place of the first row, directly under the header.
    QCOMPARE(brought->y, kBodyTop);
    QCOMPARE(findOn(r, 2, "         34.00")->y, kBodyTop);
    // Two lines below: the brought-forward line, then a blank line.
    QCOMPARE(findOn(r, 2, "Donor035, Ann                 ")->y, kBodyTop + 2 * kLine12);
    QVERIFY(!findOn(r, 2, ScheduleText::Footer)); // the section's last page has none
    // 35.00 is the section total, and 8.75 is its tax, 35 x 0.25.
    QVERIFY(findOn(r, 2, "       35.00"));
    QVERIFY(findOn(r, 2, "        8.75"));
}

void TestClaimSchedule::periodsWithoutDonationsPrintNothing()
{
    TestSession t;
    setUp(t);
    addDonors(t, 1);
    RecordingPrintSurface r;
    // Boxes that leave every donation out: no page, no message.
    PrintClaimPages(t.s, r, periods2009(), QDate(2010, 1, 1), QDate(2026, 12, 14));
    QVERIFY(r.texts().empty());
    QVERIFY(r.finishedDocuments().empty());
    // The empty run shows no message, so nothing is left waiting in the prompter.
    QVERIFY(t.prompter.done());

    // Two periods with donations: two sections, each on its own page, no empty page after.
    t.addDonation(99, 1, QDate(2007, 6, 1), "5.00", "1.41");
    PrintClaimPages(t.s, r, periods2009(), QDate(2000, 4, 6), QDate(2026, 12, 14));
    QCOMPARE(r.finishedDocuments(), std::vector<int>{2});
    QVERIFY(findOn(r, 1, "Donations received between 06/04/2007 and 05/04/2008"));
    // The period ending in 2008 takes the 22% rate set in setUp.
    QVERIFY(findOn(r, 1, "Total tax claimed = A x 22/78"));
    QVERIFY(findOn(r, 2, "Donations received between 06/04/2008 and 05/04/2009"));
}

void TestClaimSchedule::longDetailsStayInTheirColumn()
{
    TestSession t;
    setUp(t);
    // 35 wide capitals, more than the details column holds at 120 twips a character.
    t.addSmallDonation(1, QString(35, u'W'), QDate(2008, 6, 1), QDate(2008, 6, 30), "10.00", "2.82");
    RecordingPrintSurface r;
    PrintClaimPages(t.s, r, periods2009(), QDate(2000, 4, 6), QDate(2026, 12, 14));
    const std::optional<Text> date = findOn(r, 1, "30/06/2008");
    QVERIFY(date);
    bool seen = false;
    // Every drawn piece beginning with WWW must end left of the date column's x, however the text
    // was split.
    for (const Text &x : r.texts())
        if (x.text.startsWith("WWW")) {
            seen = true;
            QVERIFY2(x.x + r.TextWidth(x.text) < date->x, qPrintable(x.text));
        }
    QVERIFY(seen);
}

void TestClaimSchedule::splitPeriodTakesItsOwnRate()
{
    // Today is 1 June 2010, the day the claim periods are worked out from.
    TestSession t(QDate(2010, 6, 1));
    setUp(t);
    addDonors(t, 1);
    // 2 April 2008 falls in the short first section that ends on 5 April, so that section takes
    // the 2008 rate.
    t.addDonation(99, 1, QDate(2008, 4, 2), "5.00", "1.41");
    // The "dd-mmm-yyyy" format gives headings such as 01-Apr-2008.
    t.s.DefaultDateFormat = "dd-mmm-yyyy";
    // The periods returned for "Company" and "3" split at 5/6 April, as the two headings show, and
    // each part takes the rate of its own side.
    const ClaimPeriods p = ClaimPeriodsFor("Company", "3", t.s.Today, t.prompter);
    RecordingPrintSurface r;
    PrintClaimPages(t.s, r, p, QDate(2000, 4, 6), QDate(2026, 12, 14));
    QVERIFY(findOn(r, 1, "Donations received between 01-Apr-2008 and 05-Apr-2008"));
    QVERIFY(findOn(r, 1, "Total tax claimed = A x 22/78"));
    QVERIFY(findOn(r, 2, "Donations received between 06-Apr-2008 and 31-Mar-2009"));
    QVERIFY(findOn(r, 2, "Total tax claimed = A x 20/80"));
}

void TestClaimSchedule::failurePartWayAbandonsTheJob()
{
    TestSession t;
    setUp(t);
    addDonors(t, 40);
    FailingSurface r(60); // on the second page
    QVERIFY_THROWS_EXCEPTION(PrintError,
                             PrintClaimPages(t.s, r, periods2009(), QDate(2000, 4, 6), QDate(2026, 12, 14)));
    // After the throw, no document is finished, exactly one is aborted, and none is left open.
    QVERIFY(r.finishedDocuments().empty());
    QCOMPARE(r.abortedDocuments(), 1);
    QVERIFY(!r.DocumentOpen());
}

void TestClaimSchedule::cancelledDialogAbandons()
{
    TestSession t;
    setUp(t);
    addDonors(t, 1);
    // No surface is set, so the chooser returns nothing and the job is treated as cancelled.
    OnePrintChooser chooser; // answers nothing: cancelled
    t.s.printChooser = &chooser;
    t.prompter.expect("Operation abandoned", Answer::Ok, Prompter::Buttons::Ok, Prompter::Icon::Exclamation);
    // The cancelled dialog shows only "Operation abandoned", and nothing is printed.
    PrintClaim(t.s, nullptr, periods2009(), QDate(2000, 4, 6), QDate(2026, 12, 14));
    QVERIFY(t.prompter.done());

    // A chosen printer gets the claim, whole.
    int finished = 0;
    // The chooser hands this surface to the job, which owns and destroys it, so the count lives in
    // a local int.
    chooser.next = std::make_unique<CountingSurface>(finished);
    PrintClaim(t.s, nullptr, periods2009(), QDate(2000, 4, 6), QDate(2026, 12, 14));
    // The one-page claim is finished once, with no prompt.
    QCOMPARE(finished, 1);
    QVERIFY(t.prompter.done());
}

void TestClaimSchedule::pdfReadsBack()
{
    TestSession t;
    setUp(t);
    addDonors(t, 40);
    QTemporaryDir dir;
    const QString path = dir.filePath("claim.pdf");
    // A real painter-backed PDF written into the temporary folder, so its pages can be read back
    // by an outside tool.
    auto surface = CreatePdfPrintSurface(path);
    PrintClaimPages(t.s, *surface, periods2009(), QDate(2000, 4, 6), QDate(2026, 12, 14));
    // -layout keeps lines together, and "-" sends the text to standard output. Pages are split on
    // form feeds, and empty pieces are dropped.
    const QStringList pages = runTool("pdftotext", {"-layout", path, "-"}).split(u'\f', Qt::SkipEmptyParts);
    QVERIFY2(pages.size() >= 2, qPrintable(pages.join("|")));
    QVERIFY(pages[0].contains("Charity Name: St Aldhelm's Trust"));
    QVERIFY(pages[0].contains("Total carried forward"));
    QVERIFY(pages[0].contains(ScheduleText::Footer));
    QVERIFY(pages[1].contains("Total brought forward"));
    QVERIFY(pages[1].contains("Total donations received (A)"));
    // 40 donations of 1.00 give the section total of 40.00.
    QVERIFY(pages[1].contains("40.00"));
    QVERIFY(pages[1].contains("Total tax claimed = A x 20/80"));
    // 10.00 is the tax claimed, 40 x 0.25.
    QVERIFY(pages[1].contains("10.00"));
    QVERIFY(!pages[1].contains(ScheduleText::Footer));
}

QTEST_MAIN(TestClaimSchedule)
#include "tst_claimschedule.moc"
