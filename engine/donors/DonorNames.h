#pragma once
#include <QSqlRecord>
#include <QString>

namespace quill {

class Database;

// The first letter of every space-separated word, in capitals, joined by single spaces.
QString Initials(const QString &text);

// Surname + ", " + Title + " " + initials of the first names.
QString FormatDonorName(const QString &title, const QString &surname, const QString &firstNames);
QString FormatDonorName(const QSqlRecord &row);

// Address lines that are not empty, each followed by ", ", then town, two spaces, postcode.
QString FormatAddress(const QString &line1, const QString &line2, const QString &line3, const QString &town,
                      const QString &postcode);
QString FormatAddress(const QSqlRecord &row);

// The donor's formatted name, or the empty text when there is no such donor.
QString DonorDisplayName(Database &db, qint32 donor);

} // namespace quill
