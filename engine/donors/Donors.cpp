#include "engine/donors/Donors.h"
#include "engine/core/Database.h"

namespace quill {

qint32 NextDonorNumber(Database &db)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT MAX([Donor Number]) AS [Maxref] FROM [Donors]"));
    return v.isNull() ? 1 : qint32(v.toLongLong() + 1);
}

} // namespace quill
