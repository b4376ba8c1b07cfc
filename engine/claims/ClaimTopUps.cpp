#include "engine/claims/ClaimTopUps.h"
#include "engine/claims/ClaimRecord.h"
#include "engine/claims/Collections.h"
#include "engine/claims/ScheduleChecks.h"
#include "engine/claims/TaxStatus.h"
#include "engine/core/Database.h"
#include "engine/core/Dates.h"
#include "engine/core/Format.h"
#include "engine/core/TaxRules.h"
#include <QSqlQuery>
#include <algorithm>
#include <utility>
#include <map>
#include <set>

namespace quill {

namespace {

const QString kNoBuilding = QStringLiteral("No building");
// A year claimed as one sum, wherever its donations were collected.
const QString kAnywhere = QStringLiteral("Anywhere");

QDate YearStart(int taxYearEnded)
{
    return QDate(taxYearEnded - 1, 4, 6);
}
QDate YearEnd(int taxYearEnded)
{
    return QDate(taxYearEnded, 4, 5);
}

Money Total(const QVariant &v, const QString &table, const QString &column)
{
    return Money::fromDbTotal(v, table, column);
}

// A collection no sent or reconciled claim holds, not claimed: free for a claim (one held by a
// prepared claim moves to the newer claim, as donations do).
const QString kFree = QStringLiteral("[Claimed?] = 0 AND NOT EXISTS (SELECT 1 FROM [Claims] c WHERE c.[Claim Number] "
                                     "= [Collections].[Claim Number] AND c.[State] IN (?, ?)) ");
QVariantList FreeBinds()
{
    return {ClaimState::Sent, ClaimState::Reconciled};
}

// Held by a claim that is not withdrawn.
QString HeldByLiveClaim(const QString &table)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM [Claims] c WHERE c.[Claim Number] = %1.[Claim Number] AND "
                          "c.[State] <> '%2')")
        .arg(table, ClaimState::Withdrawn);
}

struct Setting {
    std::vector<CommunityBuilding> buildings;
    int connectedClaimants = 1;
    bool connectedByBuildings = false;
};

Setting ReadSetting(Database &db)
{
    TopUpSettings stored = LoadTopUpSettings(db);
    Setting s;
    s.buildings = std::move(stored.buildings);
    if (stored.connected) {
        s.connectedClaimants = 1 + int(stored.charities.size());
        s.connectedByBuildings = stored.connectedByBuildings;
    }
    return s;
}

// The place index of a building number: 0 outside the buildings (or a building no longer kept),
// 1 + its position among the buildings.
size_t PlaceOf(const Setting &s, qint32 building)
{
    for (size_t i = 0; i < s.buildings.size(); ++i)
        if (s.buildings[i].number == building)
            return i + 1;
    return 0;
}

struct Work {
    Database &db;
    QDate start, end, today;
    qint32 number = 0;            // the claim being recorded; 0 for a preview
    std::vector<ClaimSpan> spans; // a preview's Gift Aid periods
    std::set<qint32> givingUp;    // prepared claims whose years this one takes
    Setting setting;
};

// The years of the collections the claim takes.
std::vector<int> TakenYears(Work &w)
{
    std::vector<int> years;
    QVariantList binds = FreeBinds();
    binds << DateToDb(w.start) << DateToDb(w.end);
    QSqlQuery q = w.db.exec(QStringLiteral("SELECT DISTINCT [Tax Year] FROM [Collections] WHERE ") + kFree +
                                QStringLiteral("AND [Date] BETWEEN ? AND ? ORDER BY [Tax Year]"),
                            binds);
    while (q.next())
        years.push_back(q.value(0).toInt());
    return years;
}

// The prepared claims, other than this one, that hold collections of the year this claim takes.
void FindGivingUp(Work &w, int year)
{
    QVariantList binds = FreeBinds();
    binds << DateToDb(w.start) << DateToDb(w.end) << year << ClaimState::Prepared << w.number;
    QSqlQuery q = w.db.exec(QStringLiteral("SELECT DISTINCT [Claim Number] FROM [Collections] WHERE ") + kFree +
                                QStringLiteral("AND [Date] BETWEEN ? AND ? AND [Tax Year] = ? AND [Claim Number] IN "
                                               "(SELECT [Claim Number] FROM [Claims] WHERE [State] = ?) AND "
                                               "[Claim Number] <> ?"),
                            binds);
    while (q.next())
        w.givingUp.insert(q.value(0).toInt());
}

