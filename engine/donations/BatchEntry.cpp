#include "engine/donations/BatchEntry.h"
#include "engine/core/Database.h"
#include "engine/core/Dates.h"
#include "engine/core/Format.h"
#include "engine/core/Money.h"
#include "engine/core/Session.h"
#include "engine/donations/Donations.h"
#include "engine/donors/DonorNames.h"

namespace quill {

bool BatchRow::isEmpty() const
{
    return donorRef.isEmpty() && donorName.isEmpty() && date.isEmpty() && reference.isEmpty() && fund.isEmpty() &&
           amount.isEmpty();
}

bool BatchDirty(const BatchRows &rows)
{
    for (const BatchRow &r : rows)
        if (!r.isEmpty())
            return true;
    return false;
}

std::optional<QString> PickedDonorName(Database &db, qint32 donor)
{
    QSqlQuery &q = db.cached(QStringLiteral("SELECT [Surname],[First Names] FROM [Donors] WHERE [Donor Number] = ?"));
    db.run(q, {donor});
    std::optional<QString> name;
    if (q.next())
        name = q.value(0).toString() + QStringLiteral(", ") + q.value(1).toString();
    q.finish();
    return name;
}

namespace {

// The donor's formatted name ("Smith, Mr J"), or nothing when no donor has that number.
std::optional<QString> FoundDonorName(Database &db, qint32 donor)
{
    QSqlQuery &q =
        db.cached(QStringLiteral("SELECT [Title],[Surname],[First Names] FROM [Donors] WHERE [Donor Number] = ?"));
    db.run(q, {donor});
    std::optional<QString> name;
    if (q.next())
        name = FormatDonorName(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
    q.finish();
    return name;
}

} // namespace

DonorRefResult DonorRefLostFocus(Session &s, const QString &donorRef, const QString &donorName)
{
    if (donorRef.isEmpty())
        return {donorRef, QString(), false};
    const auto number = ParseInt32(donorRef);
    if (!number) {
        s.prompter->message(BatchText::NotANumber);
        return {donorRef, donorName, false};
    }
    const auto name = FoundDonorName(s.Db, *number);
    if (!name) {
        s.prompter->message(BatchText::DonorNotFound);
        return {};
    }
    return {donorRef, *name, true};
}

QString BatchAmountText(const QString &text)
{
    const auto amount = Money::parse(text);
    return amount ? amount->format() : QString();
}

int SaveBatch(Session &s, BatchRows &rows)
{
    Prompter &p = *s.prompter;
    using Icon = Prompter::Icon;
    int named = 0;
    for (BatchRow &r : rows) {
        if (r.donorRef.isEmpty()) {
            r = BatchRow();
            continue;
        }
        ++named;
        // The donor number is checked again here: text left in the box after "Not a valid
        // number", or the number of a donor deleted since, must not store a donation that
        // belongs to nobody.
        const auto donor = ParseInt32(r.donorRef);
        if (!donor) {
            p.message(BatchText::NotANumber);
            return 0;
        }
        if (!FoundDonorName(s.Db, *donor)) {
            p.message(BatchText::DonorNotFound);
            return 0;
        }
        // A text that is not an amount is what the box empties on leaving it.
        const auto amount = Money::parse(r.amount);
        if (!amount) {
            p.message(QStringLiteral("Blank amount for ") + r.donorName);
            return 0;
        }
        if (*amount <= Money()) {
            p.message(QStringLiteral("Amount is zero or negative for ") + r.donorName);
            return 0;
        }
        if (!ParseDate(r.date)) {
            p.message(QStringLiteral("Invalid date for ") + r.donorName);
            return 0;
        }
        if (r.reference.isEmpty() && !p.yes(QStringLiteral("Warning - reference is blank - continue?"), Icon::None))
            return 0;
        if (r.fund.isEmpty()) {
            if (!p.yes(QStringLiteral("Warning - fund is blank. Use ") + s.DefaultFundName + u'?', Icon::None))
                return 0;
            r.fund = s.DefaultFundName;
        }
    }
    if (named == 0) {
        p.message(BatchText::NothingToSave);
        return 0;
    }

    // All the rows or none: an error, a full disk or a killed program part-way leaves the
    // batch unsaved (and still on the form), never half of it stored.
    Transaction t(s.Db);
    for (const BatchRow &r : rows)
        if (!r.donorRef.isEmpty())
            AddDonation(s, r.donorRef, r.date, r.reference, r.fund, r.amount);
    t.commit();
    rows = BatchRows();
    return named;
}

} // namespace quill
