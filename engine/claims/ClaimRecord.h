#pragma once
#include "engine/claims/ClaimSelection.h"
#include "engine/core/Money.h"
#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace quill {

class Database;

// A claim is a record: whatever leaves the program as a claim (the .ods schedule, the claim
// spreadsheet, the printed schedule) is kept in [Claims] with exactly the donations and
// aggregated donations it holds, each linked to it by its [Claim Number]. Reconcile marks
// those rows and no others, so a row left out of a file (it failed the checks) stays
// unclaimed for a later claim.

namespace ClaimState {
inline const QString Prepared = QStringLiteral("prepared");
inline const QString Sent = QStringLiteral("sent");
inline const QString Reconciled = QStringLiteral("reconciled");
inline const QString Withdrawn = QStringLiteral("withdrawn");
} // namespace ClaimState

namespace ClaimForm {
inline const QString Schedule = QStringLiteral("schedule");
inline const QString Spreadsheet = QStringLiteral("spreadsheet");
inline const QString Printed = QStringLiteral("printed");
inline const QString Online = QStringLiteral("online");
} // namespace ClaimForm

struct ClaimFile {
    QString name;   // the full path as written
    QString sha256; // of the bytes written, in lower-case hex
};

// What a claim about to be recorded holds: every claimable row of `spans`, less the rows
// left out.
struct ClaimContent {
    QDate start, end; // the date boxes
    std::vector<ClaimSpan> spans;
    std::vector<qint32> leftOutDonations;  // [Donation Number]s of [Donations]
    std::vector<qint32> leftOutAggregated; // [Donation Number]s of [Small Donations]
    QString form;
    std::vector<ClaimFile> files;
};

struct ClaimRecord {
    qint32 number = 0;
    QDate madeOn, start, end;
    QString periods, form, state;
    qint64 donations = 0, aggregated = 0;
    Money amount, tax;
    QDate reconciledOn;
    qint64 collections = 0; // of small donations, held for top-ups
    Money topUp;
};

struct RecordedClaim {
    ClaimRecord claim;
    // The prepared claim of the same dates that this one replaced, if any.
    std::optional<ClaimRecord> replaced;
};

// Records a claim made on `madeOn`: a prepared claim of the same date boxes, never reconciled,
// is replaced (its number kept, its rows and files given up). A row held by another prepared
// claim moves to this one. In one transaction. A claim that would hold no row is not recorded
// (the result's number is 0).
RecordedClaim RecordClaim(Database &db, const ClaimContent &content, const QDate &madeOn);

// Runs `use` with the claim recorded as RecordClaim records it, then undoes the record: what a
// claim would hold (its top-ups), read before the claim is made. `use` is given 0 when the claim
// would hold nothing.
void WithClaimRecordedForAMoment(Database &db, const ClaimContent &content, const QDate &madeOn,
                                 const std::function<void(qint32 number)> &use);

// The SHA-256 of a file the program has just written, in lower-case hex; empty when it cannot
// be read.
QString FileSha256(const QString &path);

// The sentence that tells the user a claim replaced an earlier one; empty when it did not.
QString ReplacedClaimNote(const RecordedClaim &recorded, const QString &dateFormat);

// The latest claim of these date boxes that is prepared or sent (not yet reconciled).
std::optional<ClaimRecord> OpenClaimFor(Database &db, const QDate &start, const QDate &end);
std::optional<ClaimRecord> LoadClaimRecord(Database &db, qint32 number);
std::vector<ClaimFile> ClaimFiles(Database &db, qint32 number);

struct ClaimMarked {
    qint64 donations = 0;
    qint64 aggregated = 0;
    qint64 collections = 0; // of small donations, for top-ups
};
// Marks the claim's unclaimed rows as claimed on `today` and the claim as reconciled; all of
// it or none of it.
ClaimMarked MarkClaimRecord(Database &db, qint32 number, const QDate &today);

// A prepared claim that was not made after all (the tax authority's service refused it): it is
// withdrawn and its rows are free for another claim. All or nothing.
void WithdrawClaimRecord(Database &db, qint32 number);

// Undoes the reconciliation of one claim: its rows claimed on `day` are unclaimed again and
// the claim is prepared once more (it can be reconciled again). All or nothing; the number of
// rows undone.
qint64 UnReconcileClaimRecord(Database &db, qint32 number, const QDate &day);

// The claimable rows in `span` that are in no claim but could be claimed: what a claim left
// out. Counts of donations and aggregated donations.
ClaimMarked UnclaimedInSpan(Database &db, const ClaimSpan &span);

} // namespace quill
