/*
 * Deletes one donor, but only when every Yes/No question on the way is answered Yes. It first
 * reads the donor's donations into memory, so the questions about unclaimed ones can quote each
 * amount and date, and then checks whether any regular donations exist. The questions come in a
 * fixed order: two confirmations when there are donations, one for each unclaimed donation, one
 * when regular donations exist, and a final check by name. The deletes then run in one
 * transaction, removing donations and regular donations before the donor row.
 */
#include "engine/donors/DeleteDonor.h"
#include "engine/core/Database.h"
#include "engine/core/Dates.h"
#include "engine/core/Money.h"
#include "engine/core/Session.h"
#include "engine/donors/DonorNames.h"

namespace quill {

using Icon = Prompter::Icon;

bool DeleteDonor(Session &s, qint32 donor)
{
    Database &db = s.Db;
    Prompter &p = *s.prompter;
    // Read before anything is deleted, so every question can name the donor.
    const QString name = DonorDisplayName(db, donor);

    struct Donation {
        Money amount;
        QDate date;
        bool claimed;
    };
    std::vector<Donation> donations;
    {
        // The donations are ordered by donation number, so the unclaimed-donation questions follow
        // that order. The fourth column goes to Money::fromDb beside the table and column names.
        QSqlQuery q = db.exec(QStringLiteral("SELECT [Amount], [Date], [Claimed?], [Donation Number] FROM [Donations] "
                                             "WHERE [Donor Number] = ? ORDER BY [Donation Number]"),
                              {donor});
        while (q.next())
            donations.push_back(
                {Money::fromDb(q.value(0), QStringLiteral("Donations"), q.value(3), QStringLiteral("Amount")),
                 DateFromDb(q.value(1)), IsYes(q.value(2))});
    }
    if (!donations.empty()) {
        if (!p.yes(QStringLiteral("There are donations associated with this donor\nYou must ensure that you print "
                                  "out all the information before you delete\nHave you done so?"),
                   Icon::Exclamation))
            return false;
        if (!p.yes(QStringLiteral("About to delete all donations associated with %1\n"
                                  "Are you sure you wish to continue?")
                       .arg(name),
                   Icon::Exclamation))
            return false;
        // Claimed donations pass without a question. Each unclaimed one needs its own Yes, and the
        // first No ends everything with nothing deleted.
        for (const Donation &d : donations) {
            if (d.claimed)
                continue;
            if (!p.yes(QStringLiteral("Donation of %1 dated %2 has not been claimed for tax\nDo you wish to continue?")
                           .arg(d.amount.format(), FormatDate(d.date, s.DefaultDateFormat)),
                       Icon::Exclamation)) {
                p.message(QStringLiteral("Operation abandoned"), Icon::Information);
                return false;
            }
        }
    }
    // Only existence matters here. LIMIT 1 stops at the first plan, and a null scalar means no row
    // was found.
    const bool hasPlans =
        !db.scalar(QStringLiteral("SELECT 1 FROM [Regular Donations] WHERE [Donor Number] = ? LIMIT 1"), {donor})
             .isNull();
    if (hasPlans &&
        !p.yes(QStringLiteral("About to delete all regular donations associated with %1\nDo you wish to continue?")
                   .arg(name)))
        return false;
    // This question is asked in every case, even for a donor with no donations and no plans.
    if (!p.yes(QStringLiteral("Are you sure you wish to delete %1?").arg(name)))
        return false;

    // Every answer was Yes: the donor and all he owns go together or not at all.
    Transaction tx(db);
    // The donor's donations and plans go before the donor row they refer to, all within the one
    // transaction.
    db.exec(QStringLiteral("DELETE FROM [Donations] WHERE [Donor Number] = ?"), {donor});
    db.exec(QStringLiteral("DELETE FROM [Regular Donations] WHERE [Donor Number] = ?"), {donor});
    db.exec(QStringLiteral("DELETE FROM [Donors] WHERE [Donor Number] = ?"), {donor});
    tx.commit();
    return true;
}

} // namespace quill
