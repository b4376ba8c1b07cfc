#pragma once
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace quill {

// Fixed-width list columns, laid out by the program's format patterns:
//   "!" + n "@"  the text left-aligned in n characters, padded with spaces
//   n "@"        the text right-aligned in n characters
//   n "0"        a whole number padded with leading zeros to n digits
// A text too long for its column is cut to the column (characters, not bytes);
// a number is never cut.
QString FormatFixed(const QString &text, const QString &pattern);
QString FormatFixed(qint64 number, const QString &pattern);

// A figure (a sum of money) right-aligned in a column of `width` characters. A figure is never
// cut: one as long as its column or longer keeps one blank before it and pushes what follows
// along the line, so two figures can never run together.
QString RightFigure(const QString &figure, int width);

// Whole numbers typed by a person, range-checked before anything narrows them.
std::optional<qint32> ParseInt32(const QString &text, qint32 min = INT32_MIN, qint32 max = INT32_MAX);
std::optional<qint16> ParseInt16(const QString &text, qint16 min = INT16_MIN, qint16 max = INT16_MAX);

// Widths count characters as a person sees them in a column: a letter outside the Basic
// Multilingual Plane (an emoji, say) is one character though Qt holds it in two UTF-16 units.
qsizetype CharCount(QStringView text);
// The index just after `count` characters of text from index `from` (text.size() at most).
qsizetype CharsEnd(const QString &text, qsizetype from, qsizetype count);
// First n characters (a cut to a field width; never splits a character).
QString CutTo(const QString &text, int width);
// The text padded with spaces on the right to n characters (a longer text is left whole).
QString PadTo(const QString &text, int width);

// "1 row", "12 rows": a count with the word that goes with it.
QString Plural(qint64 n, const QString &one, const QString &many);

} // namespace quill
