// Sums of money up to 99,999,999.99 (and their totals) in every list line and printed report
// that shows money: each figure is shown whole, never cut to its column, never run together
// with the figure or text before it, and on paper never drawn over its neighbour.
#include "tests/support/TestSession.h"
#include "engine/claims/ClaimHistory.h"
#include "engine/claims/ClaimLines.h"
#include "engine/claims/ClaimSchedule.h"
#include "engine/claims/Reconcile.h"
#include "engine/core/Dates.h"
#include "engine/core/Format.h"
#include "engine/core/RecordingPrintSurface.h"
#include "engine/donations/Acknowledge.h"
#include "engine/donations/DonationListing.h"
#include "engine/donations/SmallDonations.h"
#include "engine/donations/ViewDonations.h"
#include "engine/regular/RegularList.h"
#include "engine/regular/RegularPlans.h"
#include <QRegularExpression>
#include <QTest>

using namespace quill;
using namespace quill::test;
using Text = RecordingPrintSurface::Text;

namespace {

const Money kBig = Money::fromPence(9'999'999'999);    // 99,999,999.99
const Money kBigTax = Money::fromPence(2'499'999'999); // 24,999,999.99

// A donor whose fund fills every column it stands in, with two of the largest donations (one claimed, so
// the view's claimed list shows it), a plan and an aggregated donation of the same size.
void Register(TestSession &t)
{
    t.s.CharityName = QStringLiteral("St Aldhelm's Trust");
    t.setRate(2004, 22);
    t.addDonor(1, QStringLiteral("Smythe"), QStringLiteral("Ann"), QStringLiteral("Mrs"), true, QDate(2000, 4, 6));
    const QString fund = QStringLiteral("Bell Restoration Fund, 2003-2004"); // all 32 characters
    t.addDonation({.number = 1,
                   .donor = 1,
                   .date = QDate(2003, 6, 1),
                   .amount = kBig.format(),
                   .tax = kBigTax.format(),
                   .reference = QStringLiteral("A1"),
                   .fund = fund});
    t.addDonation({.number = 2,
                   .donor = 1,
                   .date = QDate(2003, 7, 1),
                   .amount = kBig.format(),
                   .tax = kBigTax.format(),
                   .reference = QStringLiteral("A2"),
                   .fund = fund});
    t.s.Db.exec(QStringLiteral("INSERT INTO [Regular Donations] ([RD Reference], [Donor Number], [Next Payment], "
                               "[Number of Payments], [Interval], [Reference], [Fund], [Amount]) "
                               "VALUES (1, 1, '2005-04-01', 0, 'm', 'SO1', 'Bell Restoration Fd', ?)"),
                {kBig.toDb()});
    t.addSmallDonation({.number = 1,
                        .details = QStringLiteral("Collection plates"),
                        .from = QDate(2003, 6, 1),
                        .to = QDate(2003, 6, 30),
                        .amount = kBig.format(),
                        .tax = kBigTax.format(),
                        .fund = QStringLiteral("Bell Restoratio")});
}

// The figure appears whole in the line, with a blank (or the line's start) before it.
void WholeAndApart(const QString &line, const Money &figure)
{
    const QString text = figure.format();
    const qsizetype at = line.indexOf(text);
    QVERIFY2(at >= 0, qPrintable(QStringLiteral("%1 is not whole in \"%2\"").arg(text, line)));
    QVERIFY2(at == 0 || line[at - 1] == u' ', qPrintable(QStringLiteral("%1 runs on from \"%2\"").arg(text, line)));
    QVERIFY2(at + text.size() == line.size() || !line[at + text.size()].isDigit(), qPrintable(line));
}

bool IsFigure(const QString &text)
{
    static const QRegularExpression figure(QStringLiteral("^-?[0-9]{1,3}(,[0-9]{3})*\\.[0-9]{2}$"));
    return figure.match(text.trimmed()).hasMatch();
}

// Every figure of the document whole, and no two texts of one line drawn over each other
// (blanks at either end of a padded text take no room on the paper).
void NothingOverlaps(const RecordingPrintSurface &r, const QList<Money> &figures)
{
    QStringList printed;
    for (const Text &t : r.texts())
        printed << t.text.trimmed();
    for (const Money &m : figures)
        QVERIFY2(printed.contains(m.format()), qPrintable(m.format() + " is not printed whole: " + printed.join(u'|')));
    // Where the ink of a text begins and ends.
    const auto ink = [](const Text &t) {
        const double w = RecordingPrintSurface::CharWidth(t.fontSize);
        qsizetype lead = 0;
        while (lead < t.text.size() && t.text[lead] == u' ')
            ++lead;
        const double start = t.x + w * double(lead);
        return std::pair{start, start + w * double(t.text.trimmed().size())};
    };
    for (const Text &a : r.texts()) {
        for (const Text &b : r.texts()) {
            if (&a == &b || a.page != b.page || a.y != b.y || a.text.trimmed().isEmpty() ||
                b.text.trimmed().isEmpty() || ink(a).first > ink(b).first)
                continue;
            QVERIFY2(ink(a).second <= ink(b).first,
                     qPrintable(QStringLiteral("\"%1\" (to %2) runs into \"%3\" (from %4) on page %5")
                                    .arg(a.text.trimmed())
                                    .arg(ink(a).second)
                                    .arg(b.text.trimmed())
                                    .arg(ink(b).first)
                                    .arg(a.page)));
        }
    }
    // A figure drawn smaller than the list's 10 points still has room to be read.
    for (const Text &t : r.texts())
        if (IsFigure(t.text))
            QVERIFY2(t.fontSize >= 6, qPrintable(t.text));
}

} // namespace

class TestBigFigures : public QObject {
    Q_OBJECT
private slots:
    void rightFigure_data();
    void rightFigure();
    void listLines();
    void printedReports();
};

void TestBigFigures::rightFigure_data()
{
    QTest::addColumn<QString>("figure");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("shown");
    QTest::newRow("shorter: right-aligned") << "10.00" << 8 << "   10.00";
    QTest::newRow("one short: one blank") << "1,000.00" << 9 << " 1,000.00";
    QTest::newRow("as long: a blank before it") << "1,000.00" << 8 << " 1,000.00";
    QTest::newRow("longer: whole, a blank before it") << "99,999,999.99" << 12 << " 99,999,999.99";
}

void TestBigFigures::rightFigure()
{
    QFETCH(QString, figure);
    QFETCH(int, width);
    QFETCH(QString, shown);
    QCOMPARE(RightFigure(figure, width), shown);
}

void TestBigFigures::listLines()
{
    TestSession t;
    Register(t);
    const Money total = kBig + kBig, totalTax = kBigTax + kBigTax;

    // The donation view: its lines and its summaries.
    DonationSelection sel;
    sel.start = QDate(2000, 4, 6);
    sel.end = QDate(2005, 3, 7);
    const DonationKeys keys = SelectDonations(t.s.Db, SelectionSql(sel));
    QCOMPARE(keys.total, total);
    const QString line = DonationLineText(t.s.Db, 1, kShortDateFormat);
    WholeAndApart(line, kBig);
    WholeAndApart(line, kBigTax);
    for (SummaryKind kind : {SummaryKind::Fund, SummaryKind::Donor}) {
        for (const SummaryLine &l : SummaryLines(t.s.Db, kind)) {
            WholeAndApart(SummaryLineText(l), total);
            WholeAndApart(SummaryLineText(l), totalTax);
        }
    }
    // The claim window: a period's totals, a donor's line and an aggregated donation's line.
    const QString period = ClaimPeriodLine(QDate(2003, 4, 6), QDate(2004, 4, 5), {total, totalTax}, kShortDateFormat);
    WholeAndApart(period, total);
    WholeAndApart(period, totalTax);
    ClaimDonorLine donor{QStringLiteral("Mrs"),
                         QStringLiteral("Featherstonehaugh-Smythe"),
                         QStringLiteral("Araminta"),
                         QString(),
                         total,
                         totalTax,
                         QDate(2003, 7, 1)};
    WholeAndApart(ClaimDonorListLine(donor, kShortDateFormat), total);
    WholeAndApart(ClaimDonorListLine(donor, kShortDateFormat), totalTax);
    ClaimSmallLine small{1,
                         QStringLiteral("Collection plates at every service, and"),
                         QString(),
                         QDate(2003, 6, 1),
                         QDate(2003, 6, 30),
                         kBig,
                         kBigTax};
    WholeAndApart(ClaimSmallListLine(small, kShortDateFormat), kBig);
    WholeAndApart(ClaimSmallListLine(small, kShortDateFormat), kBigTax);
    // Claim history.
    Claim claim;
    claim.TotalAmount = total;
    claim.MinDate = QDate(2003, 6, 1);
    claim.MaxDate = QDate(2003, 7, 1);
    claim.DateClaimed = QDate(2004, 12, 1);
    WholeAndApart(claim.AsString(kShortDateFormat), total);
    // Acknowledgements, the plan list and the aggregated donations.
    WholeAndApart(AcknowledgeLine(t.s, 1), kBig);
    const std::vector<PlanListLine> plans = PlanListLines(t.s, PlanFilter{});
    QCOMPARE(plans.size(), size_t(1));
    WholeAndApart(plans.front().text, kBig);
    WholeAndApart(SmallDonationLineText(*ReadSmallDonation(t.s.Db, 1), kShortDateFormat), kBig);
}

void TestBigFigures::printedReports()
{
    TestSession t;
    Register(t);
    const Money total = kBig + kBig, totalTax = kBigTax + kBigTax;
    DonationSelection sel;
    sel.start = QDate(2000, 4, 6);
    sel.end = QDate(2005, 3, 7);
    SelectDonations(t.s.Db, SelectionSql(sel));
    {
        RecordingPrintSurface r;
        QVERIFY(
            PrintDonationListingPages(t.s, r, SelectionSql(sel), {true, ClaimFilter::Unclaimed, sel.start, sel.end}));
        NothingOverlaps(r, {kBig, kBigTax, total, totalTax});
    }
    const ClaimSpan span{QDate(2003, 4, 6), QDate(2004, 4, 5), QDate(2003, 4, 6), QDate(2004, 4, 5)};
    {
        RecordingPrintSurface r;
        PrintClaimSchedule(t.s, r, span, ClaimDonorLines(t.s.Db, span), ClaimSmallLines(t.s.Db, span));
        NothingOverlaps(r, {total, kBig, total + kBig, totalTax + kBigTax});
    }
    {
        RecordingPrintSurface r;
        PrintClaimListing(t.s, r, span.periodStart, span.periodEnd, QDate(2005, 3, 7), ListingDonations(t.s, span),
                          ListingSmallDonations(t.s.Db, span));
        NothingOverlaps(r, {kBig, total + kBig, totalTax + kBigTax});
    }
    {
        RecordingPrintSurface r;
        QVERIFY(PrintPlanListPages(t.s, r));
        NothingOverlaps(r, {kBig});
    }
}

QTEST_MAIN(TestBigFigures)
#include "tst_bigfigures.moc"
