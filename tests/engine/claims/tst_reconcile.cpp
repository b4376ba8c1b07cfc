// Reconciling a claim: the three questions and what each answer does, the marking by the two
// date boxes in one step, and the detailed listing (order, page breaks, footers, a printer
// failing part-way, which leaves the claim unmarked).
#include "tests/support/Files.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/RecordedPrint.h"
#include "tests/support/TestSession.h"
#include "engine/claims/Reconcile.h"
#include "engine/claims/TaxStatus.h"
#include "engine/core/Dates.h"
#include "engine/core/PainterPrintSurface.h"
#include "engine/core/RecordingPrintSurface.h"
#include "engine/core/Settings.h"
#include "engine/core/TaxRules.h"
#include <QTest>

using namespace quill;
using quill::test::FailingSurface;
using quill::test::TestSession;
using Answer = Prompter::Answer;
using Text = RecordingPrintSurface::Text;

namespace {

// Recording metrics at 10 pt: 100 twips a character, 230 a line; 14 pt lines are 322.
constexpr double kTop = 1440.18;
// Header: rule (10 pt); charity, reference, blank (14 pt); claim line, title, rule, heads.
constexpr double kBodyTop = kTop + 230 + 3 * 322 + 4 * 230; // 3556.18
constexpr double kEdge = 8950 + 14 * 100;                   // R at 10 pt
const QDate kToday(2010, 6, 1);

void addDonation(TestSession &t, int number, int donor, QDate date, const QString &amount, const QString &tax,
                 bool claimed = false, const QString &reference = {}, const QString &fund = "General")
{
    t.addDonation({.number = number,
                   .donor = donor,
                   .date = date,
                   .amount = amount,
                   .tax = tax,
                   .claimed = claimed,
                   .claimedOn = claimed ? QDate(2009, 1, 1) : QDate(),
                   .reference = reference,
                   .fund = fund});
}

void addSmall(TestSession &t, int number, const QString &details, QDate from, QDate to, const QString &amount,
              const QString &tax, bool claimed = false)
{
    t.addSmallDonation({.number = number,
                        .details = details,
                        .from = from,
                        .to = to,
                        .amount = amount,
                        .tax = tax,
                        .claimed = claimed,
                        .fund = QStringLiteral("Collections")});
}

ClaimPeriods trustPeriods2005()
{
    ClaimPeriods p;
    p.append(QDate(2003, 4, 6), QDate(2004, 4, 5));
    p.append(QDate(2004, 4, 6), QDate(2005, 4, 5));
    p.append(QDate(2005, 4, 6), QDate(2006, 4, 5));
    return p;
}

// Donation number -> the day it was claimed ("" when not claimed).
QMap<int, QString> claimedDays(Database &db, const QString &table)
{
    QMap<int, QString> out;
    QSqlQuery q = db.exec("SELECT [Donation Number], [Claimed?], [Date Claimed] FROM " + table);
    while (q.next())
        out.insert(q.value(0).toInt(), q.value(1).toInt() ? q.value(2).toString() : QString());
    return out;
}

std::optional<Text> findOn(const RecordingPrintSurface &r, int page, const QString &text)
{
    for (const Text &t : r.texts())
        if (t.page == page && t.text == text)
            return t;
    return std::nullopt;
}

// The page footer of a page: "Page " and the number as printed (" 1 "), on one line.
std::optional<Text> footerOn(const RecordingPrintSurface &r, int page, int number)
{
    const auto &t = r.texts();
    for (size_t i = 0; i + 1 < t.size(); ++i)
        if (t[i].page == page && t[i].text == "Page " && t[i + 1].text == QString(" %1 ").arg(number) &&
            t[i + 1].y == t[i].y && t[i + 1].x == t[i].x + 5 * 100)
            return t[i];
    return std::nullopt;
}

// Keeps what it printed after the job has let go of it.
class KeptSurface : public RecordingPrintSurface {
public:
    explicit KeptSurface(QStringList &texts) : m_texts(texts) {}

protected:
    void finishDocument() override
    {
        RecordingPrintSurface::finishDocument();
        for (const Text &t : texts())
            m_texts << t.text;
    }

private:
    QStringList &m_texts;
};

class OwnChooser : public PrintChooser {
public:
    std::function<std::unique_ptr<PrintSurface>()> make;
    int asked = 0;
    std::unique_ptr<PrintSurface> choosePrinter(QObject *) override
    {
        ++asked;
        return make ? make() : nullptr;
    }
};

// Smith (continuing declaration), a one-off donor, and Jones whose declaration ended in 2004.
void fixture(TestSession &t)
{
    t.s.CharityName = "St Aldhelm's Trust";
    SetParameter(t.s.Db, Param::TaxReference, "XR12345");
    t.addDonor(1, "Smith", "John Robert", "Mr", true, QDate(2000, 4, 6));
    t.addDonor(2, "Jones", "Ann", "Mrs", true, QDate(2000, 4, 6), QDate(2004, 12, 31));
    t.addDonor(3, "Brown", "Ann", "Ms", false, {}, {}, true);
}

} // namespace

