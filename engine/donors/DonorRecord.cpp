/*
 * Carries the donor form to and from the [Donors] table. LoadDonor reads a row into a DonorRecord,
 * remembering which text fields were null, and the form's checks (kind changes, reference, dates,
 * emptiness, change detection) compare a DonorForm with that record. SaveDonor runs the checks in
 * order, works out the new declaration state from the stored one and the chosen kind, and writes
 * the row in one transaction. When the declaration changed, it re-prices the donor's donations
 * first. A null stored record means a new donor throughout.
 */
#include "engine/donors/DonorRecord.h"
#include "engine/core/Database.h"
#include "engine/core/Dates.h"
#include "engine/core/Format.h"
#include "engine/core/Session.h"
#include "engine/donors/DonorTax.h"

namespace quill {

using Icon = Prompter::Icon;

// An empty box is stored as an empty text, not as "no value": a field without value would
// count as equal to anything typed later, hiding every change to it.
static QString notNull(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

std::optional<DonorRecord> LoadDonor(Database &db, qint32 number)
{
    // The first nine columns follow DonorRecord::Text's order from Title to PostCode, which the
    // loop below relies on. The rest are read by position.
    QSqlQuery &q = db.cached(QStringLiteral(
        "SELECT [Title], [Surname], [First Names], [Salutation], [Address Line 1], [Address Line 2], "
        "[Address Line 3], [Town or County], [PostCode], [One Off?], [Declaration?], [Declaration date], "
        "[Declaration From], [Declaration To], [Outside UK?] FROM [Donors] WHERE [Donor Number] = ?"));
    db.run(q, {number});
    // When there is no such donor, the cached statement is finished before returning nothing.
    if (!q.next()) {
        q.finish();
        return std::nullopt;
    }
    DonorRecord r;
    r.number = number;
    for (int i = 0; i < DonorRecord::TextCount; ++i) {
        const QVariant v = q.value(i);
        // The null flags let DonorChanged skip fields that never had a value.
        r.isNull[i] = v.isNull();
        r.text[i] = v.toString();
    }
    r.oneOff = IsYes(q.value(9));
    r.declaration = IsYes(q.value(10));
    r.declarationDate = DateFromDb(q.value(11));
    r.from = DateFromDb(q.value(12));
    r.to = DateFromDb(q.value(13));
    r.outsideUK = IsYes(q.value(14));
    q.finish();
    return r;
}

// There are only two refusals, and both need a stored donor, so a new donor may take any kind. For
// example, a stored one-off donor who chooses None gets allowed false and kept OneOff.
KindChange DeclarationKindChange(const DonorRecord *stored, DeclarationKind chosen)
{
    if (stored && chosen == DeclarationKind::None && stored->oneOff)
        return {false, DeclarationKind::OneOff, QStringLiteral("Cannot change existing one-off donor to none")};
    if (stored && chosen == DeclarationKind::OneOff && stored->declaration)
        return {false, DeclarationKind::Continuing, QStringLiteral("Cannot change continuing donor to one-off")};
    return {true, chosen, {}};
}

// Built as d/m/yyyy with no leading zeros, whatever DefaultDateFormat is.
QString DeclarationStartText()
{
    const QDate d = SchemeStart();
    return QStringLiteral("%1/%2/%3").arg(d.day()).arg(d.month()).arg(d.year());
}

bool ValidReference(Session &s, const QString &text, const QString &title, qint32 *number)
{
    // Whole numbers only, range-checked before narrowing: "1.5" or a number beyond the
    // 32-bit range is not a reference.
    const auto whole = ParseInt32(text);
    if (!whole) {
        s.prompter->message(QStringLiteral("Reference must be a number"), Icon::Exclamation, title);
        return false;
    }
    // Zero and negative numbers are refused before the database is asked.
    if (*whole <= 0) {
        s.prompter->message(QStringLiteral("Reference must be greater than zero"), Icon::Exclamation, title);
        return false;
    }
    // A non-null scalar means a row was found, so the number is taken.
    if (!s.Db.scalar(QStringLiteral("SELECT 1 FROM [Donors] WHERE [Donor Number] = ?"), {*whole}).isNull()) {
        s.prompter->message(QStringLiteral("This donor number is already in use"), Icon::Exclamation, title);
        return false;
    }
    // number may be null when only the check is wanted. It is written only on success.
    if (number)
        *number = *whole;
    return true;
}

// On success the text is rewritten in place, so the form shows the date in DefaultDateFormat.
static bool checkDate(Session &s, QString &text, const QString &message, const QString &title)
{
    const auto d = ParseDate(text);
    if (!d) {
        s.prompter->message(message, Icon::Exclamation, title);
        return false;
    }
    text = FormatDate(*d, s.DefaultDateFormat);
    return true;
}

bool CheckDateFields(Session &s, DonorForm &form, const QString &title)
{
    // None and OneOff have no dates to check, whatever the boxes hold.
    if (form.kind != DeclarationKind::Continuing)
        return true;
    // The dates are checked in order and the check stops at the first bad one, so only one message
    // appears. An empty end date is allowed and left untouched.
    if (!checkDate(s, form.declarationDate, QStringLiteral("Declaration date is invalid"), title))
        return false;
    if (!checkDate(s, form.startDate, QStringLiteral("Start date is invalid"), title))
        return false;
    if (form.endDate.isEmpty())
        return true;
    return checkDate(s, form.endDate, QStringLiteral("End date is invalid"), title);
}

bool FormEmpty(const DonorForm &form)
{
    // Salutation is skipped, so a form holding only a salutation counts as empty.
    for (int i = 0; i < DonorRecord::TextCount; ++i)
        if (i != DonorRecord::Salutation && !form.text[i].isEmpty())
            return false;
    return form.declarationDate.isEmpty() && form.startDate.isEmpty() && form.endDate.isEmpty();
}

bool DonorChanged(const DonorRecord &stored, const DonorForm &form)
{
    // A null stored field is skipped, so any text typed into it is no change. Other fields must
    // match exactly.
    for (int i = 0; i < DonorRecord::TextCount; ++i)
        if (!stored.isNull[i] && stored.text[i] != form.text[i])
            return true;
    // A ticked or cleared box is a change like any typed one: Exit must not drop it unasked.
    if (stored.outsideUK != form.outsideUK)
        return true;
    // Only the kind is compared. Continuing differs when no declaration is stored, and None
    // differs when either flag is set.
    switch (form.kind) {
    case DeclarationKind::Continuing: return !stored.declaration;
    case DeclarationKind::OneOff: return !stored.oneOff;
    case DeclarationKind::None: return stored.declaration || stored.oneOff;
    }
    // Reached only for a kind value outside the three enumerators.
    return false;
}

std::optional<qint32> SaveDonor(Session &s, DonorForm &form, qint32 proposed, const DonorRecord *stored,
                                const QString &title)
{
    Database &db = s.Db;
    // Each check can stop the save before anything is written: surname, then postcode (a Yes lets
    // it go on), then dates.
    if (form.text[DonorRecord::Surname].isEmpty()) {
        s.prompter->message(QStringLiteral("You must enter a surname"), Icon::Exclamation, title);
        return std::nullopt;
    }
    if (form.text[DonorRecord::PostCode].isEmpty() &&
        !s.prompter->yes(QStringLiteral("No PostCode set - do you wish to continue?"), Icon::Question, title))
        return std::nullopt;
    if (!CheckDateFields(s, form, title))
        return std::nullopt;

    const bool continuing = form.kind == DeclarationKind::Continuing;
    QDate start, end;
    if (continuing) {
        // These dereferences rely on CheckDateFields having just accepted the texts. An empty end
        // becomes OpenEndedDate().
        start = *ParseDate(form.startDate);
        end = form.endDate.isEmpty() ? OpenEndedDate() : *ParseDate(form.endDate);
    }

    qint32 number = 0;
    // A new donor with a blank reference takes the proposed number; for example, proposed 1042
    // gives reference "1042".
    if (!stored) {
        if (form.reference.isEmpty())
            form.reference = QString::number(proposed);
        // Checked again here: another donor may have taken the number since the box was left.
        if (!ValidReference(s, form.reference, title, &number))
            return std::nullopt;
    } else {
        number = stored->number;
        // Only a one-off donor becoming continuing needs the declaration to cover his existing
        // donations. If it does not, nothing is saved.
        if (stored->oneOff && continuing && !DeclarationCoversDonations(s, number, start, end, title)) {
            s.prompter->message(QStringLiteral("Changes not saved"), Icon::Exclamation, title);
            return std::nullopt;
        }
    }

    const auto &t = form.text;
    // Bound in the column order of both statements below. Each text is cut to its column width,
    // and the address lines and town to the session's width capped at 32.
    const QVariantList texts = {
        notNull(CutTo(t[DonorRecord::Title], 4)),
        notNull(CutTo(t[DonorRecord::Surname], 16)),
        notNull(CutTo(t[DonorRecord::FirstNames], 32)),
        notNull(CutTo(t[DonorRecord::Salutation], 255)), // the column's width: a longer one would not fit
        notNull(CutTo(t[DonorRecord::Address1], qMin<int>(s.AddressLine1Width, 32))),
        notNull(CutTo(t[DonorRecord::Address2], qMin<int>(s.AddressLine2Width, 32))),
        notNull(CutTo(t[DonorRecord::Address3], qMin<int>(s.AddressLine3Width, 32))),
        notNull(CutTo(t[DonorRecord::Town], qMin<int>(s.TownWidth, 32))),
        notNull(CutTo(t[DonorRecord::PostCode], 10)),
    };

    // What the declaration becomes, and whether the donations must be re-priced.
    bool oneOff = stored ? stored->oneOff : false;
    bool declaration = stored ? stored->declaration : false;
    QDate declDate = stored ? stored->declarationDate : QDate();
    QDate from = stored ? stored->from : QDate();
    QDate to = stored ? stored->to : QDate();
    // changed decides whether donations are re-priced, and it stays false for a new donor.
    bool changed = false;
    if (continuing) {
        if (stored)
            changed = !stored->declaration || stored->from != start || (!form.endDate.isEmpty() && stored->to != end) ||
                      (form.endDate.isEmpty() && stored->to.isValid() && stored->to != OpenEndedDate());
        declaration = true;
        oneOff = false;
        declDate = *ParseDate(form.declarationDate);
        from = start;
        to = end;
    } else {
        // Leaving a continuing declaration always re-prices. oneOff keeps its stored value unless
        // OneOff is chosen, since DeclarationKindChange refuses turning a one-off donor into None.
        if (stored)
            changed = stored->declaration
                      // A donor who becomes one-off is covered from now on: his donations are
                      // re-priced too, not left without tax.
                      || (form.kind == DeclarationKind::OneOff && !stored->oneOff);
        declaration = false;
        if (form.kind == DeclarationKind::OneOff)
            oneOff = true;
    }

    // One transaction: the donor row and the re-priced donations reach the disk together,
    // with the answers already given about claimed donations kept.
    Transaction tx(db);
    // Re-pricing runs inside the same transaction, before the donor row is written.
    if (changed)
        RecalculateDonorTax(s, number, oneOff, declaration, from, to);
    QVariantList binds = texts;
    // These follow the nine texts in the column order of both statements. The donor number comes
    // last, serving the UPDATE's WHERE and the INSERT's last column.
    binds << YesNo(oneOff) << YesNo(declaration) << DateToDb(declDate) << DateToDb(from) << DateToDb(to)
          << YesNo(form.outsideUK) << number;
    if (stored) {
        db.exec(QStringLiteral(
                    "UPDATE [Donors] SET [Title] = ?, [Surname] = ?, [First Names] = ?, [Salutation] = ?, "
                    "[Address Line 1] = ?, [Address Line 2] = ?, [Address Line 3] = ?, "
                    "[Town or County] = ?, [PostCode] = ?, [One Off?] = ?, [Declaration?] = ?, "
                    "[Declaration date] = ?, [Declaration From] = ?, [Declaration To] = ?, [Outside UK?] = ? "
                    "WHERE [Donor Number] = ?"),
                binds);
    } else {
        db.exec(QStringLiteral(
                    "INSERT INTO [Donors] ([Title], [Surname], [First Names], [Salutation], "
                    "[Address Line 1], [Address Line 2], [Address Line 3], [Town or County], [PostCode], "
                    "[One Off?], [Declaration?], [Declaration date], [Declaration From], "
                    "[Declaration To], [Outside UK?], [Donor Number]) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                binds);
    }
    tx.commit();
    // The reference box now shows the number actually stored, including for a new donor whose box
    // was blank.
    form.reference = QString::number(number);
    return number;
}

} // namespace quill
