/*
 * Gives the next donor number by reading the register's highest with MAX and passing it to
 * NextNumberAfter with the word "donor".
 */
#include "engine/donors/Donors.h"
#include "engine/core/Database.h"
#include "engine/core/Numbering.h"

namespace quill {

qint32 NextDonorNumber(Database &db)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT MAX([Donor Number]) AS [Maxref] FROM [Donors]"));
    return NextNumberAfter(v, QStringLiteral("donor"));
}

} // namespace quill
