/*
 * Backs the one-off donation window: DonationDateText and DonationAmountText tidy a box as it
 * loses the focus, and SaveOneOff runs Save. Save checks the surname, postcode, possible
 * duplicate, date, amount and fund in that order, and any refusal or unwelcome answer returns
 * nothing before a row is written. It then adds a new donor when the reference is empty, reads the
 * donor back by number, offers to store changed details (restoring the form if refused) and adds
 * the donation through AddDonation. DonorFieldsChanged and ShowDonorRecord compare and copy only
 * the stored fields that hold a value.
 */
#include "engine/donations/OneOff.h"
#include "engine/core/Database.h"
#include "engine/core/Dates.h"
#include "engine/core/Format.h"
#include "engine/core/Money.h"
#include "engine/core/Session.h"
#include "engine/donations/Donations.h"
#include "engine/donors/DonorNames.h"
#include "engine/donors/Donors.h"
#include "engine/donors/FindDonors.h"

namespace quill {

using Icon = Prompter::Icon;
using Answer = Prompter::Answer;

bool DonorFieldsChanged(const DonorRecord &stored, const OneOffForm &form)
{
    // Stored fields with no value are skipped, so a box typed into after such a field never counts
    // as a change; storedTexts writes empty text for that reason.
    for (int i = 0; i < DonorRecord::TextCount; ++i)
        if (!stored.isNull[i] && stored.text[i] != form.text[i])
            return true;
    return false;
}

void ShowDonorRecord(const DonorRecord &stored, OneOffForm &form)
{
    // The donor number is zero-padded to six digits, e.g. 42 is shown as 000042.
    form.reference = FormatFixed(stored.number, QStringLiteral("000000"));
    for (int i = 0; i < DonorRecord::TextCount; ++i)
        if (!stored.isNull[i])
            form.text[i] = stored.text[i];
}

// An empty box is stored as an empty text, not as "no value": a field without value would
// count as equal to anything typed later, hiding every change to it.
static QString notNull(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// The donor fields as stored: the same cuts for a new donor and for accepted changes.
static QVariantList storedTexts(const Session &s, const OneOffForm &f)
{
    const auto &t = f.text;
    return {notNull(CutTo(t[DonorRecord::Title], 10)),
            notNull(CutTo(t[DonorRecord::Surname], 16)),
            notNull(CutTo(t[DonorRecord::FirstNames], 32)),
            notNull(CutTo(t[DonorRecord::Salutation], 255)), // the column's width
            notNull(CutTo(t[DonorRecord::Address1], qMin<int>(s.AddressLine1Width, 32))),
            notNull(CutTo(t[DonorRecord::Address2], qMin<int>(s.AddressLine2Width, 32))),
            notNull(CutTo(t[DonorRecord::Address3], qMin<int>(s.AddressLine3Width, 32))),
            notNull(CutTo(t[DonorRecord::Town], qMin<int>(s.TownWidth, 32))),
            notNull(CutTo(t[DonorRecord::PostCode], 10))};
}

QString DonationDateText(Session &s, const QString &text)
{
    // An empty box stays empty and no message is shown.
    if (text.isEmpty())
        return text;
    const QDate today = s.currentDate();
    const auto d = ParseDate(text);
    if (!d)
        s.prompter->message(QStringLiteral("Invalid date"));
    else if (*d > today)
        s.prompter->message(QStringLiteral("Cannot enter date in the future"));
    else if (*d < SchemeStart())
        s.prompter->message(QStringLiteral("Cannot enter date earlier than ") +
                            FormatDate(SchemeStart(), s.DefaultDateFormat));
    else
        return FormatDate(*d, s.DefaultDateFormat);
    // Every refusal above falls through to here, so after its message the box holds today's date.
    return FormatDate(today, s.DefaultDateFormat);
}

QString DonationAmountText(Session &s, const QString &text)
{
    const auto amount = Money::parse(text);
    // Text that is not a number empties the box with no message; only a parsed zero or negative
    // amount gets one.
    if (!amount)
        return {};
    if (*amount <= Money()) {
        s.prompter->message(QStringLiteral("Invalid amount"), Icon::Exclamation);
        return {};
    }
    return amount->format();
}

std::optional<qint32> SaveOneOff(Session &s, OneOffForm &form)
{
    Database &db = s.Db;
    Prompter &p = *s.prompter;
    const QString &surname = form.text[DonorRecord::Surname];
    const QString &postcode = form.text[DonorRecord::PostCode];
    if (surname.isEmpty()) {
        p.message(QStringLiteral("No surname set"));
        return std::nullopt;
    }
    if (postcode.isEmpty() &&
        !p.yes(QStringLiteral("No PostCode set - do you wish to continue?"), Icon::Question, kOneOffCaption))
        return std::nullopt;
    // The duplicate search runs only for a new donor and only when checkDuplicate is set; a
    // negative result skips the question, otherwise the match is named in it.
    if (form.checkDuplicate && form.reference.isEmpty()) {
        const qint32 found = FindDonors(db, surname, postcode);
        if (found >= 0 &&
            p.ask(QStringLiteral("Duplicate donor may exist\n%1\nUse Find to see all duplicates\nContinue to save?")
                      .arg(DonorDisplayName(db, found)),
                  Prompter::Buttons::OkCancel) != Answer::Ok)
            return std::nullopt;
    }
    // This only checks that the text parses as a date, not the future and scheme-start limits that
    // DonationDateText applies.
    if (!ParseDate(form.date)) {
        p.message(QStringLiteral("Invalid date set"), Icon::Exclamation);
        return std::nullopt;
    }
    const auto amount = Money::parse(form.amount);
    if (!amount) {
        p.message(QStringLiteral("Invalid amount set"), Icon::Exclamation);
        return std::nullopt;
    }
    if (*amount <= Money()) {
        p.message(QStringLiteral("Amount must be greater than 0.00"), Icon::Exclamation);
        return std::nullopt;
    }
    // A fund box the user never visited is still empty: asked as batch entry asks, with the
    // fund this window gives an empty box.
    if (form.fund.trimmed().isEmpty()) {
        // Declining stops Save before any donor or donation is written; accepting also puts the
        // fixed fund name into the form.
        if (!p.yes(QStringLiteral("Warning - fund is blank. Use ") + kOneOffBlankFund + u'?', Icon::None))
            return std::nullopt;
        form.fund = kOneOffBlankFund;
    }

    if (form.reference.isEmpty()) {
        // The new number is offered before the donor is inserted; declining leaves no row and the
        // reference still empty.
        const qint32 number = NextDonorNumber(db);
        const QString shown = FormatFixed(number, QStringLiteral("000000"));
        if (!p.yes(QStringLiteral("OK to add new donor number %1?").arg(shown)))
            return std::nullopt;
        form.reference = shown;
        QVariantList binds = storedTexts(s, form);
        // The donor number follows the nine texts to fill the tenth placeholder; the new donor is
        // stored as one-off (-1) with no declaration (0).
        binds << number;
        db.exec(QStringLiteral("INSERT INTO [Donors] ([Title], [Surname], [First Names], [Salutation], "
                               "[Address Line 1], [Address Line 2], [Address Line 3], [Town or County], [PostCode], "
                               "[Donor Number], [One Off?], [Declaration?]) VALUES (?,?,?,?,?,?,?,?,?,?,-1,0)"),
                binds);
    }

    // For a new donor this reads back the row just inserted, whose texts carry the cuts of
    // storedTexts. A reference that does not parse, or a donor that cannot be loaded, ends in
    // "Unexpected error".
    const auto number = ParseInt32(form.reference, 1);
    const auto stored = number ? LoadDonor(db, *number) : std::nullopt;
    if (!stored) {
        p.message(QStringLiteral("Unexpected error"), Icon::Exclamation);
        return std::nullopt;
    }
    // Refusing puts the stored details back into the form but keeps the donation fields, so Save
    // can be pressed again.
    if (DonorFieldsChanged(*stored, form)) {
        if (!p.yes(QStringLiteral("Some personal details have been changed - accept changes?"))) {
            ShowDonorRecord(*stored, form);
            p.message(QStringLiteral("Donation not saved - data in form restored"), Icon::Information);
            return std::nullopt;
        }
        QVariantList binds = storedTexts(s, form);
        binds << *number;
        db.exec(QStringLiteral("UPDATE [Donors] SET [Title] = ?, [Surname] = ?, [First Names] = ?, [Salutation] = ?, "
                               "[Address Line 1] = ?, [Address Line 2] = ?, [Address Line 3] = ?, "
                               "[Town or County] = ?, [PostCode] = ? WHERE [Donor Number] = ?"),
                binds);
    }
    // AddDonation receives the donor number as text and the raw donation texts, and parses them
    // again itself.
    const qint32 donation =
        AddDonation(s, QString::number(*number), form.date, form.donationReference, form.fund, form.amount);
    // Only the donation fields are emptied; the reference and donor boxes stay for another
    // donation from the same donor.
    form.date.clear();
    form.donationReference.clear();
    form.fund.clear();
    form.amount.clear();
    return donation;
}

} // namespace quill
