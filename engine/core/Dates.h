#pragma once
#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

namespace quill {

// The program's own regional date reading: day first, as a UK user types.
// Accepts d/m/yy, d/m/yyyy, d-m-yyyy, d.m.yyyy, d mmm yyyy, d-mmm-yyyy, d mmmm yyyy
// (and yyyy-mm-dd). Two-digit years 00-29 are 2000s, 30-99 1900s. 31/02 is no date.
std::optional<QDate> ParseDate(const QString &text);

// Writes a date with a display pattern in the program's notation: d, dd, ddd, dddd,
// m, mm, mmm, mmmm, yy, yyyy and literal characters ("dd/mm/yyyy" gives 31/01/2005,
// "dd-mmm-yyyy" gives 31-Jan-2005). English month and day names, whatever the locale.
QString FormatDate(const QDate &date, const QString &pattern);

inline const QString kShortDateFormat = QStringLiteral("dd/mm/yyyy");
inline const QString kLongDateFormat = QStringLiteral("dd-mmm-yyyy");

// First day of the tax scheme's records.
inline QDate SchemeStart()
{
    return QDate(2000, 4, 6);
}
// The open end of a continuing declaration.
inline QDate OpenEndedDate()
{
    return QDate(2199, 12, 31);
}

// Storage form: ISO text "yyyy-MM-dd"; a null date is stored as NULL.
QVariant DateToDb(const QDate &d);
QDate DateFromDb(const QVariant &v);

} // namespace quill
