#include "engine/claims/TopUps.h"
#include "engine/core/Dates.h"
#include "engine/core/TaxRules.h"
#include <algorithm>

namespace quill {

namespace {

// The days the rules changed.
const QDate kSchemeStart(2013, 4, 6);
const QDate kContactlessFrom(2017, 4, 6);
const QDate kThirtyPoundsFrom(2019, 4, 6);
// The first tax year of the scheme, the first of the 8,000.00 limit, the first of the new
// community building rules.
constexpr int kFirstYear = 2014;
constexpr int kFirstYearOfEightThousand = 2017;
constexpr int kFirstYearOfCouncilAreas = 2018;

Money Sum(const std::vector<Money> &amounts)
{
    Money total;
    for (const Money &m : amounts)
        total += m;
    return total;
}

// Fills the places in order with what each may claim, taking no more than `ceiling` in all.
void FillInOrder(std::vector<Money> &places, Money ceiling)
{
    for (Money &m : places) {
        m = std::clamp(m, Money(), ceiling);
        ceiling -= m;
    }
}

QString CutNote(const TopUpAllowance &a, int taxYearEnded, const QString &reason)
{
    const QString start = a.total.isZero() ? QStringLiteral("None") : QStringLiteral("Only ") + a.total.format();
    return start + QStringLiteral(" of the ") + a.collected.format() + QStringLiteral(" collected in ") +
           TaxYearName(taxYearEnded) + QStringLiteral(" can be claimed: ") + reason;
}

} // namespace

Money SmallDonationLimit(const QDate &collected)
{
    return Money::fromPounds(collected >= kThirtyPoundsFrom ? 30 : 20);
}

bool TopUpKindAllowed(GiftKind kind, const QDate &collected)
{
    if (!collected.isValid() || collected < kSchemeStart)
        return false;
    return kind == GiftKind::Cash || collected >= kContactlessFrom;
}

bool IsSmallDonation(Money amount, GiftKind kind, const QDate &collected)
{
    return TopUpKindAllowed(kind, collected) && amount > Money() && amount <= SmallDonationLimit(collected);
}

Money TopUpAnnualCap(int taxYearEnded)
{
    if (taxYearEnded < kFirstYear)
        return Money();
    return Money::fromPounds(taxYearEnded < kFirstYearOfEightThousand ? 5000 : 8000);
}

QString TaxYearName(int taxYearEnded)
{
    return QStringLiteral("%1-%2").arg(taxYearEnded - 1).arg(taxYearEnded % 100, 2, 10, QLatin1Char('0'));
}

TopUpAllowance TopUpClaimable(const TopUpYear &year)
{
    TopUpAllowance a;
    a.collected = year.noBuilding + Sum(year.buildings);
    a.buildings.assign(year.buildings.size(), Money());
    const Money cap = TopUpAnnualCap(year.taxYearEnded);
    if (cap.isZero() || year.giftAidClaimed <= Money()) {
        if (!a.collected.isZero()) {
            a.limit = cap.isZero() ? TopUpLimit::NotInScheme : TopUpLimit::NoGiftAid;
            a.note = CutNote(a, year.taxYearEnded,
                             cap.isZero() ? QStringLiteral("top-ups can be claimed only on small donations collected "
                                                           "from 6 April 2013.")
                                          : QStringLiteral("a top-up can be claimed only for a tax year in which Gift "
                                                           "Aid is claimed too, and none has been claimed for this "
                                                           "one."));
        }
        return a;
    }

    const bool connected = year.connectedClaimants > 1;
    // A connected charity's part of the yearly limit, in whole pence so that the parts never add
    // up to more than the limit.
    const Money share = connected ? Money::fromPence(cap.units() / 100 / year.connectedClaimants) : cap;
    const TopUpLimit shareLimit = connected ? TopUpLimit::SharedCap : TopUpLimit::YearlyCap;
    const QString shareReason =
        connected ? QStringLiteral("the yearly limit for small donations, ") + cap.format() +
                        QStringLiteral(", is shared equally by the ") + QString::number(year.connectedClaimants) +
                        QStringLiteral(" connected charities that claim, ") + share.format() + QStringLiteral(" each.")
                  : QStringLiteral("the yearly limit for small donations is ") + cap.format() + QStringLiteral(".");

    // Index 0 is what was collected outside the buildings, then each building.
    std::vector<Money> places{year.noBuilding};
    places.insert(places.end(), year.buildings.begin(), year.buildings.end());
    const bool newRules = year.taxYearEnded >= kFirstYearOfCouncilAreas;
    const std::size_t buildingCount = year.buildings.size();

    // What claiming by buildings would give: each building up to the yearly limit on its own.
    Money byBuildingsTotal;
    for (std::size_t i = 0; i < buildingCount; ++i)
        byBuildingsTotal += std::min(year.buildings[i], cap);
    if (!newRules)
        a.byBuildings = buildingCount > 0;
    else if (connected)
        a.byBuildings = year.connectedClaimByBuildings;
    else
        a.byBuildings = buildingCount >= 2 && byBuildingsTotal > std::min(a.collected, cap);

    TopUpLimit placeLimit = TopUpLimit::None;
    QString reason;
    if (!a.byBuildings) {
        // One sum for the year, wherever it was collected.
        FillInOrder(places, share);
        if (Sum(places) < a.collected) {
            placeLimit = shareLimit;
            reason = shareReason;
        }
    } else {
        // Before 6 April 2017 what was collected elsewhere keeps the yearly limit (or the connected
        // charity's part of it); after, a charity claiming by buildings claims nothing on it.
        const Money outside = newRules ? Money() : share;
        places[0] = std::min(places[0], outside);
        bool buildingCut = false;
        for (std::size_t i = 1; i < places.size(); ++i) {
            buildingCut = buildingCut || places[i] > cap;
            places[i] = std::min(places[i], cap);
        }
        const bool outsideCut = places[0] < year.noBuilding;
        if (!newRules && outsideCut && !buildingCut) {
            // Only the yearly limit on what was collected elsewhere cut the claim.
            placeLimit = shareLimit;
            reason = shareReason;
        } else if (!newRules && buildingCut) {
            placeLimit = TopUpLimit::BuildingLimit;
            reason = QStringLiteral("the donations collected in each community building can be claimed up to ") +
                     cap.format() + QStringLiteral(" a building.");
        } else if (newRules && (outsideCut || buildingCut)) {
            placeLimit = TopUpLimit::BuildingLimit;
            reason = buildingCount == 0
                         ? QStringLiteral("the connected charities claim by community buildings, and this charity "
                                          "has none.")
                         : QStringLiteral("claimed by community buildings, the donations collected in each "
                                          "building's council area count up to ") +
                               cap.format() +
                               QStringLiteral(" a building, and those collected elsewhere do not count.");
        }
    }

    // The matching rule: no more than ten times the Gift Aid donations claimed in the year.
    const Money matching = Money::fromUnits(year.giftAidClaimed.units() * 10);
    if (Sum(places) > matching) {
        FillInOrder(places, matching);
        placeLimit = TopUpLimit::MatchingRule;
        reason = QStringLiteral("small donations can be claimed on up to ten times the donations Gift Aid is claimed "
                                "on in the same tax year (") +
                 year.giftAidClaimed.format() + QStringLiteral(" in ") + TaxYearName(year.taxYearEnded) +
                 QStringLiteral(", so up to ") + matching.format() + QStringLiteral(").");
    }

    a.noBuilding = places[0];
    std::copy(places.begin() + 1, places.end(), a.buildings.begin());
    a.total = Sum(places);
    a.limit = placeLimit;
    if (placeLimit != TopUpLimit::None)
        a.note = CutNote(a, year.taxYearEnded, reason);
    return a;
}

Money TopUpOn(Money smallDonations, int rate)
{
    return TaxRecoverable(smallDonations, rate);
}

QDate TopUpClaimDeadline(int taxYearEnded)
{
    return QDate(taxYearEnded + 2, 4, 5);
}

bool TopUpBeyondTimeLimit(int taxYearEnded, const QDate &today)
{
    return today.isValid() && today > TopUpClaimDeadline(taxYearEnded);
}

QString TopUpTimeLimitText(int taxYearEnded, const QDate &today)
{
    const QString deadline = FormatDate(TopUpClaimDeadline(taxYearEnded), QStringLiteral("d mmmm yyyy"));
    if (TopUpBeyondTimeLimit(taxYearEnded, today))
        return QStringLiteral("Small donations collected in ") + TaxYearName(taxYearEnded) +
               QStringLiteral(" can no longer be claimed on: a top-up had to be claimed by ") + deadline +
               QStringLiteral(", two years after the end of the tax year.");
    return QStringLiteral("A top-up on small donations collected in ") + TaxYearName(taxYearEnded) +
           QStringLiteral(" can be claimed until ") + deadline + QStringLiteral(".");
}

} // namespace quill
