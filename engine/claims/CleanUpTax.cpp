/*
 * Walks the unclaimed donations whose recorded tax disagrees with their declaration and asks the
 * user about each in turn. ClearUnwarrantedTax takes those with tax set but no covering
 * declaration and, on Yes, zeroes their tax. CalculateMissingTax takes those with no tax but a
 * covering declaration and, on Yes, stores the tax worked out from the amount and the year's rate.
 * Both read their whole candidate list before asking anything, so updates made during the loop do
 * not change which donations are asked about.
 */
#include "engine/claims/CleanUpTax.h"
#include "engine/claims/TaxRates.h"
#include "engine/claims/TaxSql.h"
#include "engine/core/Dates.h"
#include "engine/core/Session.h"
#include "engine/core/TaxRules.h"
#include "engine/donors/DonorNames.h"
#include <QHash>
#include <QSqlQuery>
#include <vector>

namespace quill {

namespace {

// One donation waiting for its question; the number is kept as read, so the update binds the same
// value.
struct Candidate {
    QVariant number;
    qint32 donor = 0;
    QDate date;
    Money amount;
};

// The unclaimed donations of one condition, with their declaration's verdict worked out in
// the same statement (not a query per donation), in the order they were recorded.
std::vector<Candidate> Candidates(Database &db, const QString &taxCondition, bool covered)
{
    std::vector<Candidate> out;
    // `covered` picks the half: true keeps the rows the declaration test covers, false puts NOT in
    // front of that same test.
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT [Donation Number], [Donor Number], [Date], [Amount] FROM [Donations] "
                       "WHERE ") +
        taxCondition + QStringLiteral(" AND [Claimed?] = 0 AND ") + (covered ? QString() : QStringLiteral("NOT ")) +
        TaxSql::DeclarationCovers(QStringLiteral("[Donations]")) + QStringLiteral(" ORDER BY [Donation Number]"));
    while (q.next())
        out.push_back({q.value(0), q.value(1).toInt(), DateFromDb(q.value(2)),
                       Money::fromDb(q.value(3), QStringLiteral("Donations"), q.value(0), QStringLiteral("Amount"))});
    return out;
}

QString Question(const QString &donor, const QString &middle, const QDate &date, const QString &dateFormat,
                 const QString &ask)
{
    // Two lines: the donor, the middle phrase and the formatted date, then the question after a CR
    // LF.
    return QStringLiteral("Donation for ") + donor + middle + FormatDate(date, dateFormat) + QStringLiteral("\r\n") +
           ask;
}

} // namespace

QString CleanUpText::ClearQuestion(const QString &donor, const QDate &date, const QString &dateFormat)
{
    return Question(donor, QStringLiteral(" has tax set but no valid declaration on "), date, dateFormat,
                    QStringLiteral("Do you wish to correct this?"));
}

QString CleanUpText::CalculateQuestion(const QString &donor, const QDate &date, const QString &dateFormat)
{
    return Question(donor, QStringLiteral(" has no tax set but a valid declaration on "), date, dateFormat,
                    QStringLiteral("Do you wish this tax to be calculated?"));
}

void ClearUnwarrantedTax(Session &s)
{
    for (const Candidate &c : Candidates(s.Db, QStringLiteral("[Tax Recoverable] > 0"), false)) {
        const auto answer =
            s.prompter->ask(CleanUpText::ClearQuestion(DonorDisplayName(s.Db, c.donor), c.date, s.DefaultDateFormat),
                            Prompter::Buttons::YesNoCancel);
        // Cancel ends the whole pass with a message, and changes already made for earlier Yes
        // answers stay; No moves on to the next donation.
        if (answer == Prompter::Answer::Cancel) {
            s.prompter->message(CleanUpText::ClearAbandoned);
            return;
        }
        if (answer == Prompter::Answer::Yes)
            s.Db.exec(QStringLiteral("UPDATE [Donations] SET [Tax Recoverable] = 0 WHERE [Donation Number] = ?"),
                      {c.number});
    }
}

void CalculateMissingTax(Session &s)
{
    // The rates read once: a donation without a rate for its year is passed over unasked.
    QHash<int, int> rates;
    for (const TaxRateRow &r : ReadTaxRates(s.Db))
        rates.insert(r.yearEnded, r.rate);
    for (const Candidate &c : Candidates(s.Db, QStringLiteral("[Tax Recoverable] = 0"), true)) {
        // Donations dated before the scheme start get rate 0, as do years with no rate row
        // (QHash::value gives 0 for a missing key), so both are skipped without a question.
        const int rate = c.date < SchemeStart() ? 0 : rates.value(TaxYearOf(c.date));
        if (rate == 0)
            continue;
        const auto answer = s.prompter->ask(CleanUpText::CalculateQuestion(DonorDisplayName(s.Db, c.donor), c.date,
                                                                           s.DefaultDateFormat),
                                            Prompter::Buttons::YesNoCancel);
        if (answer == Prompter::Answer::Cancel) {
            s.prompter->message(CleanUpText::CalculateAbandoned);
            return;
        }
        // The stored tax comes from the amount read with the candidate, not from a fresh read of
        // the row.
        if (answer == Prompter::Answer::Yes)
            s.Db.exec(QStringLiteral("UPDATE [Donations] SET [Tax Recoverable] = ? WHERE [Donation Number] = ?"),
                      {TaxRecoverable(c.amount, rate).toDb(), c.number});
    }
}

} // namespace quill
