/*
 * Checks and re-prices a donor's donations against a declaration's dates.
 * DeclarationCoversDonations only reads and reports the donations that fall outside the period.
 * RecalculateDonorTax first reads all of the donor's donations. Then, in one transaction, it
 * rewrites the tax of each one whose figure changes, asking the user before it clears the tax on a
 * claimed donation.
 */
#include "engine/donors/DonorTax.h"
#include "engine/core/Database.h"
#include "engine/core/Dates.h"
#include "engine/core/Money.h"
#include "engine/core/Session.h"
#include "engine/core/TaxRules.h"
#include <QHash>

namespace quill {

using Icon = Prompter::Icon;

bool DeclarationCoversDonations(Session &s, qint32 donor, const QDate &start, const QDate &end, const QString &title)
{
    // An end without a value becomes the open-ended date, so only donations before start are then
    // reported.
    const QDate to = end.isValid() ? end : OpenEndedDate();
    // Both bounds are inclusive: a donation made on start or on the end date counts as covered.
    QSqlQuery q = s.Db.exec(QStringLiteral("SELECT [Date] FROM [Donations] WHERE [Donor Number] = ? "
                                           "AND ([Date] < ? OR [Date] > ?) ORDER BY [Donation Number]"),
                            {donor, DateToDb(start), DateToDb(to)});
    QList<QDate> outside;
    while (q.next())
        outside << DateFromDb(q.value(0));
    // All dates are gathered and the query is finished before the first message, so the query is
    // not left open while the user reads each message.
    q.finish();
    for (const QDate &d : outside)
        s.prompter->message(QStringLiteral("Continuing donation from %1 to %2 does not cover donation made on %3")
                                .arg(FormatDate(start, s.DefaultDateFormat), FormatDate(to, s.DefaultDateFormat),
                                     FormatDate(d, s.DefaultDateFormat)),
                            Icon::Exclamation, title);
    return outside.isEmpty();
}

RecalculateResult RecalculateDonorTax(Session &s, qint32 donor, bool oneOff, bool declaration, const QDate &from,
                                      const QDate &to)
{
    Database &db = s.Db;
    struct Row {
        qint32 number;
        QDate date;
        Money amount, tax;
        bool claimed;
    };
    // Every row is read into memory before the transaction and the updates begin, so no select is
    // still running over the rows being rewritten.
    std::vector<Row> rows;
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT [Donation Number], [Date], [Amount], [Tax Recoverable], "
                                             "[Claimed?] FROM [Donations] WHERE [Donor Number] = ? "
                                             "ORDER BY [Donation Number]"),
                              {donor});
        while (q.next())
            rows.push_back(
                {qint32(q.value(0).toLongLong()), DateFromDb(q.value(1)),
                 Money::fromDb(q.value(2), QStringLiteral("Donations"), q.value(0), QStringLiteral("Amount")),
                 Money::fromDb(q.value(3), QStringLiteral("Donations"), q.value(0), QStringLiteral("Tax Recoverable")),
                 IsYes(q.value(4))});
    }

    RecalculateResult result;
    QHash<int, qint16> rates; // one rate lookup per tax year, not per donation
    QSqlQuery update =
        db.prepare(QStringLiteral("UPDATE [Donations] SET [Tax Recoverable] = ? WHERE [Donation Number] = ?"));
    Transaction tx(db);
    for (const Row &r : rows) {
        // A donation whose date has no value is treated as not covered.
        const bool covered = r.date.isValid() && DeclarationCovers(oneOff, declaration, from, to, r.date);
        // Stays zero for an uncovered donation, so its old tax is cleared: an unclaimed, uncovered
        // donation with a tax of 2.50 is rewritten as zero.
        Money tax;
        if (!covered) {
            // Uncovered with a tax of zero or less: there is nothing to clear.
            if (r.tax <= Money())
                continue;
            if (r.claimed) {
                const QString text =
                    QStringLiteral("Warning - you cannot clear the tax from a donation on which tax has been claimed"
                                   "\r\nDonation made on %1\r\nDo you wish to continue?")
                        .arg(FormatDate(r.date, s.DefaultDateFormat));
                // Yes keeps the claimed tax untouched; No ends the loop, and the commit below
                // still keeps what was already written.
                if (s.prompter->yes(text, Icon::Question))
                    continue;
                result.stopped = true;
                break;
            }
        } else {
            const int year = TaxYearOf(r.date);
            auto it = rates.constFind(year);
            if (it == rates.constEnd())
                it = rates.insert(year, TaxRateForDate(db, r.date));
            tax = TaxRecoverable(r.amount, *it);
        }
        if (tax == r.tax)
            continue; // the same figure: nothing to write
        db.run(update, {tax.toDb(), r.number});
        ++result.written;
    }
    tx.commit();
    return result;
}

} // namespace quill
