// Top-ups in a claim: the claim window's figures are the ones recorded; a limit that cut a year once
// lets the rest be claimed later and never twice; Reconcile, UnReconcile and a withdrawn claim
// carry the collections with the claim's other rows; a year out of time takes nothing.
#include "tests/support/TestSession.h"
#include "engine/claims/ClaimHistory.h"
#include "engine/claims/ClaimRecord.h"
#include "engine/claims/ClaimSchedule.h"
#include "engine/claims/Reconcile.h"
#include "engine/claims/TaxStatus.h"
#include "engine/core/RecordingPrintSurface.h"
#include "engine/core/Settings.h"
#include "engine/claims/ClaimSelection.h"
#include "engine/claims/ClaimTopUps.h"
#include "engine/claims/Collections.h"
#include "engine/core/Database.h"
#include "engine/core/Dates.h"
#include "engine/core/TaxRules.h"
#include <QTest>

using namespace quill;
using quill::test::TestSession;

namespace {

const QDate kToday(2025, 12, 1);
// The tax year ended 5 April 2025.
const QDate kYearStart(2024, 4, 6), kYearEnd(2025, 4, 5);

Money Pounds(const char *text)
{
    return *Money::parse(QString::fromLatin1(text));
}

struct Fixture {
    TestSession t{kToday};
    int nextDonation = 1;

    Fixture()
    {
        t.setRate(2024, 20);
        t.setRate(2025, 20);
        t.setRate(2026, 20);
        t.addDonor(1, QStringLiteral("Smith"), QStringLiteral("Ann"), QStringLiteral("Ms"), true, QDate(2020, 1, 1));
    }
    void building(int number, const QString &name)
    {
        t.s.Db.exec(QStringLiteral("INSERT INTO [Community Buildings] ([Building Number], [Name], [Address], "
                                   "[Postcode]) VALUES (?, ?, '1 Church Lane', 'AB1 2CD')"),
                    {number, name});
    }
    void collection(QDate date, const char *amount, int building = 0)
    {
        Collection c;
        c.date = date;
        c.amount = Pounds(amount);
        c.building = building;
        QVERIFY2(CollectionProblem(t.s.Db, c, kToday).isEmpty(), qPrintable(CollectionProblem(t.s.Db, c, kToday)));
        AddCollection(t.s.Db, c);
    }
    void giftAid(QDate date, const char *amount)
    {
        t.addDonation(nextDonation++, 1, date, QString::fromLatin1(amount));
    }
    std::vector<ClaimSpan> spans(QDate start, QDate end) const { return {ClaimSpan{start, end, start, end}}; }
    ClaimTopUps preview(QDate start = kYearStart, QDate end = kYearEnd)
    {
        return PreviewClaimTopUps(t.s.Db, start, end, spans(start, end), kToday);
    }
    qint32 record(QDate start = kYearStart, QDate end = kYearEnd)
    {
        ClaimContent c;
        c.start = start;
        c.end = end;
        c.spans = spans(start, end);
        c.form = ClaimForm::Printed;
        return RecordClaim(t.s.Db, c, kToday).claim.number;
    }
    qint64 count(const QString &where, const QVariantList &binds = {})
    {
        return t.s.Db.scalar(QStringLiteral("SELECT count(*) FROM [Collections] WHERE ") + where, binds).toLongLong();
    }
};

// The figures a test compares: per year and place, what was claimed and the top-up.
QStringList Figures(const ClaimTopUps &topUps)
{
    QStringList out;
    for (const ClaimTopUpYear &y : topUps.years)
        for (const TopUpPlace &p : y.places)
            if (!p.claimed.isZero())
                out << QStringLiteral("%1 %2 %3 %4")
                           .arg(y.taxYearEnded)
                           .arg(p.building)
                           .arg(p.claimed.format(), p.topUp.format());
    return out;
}

} // namespace

