#pragma once
#include "engine/claims/ClaimSelection.h"
#include "engine/core/Money.h"
#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace quill {

class Database;
struct ClaimPeriods;

// The rows of the tax authority's donations schedule (.ods) and the checks its online service
// applies to them before it accepts an upload: a schedule with one bad row is refused whole,
// so each row is checked here first and the user sees which fail and why.

// One row of the schedule, as it will be written: one per donor per claim period (the latest
// date and the total), or one per aggregated donation.
struct ScheduleRow {
    bool aggregated = false;
    QString title, firstName, lastName, house, postcode; // donor rows
    QString description;                                 // aggregated rows
    QDate date;     // the date written: the donor's latest gift, the aggregated donation's last day
    QDate earliest; // the first day it covers, for Box 1
    Money amount;
    // How the checks window names the row: the donor's name and number, or the description.
    QString who;
    // What the row holds: the [Donation Number]s of a donor row's donations, or the aggregated
    // donation's own number; a claim made of the rows records exactly these.
    std::vector<qint32> donations;
    qint32 aggregatedNumber = 0;
};

// A failed check of one row, or a note of what the schedule writes differently from the
// register (a mend the authority's service would make itself): which row and which rule.
struct ScheduleProblem {
    QString who;
    QDate date;
    Money amount;
    QString rule;
    bool note = false; // a mend: the row is written
};

namespace ScheduleRule {
inline const QString Title =
    QStringLiteral("Title must be 2 to 4 letters (' or - may follow the first letter), or blank");
inline const QString FirstNameMissing = QStringLiteral("First name or initial is missing");
inline const QString FirstNameLong = QStringLiteral("First name is longer than 35 characters");
inline const QString LastNameMissing = QStringLiteral("Last name is missing");
inline const QString LastNameLong = QStringLiteral("Last name is longer than 35 characters");
inline const QString HouseMissing = QStringLiteral("House name or number (first address line) is missing");
inline const QString HouseLong =
    QStringLiteral("House name or number (first address line) is longer than 40 characters");
inline const QString Postcode =
    QStringLiteral("Postcode must be a UK postcode in capitals with its space (such as AB1 2CD); a donor who lives "
                   "abroad must be marked as living outside the UK");
inline const QString FutureDate = QStringLiteral("Donation date is in the future");
inline const QString AmountNotPositive = QStringLiteral("Amount must be more than 0.00");
inline const QString AmountPence = QStringLiteral("Amount must be in whole pence (two decimals)");
inline const QString DescriptionMissing = QStringLiteral("Aggregated donation has no description");
inline const QString DescriptionLong = QStringLiteral("Aggregated donation's description is longer than 35 characters");
inline const QString AggregatedOver = QStringLiteral("Aggregated donation is over 1,000.00");
} // namespace ScheduleRule

// What the schedule mends rather than refuses, as the authority's service itself would: its
// service reads postcodes in capitals and a title as optional, and strips characters outside
// its range. Each mend is listed as a note in the checks window; the row is written.
namespace ScheduleNote {
inline const QString PostcodeCapitals = QStringLiteral("Note: postcode written in capitals: ");
inline const QString TitleBlank =
    QStringLiteral("Note: title left blank (the service takes 2 to 4 letters, or none): was ");
inline const QString DescriptionCut = QStringLiteral("Note: description cut to 35 characters: ");
// The service drops the letters outside its range (accented ones among them): the row as it
// will be read.
inline const QString Stripped = QStringLiteral("Note: the service will read: ");
} // namespace ScheduleNote

// The text as the authority's service reads it: characters outside the range its schema gives
// for free text (plain letters, digits, space and common punctuation) are dropped.
QString ServiceText(const QString &text);

// Mends the row as the service would (postcode in capitals, a title it would refuse left blank,
// a description cut to 35 characters) and returns a note of each mend, and of letters the
// service will strip from the name or house; nothing for a row written as the register has it.
QStringList MendScheduleRow(ScheduleRow &row);

// A UK postcode's shape: outward code (A9, A99, A9A, AA9, AA99, AA9A), one space, inward code
// (9AA), in capitals.
bool IsUkPostcode(const QString &postcode);

// The rules the row breaks, in column order; none for a row the service accepts. `today`
// is the day the schedule is written.
QStringList ScheduleRowRules(const ScheduleRow &row, const QDate &today);

// A donor row's texts as the schedule takes them: blanks around each text removed, full stops
// dropped from the title ("Mr." is "Mr"), a hyphen in the last name written as a space (the
// service refuses hyphens there), and "X" as the postcode of a donor who lives abroad.
ScheduleRow DonorScheduleRow(const QString &title, const QString &firstName, const QString &lastName,
                             const QString &house, const QString &postcode, bool outsideUk);

// The time limit: a donation can be claimed up to four years after the end of the claim
// period it falls in. True when the period ending on `periodEnd` is past it on `today`.
bool BeyondTimeLimit(const QDate &periodEnd, const QDate &today);
// The sums of the periods beyond the time limit: what the claim would lose.
ClaimTotals TotalsBeyondTimeLimit(const ClaimPeriods &periods, const std::vector<ClaimTotals> &totals,
                                  const QDate &today);

// The rows of a claim for the schedule, in the order of the claim spreadsheet (per period:
// donors by last name, first names and first address line, then aggregated donations in the
// order recorded); periods beyond the time limit are left out and their rows counted.
struct ScheduleClaim {
    std::vector<ScheduleRow> rows;
    int beyondLimitRows = 0;
    Money beyondLimitAmount;
};
ScheduleClaim ReadScheduleClaim(Database &db, const ClaimPeriods &periods, const QDate &start, const QDate &end,
                                const QDate &today);

// The per-gift limit of aggregated donations (a setting; 20.00 unless changed): the service
// takes in an aggregated row only gifts under it. The program keeps aggregated donations as
// totals, so the limit is shown to the user rather than checked.
namespace ScheduleSetting {
inline const QString AggregatedGiftLimit = QStringLiteral("Aggregated Gift Limit");
inline constexpr Money DefaultAggregatedGiftLimit = Money::fromPounds(20);
} // namespace ScheduleSetting
Money AggregatedGiftLimit(Database &db);
// Where aggregated donations are entered: the limit, so that only gifts within it are grouped.
QString AggregatedGiftLimitNote(const Money &limit);
void SetAggregatedGiftLimit(Database &db, const Money &limit);
// The limit as typed in the options window: an amount of more than 0.00, or nothing when the
// text is not one (the window then shows GiftLimitNotAmount and keeps the stored limit).
std::optional<Money> GiftLimitFromText(const QString &text);
namespace ScheduleText {
inline const QString GiftLimitNotAmount =
    QStringLiteral("The limit for aggregated gifts must be an amount of more than 0.00, such as 20.00 or 30.00.");
} // namespace ScheduleText

} // namespace quill
