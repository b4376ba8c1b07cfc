// The preview of every printed report: the same pages as Print, painted afresh each time the
// preview asks; nothing to show gives the report's own message and opens no preview; a failure
// while painting is told as a failed print would be.
#include "tests/support/RecordedPrint.h"
#include "tests/support/TestSession.h"
#include "engine/claims/ClaimOds.h"
#include "engine/claims/ClaimSchedule.h"
#include "engine/claims/Reconcile.h"
#include "engine/claims/TaxStatus.h"
#include "engine/core/PrintPreview.h"
#include "engine/donations/DonationListing.h"
#include "engine/regular/RegularList.h"
#include <QTest>

using namespace quill;
using namespace quill::test;
using Answer = Prompter::Answer;
using Buttons = Prompter::Buttons;
using Icon = Prompter::Icon;

namespace {

const QDate kStart(2000, 4, 6), kEnd(2009, 4, 5);

DonationSelection Selection()
{
    DonationSelection sel;
    sel.start = kStart;
    sel.end = kEnd;
    return sel;
}

ClaimPeriods Periods()
{
    ClaimPeriods p;
    p.append(QDate(2007, 4, 6), QDate(2008, 4, 5));
    p.append(QDate(2008, 4, 6), QDate(2009, 4, 5));
    return p;
}

const QDate kToday(2010, 6, 1);

// Enough rows failing the schedule's checks for their list to run over more than one page.
ScheduleReview FailingRows()
{
    ScheduleReview review;
    for (int i = 1; i <= 90; ++i)
        review.problems.push_back(
            {QStringLiteral("Donor %1").arg(i), QDate(2009, 3, 1), Money::fromPounds(i), ScheduleRule::HouseMissing});
    review.failingRows = 90;
    review.aggregatedGiftLimit = Money::fromPounds(20);
    return review;
}

// One report's Print and Preview, as its window calls them.
struct Report {
    std::function<void(TestSession &)> print;
    std::function<void(TestSession &)> preview;
};

Report ReportNamed(const QString &name)
{
    if (name == QLatin1String("donation listing"))
        return {[](TestSession &t) {
                    SelectDonations(t.s.Db, SelectionSql(Selection()));
                    PrintDonationListing(t.s, nullptr, [] { return SelectionSql(Selection()); },
                                         {true, ClaimFilter::Unclaimed, kStart, kEnd});
                },
                [](TestSession &t) {
                    SelectDonations(t.s.Db, SelectionSql(Selection()));
                    PreviewDonationListing(t.s, nullptr, [] { return SelectionSql(Selection()); },
                                           {true, ClaimFilter::Unclaimed, kStart, kEnd});
                }};
    if (name == QLatin1String("claim schedule"))
        return {[](TestSession &t) { PrintClaim(t.s, nullptr, Periods(), kStart, kEnd); },
                [](TestSession &t) { PreviewClaim(t.s, nullptr, Periods(), kStart, kEnd); }};
    if (name == QLatin1String("detailed listing"))
        return {[](TestSession &t) {
                    // Printed on the way to reconciling; the claim is then left unmarked.
                    t.prompter.expect(ReconcileText::Printed, Answer::Yes)
                        .expect(ReconcileText::FullList, Answer::Yes)
                        .expect(ReconcileText::Question(std::nullopt, t.s.DefaultDateFormat), Answer::No);
                    ReconcileClaim(t.s, nullptr, Periods(), kStart, kEnd);
                },
                [](TestSession &t) { PreviewClaimListing(t.s, nullptr, Periods(), kStart, kEnd); }};
    if (name == QLatin1String("schedule checks list"))
        return {[](TestSession &t) { PrintScheduleReview(t.s, nullptr, FailingRows()); },
                [](TestSession &t) { PreviewScheduleReview(t.s, nullptr, FailingRows()); }};
    return {[](TestSession &t) { PrintPlanList(t.s, nullptr); }, [](TestSession &t) { PreviewPlanList(t.s, nullptr); }};
}

// A printer that goes away on the second page, keeping count of how its documents ended.
class FailingPrinter : public PrintChooser {
public:
    class Surface : public RecordingPrintSurface {
    public:
        explicit Surface(FailingPrinter &owner) : m_owner(owner) {}