class TestClaimTopUps : public QObject {
    Q_OBJECT
private slots:
    // A claim a treasurer checks by hand. Gift Aid: 1,000.00 given in 2024-25 and 300.00 in
    // 2025-26, tax 325.00. Collections: 5,000.00 in 2024-25, all of it claimable (under 8,000.00
    // and under ten times 1,000.00), top-up 1,250.00; 3,500.00 in 2025-26, cut by the matching rule
    // to ten times 300.00 = 3,000.00, top-up 750.00. In all 8,000.00 claimed on, top-up 2,000.00.
    // The printed schedule's last page shows those figures, the claim records them, Reconcile marks
    // every collection claimed, and the history shows the top-up beside the Gift Aid.
    void claimWithGiftAidAndTopUpEndToEnd()
    {
        Fixture f;
        f.giftAid(QDate(2024, 6, 1), "600.00");
        f.giftAid(QDate(2024, 11, 1), "400.00");
        f.giftAid(QDate(2025, 6, 1), "300.00");
        f.t.s.Db.exec(QStringLiteral("UPDATE [Donations] SET [Tax Recoverable] = [Amount] / 4"));
        for (const auto &[date, amount] : std::vector<std::pair<QDate, const char *>>{{QDate(2024, 5, 5), "1,800.00"},
                                                                                      {QDate(2024, 9, 1), "1,700.00"},
                                                                                      {QDate(2025, 3, 2), "1,500.00"},
                                                                                      {QDate(2025, 5, 4), "2,000.00"},
                                                                                      {QDate(2025, 10, 5), "1,500.00"}})
            f.collection(date, amount);

        f.t.s.CharityName = QStringLiteral("St Aldhelm's Trust");
        SetParameter(f.t.s.Db, Param::TaxReference, QStringLiteral("XR12345"));
        const QDate start = kYearStart, end = kToday;
        const ClaimPeriods periods = ClaimPeriodsFor(QStringLiteral("Trust"), QString(), kToday, f.t.prompter);
        RecordingPrintSurface r;
        PrintClaimPages(f.t.s, r, periods, start, end);
        QStringList page;
        int lastPage = 0;
        for (const auto &t : r.texts())
            lastPage = std::max(lastPage, t.page);
        for (const auto &t : r.texts())
            if (t.page == lastPage)
                page << t.text.trimmed();
        QCOMPARE(page.mid(0, 3), (QStringList{QStringLiteral("Charity Name: St Aldhelm's Trust"),
                                              QStringLiteral("Reference: XR12345"), ScheduleText::TopUpHeading}));
        const QStringList expected{
            "2024-25 (basic rate 20%)", "Anywhere", "5,000.00", "0.00", "5,000.00", "1,250.00",
            "2025-26 (basic rate 20%)", "Anywhere", "3,500.00", "0.00", "3,000.00", "750.00",
        };
        QStringList figures;
        for (const QString &text : page)
            if (expected.contains(text))
                figures << text;
        QCOMPARE(figures, expected);
        QVERIFY2(page.join(' ').contains(QStringLiteral("ten times")), qPrintable(page.join('|')));
        QCOMPARE(page.mid(page.size() - 3),
                 (QStringList{ScheduleText::TopUpTotal, QStringLiteral("8,000.00"), QStringLiteral("2,000.00")}));

        ClaimContent c;
        c.start = start;
        c.end = end;
        c.form = ClaimForm::Printed;
        for (int i = 0; i < periods.PeriodCount(); ++i)
            c.spans.push_back(PeriodSpan(periods, i, start, end));
        const RecordedClaim recorded = RecordClaim(f.t.s.Db, c, kToday);
        QCOMPARE(recorded.claim.tax.format(), QStringLiteral("325.00"));
        QCOMPARE(Figures(RecordedClaimTopUps(f.t.s.Db, recorded.claim.number)),
                 (QStringList{"2025 0 5,000.00 1,250.00", "2026 0 3,000.00 750.00"}));

        QVERIFY2(ReconcileText::Question(recorded.claim, QStringLiteral("dd/mm/yyyy"))
                     .endsWith(QStringLiteral("holds 3 donations, 1,300.00 in all, and 5 collections of small "
                                              "donations with a top-up of 2,000.00: these will be marked as claimed.")),
                 qPrintable(ReconcileText::Question(recorded.claim, QStringLiteral("dd/mm/yyyy"))));
        const ClaimMarked marked = MarkClaimRecord(f.t.s.Db, recorded.claim.number, kToday);
        QCOMPARE(marked.donations, 3);
        QCOMPARE(marked.collections, 5);
        const std::vector<Claim> history = LoadClaims(f.t.s.Db);
        QCOMPARE(history.size(), size_t(1));
        QCOMPARE(history[0].TotalAmount.format(), QStringLiteral("1,300.00"));
        QCOMPARE(history[0].TopUp.format(), QStringLiteral("2,000.00"));
        QVERIFY(history[0].AsString(QStringLiteral("dd/mm/yyyy")).endsWith(QStringLiteral("  top-up 2,000.00")));
    }

