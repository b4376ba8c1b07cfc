#pragma once
#include "engine/core/Money.h"
#include <QDate>
#include <QString>
#include <vector>

namespace quill {

// Top-ups on small donations: loose cash (and, later, contactless gifts) taken without a Gift Aid
// declaration, on which the tax authority pays a top-up worked out like Gift Aid. These are the
// rules only; nothing here reads or writes the register. Years are named, as elsewhere, by the
// calendar year of the 5 April that ends them (2025 is 6 April 2024 to 5 April 2025).

// How a small donation was given.
enum class GiftKind { Cash, Contactless };

// The largest single gift that counts as a small donation on this day: 30.00 from
// 6 April 2019, 20.00 before.
Money SmallDonationLimit(const QDate &collected);
// Whether a gift of this kind on this day can have a top-up at all: cash from 6 April 2013 (when
// the scheme began), contactless from 6 April 2017.
bool TopUpKindAllowed(GiftKind kind, const QDate &collected);
// The test of one gift: more than nothing, within the limit of its day, of a kind allowed then.
// (Gifts with a declaration, membership fees and parts of a larger gift are the user's to leave out.)
bool IsSmallDonation(Money amount, GiftKind kind, const QDate &collected);

// The most in small donations a charity on its own may claim on for the tax year: 5,000.00 up to
// the year ended 5 April 2016, 8,000.00 after; nothing before the scheme's first year (2014).
Money TopUpAnnualCap(int taxYearEnded);

// "2024-25": the tax year ended 5 April 2025, as a treasurer writes it.
QString TaxYearName(int taxYearEnded);

// What was collected in one tax year and what decides how much of it may be claimed.
struct TopUpYear {
    int taxYearEnded = 0;
    // Small donations collected elsewhere than in (or, from 6 April 2017, in the council area
    // of) one of the charity's community buildings.
    Money noBuilding;
    // Per community building, in the order the charity keeps them: the small donations collected
    // in it while the charity ran its activities there (from 6 April 2017: collected in its council
    // area, at any time). A building with nothing collected still counts as one of the charity's
    // buildings.
    std::vector<Money> buildings;
    // The donations the charity has claimed Gift Aid on in the same tax year.
    Money giftAidClaimed;
    // How many connected charities (this one included) claim top-ups for the year; 1 when the
    // charity is not connected. Connected charities share one yearly limit in equal parts.
    int connectedClaimants = 1;
    // For a connected charity: whether the connected charities claim by community buildings (one
    // of them runs its activities in a community building and they have not all told the
    // authority they claim otherwise). Then each claims only by its own buildings, and one with
    // none claims nothing.
    bool connectedClaimByBuildings = false;
};

// Which limit cut what was collected down to what may be claimed.
enum class TopUpLimit {
    None,          // all of it may be claimed
    NoGiftAid,     // no Gift Aid claimed in the year: nothing may be claimed
    NotInScheme,   // collected before the scheme's first year
    YearlyCap,     // the yearly limit (5,000.00 or 8,000.00)
    SharedCap,     // the yearly limit, shared with connected charities
    BuildingLimit, // the limit of a community building (or, for a connected charity claiming by
                   // buildings, having none)
    MatchingRule,  // ten times the Gift Aid donations claimed in the year
};

// What may be claimed for one tax year.
struct TopUpAllowance {
    Money collected;              // everything collected in the year
    Money noBuilding;             // claimable of what was collected outside the buildings
    std::vector<Money> buildings; // claimable per building, in the order given
    Money total;                  // claimable in all
    bool byBuildings = false;     // claimed by community buildings rather than as one yearly sum
    TopUpLimit limit = TopUpLimit::None;
    // When a limit cuts the claim: one plain sentence saying how much and why; empty otherwise.
    QString note;
};

// How much of a tax year's small donations may be claimed on.
//
// Up to 5 April 2017: what was collected outside the buildings may be claimed up to the yearly
// limit, and what was collected in each community building up to the same figure again per building.
// From 6 April 2017: with fewer than two buildings everything counts as collected anywhere, up to the
// yearly limit; with two or more, the larger of that and each building's donations up to the limit per
// building (then what was collected outside the buildings' areas is not claimed).
// A connected charity has its equal part of the yearly limit (whole pence, rounded down), or, when
// the connected charities claim by buildings, only its own buildings' limits.
// In every year the total may not be more than ten times the Gift Aid donations claimed in the year,
// and nothing may be claimed in a year with none. Where a limit cuts the claim, the places are filled
// in order: outside the buildings first, then the buildings as given.
TopUpAllowance TopUpClaimable(const TopUpYear &year);

// The top-up on small donations at the year's basic rate: worked out exactly as Gift Aid is.
Money TopUpOn(Money smallDonations, int rate);

// The last day a top-up may be claimed on small donations collected in the tax year: two years
// after the year ends (5 April 2027 for the year ended 5 April 2025).
QDate TopUpClaimDeadline(int taxYearEnded);
// True when today is after that day.
bool TopUpBeyondTimeLimit(int taxYearEnded, const QDate &today);
// The claim window in one sentence: until when the year's top-up may be claimed, or that it can no
// longer be.
QString TopUpTimeLimitText(int taxYearEnded, const QDate &today);

} // namespace quill