    protected:
        void breakPage() override
        {
            RecordingPrintSurface::breakPage();
            throw PrintError(QStringLiteral("The printer Office reported an error"));
        }
        void finishDocument() override { ++m_owner.finished; }
        void abortDocument() override { ++m_owner.aborted; }

    private:
        FailingPrinter &m_owner;
    };
    std::unique_ptr<PrintSurface> choosePrinter(QObject *) override { return std::make_unique<Surface>(*this); }
    int finished = 0;
    int aborted = 0;
};

void AddReports()
{
    QTest::addColumn<QString>("report");
    for (const char *name :
         {"donation listing", "claim schedule", "detailed listing", "regular donations list", "schedule checks list"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

} // namespace

class TestPrintPreview : public QObject {
    Q_OBJECT
private slots:
    void previewPaintsWhatPrints_data() { AddReports(); }
    void previewPaintsWhatPrints();
    void nothingToShowOpensNoPreview_data();
    void nothingToShowOpensNoPreview();
    void failureWhilePaintingIsToldAsForPrint_data();
    void failureWhilePaintingIsToldAsForPrint();
    void printerFailingPartWayIsAbandoned_data();
    void printerFailingPartWayIsAbandoned();
    void printedClaimWithNothingInItIsNotRecorded();
    void firstOutputIsEnoughToKnow();
};

void TestPrintPreview::previewPaintsWhatPrints()
{
    QFETCH(QString, report);
    TestSession t(kToday);
    FillForReports(t);
    RecordingPrintChooser chooser;
    RecordingPreviewer previewer;
    previewer.paintsPerPreview = 2; // laid out, then printed from the preview
    t.s.printChooser = &chooser;
    t.s.printPreviewer = &previewer;

    ReportNamed(report).print(t);
    ReportNamed(report).preview(t);
    QVERIFY(t.prompter.done());
    QCOMPARE(int(chooser.jobs.size()), 1);
    const QStringList printed = chooser.jobs.front();
    // A finished document of more than one page, so page breaks are compared too.
    QVERIFY2(printed.last().startsWith(QStringLiteral("finished ")) &&
                 !printed.last().startsWith(QStringLiteral("finished 1,")),
             qPrintable(printed.last()));
    QCOMPARE(previewer.previews, 1);
    QCOMPARE(previewer.paints.size(), 2);
    QCOMPARE(previewer.paints[0], printed);
    QCOMPARE(previewer.paints[1], printed);
}

void TestPrintPreview::nothingToShowOpensNoPreview_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("message");
    QTest::addColumn<Icon>("icon");
    QTest::addColumn<QString>("title");
    QTest::newRow("donation listing") << "donation listing"
                                      << "No information to print" << Icon::Exclamation << "View/Amend Donations";
    QTest::newRow("claim schedule") << "claim schedule"
                                    << "No information to print" << Icon::Exclamation << "";
    QTest::newRow("detailed listing") << "detailed listing"
                                      << "No information to print" << Icon::Exclamation << "";
    QTest::newRow("regular donations list") << "regular donations list"
                                            << "Nothing to print" << Icon::None << "";
}

void TestPrintPreview::nothingToShowOpensNoPreview()
{
    QFETCH(QString, report);
    QFETCH(QString, message);
    QFETCH(Icon, icon);
    QFETCH(QString, title);
    TestSession t(kToday);
    t.addDonor(1, QStringLiteral("Smith"));
    RecordingPreviewer previewer;
    t.s.printPreviewer = &previewer;
    t.prompter.expect(message, Answer::Ok, Buttons::Ok, icon, title);
    ReportNamed(report).preview(t);
    QVERIFY(t.prompter.done());
    QCOMPARE(previewer.previews, 0);
}

void TestPrintPreview::failureWhilePaintingIsToldAsForPrint_data()
{
    QTest::addColumn<QString>("report");
    for (const char *name :
         {"donation listing", "claim schedule", "detailed listing", "regular donations list", "schedule checks list"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestPrintPreview::failureWhilePaintingIsToldAsForPrint()
{
    // The printer chosen from the preview goes away part-way: the preview closes and the
    // report says what its Print says, with the printer's words in the details.
    class FailingPreviewer : public PrintPreviewer {
    public:
        void preview(QObject *, const std::function<void(PrintSurface &)> &paint) override
        {
            RecordingPrintSurface r;
            paint(r);
            throw PrintError(QStringLiteral("The printer Office reported an error"));
        }
    };
    QFETCH(QString, report);
    TestSession t(kToday);
    FillForReports(t);
    FailingPreviewer previewer;
    t.s.printPreviewer = &previewer;
    t.prompter.expect(QStringLiteral("Operation abandoned"), Answer::Ok, Buttons::Ok, Icon::Exclamation);
    ReportNamed(report).preview(t);
    QVERIFY(t.prompter.done());
    QCOMPARE(t.prompter.details(), QStringList{QStringLiteral("The printer Office reported an error")});
}

void TestPrintPreview::printerFailingPartWayIsAbandoned_data()
{
    QTest::addColumn<QString>("report");
    for (const char *name : {"donation listing", "claim schedule", "regular donations list", "schedule checks list"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestPrintPreview::printerFailingPartWayIsAbandoned()
{
    // Every report's Print ends a failed job alike: nothing of it printed, the job given up,
    // "Operation abandoned" with the printer's words in the details, and (for the claim) no
    // claim recorded for a schedule that never came out.
    QFETCH(QString, report);
    TestSession t(kToday);
    FillForReports(t);
    FailingPrinter printer;
    t.s.printChooser = &printer;
    t.prompter.expect(QStringLiteral("Operation abandoned"), Answer::Ok, Buttons::Ok, Icon::Exclamation);
    ReportNamed(report).print(t);
    QVERIFY(t.prompter.done());
    QCOMPARE(t.prompter.details(), QStringList{QStringLiteral("The printer Office reported an error")});
    QCOMPARE(printer.finished, 0);
    QCOMPARE(printer.aborted, 1);
    QCOMPARE(t.s.Db.scalar(QStringLiteral("SELECT count(*) FROM [Claims]")).toInt(), 0);
}

void TestPrintPreview::printedClaimWithNothingInItIsNotRecorded()
{
    // Printing a claim whose periods hold no donation says so, as its preview does, and
    // records no claim of nothing.
    TestSession t(kToday);
    t.addDonor(1, QStringLiteral("Smith"));
    RecordingPrintChooser chooser;
    t.s.printChooser = &chooser;
    t.prompter.expect(QStringLiteral("No information to print"), Answer::Ok, Buttons::Ok, Icon::Exclamation);
    ReportNamed(QStringLiteral("claim schedule")).print(t);
    QVERIFY(t.prompter.done());
    QCOMPARE(chooser.jobs.size(), size_t(1));
    QCOMPARE(chooser.jobs.front(), QStringList{QStringLiteral("finished , aborted 0")});
    QCOMPARE(t.s.Db.scalar(QStringLiteral("SELECT count(*) FROM [Claims]")).toInt(), 0);
}

void TestPrintPreview::firstOutputIsEnoughToKnow()
{
    // Asking whether a report has anything stops it at its first line: nothing after that
    // runs, and no page is ended.
    int linesDrawn = 0;
    QVERIFY(DrawsAnything([&](PrintSurface &p) {
        for (int i = 0; i < 1000; ++i) {
            p.Print({QStringLiteral("line")});
            ++linesDrawn;
        }
        p.EndDoc();
    }));
    QCOMPARE(linesDrawn, 0);
    QVERIFY(!DrawsAnything([](PrintSurface &p) {
        p.SetFontSize(12);
        p.Print(); // a move, nothing drawn
        p.NewPage();
        p.EndDoc();
    }));
}

QTEST_MAIN(TestPrintPreview)
#include "tst_printpreview.moc"
