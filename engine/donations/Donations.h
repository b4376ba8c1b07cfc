#pragma once
#include <QString>

namespace quill {

class Database;
struct Session;

// The largest donation number so far plus 1; 1 when there are none. Throws NumberingError
// when the largest is already the highest 32-bit number.
qint32 NextDonationNumber(Database &db);

// Adds one [Donations] row from the texts the caller has checked; warns through the
// prompter when the declaration covers the day but no rate is stored. Returns its number.
// With no donation number left it throws NumberingError before it warns or stores anything.
qint32 AddDonation(Session &s, const QString &donorText, const QString &dateText, const QString &reference,
                   const QString &fund, const QString &amountText);

} // namespace quill
