#pragma once
#include <QString>
#include <optional>
#include <vector>

namespace quill {

class Database;
struct Session;

// The basic rate of one tax year, named by the year of the 5 April that ends it.
struct TaxRateRow {
    int yearEnded = 0;
    int rate = 0;
};

// Every stored rate, oldest year first.
std::vector<TaxRateRow> ReadTaxRates(Database &db);
// "Y/E 5 April, 2005  Tax rate 22%": one line of the rate list.
QString TaxRateLine(const TaxRateRow &row);

// What leaving the year box puts into the rate box: nothing when the text is not a year after
// 2000, the stored rate as a plain number, or the empty text when none is stored.
std::optional<QString> RateTextForYear(Database &db, const QString &yearText);

// A number typed into the year or rate box: numeric, a fraction rounded to the nearest whole
// number (halves to the even one). Nothing when it is not a number or lies beyond 16 bits.
std::optional<int> ParseWholeNumber(const QString &text);

// The rate window's OK: checks the two boxes, asks before overwriting a stored rate, stores
// it and re-prices the year. True when the window should close; every refusal has been
// shown through the prompter and nothing was written.
bool SaveTaxRate(Session &s, const QString &yearText, const QString &rateText);

// Works out again the tax recoverable of every donation of the tax year ended 5 April of
// yearEnded whose donor's declaration covers its date (claimed or not), and of every
// aggregated donation whose last day lies in that year, at this rate. Two statements in one
// transaction: all of the year is re-priced, or none of it.
void RecalculateYearTax(Database &db, int yearEnded, int rate);

namespace TaxRateText {
inline const QString NoRates = QStringLiteral("No tax rates set");
inline const QString YearNotNumber = QStringLiteral("Year ended must be a number (e.g. 2002)");
inline const QString YearTooEarly = QStringLiteral("Year must be greater than 2000");
inline const QString RateNotNumber = QStringLiteral("Tax rate must be a number");
inline const QString RateNotPercentage = QStringLiteral("Tax rate must be a valid percentage");
} // namespace TaxRateText

} // namespace quill