QString NumberList(const std::set<qint32> &numbers)
{
    QStringList parts{QStringLiteral("0")};
    for (qint32 n : numbers)
        parts << QString::number(n);
    return parts.join(QLatin1Char(','));
}

// The donations of the year already claimed: no more than the Gift Aid of the year, and read
// from two indexes alone.
Money ClaimedGiftAidOfYear(Work &w, int year)
{
    const QVariant from = DateToDb(YearStart(year)), to = DateToDb(YearEnd(year));
    Money claimed =
        Total(w.db.scalar(QStringLiteral("SELECT sum([Amount]) FROM [Donations] WHERE [Date] BETWEEN ? AND ?"),
                          {from, to}),
              QStringLiteral("Donations"), QStringLiteral("Amount"));
    claimed -= Total(w.db.scalar(QStringLiteral("SELECT sum([Amount]) FROM [Donations] WHERE [Date] BETWEEN ? AND ? "
                                                "AND [Claimed?] = 0"),
                                 {from, to}),
                     QStringLiteral("Donations"), QStringLiteral("Amount"));
    return claimed;
}

// The Gift Aid donations (and aggregated donations) of the year that are claimed or held by a
// claim, and in a preview those the claim's periods would take: those claimed (`claimed`), the
// few a claim holds unclaimed, and those selected that no claim holds. Each sum reads an index,
// or only the rows a claim holds: the unclaimed rows of a year are many on a large register.
Money GiftAidOfYear(Work &w, int year, Money claimed)
{
    const QVariant from = DateToDb(YearStart(year)), to = DateToDb(YearEnd(year));
    // The unclaimed donations of the year a claim holds, found through the claim index.
    const QString held = QStringLiteral("SELECT [Donation Number] FROM [Donations] WHERE [Claim Number] IS NOT NULL "
                                        "AND +[Claimed?] = 0 AND +[Date] BETWEEN ? AND ? AND ") +
                         HeldByLiveClaim(QStringLiteral("[Donations]"));
    Money all = claimed;
    all += Total(w.db.scalar(QStringLiteral("SELECT sum([Amount]) FROM [Donations] WHERE [Donation Number] IN (") +
                                 held + QStringLiteral(")"),
                             {from, to}),
                 QStringLiteral("Donations"), QStringLiteral("Amount"));
    all += Total(w.db.scalar(QStringLiteral("SELECT sum([Amount]) FROM [Small Donations] WHERE [Date to] BETWEEN ? "
                                            "AND ? AND ([Claimed?] <> 0 OR ") +
                                 HeldByLiveClaim(QStringLiteral("[Small Donations]")) + QStringLiteral(")"),
                             {from, to}),
                 QStringLiteral("Small Donations"), QStringLiteral("Amount"));
    for (ClaimSpan span : w.spans) {
        // Only the part of the period in this year: a period of another year reads nothing.
        span.start = std::max({span.start, span.periodStart, YearStart(year)});
        span.end = std::min({span.end, span.periodEnd, YearEnd(year)});
        if (span.start > span.end)
            continue;
        const SqlClause c = WhereClause(span);
        const QString table = QStringLiteral("SELECT sum([Amount]) FROM [Donors and Donations] ") + c.text;
        all += Total(w.db.scalar(table, c.binds), QStringLiteral("Donations"), QStringLiteral("Amount"));
        // Less those a claim holds, counted above.
        QVariantList binds = c.binds;
        binds << from << to;
        all -=
            Total(w.db.scalar(table + QStringLiteral("AND [Donation Number] IN (") + held + QStringLiteral(")"), binds),
                  QStringLiteral("Donations"), QStringLiteral("Amount"));
        const SqlClause a = SmallDonationsDateClause(span);
        binds = a.binds;
        binds << from << to;
        all += Total(w.db.scalar(QStringLiteral("SELECT sum([Amount]) FROM [Small Donations] ") + a.text +
                                     QStringLiteral("AND [Claimed?] = 0 AND [Date to] BETWEEN ? AND ? AND NOT ") +
                                     HeldByLiveClaim(QStringLiteral("[Small Donations]")),
                                 binds),
                     QStringLiteral("Small Donations"), QStringLiteral("Amount"));
    }
    return all;
}

