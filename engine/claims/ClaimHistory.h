#pragma once
#include "engine/core/Money.h"
#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace quill {

class Database;
struct Session;

// One claim of the history: everything reconciled on one day. A claim day without a date
// (claimed rows of files kept by much older versions) is a null DateClaimed.
class Claim {
public:
    Money TotalTax; // not filled by the history windows
    Money TotalAmount;
    QDate MaxDate;
    QDate MinDate;
    QDate DateClaimed;
    // The recorded claim reconciled that day; 0 for rows marked by their dates alone (files
    // and claims of earlier versions).
    qint32 Number = 0;
    // The top-up on small donations the recorded claim claimed.
    Money TopUp;

    // The day, the total in 12 characters, the earliest and the latest date in 16 each, then
    // "  claim N" for a recorded claim and "  top-up X" for one with a top-up.
    QString AsString(const QString &dateFormat) const;
};

// One line of the list of old claims: a day, and the recorded claim reconciled on it (0: none).
struct ClaimDay {
    QDate day;
    qint32 number = 0;
    bool operator==(const ClaimDay &) const = default;
};
// The days on which donations were claimed with their claims, oldest first; a day with a
// recorded claim and rows marked by dates alone has a line for each.
std::vector<ClaimDay> OldClaimLines(Database &db);
// A line as the list shows it: the day in the short form, and the claim beside it.
QString OldClaimLineText(const ClaimDay &line);

// The days on which donations were claimed, oldest first; a null date for claimed donations
// that carry no day. Days on which only aggregated donations were claimed are not among them.
std::vector<QDate> OldClaimDays(Database &db);

// Every claim, oldest first: the donations and the aggregated donations claimed on one day
// (and in one recorded claim, or in none) make one claim, with the summed total and the widest
// dates (an aggregated donation counts from its first day to its last).
std::vector<Claim> LoadClaims(Database &db);

namespace HistoryText {
inline const QString SelectItem = QStringLiteral("You must select an item in the list");
inline const QString UnReconcileNotice = QStringLiteral(
    "This facility allows you to undo a reconciliation. The donations that were reconciled on the selected date will "
    "be marked as unreconciled so that a claim can be resubmitted. Care shoud be taken that you do not claim twice "
    "for the same donations. It is recommended that you backup your data before carrying out this process.");
QString Confirm(const QDate &day, const QString &dateFormat, qint32 claim = 0);
} // namespace HistoryText

// The UnReconcile window's OK for the claim line chosen (nothing when no line is chosen):
// asks, then marks the donations and aggregated donations of that line as not claimed, all of
// them or none: those of the recorded claim `claim`, or with 0 those claimed that day in no
// recorded claim. Their Date Claimed stays. True when the claim was undone.
bool UnReconcileClaim(Session &s, const std::optional<QDate> &day, qint32 claim = 0);

// Marks as not claimed everything claimed on `day` in no recorded claim; returns how many rows
// of both tables.
qint64 UnReconcileDay(Database &db, const QDate &day);

} // namespace quill