class TestReconcile : public QObject {
    Q_OBJECT
private slots:
    void questions_data();
    void questions();
    void markingUsesTheDateBoxes();
    void markingIsAllOrNothing();
    void listingOrderAndHeader();
    void listingPageBreaks();
    void listingFailingPartWayMarksNothing();
    void listingOnAFullDiskMarksNothing();
};

void TestReconcile::questions_data()
{
    QTest::addColumn<QStringList>("answers"); // to the questions in turn: Yes / No
    QTest::addColumn<bool>("printer");        // the print dialog gives a printer (else cancelled)
    QTest::addColumn<int>("dialogs");         // print dialogs shown
    QTest::addColumn<bool>("listed");
    QTest::addColumn<bool>("marked");

    QTest::newRow("not yet printed") << QStringList{"No"} << true << 0 << false << false;
    QTest::newRow("no listing, reconcile") << QStringList{"Yes", "No", "Yes"} << true << 0 << false << true;
    QTest::newRow("listing, reconcile") << QStringList{"Yes", "Yes", "Yes"} << true << 1 << true << true;
    QTest::newRow("listing, not reconciled") << QStringList{"Yes", "Yes", "No"} << true << 1 << true << false;
    // A cancelled dialog skips the listing without a word and goes on to the last question.
    QTest::newRow("dialog cancelled") << QStringList{"Yes", "Yes", "Yes"} << false << 1 << false << true;
    QTest::newRow("no listing, not reconciled") << QStringList{"Yes", "No", "No"} << true << 0 << false << false;
}

void TestReconcile::questions()
{
    QFETCH(QStringList, answers);
    QFETCH(bool, printer);
    QFETCH(int, dialogs);
    QFETCH(bool, listed);
    QFETCH(bool, marked);
    TestSession t(kToday);
    fixture(t);
    addDonation(t, 1, 1, QDate(2005, 6, 1), "10.00", "2.82");
    const QStringList questions{ReconcileText::Printed, ReconcileText::FullList,
                                ReconcileText::Question(std::nullopt, t.s.DefaultDateFormat)};
    for (int i = 0; i < answers.size(); ++i)
        t.prompter.expect(questions[i], answers[i] == "Yes" ? Answer::Yes : Answer::No, Prompter::Buttons::YesNo,
                          Prompter::Icon::None);
    QStringList printed;
    OwnChooser chooser;
    if (printer)
        chooser.make = [&] { return std::make_unique<KeptSurface>(printed); };
    t.s.printChooser = &chooser;

    QCOMPARE(ReconcileClaim(t.s, nullptr, trustPeriods2005(), QDate(2000, 4, 6), kToday), marked);
    QVERIFY(t.prompter.done());
    QCOMPARE(chooser.asked, dialogs);
    QCOMPARE(printed.contains("Smith, Mr J R"), listed);
    QCOMPARE(claimedDays(t.s.Db, "[Donations]").value(1), marked ? QString("2010-06-01") : QString());
}