ClaimTopUpYear WorkOutYear(Work &w, int year)
{
    ClaimTopUpYear y;
    y.taxYearEnded = year;
    const size_t placeCount = w.setting.buildings.size() + 1;
    std::vector<Money> collected(placeCount), earlier(placeCount);

    // Everything collected in the year up to the claim's end, and whatever a claim holds.
    QSqlQuery q =
        w.db.exec(QStringLiteral("SELECT [Building Number], sum([Amount]) FROM [Collections] WHERE [Tax "
                                 "Year] = ? AND ([Date] <= ? OR [Claimed?] <> 0 OR ") +
                      HeldByLiveClaim(QStringLiteral("[Collections]")) + QStringLiteral(") GROUP BY [Building Number]"),
                  {year, DateToDb(w.end)});
    while (q.next())
        collected[PlaceOf(w.setting, q.value(0).toInt())] +=
            Total(q.value(1), QStringLiteral("Collections"), QStringLiteral("Amount"));

    QSqlQuery e =
        w.db.exec(QStringLiteral(
                      "SELECT t.[Building Number], sum(t.[Claimed]) FROM [Claim Top-ups] t JOIN [Claims] c ON "
                      "c.[Claim Number] = t.[Claim Number] WHERE t.[Tax Year] = ? AND c.[State] <> ? AND "
                      "t.[Claim Number] <> ? AND t.[Claim Number] NOT IN (%1) GROUP BY t.[Building Number]")
                      .arg(NumberList(w.givingUp)),
                  {year, ClaimState::Withdrawn, w.number});
    while (e.next())
        earlier[PlaceOf(w.setting, e.value(0).toInt())] +=
            Total(e.value(1), QStringLiteral("Claim Top-ups"), QStringLiteral("Claimed"));

    // The matching rule binds only when ten times the year's Gift Aid is less than what was
    // collected: when the donations already claimed are enough, the rest need not be read (on a
    // large register, reading them is most of the work).
    Money allCollected;
    for (const Money &m : collected)
        allCollected += m;
    y.giftAid = ClaimedGiftAidOfYear(w, year);
    if (y.giftAid.isZero() || Money::fromUnits(y.giftAid.units() * 10) < allCollected)
        y.giftAid = GiftAidOfYear(w, year, y.giftAid);
    TopUpYear in;
    in.taxYearEnded = year;
    in.noBuilding = collected[0];
    in.buildings.assign(collected.begin() + 1, collected.end());
    in.giftAidClaimed = y.giftAid;
    in.connectedClaimants = w.setting.connectedClaimants;
    in.connectedClaimByBuildings = w.setting.connectedByBuildings;
    y.allowance = TopUpClaimable(in);
    y.rate = TaxRateForDate(w.db, YearEnd(year));
    y.beyondTimeLimit = TopUpBeyondTimeLimit(year, w.today);

    const bool canClaim = y.rate > 0 && !y.beyondTimeLimit;
    std::vector<Money> allowed(placeCount);
    if (y.allowance.byBuildings) {
        allowed[0] = y.allowance.noBuilding;
        std::copy(y.allowance.buildings.begin(), y.allowance.buildings.end(), allowed.begin() + 1);
    } else {
        // One sum for the year wherever it was collected: the claim names no building.
        for (size_t i = 1; i < placeCount; ++i) {
            collected[0] += std::exchange(collected[i], Money());
            earlier[0] += std::exchange(earlier[i], Money());
        }
        allowed[0] = y.allowance.total;
    }
    for (size_t i = 0; i < placeCount; ++i) {
        if (collected[i].isZero() && earlier[i].isZero())
            continue;
        TopUpPlace p;
        p.building = i == 0 ? 0 : w.setting.buildings[i - 1].number;
        p.where = i > 0 ? w.setting.buildings[i - 1].name : y.allowance.byBuildings ? kNoBuilding : kAnywhere;
        p.collected = collected[i];
        p.earlier = earlier[i];
        if (canClaim && allowed[i] > earlier[i])
            p.claimed = allowed[i] - earlier[i];
        p.topUp = TopUpOn(p.claimed, y.rate);
        y.collected += p.collected;
        y.earlier += p.earlier;
        y.claimed += p.claimed;
        y.topUp += p.topUp;
        y.places.push_back(p);
    }
    if (!y.allowance.note.isEmpty())
        y.notes << y.allowance.note;
    if (y.rate == 0 && !y.beyondTimeLimit)
        y.notes << QStringLiteral("No tax rate is set for ") + TaxYearName(year) +
                       QStringLiteral(", so no top-up can be worked out: set the rate in Tax Rates.");
    if (canClaim && !y.earlier.isZero())
        y.notes << y.earlier.format() + QStringLiteral(" of ") + TaxYearName(year) +
                       QStringLiteral(" was claimed on by earlier claims.");
    y.notes << TopUpTimeLimitText(year, w.today);
    return y;
}

