#pragma once
#include <QtGlobal>

namespace quill {

class Database;

// The largest donor number so far plus 1; 1 for an empty register. Throws NumberingError
// when the largest is already the highest 32-bit number.
qint32 NextDonorNumber(Database &db);

} // namespace quill
