#pragma once
#include <QString>

namespace quill {

class Database;

// The donor whose surname begins with surname and whose postcode begins with postcode
// (without regard to case; a "%" or "_" typed is taken literally). Several: the lowest
// number. None, or both texts empty: -1.
qint32 FindDonors(Database &db, const QString &surname, const QString &postcode);

} // namespace quill
