#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace quill {

class Database;
struct Session;

// The charity's funds: every donation is credited to one of the names in [Funds]. Funds are
// only ever listed and added; none is changed or deleted.
namespace FundText {
inline const QString NoName = QStringLiteral("No Fund name");
inline const QString AlreadyExists = QStringLiteral("Fund already exists");
inline const QString MustAddOrCancel = QStringLiteral("You must add this fund or Cancel");
} // namespace FundText

// The width of the fund box; [Fund Name] itself holds 32, which older files may use.
constexpr int kFundBoxWidth = 16;

// Every fund name, in name order (letter case ignored, as the column sorts).
QStringList FundNames(Database &db);

// The stored spelling of a fund, compared without regard to case, or nothing when there is
// no such fund (CheckFund then opens the funds window).
std::optional<QString> LookupFund(Database &db, const QString &fund);

// Adds a fund from the fund box: an empty name gives "No Fund name", a name that exists in
// any case gives "Fund already exists"; otherwise the name is stored as typed (surrounding
// blanks dropped, so " General" cannot become a second General). The name as stored, or
// nothing when refused.
std::optional<QString> AddFund(Session &s, const QString &name);

// OK in the funds window: an empty box, or a fund that exists, may be accepted; any other
// name gives "You must add this fund or Cancel". True when the window may close.
bool AcceptFund(Session &s, const QString &name);

} // namespace quill
