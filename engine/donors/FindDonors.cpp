/*
 * Finds the lowest-numbered donor whose surname and postcode both begin with the typed texts. A
 * LIKE condition is built for each column, and an escaped prefix pattern is bound to each one.
 */
#include "engine/donors/FindDonors.h"
#include "engine/core/Database.h"
#include <algorithm>

namespace quill {

static QString likePrefix(const QString &typed)
{
    // The backslash is doubled first so the escapes added for % and _ are not escaped again: "a_b"
    // becomes "a\_b%".
    QString t = typed;
    t.replace(u'\\', QStringLiteral("\\\\"));
    t.replace(u'%', QStringLiteral("\\%"));
    t.replace(u'_', QStringLiteral("\\_"));
    return t + u'%';
}

QString BeginsWithTyped(const QString &column, const QString &typed)
{
    // Any code point from 0x80 up sends the whole text to the casefold form.
    const bool ascii = std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.unicode() < 0x80; });
    return ascii ? column + QStringLiteral(" LIKE ? ESCAPE '\\'")
                 : QStringLiteral("casefold(%1) LIKE casefold(?) ESCAPE '\\'").arg(column);
}

qint32 FindDonors(Database &db, const QString &surname, const QString &postcode)
{
    // With both texts empty every donor would match, so -1 is returned without a query.
    if (surname.isEmpty() && postcode.isEmpty())
        return -1;
    const QVariant v = db.scalar(QStringLiteral("SELECT MIN([Donor Number]) FROM [Donors] WHERE ") +
                                     BeginsWithTyped(QStringLiteral("[Surname]"), surname) + QStringLiteral(" AND ") +
                                     BeginsWithTyped(QStringLiteral("[PostCode]"), postcode),
                                 {likePrefix(surname), likePrefix(postcode)});
    // MIN over no rows is NULL, which becomes -1.
    return v.isNull() ? -1 : qint32(v.toLongLong());
}

} // namespace quill