    // The matching rule cuts a year: the claim window says so, the claim records exactly what it
    // showed, and Reconcile marks the collections with the donations. Later Gift Aid in the same
    // year lets the rest be claimed; what was claimed before is not claimed again.
    void matchingRuleCutsThenTheRestIsClaimedLater()
    {
        Fixture f;
        f.giftAid(QDate(2024, 6, 1), "100.00");
        f.collection(QDate(2024, 5, 5), "900.00");
        f.collection(QDate(2025, 3, 2), "600.00");
        f.collection(QDate(2025, 5, 4), "50.00"); // the next year: after the claim's end

        const ClaimTopUps shown = f.preview();
        QCOMPARE(Figures(shown), QStringList{"2025 0 1,000.00 250.00"});
        QCOMPARE(shown.years.size(), size_t(1));
        QCOMPARE(shown.years[0].collected.format(), QStringLiteral("1,500.00"));
        QCOMPARE(shown.years[0].giftAid.format(), QStringLiteral("100.00"));
        QVERIFY2(shown.years[0].notes.join(' ').contains(QStringLiteral("ten times")),
                 qPrintable(shown.years[0].notes.join('|')));
        QCOMPARE(TopUpSummary(shown), QStringLiteral("Top-up claimed on 1,000.00 of small donations: 250.00."));

        // Read before the claim is made (the claim sent online needs its figures first): the same
        // figures, and nothing left behind.
        ClaimContent c;
        c.start = kYearStart;
        c.end = kYearEnd;
        c.spans = f.spans(kYearStart, kYearEnd);
        QStringList momentary;
        WithClaimRecordedForAMoment(f.t.s.Db, c, kToday,
                                    [&](qint32 number) { momentary = Figures(RecordedClaimTopUps(f.t.s.Db, number)); });
        QCOMPARE(momentary, Figures(shown));
        QCOMPARE(f.t.s.Db.scalar(QStringLiteral("SELECT count(*) FROM [Claims]")).toInt(), 0);
        QCOMPARE(f.count(QStringLiteral("[Claim Number] IS NOT NULL")), 0);

        const qint32 first = f.record();
        QVERIFY(first > 0);
        QCOMPARE(Figures(RecordedClaimTopUps(f.t.s.Db, first)), Figures(shown));
        QCOMPARE(f.count(QStringLiteral("[Claim Number] = ?"), {first}), 2);

        const ClaimMarked marked = MarkClaimRecord(f.t.s.Db, first, kToday);
        QCOMPARE(marked.donations, 1);
        QCOMPARE(marked.collections, 2);
        QCOMPARE(f.count(QStringLiteral("[Claimed?] <> 0")), 2);

        // Nothing new: a claim of the same year has nothing to take.
        QVERIFY(f.preview().empty());

        // 60.00 more Gift Aid and a 10.00 collection: ten times 160.00 is 1,600.00, above the
        // 1,510.00 collected, so the rest of the year is claimed: 1,510.00 less 1,000.00.
        f.giftAid(QDate(2025, 3, 20), "60.00");
        f.collection(QDate(2025, 3, 30), "10.00");
        QCOMPARE(Figures(f.preview()), QStringList{"2025 0 510.00 127.50"});
        const qint32 second = f.record();
        QCOMPARE(Figures(RecordedClaimTopUps(f.t.s.Db, second)), QStringList{"2025 0 510.00 127.50"});
        // The window, shown again, offers the same claim (a new one would replace it), not twice.
        QCOMPARE(Figures(f.preview()), QStringList{"2025 0 510.00 127.50"});
    }

    // Places are kept apart: two buildings from 6 April 2017 are claimed per building, and the
    // claim records each with its building's number.
    void buildingsAreRecordedPerBuilding()
    {
        Fixture f;
        f.building(7, QStringLiteral("Church Hall"));
        f.building(9, QStringLiteral("Village Hall"));
        f.giftAid(QDate(2024, 6, 1), "2,000.00");
        f.collection(QDate(2024, 7, 1), "9,000.00", 7);
        f.collection(QDate(2024, 8, 1), "3,000.00", 9);
        f.collection(QDate(2024, 9, 1), "200.00");
        // By buildings (8,000.00 + 3,000.00) is more than anywhere (8,000.00): what was collected
        // outside the buildings is then not claimed, and stays free.
        const qint32 number = f.record();
        QCOMPARE(Figures(RecordedClaimTopUps(f.t.s.Db, number)),
                 (QStringList{"2025 7 8,000.00 2,000.00", "2025 9 3,000.00 750.00"}));
        const ClaimTopUps recorded = RecordedClaimTopUps(f.t.s.Db, number);
        QCOMPARE(recorded.years[0].places[0].where, QStringLiteral("Church Hall"));
        QCOMPARE(f.count(QStringLiteral("[Claim Number] = ?"), {number}), 2);
        QCOMPARE(f.count(QStringLiteral("[Claim Number] IS NULL")), 1);
    }

