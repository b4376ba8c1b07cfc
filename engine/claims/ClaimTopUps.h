#pragma once
#include "engine/claims/ClaimSelection.h"
#include "engine/claims/TopUps.h"
#include "engine/core/Money.h"
#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

namespace quill {

class Database;
struct ClaimPeriods;

// The top-ups a claim makes on small donations, worked out from [Collections] by tax year.
//
// A claim takes the collections dated between its date boxes that no claim holds yet (or that a
// prepared claim holds: they move to the newer one, as donations do), year by year. What may be
// claimed for a year is worked out on everything collected in it up to the claim's end (claimed
// before or not) and the Gift Aid donations claimed in it (this claim's included); what earlier
// claims (not withdrawn) claimed for the year is taken off. So what a limit cut off once is
// claimed later when the limit allows it (more Gift Aid claimed in the year), and nothing is
// claimed twice. A year whose two-year time limit has passed, or with nothing to claim, takes
// none of its collections: they stay free for a later claim (or are shown as out of time).

// One place of a year: outside the community buildings (building 0) or one building.
struct TopUpPlace {
    qint32 building = 0;
    QString where;   // the building's name; "No building", or "Anywhere" for a year claimed as one sum
    Money collected; // everything collected there in the year, up to the claim's end
    Money earlier;   // claimed on by earlier claims
    Money claimed;   // claimed on by this claim
    Money topUp;     // the top-up on `claimed`
};

struct ClaimTopUpYear {
    int taxYearEnded = 0;
    int rate = 0; // the year's basic rate; 0 when none is set
    // The Gift Aid donations claimed in the year, this claim's included; when the donations
    // claimed before are ten times what was collected (the matching rule cannot bind), only those.
    Money giftAid;
    TopUpAllowance allowance;                 // what may be claimed for the whole year
    std::vector<TopUpPlace> places;           // outside the buildings first, then the buildings in order
    Money collected, earlier, claimed, topUp; // the places' sums
    bool beyondTimeLimit = false;
    // Plain sentences: why less than was collected is claimed (a limit, no rate, out of time),
    // and until when the year may be claimed.
    QStringList notes;
};

struct ClaimTopUps {
    std::vector<ClaimTopUpYear> years; // oldest first
    Money claimed, topUp;
    bool empty() const { return years.empty(); }
};

// What a claim of these date boxes would claim on `today`, before it is recorded: `spans` are
// the periods it would take Gift Aid donations from (their unclaimed rows count for the matching
// rule as if claimed).
ClaimTopUps PreviewClaimTopUps(Database &db, const QDate &start, const QDate &end, const std::vector<ClaimSpan> &spans,
                               const QDate &today);

// The same for the claim window: the claim's periods within the Gift Aid time limit.
ClaimTopUps PreviewClaimTopUps(Database &db, const ClaimPeriods &periods, const QDate &start, const QDate &end,
                               const QDate &today);

// Inside RecordClaim, once claim `number` holds its Gift Aid rows: works the top-ups out as the
// preview does, writes them to [Claim Top-ups] and has the claim hold the collections it takes.
// Other prepared claims give up the years whose collections move to this one.
ClaimTopUps RecordClaimTopUps(Database &db, qint32 number, const QDate &start, const QDate &end, const QDate &today);

// The top-ups a recorded claim holds, as [Claim Top-ups] keeps them (no notes).
ClaimTopUps RecordedClaimTopUps(Database &db, qint32 number);

// For the claim window: a line per year and place, laid out for the fixed-pitch font (the year
// in 9, the place in 24, then collected, claimed before, claimed now in 12 each and the top-up
// in 11), and every year's notes in turn.
QString TopUpHeadingLine();
QStringList TopUpLines(const ClaimTopUps &topUps);
QStringList TopUpNotes(const ClaimTopUps &topUps);
// The sentence of the claim window under its list: what is claimed in all, or that nothing is.
QString TopUpSummary(const ClaimTopUps &topUps);

} // namespace quill
