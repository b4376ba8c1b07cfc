#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <vector>

namespace quill {

class Database;
class Prompter;

// Values of the wrong kind in the columns that hold money and dates: text or a fraction of a
// ten-thousandth in an amount ("ten pounds"), a number or words in a date. SQLite keeps whatever
// another tool wrote there, whatever type the file declares for the column; read as they are,
// such values count as nothing in a sum and drop out of every span of dates, so claims and
// exports would go out wrong without a word. They are looked for by their stored kind.
struct WrongKind {
    QString table;  // "Donations"
    QString key;    // the row's number ("17")
    QString column; // "Amount"
    QString value;  // as stored, cut to 40 characters
    bool operator==(const WrongKind &) const = default;
};

// Every such value in the register (the money and date columns of the schema), at most `limit`.
std::vector<WrongKind> FindWrongKinds(Database &db, int limit = 100);

// "[Donations] row 17: Amount holds "ten pounds"" — one line per value.
QString WrongKindLines(const std::vector<WrongKind> &found);

namespace WrongKindText {
// At start: which rows, and what it means.
QString Found(const std::vector<WrongKind> &found);
inline const QString ShowThem = QStringLiteral("Do you want to see the list of these values now?");
// The list, shown when asked for.
QString List(const std::vector<WrongKind> &found);
// Why an export or a claim is refused.
QString Refused(const QString &what, const std::vector<WrongKind> &found);
} // namespace WrongKindText

// Once the program has started (the check of the whole file after start-up looks for them on
// its own thread): tells the user of such values, if any, and offers the list of them.
void TellOfWrongKinds(Prompter &p, const std::vector<WrongKind> &found);

// Called first by every export and claim: throws StoredValueError, naming the rows, when a row
// in its selection holds a value of the wrong kind. `what` names the operation ("The claim").
// For donations and aggregated donations the selection is a span of [Date] / [Date to], with
// only unclaimed rows when `unclaimedOnly`; a row whose date is itself of the wrong kind cannot
// be placed in or out of any span, so it counts as in every one.
void RefuseWrongKindsInSpan(Database &db, const QString &what, const QDate &start, const QDate &end,
                            bool unclaimedOnly);
// The same for the given donations (by number), and for the donations of the given donors in a
// span of dates.
void RefuseWrongKindsInDonations(Database &db, const QString &what, const QList<qint32> &donations);
void RefuseWrongKindsOfDonors(Database &db, const QString &what, const QList<qint32> &donors, const QDate &start,
                              const QDate &end);

} // namespace quill
