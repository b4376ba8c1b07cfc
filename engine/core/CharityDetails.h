#pragma once
#include <QString>
#include <optional>

namespace quill {

class Database;
struct Session;

// The charity's name and tax reference, kept as settings. The details window gathers the two
// texts; every check, question and write is here.
namespace CharityText {
inline const QString NoName = QStringLiteral("Please enter the name of the charity");
inline const QString NameTooLong = QStringLiteral("Charity name has a maximum of 40 characters - please abbreviate");
inline const QString BlankReference = QStringLiteral("Blank tax reference - do you wish to continue?");
inline const QString ReferenceTooLong = QStringLiteral("Over-long tax reference");
inline const QString FailedToInitialise = QStringLiteral("Failed to initialise");
} // namespace CharityText

// The longest name or reference, counted after the surrounding blanks are trimmed.
constexpr int kCharityDetailLength = 40;

struct CharityDetails {
    QString name;
    QString reference;
};

// What the details window does after OK or Cancel.
enum class CharityDetailsOutcome {
    KeepOpen,           // a check refused the texts; the window stays open with them
    Closed,             // closed without storing (Cancel, or No to a blank tax reference)
    Stored,             // both details were stored
    FailedToInitialise, // cancelled while no charity name is stored: the program ends
};

// The details as stored ("Charity Name", "Tax Reference").
CharityDetails StoredCharityDetails(Database &db);

// OK: checks the texts as trimmed (an empty name, a name or reference over 40 characters, a
// blank reference that the user does not want), each refusal with its message; then stores
// both in one transaction. A name of blanks is no name: stored, it would be the empty name
// that ends the program at its next start.
CharityDetailsOutcome StoreCharityDetails(Session &s, const CharityDetails &typed);
// Its checks and questions alone: the outcome when they stop the store, nothing when the
// details may be stored.
std::optional<CharityDetailsOutcome> CheckCharityDetails(Session &s, const CharityDetails &typed);

// Cancel (also Esc and the close box): with no charity name stored, "Failed to initialise"
// and the program ends; otherwise the window just closes.
CharityDetailsOutcome CancelCharityDetails(Session &s);

} // namespace quill
