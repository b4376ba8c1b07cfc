#pragma once
#include "engine/claims/ClaimSelection.h"
#include <QDate>
#include <QString>
#include <optional>

class QIODevice;

namespace quill {

struct ClaimPeriods;
struct Session;

namespace SpreadsheetText {
inline const QString DialogTitle = QStringLiteral("File name for spreadsheet");
inline const QString Filter = QStringLiteral("XML Spreadsheet (*.xml)|*.xml");
inline const QString Cancelled = QStringLiteral("Operation cancelled");
inline const QString TitleCleaned =
    QStringLiteral("At least one title contained a non-alphabetic character. Field was cleaned");
inline const QString TitleCut = QStringLiteral("At least one title was longer than 4 characters. Field was truncated");
inline const QString NoPostcode = QStringLiteral("At least one address had no postcode");
inline const QString Generated = QStringLiteral("Spreadsheet generated");
inline const QString Worksheet = QStringLiteral("R68GAD_V1_00_0_EN");
} // namespace SpreadsheetText

// A text of at most one character from a to z or A to Z (an accented letter is not one).
bool IsLetter(const QString &text);
// Whether any character of the text is not such a letter; false for the empty text.
bool ContainsNonLetter(const QString &text);
// The text's plain letters, in order.
QString LettersOnly(const QString &text);

// The text without the characters XML does not allow (control characters other than tab and
// line ends, unpaired surrogates, U+FFFE and U+FFFF); every other character is kept.
QString DropNonXml(const QString &text);
// A text as a cell holds it: characters XML does not allow dropped, cut to `width` characters
// (no cut when width < 0), then "&", "<" and ">" escaped.
QString SpreadsheetCellText(const QString &text, int width = -1);
// Currency as a spreadsheet number: "." for the point, no separators, no trailing zeros
// (1234.5, 100, 0.0125), from the exact stored value whatever the locale.
QString SpreadsheetNumber(const Money &amount);

// The Spreadsheet button of the claim window: asks for a file, writes the claim as the tax
// authority's Gift Aid donations schedule and reports how it went. True when the spreadsheet
// was generated; false when cancelled or it could not be written (nothing is left at the
// chosen name then, or what was there before).
bool ExportClaimSpreadsheet(Session &s, const ClaimPeriods &periods, const QDate &start, const QDate &end);

} // namespace quill
