/*
 * Stores single donations. NextDonationNumber reads the largest [Donation Number] and hands it to
 * NextNumberAfter. AddDonation parses the caller's texts, takes that number, works out the
 * recoverable tax and inserts the row with its claim and acknowledgement flags cleared. The number
 * is taken before the tax, so a register with no number left stops before any warning or write.
 */
#include "engine/donations/Donations.h"
#include "engine/core/Database.h"
#include "engine/core/Dates.h"
#include "engine/core/Format.h"
#include "engine/core/Numbering.h"
#include "engine/core/Session.h"
#include "engine/core/TaxRules.h"
#include <stdexcept>

namespace quill {

qint32 NextDonationNumber(Database &db)
{
    QSqlQuery &q = db.cached(QStringLiteral("SELECT MAX([Donation Number]) AS MaxNumber FROM [Donations]"));
    db.run(q);
    const QVariant v = q.next() ? q.value(0) : QVariant();
    q.finish();
    return NextNumberAfter(v, QStringLiteral("donation"));
}

qint32 AddDonation(Session &s, const QString &donorText, const QString &dateText, const QString &reference,
                   const QString &fund, const QString &amountText)
{
    const auto donor = ParseInt32(donorText);
    const auto date = ParseDate(dateText);
    const auto amount = Money::parse(amountText);
    // A bad text is the caller's error rather than the user's, so it throws and the user is not
    // asked anything.
    if (!donor || !date || !amount)
        throw std::invalid_argument("AddDonation was given a donor, date or amount that is not valid");

    Database &db = s.Db;
    const qint32 n = NextDonationNumber(db);
    bool noRate = false;
    const Money tax = TaxForDonation(db, *donor, *date, *amount, &noRate);
    // The no-rate warning is shown only when the session has a prompter; the donation is stored
    // either way.
    if (noRate && s.prompter)
        s.prompter->message(kNoTaxRateWarning);

    QSqlQuery &ins = db.cached(QStringLiteral(
        "INSERT INTO [Donations] ([Donation Number], [Donor Number], [Date], [Tax Year], [Reference], [Fund], "
        "[Amount], [Tax Recoverable], [Claimed?], [Date Claimed], [Acknowledged?]) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, NULL, 0)"));
    db.run(ins, {n, *donor, DateToDb(*date), TaxYearOf(*date), CutTo(reference, 12), CutTo(fund, 16), amount->toDb(),
                 tax.toDb()});
    ins.finish();
    return n;
}

} // namespace quill