    // With buildings whose own limits give less than one yearly sum, the year is claimed as one
    // sum: one line naming no building, and it takes every collection of the year.
    void yearClaimedAsOneSumNamesNoBuilding()
    {
        Fixture f;
        f.building(7, QStringLiteral("Church Hall"));
        f.building(9, QStringLiteral("Village Hall"));
        f.giftAid(QDate(2024, 6, 1), "2,000.00");
        f.collection(QDate(2024, 7, 1), "3,000.00", 7);
        f.collection(QDate(2024, 8, 1), "2,000.00", 9);
        f.collection(QDate(2024, 9, 1), "4,000.00");
        const ClaimTopUps shown = f.preview();
        QCOMPARE(shown.years[0].places.size(), size_t(1));
        QCOMPARE(shown.years[0].places[0].where, QStringLiteral("Anywhere"));
        const qint32 number = f.record();
        QCOMPARE(Figures(RecordedClaimTopUps(f.t.s.Db, number)), QStringList{"2025 0 8,000.00 2,000.00"});
        QCOMPARE(f.count(QStringLiteral("[Claim Number] = ?"), {number}), 3);
    }

    // The two-year limit: a year whose limit passed takes nothing and says so; a claim with only
    // such collections and no Gift Aid is not recorded.
    void yearOutOfTimeTakesNothing()
    {
        Fixture f;
        f.t.setRate(2023, 20);
        f.collection(QDate(2022, 6, 1), "300.00"); // 2022-23: claimable until 5 April 2025
        const ClaimTopUps shown = f.preview(QDate(2022, 4, 6), kYearEnd);
        QCOMPARE(shown.years.size(), size_t(1));
        QVERIFY(shown.years[0].beyondTimeLimit);
        QVERIFY(shown.topUp.isZero());
        QVERIFY2(shown.years[0].notes.join(' ').contains(QStringLiteral("2022-23")),
                 qPrintable(shown.years[0].notes.join('|')));
        QCOMPARE(f.record(QDate(2022, 4, 6), kYearEnd), 0);
        QCOMPARE(f.count(QStringLiteral("[Claim Number] IS NULL")), 1);
    }

    // A withdrawn claim frees its collections and its top-ups count no more; a newer claim of
    // other dates takes a prepared claim's year whole; UnReconcile unmarks the collections.
    void withdrawMoveAndUnreconcile()
    {
        Fixture f;
        f.giftAid(QDate(2024, 6, 1), "500.00");
        f.collection(QDate(2024, 5, 5), "400.00");
        const qint32 first = f.record();
        WithdrawClaimRecord(f.t.s.Db, first);
        QCOMPARE(f.count(QStringLiteral("[Claim Number] IS NULL")), 1);
        QCOMPARE(Figures(f.preview()), QStringList{"2025 0 400.00 100.00"});

        const qint32 second = f.record();
        f.collection(QDate(2024, 12, 5), "100.00");
        // Another claim over the whole year takes the prepared one's year: 500.00 in all, once.
        const qint32 third = f.record(QDate(2024, 4, 6), QDate(2025, 4, 4));
        QCOMPARE(Figures(RecordedClaimTopUps(f.t.s.Db, third)), QStringList{"2025 0 500.00 125.00"});
        QVERIFY(RecordedClaimTopUps(f.t.s.Db, second).empty());
        QCOMPARE(f.count(QStringLiteral("[Claim Number] = ?"), {third}), 2);

        MarkClaimRecord(f.t.s.Db, third, kToday);
        QCOMPARE(f.count(QStringLiteral("[Claimed?] <> 0")), 2);
        UnReconcileClaimRecord(f.t.s.Db, third, kToday);
        QCOMPARE(f.count(QStringLiteral("[Claimed?] <> 0")), 0);
        QCOMPARE(f.count(QStringLiteral("[Claim Number] = ?"), {third}), 2);
    }
};

QTEST_GUILESS_MAIN(TestClaimTopUps)
#include "tst_claimtopups.moc"
