#pragma once
#include <QString>

namespace quill {

class Database;

// The donor whose surname begins with surname and whose postcode begins with postcode
// (without regard to case; a "%" or "_" typed is taken literally). Several: the lowest
// number. None, or both texts empty: -1.
qint32 FindDonors(Database &db, const QString &surname, const QString &postcode);

// The condition "column begins with what was typed", without regard to case, for a LIKE
// pattern bound in its place. SQLite's LIKE folds A-Z itself, so the case of every letter is
// folded (casefold on our connection) only when the typed text holds a letter beyond ASCII: the
// common search costs no function call per donor.
QString BeginsWithTyped(const QString &column, const QString &typed);

} // namespace quill
