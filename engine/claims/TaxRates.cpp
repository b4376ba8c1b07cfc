#include "engine/claims/TaxRates.h"
#include "engine/claims/TaxSql.h"
#include "engine/core/Database.h"
#include "engine/core/Dates.h"
#include "engine/core/Format.h"
#include "engine/core/Session.h"
#include "engine/core/TaxRules.h"
#include <QLocale>
#include <QRegularExpression>
#include <cfenv>
#include <cmath>

namespace quill {

std::vector<TaxRateRow> ReadTaxRates(Database &db)
{
    std::vector<TaxRateRow> rows;
    QSqlQuery q = db.exec(QStringLiteral("SELECT [Year Ended], [Tax Rate] FROM [Tax Rates] ORDER BY [Year Ended]"));
    while (q.next())
        rows.push_back({q.value(0).toInt(), q.value(1).toInt()});
    return rows;
}

QString TaxRateLine(const TaxRateRow &row)
{
    return QStringLiteral("Y/E 5 April, ") + FormatFixed(row.yearEnded, QStringLiteral("0000")) +
           QStringLiteral("  Tax rate ") + FormatFixed(row.rate, QStringLiteral("00")) + u'%';
}

// Digits with an optional sign and decimals, as a person types a year or a percentage: not
// "2e3" (which a number reader takes for 2000), not "0x14", not "1,000".
static bool IsPlainNumber(const QString &text)
{
    static const QRegularExpression plain(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?$"));
    return plain.match(text.trimmed()).hasMatch();
}

std::optional<int> ParseWholeNumber(const QString &text)
{
    if (!IsPlainNumber(text))
        return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    // The default rounding mode sends an exact half to the even neighbour.
    const double r = std::nearbyint(v);
    if (r < -32768 || r > 32767)
        return std::nullopt;
    return int(r);
}

std::optional<QString> RateTextForYear(Database &db, const QString &yearText)
{
    const auto year = ParseWholeNumber(yearText);
    if (!year || *year <= 2000)
        return std::nullopt;
    const int rate = TaxRateForDate(db, QDate(*year, 4, 5));
    return rate != 0 ? QString::number(rate) : QString();
}

bool SaveTaxRate(Session &s, const QString &yearText, const QString &rateText)
{
    Prompter &p = *s.prompter;
    const auto year = ParseWholeNumber(yearText);
    if (!year) {
        p.message(TaxRateText::YearNotNumber);
        return false;
    }
    if (*year <= 2000) {
        p.message(TaxRateText::YearTooEarly);
        return false;
    }
    if (!IsPlainNumber(rateText)) {
        p.message(TaxRateText::RateNotNumber);
        return false;
    }
    const auto rate = ParseWholeNumber(rateText);
    // A rate of 100 would divide the gross-up by nothing, so only 1 to 99 are percentages here.
    if (!rate || *rate <= 0 || *rate >= 100) {
        p.message(TaxRateText::RateNotPercentage);
        return false;
    }

    Database &db = s.Db;
    const QVariant stored =
        db.scalar(QStringLiteral("SELECT [Tax Rate] FROM [Tax Rates] WHERE [Year Ended] = ?"), {*year});
    if (!stored.isNull()) {
        const QString question = QStringLiteral("Tax rate of ") + QString::number(stored.toInt()) +
                                 QStringLiteral("% already set up for this year - do you want to force a change?");
        if (!p.yes(question))
            return false;
    }
    // The rate and the year's re-priced tax are written together or not at all.
    Transaction t(db);
    if (stored.isNull())
        db.exec(QStringLiteral("INSERT INTO [Tax Rates] ([Year Ended], [Tax Rate]) VALUES (?, ?)"), {*year, *rate});
    else
        db.exec(QStringLiteral("UPDATE [Tax Rates] SET [Tax Rate] = ? WHERE [Year Ended] = ?"), {*rate, *year});
    RecalculateYearTax(db, *year, *rate);
    t.commit();
    return true;
}

void RecalculateYearTax(Database &db, int yearEnded, int rate)
{
    const QVariant from = DateToDb(QDate(yearEnded - 1, 4, 6));
    const QVariant to = DateToDb(QDate(yearEnded, 4, 5));
    Transaction t(db);
    db.exec(QStringLiteral("UPDATE [Donations] SET [Tax Recoverable] = ") + TaxSql::Recoverable("[Amount]", rate) +
                QStringLiteral(" WHERE [Date] >= ? AND [Date] <= ? AND ") + TaxSql::DeclarationCovers("[Donations]"),
            {from, to});
    // Aggregated donations name no donor: no declaration applies, their last day fixes the year.
    db.exec(QStringLiteral("UPDATE [Small Donations] SET [Tax Recoverable] = ") +
                TaxSql::Recoverable("[Amount]", rate) + QStringLiteral(" WHERE [Date to] >= ? AND [Date to] <= ?"),
            {from, to});
    t.commit();
}

} // namespace quill
