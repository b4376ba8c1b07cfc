/*
 * Reads and writes day-first dates and converts them to and from the database's ISO text.
 * ParseDate tries three fixed shapes in turn and checks the calendar only afterwards. FormatDate
 * walks its pattern run by run, using the same English names, so neither depends on the locale.
 */
#include "engine/core/Dates.h"
#include <QRegularExpression>
#include <array>

namespace quill {

namespace {
const std::array<const char *, 12> kMonths = {"January", "February", "March",     "April",   "May",      "June",
                                              "July",    "August",   "September", "October", "November", "December"};
const std::array<const char *, 7> kDays = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                           "Friday", "Saturday", "Sunday"};

int monthFromName(const QString &name)
{
    // Fewer than three letters never name a month. Otherwise the name must be whole or its first
    // three letters, with Sept the one other form, so "Septem" gives 0 and the date is refused
    // later.
    if (name.size() < 3)
        return 0;
    for (int i = 0; i < 12; ++i) {
        const QString full = QString::fromLatin1(kMonths[i]);
        if (full.compare(name, Qt::CaseInsensitive) == 0 || full.left(3).compare(name, Qt::CaseInsensitive) == 0)
            return i + 1;
        if (i == 8 && name.compare(QLatin1String("Sept"), Qt::CaseInsensitive) == 0)
            return 9;
    }
    return 0;
}

int expandYear(const QString &y)
{
    const int v = y.toInt();
    // Only two-digit years are widened: 29 gives 2029, 30 gives 1930.
    if (y.size() <= 2)
        return v < 30 ? 2000 + v : 1900 + v;
    return v;
}
} // namespace

std::optional<QDate> ParseDate(const QString &text)
{
    // The backreference makes both separators the same, so 1/2-2005 is refused.
    static const QRegularExpression numeric(QStringLiteral("^(\\d{1,2})([/.\\-])(\\d{1,2})\\2(\\d{2}|\\d{4})$"));
    static const QRegularExpression named(
        QStringLiteral("^(\\d{1,2})(?:\\s+|-)([A-Za-z]{3,9})\\.?(?:\\s+|-)(\\d{2}|\\d{4})$"));
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));

    const QString s = text.trimmed();
    int d = 0, m = 0, y = 0;
    if (auto mt = numeric.match(s); mt.hasMatch()) {
        d = mt.captured(1).toInt();
        m = mt.captured(3).toInt();
        y = expandYear(mt.captured(4));
    } else if (auto mt = named.match(s); mt.hasMatch()) {
        d = mt.captured(1).toInt();
        m = monthFromName(mt.captured(2));
        y = expandYear(mt.captured(3));
    } else if (auto mt = iso.match(s); mt.hasMatch()) {
        y = mt.captured(1).toInt();
        m = mt.captured(2).toInt();
        d = mt.captured(3).toInt();
    } else {
        return std::nullopt;
    }
    // Every shape meets the calendar check here: 31/02/2005 and a month left at 0 both fail, as
    // does a year below 1000.
    if (y < 1000 || y > 9999 || !QDate::isValid(y, m, d))
        return std::nullopt;
    return QDate(y, m, d);
}

QString FormatDate(const QDate &date, const QString &pattern)
{
    if (!date.isValid())
        return QString();
    QString out;
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n;) {
        // Pattern letters are read in either case; any other character is copied as it stands.
        const QChar c = pattern[i].toLower();
        if (c != u'd' && c != u'm' && c != u'y') {
            out += pattern[i++];
            continue;
        }
        qsizetype run = 1;
        while (i + run < n && pattern[i + run].toLower() == c)
            ++run;
        i += run;
        // Four or more of a letter give the full name; dayOfWeek runs from 1 for Monday, matching
        // kDays.
        if (c == u'd') {
            if (run == 1)
                out += QString::number(date.day());
            else if (run == 2)
                out += QString::number(date.day()).rightJustified(2, u'0');
            else if (run == 3)
                out += QString::fromLatin1(kDays[date.dayOfWeek() - 1]).left(3);
            else
                out += QString::fromLatin1(kDays[date.dayOfWeek() - 1]);
        } else if (c == u'm') {
            if (run == 1)
                out += QString::number(date.month());
            else if (run == 2)
                out += QString::number(date.month()).rightJustified(2, u'0');
            else if (run == 3)
                out += QString::fromLatin1(kMonths[date.month() - 1]).left(3);
            else
                out += QString::fromLatin1(kMonths[date.month() - 1]);
        } else {
            // One or two y give the year's last two digits (2005 gives 05); three or more give
            // four.
            if (run <= 2)
                out += QString::number(date.year() % 100).rightJustified(2, u'0');
            else
                out += QString::number(date.year()).rightJustified(4, u'0');
        }
    }
    return out;
}

QVariant DateToDb(const QDate &d)
{
    return d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant(QMetaType(QMetaType::QString));
}

QDate DateFromDb(const QVariant &v)
{
    if (v.isNull())
        return QDate();
    // Only the first ten characters are read, so text with a time after the date still gives the
    // date.
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

} // namespace quill
