/*
 * Loads one donation into a DonationRecord, fills the amend window's boxes from it, decides
 * whether the boxes differ from it, and saves or deletes the donation. The record is the window's
 * copy of the stored row: SaveAmendment rewrites the row and then the record, so a later
 * DonationChanged compares against what was stored. DonationToAmend and DeleteDonation both go
 * through UnclaimedDonation, which turns away a donation whose tax was claimed. AmendDateText and
 * AmendAmountText rewrite a box on leaving it, to a valid text or a fallback.
 */
#include "engine/donations/AmendDonation.h"
#include "engine/core/Database.h"
#include "engine/core/Dates.h"
#include "engine/core/Format.h"
#include "engine/core/Session.h"
#include "engine/core/TaxRules.h"
#include "engine/core/TypedEntry.h"
#include "engine/donors/DonorNames.h"

namespace quill {

using Icon = Prompter::Icon;

std::optional<DonationRecord> LoadDonation(Database &db, qint32 number)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT [Donor Number],[Date],[Reference],[Fund],[Amount],[Tax Recoverable],"
                                         "[Claimed?],[Tax Year] FROM [Donations] WHERE [Donation Number] = ?"),
                          {number});
    if (!q.next())
        return std::nullopt;
    DonationRecord r;
    r.number = number;
    r.donor = q.value(0).toInt();
    r.date = DateFromDb(q.value(1));
    // A NULL reference is remembered apart from an empty one, because DonationChanged treats the
    // two differently.
    r.referenceNull = q.value(2).isNull();
    r.reference = r.referenceNull ? QString() : q.value(2).toString();
    r.fund = q.value(3).toString();
    r.amount = Money::fromDb(q.value(4), QStringLiteral("Donations"), number, QStringLiteral("Amount"));
    r.tax = Money::fromDb(q.value(5), QStringLiteral("Donations"), number, QStringLiteral("Tax Recoverable"));
    r.claimed = IsYes(q.value(6));
    r.taxYear = q.value(7).toInt();
    return r;
}

AmendDonationForm ShowDonation(Session &s, const DonationRecord &rs)
{
    return {DonorDisplayName(s.Db, rs.donor), FormatDate(rs.date, s.DefaultDateFormat), rs.reference, rs.fund,
            rs.amount.format()};
}

bool DonationChanged(const DonationRecord &rs, const AmendDonationForm &form)
{
    // A date that does not parse counts as a change, so Save goes on to the date checks that
    // report it.
    const auto date = ParseDate(form.date);
    if (!date || *date != rs.date)
        return true;
    // Any text typed where the stored reference is NULL is a change, even blanks: stored NULL with
    // box "  " differ here, while stored "" with box "  " do not.
    if (!form.reference.isEmpty() && rs.referenceNull)
        return true;
    if (form.reference.trimmed() != rs.reference.trimmed())
        return true;
    if (form.fund != rs.fund)
        return true;
    const auto amount = Money::parse(form.amount);
    // As with the date, an amount that does not parse counts as a change.
    return !amount || *amount != rs.amount;
}

bool SaveAmendment(Session &s, DonationRecord &rs, const AmendDonationForm &form)
{
    Prompter &p = *s.prompter;
    if (!DonationChanged(rs, form)) {
        p.message(QStringLiteral("Nothing to save"));
        return false;
    }
    if (form.date.isEmpty()) {
        p.message(QStringLiteral("Donation date is blank"), Icon::Exclamation, AmendText::Caption);
        return false;
    }
    // ValidateDate gives its own message when it refuses; the dereference of ParseDate below
    // relies on it accepting only texts that ParseDate reads.
    if (!ValidateDate(s, form.date, AmendText::Caption))
        return false;
    // The amount box is rewritten on leaving it; a text that is still no amount is not stored.
    const auto amount = Money::parse(form.amount);
    if (!amount) {
        p.message(QStringLiteral("Not a valid amount"));
        return false;
    }
    const QDate date = *ParseDate(form.date);
    bool noRate = false;
    // Tax is worked out again from the new date and amount; without a rate the warning is shown
    // but the save goes on.
    const Money tax = TaxForDonation(s.Db, rs.donor, date, *amount, &noRate);
    if (noRate)
        p.message(kNoTaxRateWarning);
    // Reference and fund are cut to 12 and 16 characters; a null result is stored as an empty
    // string, which is why referenceNull is cleared below.
    const QString reference = CutTo(form.reference, 12);
    const QString fund = CutTo(form.fund, 16);
    s.Db.exec(QStringLiteral("UPDATE [Donations] SET [Date] = ?, [Tax Year] = ?, [Reference] = ?, [Fund] = ?, "
                             "[Amount] = ?, [Tax Recoverable] = ? WHERE [Donation Number] = ?"),
              {DateToDb(date), TaxYearOf(date), reference.isNull() ? QStringLiteral("") : reference,
               fund.isNull() ? QStringLiteral("") : fund, amount->toDb(), tax.toDb(), rs.number});
    // The record follows the stored row, so the next DonationChanged compares with the new values.
    rs.date = date;
    rs.taxYear = TaxYearOf(date);
    rs.reference = reference;
    rs.referenceNull = false;
    rs.fund = fund;
    rs.amount = *amount;
    rs.tax = tax;
    return true;
}

QString AmendDateText(Session &s, const DonationRecord &rs, const QString &text)
{
    if (ValidateDate(s, text, AmendText::Caption))
        return FormatDate(*ParseDate(text), s.DefaultDateFormat);
    // A refused or empty text brings back the stored date.
    return FormatDate(rs.date, s.DefaultDateFormat);
}

QString AmendAmountText(Session &s, const QString &text)
{
    const auto amount = Money::parse(text);
    if (!amount) {
        s.prompter->message(QStringLiteral("Not a valid amount"));
        // An unreadable amount becomes the formatted zero amount.
        return Money().format();
    }
    return amount->format();
}

namespace {

// The selected donation for amend or delete, or nothing after the message that says why not.
std::optional<DonationRecord> UnclaimedDonation(Session &s, std::optional<qint32> selected, const QString &refusal)
{
    // No selection and a donation deleted since both end in the same "No donation selected"
    // message.
    const auto rs = selected ? LoadDonation(s.Db, *selected) : std::nullopt;
    if (!rs) {
        s.prompter->message(AmendText::NoneSelected, Icon::Exclamation);
        return std::nullopt;
    }
    if (rs->claimed) {
        s.prompter->message(refusal, Icon::Exclamation);
        return std::nullopt;
    }
    return rs;
}

} // namespace

std::optional<DonationRecord> DonationToAmend(Session &s, std::optional<qint32> selected)
{
    return UnclaimedDonation(s, selected,
                             QStringLiteral("You cannot amend a donation for which you have claimed the tax"));
}

bool DeleteDonation(Session &s, std::optional<qint32> selected)
{
    const auto rs =
        UnclaimedDonation(s, selected,
                          QStringLiteral("You cannot delete a donation for which you have claimed the tax"));
    if (!rs)
        return false;
    const QString question = QStringLiteral("Are you sure you want to delete this donation of ") + rs->amount.format() +
                             QStringLiteral(" dated ") + FormatDate(rs->date, QStringLiteral("dd/mm/yy")) +
                             QStringLiteral(" from ") + DonorDisplayName(s.Db, rs->donor) + u'?';
    if (!s.prompter->yes(question, Icon::Question))
        return false;
    // Reached only after a yes, and only for a donation that was not claimed.
    s.Db.exec(QStringLiteral("DELETE FROM [Donations] WHERE [Donation Number] = ?"), {rs->number});
    return true;
}

} // namespace quill