ClaimTopUps WorkOut(Work &w)
{
    ClaimTopUps out;
    w.setting = ReadSetting(w.db);
    const std::vector<int> years = TakenYears(w);
    for (int year : years)
        FindGivingUp(w, year);
    for (int year : years) {
        ClaimTopUpYear y = WorkOutYear(w, year);
        out.claimed += y.claimed;
        out.topUp += y.topUp;
        out.years.push_back(std::move(y));
    }
    return out;
}

} // namespace

ClaimTopUps PreviewClaimTopUps(Database &db, const QDate &start, const QDate &end, const std::vector<ClaimSpan> &spans,
                               const QDate &today)
{
    Work w{db, start, end, today};
    w.spans = spans;
    // The prepared claim of the same date boxes is the one a new claim replaces.
    QSqlQuery q = db.exec(QStringLiteral("SELECT [Claim Number] FROM [Claims] WHERE [Date From] = ? AND [Date To] = ? "
                                         "AND [State] = ?"),
                          {DateToDb(start), DateToDb(end), ClaimState::Prepared});
    while (q.next())
        w.givingUp.insert(q.value(0).toInt());
    return WorkOut(w);
}

ClaimTopUps PreviewClaimTopUps(Database &db, const ClaimPeriods &periods, const QDate &start, const QDate &end,
                               const QDate &today)
{
    std::vector<ClaimSpan> spans;
    for (int i = 0; i < periods.PeriodCount(); ++i) {
        const ClaimSpan span = PeriodSpan(periods, i, start, end);
        if (!BeyondTimeLimit(span.periodEnd, today))
            spans.push_back(span);
    }
    return PreviewClaimTopUps(db, start, end, spans, today);
}

ClaimTopUps RecordClaimTopUps(Database &db, qint32 number, const QDate &start, const QDate &end, const QDate &today)
{
    Work w{db, start, end, today, number};
    ClaimTopUps out = WorkOut(w);
    // The claims giving up a year keep neither its top-ups nor its collections.
    for (const ClaimTopUpYear &y : out.years)
        for (qint32 other : w.givingUp) {
            db.exec(QStringLiteral("DELETE FROM [Claim Top-ups] WHERE [Claim Number] = ? AND [Tax Year] = ?"),
                    {other, y.taxYearEnded});
            db.exec(QStringLiteral("UPDATE [Collections] SET [Claim Number] = NULL WHERE [Claim Number] = ? AND "
                                   "[Tax Year] = ? AND [Claimed?] = 0"),
                    {other, y.taxYearEnded});
        }
    QSqlQuery row = db.prepare(QStringLiteral("INSERT INTO [Claim Top-ups] ([Claim Number], [Tax Year], [Building "
                                              "Number], [Collected], [Claimed], [Top-up]) VALUES (?, ?, ?, ?, ?, ?)"));
    for (const ClaimTopUpYear &y : out.years)
        for (const TopUpPlace &p : y.places) {
            if (p.claimed.isZero())
                continue;
            db.run(row, {number, y.taxYearEnded, p.building == 0 ? QVariant() : QVariant(p.building),
                         p.collected.toDb(), p.claimed.toDb(), p.topUp.toDb()});
            // The place's collections the claim takes: outside the buildings, those of no building
            // still kept as well.
            QVariantList binds = FreeBinds();
            binds.prepend(number);
            binds << DateToDb(start) << DateToDb(end) << y.taxYearEnded;
            QString where = QStringLiteral("[Building Number] = ?");
            if (!y.allowance.byBuildings) {
                where = QStringLiteral("1");
            } else if (p.building == 0) {
                where = QStringLiteral("([Building Number] IS NULL OR [Building Number] NOT IN (SELECT [Building "
                                       "Number] FROM [Community Buildings]))");
            } else {
                binds << p.building;
            }
            db.exec(QStringLiteral("UPDATE [Collections] SET [Claim Number] = ? WHERE ") + kFree +
                        QStringLiteral("AND [Date] BETWEEN ? AND ? AND [Tax Year] = ? AND ") + where,
                    binds);
        }
    return out;
}

