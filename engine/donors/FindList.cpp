#include "engine/donors/FindList.h"
#include "engine/core/Database.h"
#include "engine/core/Format.h"
#include "engine/donors/DonorNames.h"
#include "engine/donors/FindDonors.h"

namespace quill {

// The typed text as the start of a LIKE pattern in which the user's own "%", "_" and "\"
// stand for themselves.
static QString typedPrefix(const QString &typed)
{
    QString t = typed;
    t.replace(u'\\', QStringLiteral("\\\\"));
    t.replace(u'%', QStringLiteral("\\%"));
    t.replace(u'_', QStringLiteral("\\_"));
    return t + u'%';
}

QString FindListText(qint32 number, bool oneOff, bool declaration, const QString &name, const QString &address)
{
    return FormatFixed(number, QStringLiteral("00000")) +
           (oneOff        ? QLatin1String(" 1 ")
            : declaration ? QLatin1String(" Y ")
                          : QLatin1String(" N ")) +
           QLatin1String("   ") + FormatFixed(name, QStringLiteral("!") + QString(28, u'@')) + address;
}

std::vector<DonorListLine> FindDonorLines(Database &db, const QString &surnameTyped, const QString &postcodeTyped,
                                          const QString &sortBy)
{
    // By name as every donor list orders it (namekey, registered on our connection: case,
    // accents and punctuation set aside); names that read alike in byte order, then by number.
    const QString order =
        sortBy == QLatin1String("Surname")
            ? QStringLiteral("namekey([Surname], [First Names]), [Surname], [First Names], [Donor Number]")
            : QStringLiteral("[Donor Number]");
    QSqlQuery &q = db.cached(
        QStringLiteral("SELECT [Donor Number], [One Off?], [Declaration?], [Title], [Surname], [First Names], "
                       "[Address Line 1], [Address Line 2], [Address Line 3], [Town or County], [PostCode] "
                       "FROM [Donors] WHERE ") +
        BeginsWithTyped(QStringLiteral("[Surname]"), surnameTyped) + QStringLiteral(" AND ") +
        BeginsWithTyped(QStringLiteral("[PostCode]"), postcodeTyped) + QStringLiteral(" ORDER BY ") + order);
    db.run(q, {typedPrefix(surnameTyped), typedPrefix(postcodeTyped)});
    std::vector<DonorListLine> lines;
    while (q.next()) {
        const qint32 number = qint32(q.value(0).toLongLong());
        const QString name = FormatDonorName(q.value(3).toString(), q.value(4).toString(), q.value(5).toString());
        const QString address = FormatAddress(q.value(6).toString(), q.value(7).toString(), q.value(8).toString(),
                                              q.value(9).toString(), q.value(10).toString());
        lines.push_back({FindListText(number, IsYes(q.value(1)), IsYes(q.value(2)), name, address), number});
    }
    q.finish();
    return lines;
}

} // namespace quill