void TestReconcile::markingUsesTheDateBoxes()
{
    // The clock has moved on since the program started: the claim day is the start-up date.
    TestSession t(kToday);
    t.clock.setDate(QDate(2010, 6, 2));
    fixture(t);
    addDonation(t, 1, 1, QDate(2004, 12, 31), "1.00", "0.28");     // the day before Start
    addDonation(t, 2, 1, QDate(2005, 1, 1), "1.00", "0.28");       // on Start
    addDonation(t, 3, 1, QDate(2005, 12, 31), "1.00", "0.28");     // on End
    addDonation(t, 4, 1, QDate(2006, 1, 1), "1.00", "0.28");       // the day after End
    addDonation(t, 5, 2, QDate(2005, 6, 1), "1.00", "0.28");       // declaration ended: not claimable
    addDonation(t, 6, 3, QDate(2005, 6, 1), "1.00", "0.28");       // one-off donor
    addDonation(t, 7, 1, QDate(2005, 6, 1), "1.00", "0.28", true); // claimed before: keeps its day
    addDonation(t, 8, 99, QDate(2005, 6, 1), "1.00", "0.28");      // no such donor
    addSmall(t, 1, "Before", QDate(2004, 12, 1), QDate(2004, 12, 31), "5.00", "1.41");
    addSmall(t, 2, "Begun before Start", QDate(2004, 12, 1), QDate(2005, 1, 1), "5.00", "1.41");
    addSmall(t, 3, "On End", QDate(2005, 12, 1), QDate(2005, 12, 31), "5.00", "1.41");
    addSmall(t, 4, "Claimed", QDate(2005, 6, 1), QDate(2005, 6, 30), "5.00", "1.41", true);
    // Claim periods that end before End: the boxes decide, not the periods.
    ClaimPeriods periods;
    periods.append(QDate(2004, 4, 6), QDate(2005, 4, 5));
    t.prompter.expect(ReconcileText::Printed, Answer::Yes)
        .expect(ReconcileText::FullList, Answer::No)
        .expect(ReconcileText::Question(std::nullopt, t.s.DefaultDateFormat), Answer::Yes);

    QVERIFY(ReconcileClaim(t.s, nullptr, periods, QDate(2005, 1, 1), QDate(2005, 12, 31)));
    const QString day = "2010-06-01";
    QCOMPARE(claimedDays(t.s.Db, "[Donations]"),
             (QMap<int, QString>{{1, ""}, {2, day}, {3, day}, {4, ""}, {5, ""}, {6, day}, {7, "2009-01-01"}, {8, ""}}));
    QCOMPARE(claimedDays(t.s.Db, "[Small Donations]"), (QMap<int, QString>{{1, ""}, {2, day}, {3, day}, {4, ""}}));
    QVERIFY(t.prompter.done());
}

