#pragma once
#include "engine/core/Money.h"
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace quill {

// A file to import, read as a table of text: a CSV file (comma, semicolon or tab between
// fields, fields in double quotes, UTF-8 with or without a byte-order mark, or Windows-1252) or
// one sheet of an OpenDocument spreadsheet (.ods). Nothing here knows donors or donations.

struct ImportTable {
    QString fileName;
    QString format;                // "CSV" or "OpenDocument spreadsheet"
    QString encoding;              // "UTF-8", "UTF-8 with byte-order mark", "Windows-1252"; empty for .ods
    QChar delimiter;               // ',', ';' or '\t'; null for .ods
    QStringList sheets;            // an .ods file's sheet names, in order; empty for CSV
    int sheet = 0;                 // the sheet read
    int headingRow = 0;            // the row (from 0, in the file) that holds the column headings
    QStringList headings;          // that row's cells, blanks trimmed
    std::vector<QStringList> rows; // the rows after it, each as long as `headings` (short rows padded)
    int skippedBlankRows = 0;      // empty rows left out
    // An .ods cell that holds a date gives "yyyy-MM-dd"; one that holds a number gives its value
    // in the C locale ("1234.5"); anything else gives its text as shown.
};

// What went wrong reading a file, in plain words (what happened, what to do); the technical
// cause in `details`.
struct ImportFileError {
    QString text;
    QString details;
};

// Reads the file: by its content, not its name (a file named .csv that is a zip is read as
// .ods, a binary file is refused). For .ods, `sheet` chooses the sheet (the first when out of
// range). The heading row is the first row with at least two cells filled whose next rows are
// filled alike (a bank statement's account details above its columns are skipped). Cells are
// limited to 32,767 characters (longer ones are cut, as spreadsheets cut them) and a row to
// 1,000 cells.
std::optional<ImportTable> ReadImportFile(const QString &path, int sheet, ImportFileError *error);

// Values as banks and spreadsheets write them. Dates: 31/12/2025, 31/12/25, 31-12-2025,
// 31.12.2025, 31-Dec-2025, 31 Dec 2025, 2025-12-31 (UK order: day first). Of two-digit years,
// 00-69 are 2000-2069 and 70-99 are 1970-1999.
std::optional<QDate> ParseImportDate(const QString &text);
// Amounts: "1,234.50", "£1,234.50", "-12.00", "12.00-", "(12.00)", "12.00 CR", "12.00 DR",
// "1234.5"; at most two decimal places. A debit (minus, brackets, DR) is negative.
std::optional<Money> ParseImportAmount(const QString &text);

} // namespace quill