ClaimTopUps RecordedClaimTopUps(Database &db, qint32 number)
{
    ClaimTopUps out;
    QSqlQuery q =
        db.exec(QStringLiteral(
                    "SELECT t.[Tax Year], t.[Building Number], b.[Name], t.[Collected], t.[Claimed], t.[Top-up] "
                    "FROM [Claim Top-ups] t LEFT JOIN [Community Buildings] b ON b.[Building Number] = "
                    "t.[Building Number] WHERE t.[Claim Number] = ? ORDER BY t.[Tax Year], "
                    "t.[Building Number] IS NOT NULL, t.[Building Number]"),
                {number});
    const QString table = QStringLiteral("Claim Top-ups");
    while (q.next()) {
        const int year = q.value(0).toInt();
        if (out.years.empty() || out.years.back().taxYearEnded != year) {
            out.years.emplace_back();
            out.years.back().taxYearEnded = year;
        }
        ClaimTopUpYear &y = out.years.back();
        TopUpPlace p;
        p.building = q.value(1).toInt();
        p.where = p.building == 0 ? kNoBuilding : q.value(2).toString();
        p.collected = Total(q.value(3), table, QStringLiteral("Collected"));
        p.claimed = Total(q.value(4), table, QStringLiteral("Claimed"));
        p.topUp = Total(q.value(5), table, QStringLiteral("Top-up"));
        y.collected += p.collected;
        y.claimed += p.claimed;
        y.topUp += p.topUp;
        out.claimed += p.claimed;
        out.topUp += p.topUp;
        y.places.push_back(p);
    }
    for (ClaimTopUpYear &y : out.years)
        if (y.places.size() == 1 && y.places[0].building == 0)
            y.places[0].where = kAnywhere;
    return out;
}

QString TopUpHeadingLine()
{
    return QStringLiteral("Year").leftJustified(9) + QStringLiteral("Where").leftJustified(24) +
           QStringLiteral("Collected").rightJustified(12) + QStringLiteral("Before").rightJustified(12) +
           QStringLiteral("Claimed").rightJustified(12) + QStringLiteral("Top-up").rightJustified(11);
}

QStringList TopUpLines(const ClaimTopUps &topUps)
{
    QStringList lines;
    for (const ClaimTopUpYear &y : topUps.years) {
        bool first = true;
        for (const TopUpPlace &p : y.places) {
            lines << (first ? TaxYearName(y.taxYearEnded) : QString()).leftJustified(9) +
                         p.where.left(23).leftJustified(24) + p.collected.format().rightJustified(12) +
                         p.earlier.format().rightJustified(12) + p.claimed.format().rightJustified(12) +
                         p.topUp.format().rightJustified(11);
            first = false;
        }
    }
    return lines;
}

QStringList TopUpNotes(const ClaimTopUps &topUps)
{
    QStringList notes;
    for (const ClaimTopUpYear &y : topUps.years)
        notes += y.notes;
    return notes;
}

QString TopUpSummary(const ClaimTopUps &topUps)
{
    if (topUps.empty())
        return QStringLiteral("No small donations are waiting to be claimed between these dates.");
    if (topUps.topUp.isZero())
        return QStringLiteral("No top-up can be claimed on the small donations between these dates.");
    return QStringLiteral("Top-up claimed on ") + topUps.claimed.format() + QStringLiteral(" of small donations: ") +
           topUps.topUp.format() + QStringLiteral(".");
}

} // namespace quill
