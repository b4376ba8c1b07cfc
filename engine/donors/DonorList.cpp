#include "engine/donors/DonorList.h"
#include "engine/core/Database.h"
#include "engine/core/Format.h"
#include "engine/donors/DonorNames.h"

namespace quill {

QString DonorListText(qint32 number, bool oneOff, bool declaration, const QString &name, const QString &address)
{
    constexpr int kNameColumn = 32;
    QString line;
    line.reserve(16 + kNameColumn + address.size());
    line += FormatFixed(number, QStringLiteral("00000"));
    line += oneOff ? QLatin1String(" 1 ") : declaration ? QLatin1String(" Y ") : QLatin1String(" N ");
    line += QLatin1String("   ");
    line += PadTo(CutTo(name, kNameColumn), kNameColumn);
    line += address;
    return line;
}

std::vector<DonorListLine> DonorListLines(Database &db, int mode, const QString &sortOrder)
{
    QString sql = QStringLiteral(
        "SELECT [Donor Number], [One Off?], [Declaration?], [Title], [Surname], [First Names], "
        "[Address Line 1], [Address Line 2], [Address Line 3], [Town or County], [PostCode] FROM [Donors] ");
    if (mode == OneOffDonorsOnly)
        sql += QStringLiteral("WHERE [One Off?] ");
    else if (mode == AllButOneOffDonors)
        sql += QStringLiteral("WHERE NOT [One Off?] ");
    sql += sortOrder == QLatin1String("Surname") ? QStringLiteral("ORDER BY [Surname],[First Names]")
                                                 : QStringLiteral("ORDER BY [Donor Number]");
    std::vector<DonorListLine> lines;
    lines.reserve(size_t(db.scalar(QStringLiteral("SELECT count(*) FROM [Donors]")).toLongLong()));
    RowStream q(db, sql);
    // The main window refills this list on every return to it, so each line is built in
    // one string, in place, rather than through the general helpers (the layout is
    // DonorListText's; the tests hold the two to the same text).
    constexpr qsizetype kNameColumn = 32;
    while (q.next()) {
        const qint32 number = qint32(q.integer(0));
        QString line;
        line.reserve(128);
        line += FormatFixed(number, QStringLiteral("00000"));
        line += q.integer(1) != 0 ? QLatin1String(" 1    ") : q.integer(2) != 0 ? QLatin1String(" Y    ")
                                                                                 : QLatin1String(" N    ");
        const qsizetype nameStart = line.size();
        line += q.text(4);
        line += QLatin1String(", ");
        line += q.text(3);
        line += u' ';
        line += Initials(q.text(5));
        // The column is 32 characters: cut or padded by characters, not UTF-16 units.
        line.resize(CharsEnd(line, nameStart, kNameColumn));
        line.resize(line.size() + kNameColumn - CharCount(QStringView(line).mid(nameStart)), u' ');
        for (int i = 6; i <= 8; ++i) {
            const QString part = q.text(i);
            if (!part.isEmpty()) {
                line += part;
                line += QLatin1String(", ");
            }
        }
        line += q.text(9);
        line += QLatin1String("  ");
        line += q.text(10);
        lines.push_back({std::move(line), number});
    }
    return lines;
}

} // namespace quill
