#pragma once
#include "engine/core/Money.h"
#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace quill {

class Database;
struct Session;

// Aggregated small donations: one entry standing for a group of small gifts received between
// two dates. It names no donor, so no declaration applies: its tax is always worked out at the
// basic rate of its last day. They have a numbering of their own in [Small Donations].
namespace SmallDonationText {
inline const QString NoDetails = QStringLiteral("No details specified");
inline const QString NoAmount = QStringLiteral("No amount set");
inline const QString NoDateFrom = QStringLiteral("No date from set");
inline const QString NoDateTo = QStringLiteral("No date to set");
inline const QString FromAfterTo = QStringLiteral("Date from cannot be after date to");
inline const QString NoFund = QStringLiteral("No fund set");
inline const QString NoRate = QStringLiteral("Warning - no tax rate set for donation date");
inline const QString InvalidAmount = QStringLiteral("Invalid amount");
inline const QString InvalidDate = QStringLiteral("Invalid date");
inline const QString Future = QStringLiteral("Cannot enter date in the future");
inline const QString TooEarly = QStringLiteral("Cannot enter date earlier than ");
inline const QString NoneSelected = QStringLiteral("No donation selected");
inline const QString CannotAmend = QStringLiteral("You cannot amend a donation on which the tax has been claimed.");
inline const QString CannotDelete = QStringLiteral("You cannot delete a donation for which you have claimed the tax");
inline const QString DeleteQuestion =
    QStringLiteral("Are you sure you wish to delete the selected aggregated donation ");
} // namespace SmallDonationText

// Widths of [Details] and [Fund] in [Small Donations].
constexpr int kSmallDetailsWidth = 35;
constexpr int kSmallFundWidth = 16;

struct SmallDonation {
    qint32 number = 0;
    QString details;
    QString fund;
    QDate dateFrom;
    QDate dateTo;
    Money amount;
    bool claimed = false;
    Money tax;
    int taxYear = 0;
};

// What the entry window's five boxes hold.
struct SmallDonationEntry {
    QString details;
    QString fund;
    QString dateFrom;
    QString dateTo;
    QString amount;
};

// What a date box shows once the user leaves it: empty stays empty; text that is no date gives
// "Invalid date" and the box is emptied; a date after Today gives "Cannot enter date in the
// future" and becomes the current date; a date before 6 April 2000 gives "Cannot enter date
// earlier than 06/04/2000" and becomes Today. A date is then shown in DefaultDateFormat.
QString SmallDonationDateLeft(Session &s, const QString &text);

// What the amount box shows once the user leaves it: an amount above zero in "#,##0.00"; zero
// or less gives "Invalid amount" and empties the box; any other text empties it silently.
QString SmallDonationAmountLeft(Session &s, const QString &text);

// The entry window's OK: checks the boxes in the order the user is told about them, works out
// the tax at the basic rate of the last day, and stores the row: a new one with the next number
// of its own (amend nothing), or the row `amend` rewritten and unclaimed. The number stored, or
// nothing when a check refused (its message shown, nothing written). A row claimed since the
// list was shown is refused as the list refuses it: rewriting it would unclaim tax already
// claimed.
std::optional<qint32> SaveSmallDonation(Session &s, const SmallDonationEntry &entry, std::optional<qint32> amend = {});

// One row, or nothing when there is no such row.
std::optional<SmallDonation> ReadSmallDonation(Database &db, qint32 number);

// The fund an amended row's fund box shows. [Fund] keeps only the first kSmallFundWidth
// characters of a fund's name, so a longer fund comes back as a name no fund has: the one
// fund whose name begins with it is shown whole (a box is matched by whole names). Anything
// else is shown as it is stored.
QString SmallDonationFundShown(Database &db, const QString &stored);

// The list of aggregated donations, in number order, each line with its number.
struct SmallDonationLine {
    QString text;
    qint32 number = 0;
};
std::vector<SmallDonationLine> SmallDonationLines(Session &s);
// Details padded to 40, fund to 16, the two dates each followed by two spaces, the amount
// right-aligned in 12 and " yes" or "  no". A longer text is shown whole.
QString SmallDonationLineText(const SmallDonation &row, const QString &dateFormat);

// The list's Amend: true when the selected row may be opened for amending; otherwise the
// reason has been shown ("No donation selected", or a claimed row).
bool MayAmendSmallDonation(Session &s, std::optional<qint32> selected);

// The list's Delete: refuses as Amend does, then asks; true when the row was deleted.
bool DeleteSmallDonation(Session &s, std::optional<qint32> selected);

} // namespace quill
