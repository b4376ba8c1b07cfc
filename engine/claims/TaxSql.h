#pragma once
#include <QString>

namespace quill::TaxSql {

// The tax rules as SQL expressions, for statements that re-price many rows at once. They give
// exactly what TaxRecoverable and DeclarationCovers give row by row. Only the rate, a whole
// number the program checked, is written into the text.

// The tax recoverable on the currency column `amount` at `rate`, in whole pence held as
// ten-thousandths, an exact half going to the even penny; 0 for a rate of 0 or less, or 100
// or more.
QString Recoverable(const QString &amount, int rate);

// True when the declaration of the donor of `table`'s row covers that row's [Date].
QString DeclarationCovers(const QString &table);

} // namespace quill::TaxSql
