#pragma once
#include <QString>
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

// Whole numbers typed by a person, range-checked before anything narrows them.
std::optional<qint32> ParseInt32(const QString &text, qint32 min = INT32_MIN, qint32 max = INT32_MAX);
std::optional<qint16> ParseInt16(const QString &text, qint16 min = INT16_MIN, qint16 max = INT16_MAX);

// First n characters (a cut to a field width; never splits a character).
QString CutTo(const QString &text, int width);

} // namespace quill