void TestReconcile::markingIsAllOrNothing()
{
    // The aggregated donations cannot be written (a trigger stands in for a full disk): the
    // donations marked a moment before are not left marked on their own.
    TestSession t(kToday);
    fixture(t);
    addDonation(t, 1, 1, QDate(2005, 6, 1), "1.00", "0.28");
    addSmall(t, 1, "Collection", QDate(2005, 6, 1), QDate(2005, 6, 30), "5.00", "1.41");
    t.s.Db.exec("CREATE TRIGGER refuse BEFORE UPDATE ON [Small Donations] BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    QVERIFY_THROWS_EXCEPTION(std::exception, MarkClaimed(t.s.Db, QDate(2005, 1, 1), QDate(2005, 12, 31), kToday));
    QCOMPARE(claimedDays(t.s.Db, "[Donations]").value(1), QString());

    t.s.Db.exec("DROP TRIGGER refuse");
    const MarkedCounts n = MarkClaimed(t.s.Db, QDate(2005, 1, 1), QDate(2005, 12, 31), kToday);
    QCOMPARE(n.donations, 1);
    QCOMPARE(n.aggregated, 1);
}

void TestReconcile::listingOrderAndHeader()
{
    TestSession t(kToday);
    fixture(t);
    t.addDonor(4, "Adams", "Zoë", "Dr", true, QDate(2000, 4, 6));
    addDonation(t, 1, 1, QDate(2004, 7, 1), "20.00", "5.64", false, "CHQ 101");
    addDonation(t, 2, 1, QDate(2004, 6, 1), "10.00", "2.82", false, "", "A fund name of 30 characters!");
    addDonation(t, 3, 4, QDate(2004, 9, 1), "1,234.50", "348.19");
    addDonation(t, 4, 2, QDate(2005, 1, 1), "99.00", "27.92"); // declaration ended: not listed
    addSmall(t, 1, "Later collection", QDate(2005, 2, 1), QDate(2005, 2, 28), "7.00", "1.97");
    addSmall(t, 2, "Earlier collection", QDate(2004, 5, 1), QDate(2004, 5, 31), "3.00", "0.84");
    RecordingPrintSurface r;
    PrintClaimListingPages(t.s, r, trustPeriods2005(), QDate(2000, 4, 6), kToday);
    // One section: the only period with donations.
    QCOMPARE(r.finishedDocuments(), std::vector<int>{1});

    const QStringList page = r.textsOnPage(1);
    QCOMPARE(page.mid(0, 8), (QStringList{"Charity Name: St Aldhelm's Trust", "Reference: XR12345",
                                          "Tax claim for donations from: 06/04/2004 up to: 05/04/2005  Claimed on "
                                          "01/06/2010",
                                          "Detailed listing of donations", "Name", "Date", "Ref.", "Fund"}));
    QCOMPARE(findOn(r, 1, "Charity Name: St Aldhelm's Trust")->fontSize, 14.0);
    QVERIFY(findOn(r, 1, "Detailed listing of donations")->bold);
    QCOMPARE(findOn(r, 1, "Amount")->x, 8950.0);
    QCOMPARE(findOn(r, 1, "Amount")->y, kBodyTop - 230);
    // Individual donations by surname, first names and date, then the collections by last day.
    QStringList names;
    for (const Text &x : r.texts())
        if (x.x == 1000 && x.y >= kBodyTop)
            names << x.text;
    QCOMPARE(names, (QStringList{"Adams, Dr Z", "Smith, Mr J R", "Smith, Mr J R", "Earlier collection",
                                 "Later collection", "Page "}));
    // Smith's earlier donation first: its date in the short form, its fund cut to 24.
    QCOMPARE(findOn(r, 1, "01/06/2004")->y, kBodyTop + 230);
    QCOMPARE(findOn(r, 1, "01/06/2004")->x, 4000.0);
    QCOMPARE(findOn(r, 1, "A fund name of 30 charac")->y, kBodyTop + 230);
    QCOMPARE(findOn(r, 1, "A fund name of 30 charac")->x, 6450.0);
    QCOMPARE(findOn(r, 1, "CHQ 101")->y, kBodyTop + 2 * 230);
    QCOMPARE(findOn(r, 1, "CHQ 101")->x, 5200.0);
    const auto big = findOn(r, 1, "1,234.50");
    QVERIFY(big);
    QCOMPARE(big->x, kEdge - 8 * 100);
    // The totals, bold, from the date column; the tax is what is stored.
    const auto total = findOn(r, 1, ReconcileText::TotalReceived);
    QVERIFY(total && total->bold);
    QCOMPARE(total->x, 4000.0);
    QCOMPARE(total->y, kBodyTop + 6 * 230);
    QCOMPARE(findOn(r, 1, "1,274.50")->y, total->y);
    QCOMPARE(findOn(r, 1, ReconcileText::TotalTax)->y, total->y + 2 * 230);
    QCOMPARE(findOn(r, 1, "359.46")->x, kEdge - 6 * 100);
    const auto footer = footerOn(r, 1, 1);
    QVERIFY(footer);
    QCOMPARE(footer->y, 16838 - kTop - 230);
    QVERIFY(footer->bold); // the totals' bold stays on
}

void TestReconcile::listingPageBreaks()
{
    TestSession t(kToday);
    fixture(t);
    // A page takes rows while y <= 16838 - 8 x 230 - 1440.18 = 13557.82: 44 rows from 3556.18.
    {
        Transaction tr(t.s.Db);
        for (int i = 1; i <= 45; ++i) {
            t.addDonor(100 + i, QString("Donor%1").arg(i, 3, 10, QChar('0')), "Ann", "Ms", false, {}, {}, true);
            addDonation(t, i, 100 + i, QDate(2004, 6, 1), "1.00", "0.25");
        }
        tr.commit();
    }
    RecordingPrintSurface r;
    PrintClaimListingPages(t.s, r, trustPeriods2005(), QDate(2000, 4, 6), kToday);
    QCOMPARE(r.finishedDocuments(), std::vector<int>{2});
    // The same listing as a real PDF to look at: QUILL_SCREENSHOTS=<folder> writes it there.
    if (const QString dir = qEnvironmentVariable("QUILL_SCREENSHOTS"); !dir.isEmpty()) {
        auto pdf = CreatePdfPrintSurface(dir + QStringLiteral("/claim-listing.pdf"));
        PrintClaimListingPages(t.s, *pdf, trustPeriods2005(), QDate(2000, 4, 6), kToday);
    }

    QCOMPARE(findOn(r, 1, "Donor044, Ms A")->y, kBodyTop + 43 * 230);
    const auto carried = findOn(r, 1, ReconcileText::CarriedForward);
    QVERIFY(carried && !carried->bold);
    QCOMPARE(carried->y, kBodyTop + 45 * 230);
    QCOMPARE(findOn(r, 1, "44.00")->x, kEdge - 5 * 100);
    QCOMPARE(findOn(r, 1, "44.00")->y, carried->y);
    const auto footer = footerOn(r, 1, 1);
    QVERIFY(footer && !footer->bold);
    QCOMPARE(footer->y, 16838 - kTop - 230);
    QCOMPARE(footer->x, 1000.0);

    QVERIFY(findOn(r, 2, "Detailed listing of donations"));
    const auto brought = findOn(r, 2, ReconcileText::BroughtForward);
    QVERIFY(brought && !brought->bold);
    QCOMPARE(brought->y, kBodyTop);
    QCOMPARE(findOn(r, 2, "44.00")->y, kBodyTop);
    QCOMPARE(findOn(r, 2, "Donor045, Ms A")->y, kBodyTop + 230);
    QVERIFY(findOn(r, 2, "45.00"));
    QVERIFY(findOn(r, 2, "11.25"));
    QVERIFY(footerOn(r, 2, 2)); // the section's last page has its footer too
    QCOMPARE(footerOn(r, 2, 2)->y, 16838 - kTop - 230);
}

void TestReconcile::listingFailingPartWayMarksNothing()
{
    TestSession t(kToday);
    fixture(t);
    addDonation(t, 1, 1, QDate(2004, 6, 1), "10.00", "2.82");
    addDonation(t, 2, 1, QDate(2005, 6, 1), "10.00", "2.82");
    bool aborted = false;
    OwnChooser chooser;
    chooser.make = [&] { return std::make_unique<FailingSurface>(30, &aborted); }; // on the second section
    t.s.printChooser = &chooser;
    t.prompter.expect(ReconcileText::Printed, Answer::Yes).expect(ReconcileText::FullList, Answer::Yes);

    QVERIFY_THROWS_EXCEPTION(PrintError, ReconcileClaim(t.s, nullptr, trustPeriods2005(), QDate(2000, 4, 6), kToday));
    QVERIFY(aborted);
    QVERIFY(t.prompter.done()); // "Do you wish to reconcile?" was never asked
    QCOMPARE(claimedDays(t.s.Db, "[Donations]"), (QMap<int, QString>{{1, ""}, {2, ""}}));
}

// The full listing printed to a PDF file on a disk that fills up: the listing is unreadable, so
// the claim is not marked, and no part of the file is left.
void TestReconcile::listingOnAFullDiskMarksNothing()
{
    TestSession t(kToday);
    fixture(t);
    for (int n = 1; n <= 400; ++n)
        addDonation(t, n, 1, QDate(2005, 6, 1).addDays(n % 200), "10.00", "2.82");
    quill::test::SmallDisk disk(16 * 1024);
    QUILL_REQUIRE_SMALL_DISK(disk);
    OwnChooser chooser;
    chooser.make = [&] { return CreatePdfPrintSurface(disk.path() + "/listing.pdf"); };
    t.s.printChooser = &chooser;
    t.prompter.expect(ReconcileText::Printed, Answer::Yes).expect(ReconcileText::FullList, Answer::Yes);

    QVERIFY_THROWS_EXCEPTION(PrintError, ReconcileClaim(t.s, nullptr, trustPeriods2005(), QDate(2000, 4, 6), kToday));
    QVERIFY(t.prompter.done()); // "Do you wish to reconcile?" was never asked
    QCOMPARE(t.s.Db.scalar("SELECT count(*) FROM [Donations] WHERE [Claimed?] <> 0").toInt(), 0);
    QCOMPARE(quill::test::FilesIn(disk.path()), QStringList());
}

QTEST_MAIN(TestReconcile)
#include "tst_reconcile.moc"
