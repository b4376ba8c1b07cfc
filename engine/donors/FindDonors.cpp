#include "engine/donors/FindDonors.h"
#include "engine/core/Database.h"

namespace quill {

static QString likePrefix(const QString &typed)
{
    QString t = typed;
    t.replace(u'\\', QStringLiteral("\\\\"));
    t.replace(u'%', QStringLiteral("\\%"));
    t.replace(u'_', QStringLiteral("\\_"));
    return t + u'%';
}

qint32 FindDonors(Database &db, const QString &surname, const QString &postcode)
{
    if (surname.isEmpty() && postcode.isEmpty())
        return -1;
    const QVariant v = db.scalar(
        QStringLiteral("SELECT MIN([Donor Number]) FROM [Donors] WHERE casefold([Surname]) LIKE casefold(?) ESCAPE '\\' "
                       "AND casefold([PostCode]) LIKE casefold(?) ESCAPE '\\'"),
        {likePrefix(surname), likePrefix(postcode)});
    return v.isNull() ? -1 : qint32(v.toLongLong());
}

} // namespace quill
