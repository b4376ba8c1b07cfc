#pragma once
#include "engine/donors/DonorList.h"
#include <QString>
#include <vector>

namespace quill {

class Database;

// The find window's lines: donors whose surname begins with surnameTyped and whose postcode
// begins with postcodeTyped (without regard to case; "%" and "_" typed match themselves; a
// donor whose surname or postcode has no value is never listed). By surname and first names
// when sortBy is "Surname", otherwise by donor number.
std::vector<DonorListLine> FindDonorLines(Database &db, const QString &surnameTyped, const QString &postcodeTyped,
                                          const QString &sortBy);

// The find list's line: the main list's line with a name column of 28.
QString FindListText(qint32 number, bool oneOff, bool declaration, const QString &name, const QString &address);

} // namespace quill
