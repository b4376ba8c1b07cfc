/*
 * Keeps the [Small Donations] register of donation groups that have no donor. The focus handlers
 * tidy the date and amount boxes. SaveSmallDonation checks an entry, then inserts a new row or
 * amends one, working out its tax from the basic rate. The list, Amend and Delete all work from
 * rows that RowFrom builds. Check reports only the first box that fails. Amend and Delete go
 * through Selected, which reports a missing row, and each of them refuses a claimed row. Saving an
 * amended row sets its claimed flag back to 0.
 */
#include "engine/donations/SmallDonations.h"
#include "engine/core/Database.h"
#include "engine/core/Dates.h"
#include "engine/core/Format.h"
#include "engine/core/Numbering.h"
#include "engine/core/Session.h"
#include "engine/core/TaxRules.h"

namespace quill {

namespace {

const QString kTable = QStringLiteral("Small Donations");

using Icon = Prompter::Icon;

// The column positions follow the order of kColumns, so the two must change together. Each money
// value is read with its table, donation number and column name.
SmallDonation RowFrom(const QSqlQuery &q)
{
    SmallDonation r;
    r.number = q.value(0).toInt();
    r.details = q.value(1).toString();
    r.fund = q.value(2).toString();
    r.dateFrom = DateFromDb(q.value(3));
    r.dateTo = DateFromDb(q.value(4));
    r.amount = Money::fromDb(q.value(5), kTable, r.number, QStringLiteral("Amount"));
    r.claimed = IsYes(q.value(6));
    r.tax = Money::fromDb(q.value(7), kTable, r.number, QStringLiteral("Tax Recoverable"));
    r.taxYear = q.value(8).toInt();
    return r;
}

const QString kColumns = QStringLiteral("[Donation Number], [Details], [Fund], [Date from], [Date to], [Amount], "
                                        "[Claimed?], [Tax Recoverable], [Tax Year]");

// Checks the boxes in the order the user is told about them; the first failure is shown.
bool Check(Session &s, const SmallDonationEntry &e, std::optional<Money> &amount, std::optional<QDate> &from,
           std::optional<QDate> &to)
{
    // All three values are parsed before any check, so the caller gets them back even when a later
    // box fails.
    amount = Money::parse(e.amount);
    from = ParseDate(e.dateFrom);
    to = ParseDate(e.dateTo);
    const auto refuse = [&](const QString &text) {
        s.prompter->message(text, Icon::Exclamation);
        return false;
    };
    if (e.details.trimmed().isEmpty())
        return refuse(SmallDonationText::NoDetails);
    if (!amount)
        return refuse(SmallDonationText::NoAmount);
    if (!from)
        return refuse(SmallDonationText::NoDateFrom);
    if (!to)
        return refuse(SmallDonationText::NoDateTo);
    // Equal dates pass, so a group may cover a single day.
    if (*from > *to)
        return refuse(SmallDonationText::FromAfterTo);
    if (e.fund.trimmed().isEmpty())
        return refuse(SmallDonationText::NoFund);
    return true;
}

// Reads the row for the list's Amend and Delete; shows "No donation selected" when there is
// none (no line selected, or a line whose row has gone).
std::optional<SmallDonation> Selected(Session &s, std::optional<qint32> selected)
{
    // The row is read again rather than taken from the list, so a line whose row has since gone is
    // reported.
    std::optional<SmallDonation> row = selected ? ReadSmallDonation(s.Db, *selected) : std::nullopt;
    if (!row)
        s.prompter->message(SmallDonationText::NoneSelected, Icon::Exclamation);
    return row;
}

} // namespace

QString SmallDonationDateLeft(Session &s, const QString &text)
{
    if (text.isEmpty())
        return text;
    const std::optional<QDate> d = ParseDate(text);
    // A text that is not a date gets its message and empties the box, rather than taking today's
    // date.
    if (!d) {
        s.prompter->message(SmallDonationText::InvalidDate);
        return QString();
    }
    QDate shown = *d;
    // A future date is replaced by currentDate() and a date before the scheme start by s.Today,
    // each after its message.
    if (*d > s.Today) {
        s.prompter->message(SmallDonationText::Future);
        shown = s.currentDate();
    } else if (*d < SchemeStart()) {
        s.prompter->message(SmallDonationText::TooEarly + FormatDate(SchemeStart(), s.DefaultDateFormat));
        shown = s.Today;
    }
    return FormatDate(shown, s.DefaultDateFormat);
}

QString SmallDonationAmountLeft(Session &s, const QString &text)
{
    const std::optional<Money> amount = Money::parse(text);
    // Text that is not a number empties the box with no message.
    if (!amount)
        return QString();
    if (*amount <= Money()) {
        s.prompter->message(SmallDonationText::InvalidAmount, Icon::Exclamation);
        return QString();
    }
    return amount->format();
}

std::optional<qint32> SaveSmallDonation(Session &s, const SmallDonationEntry &entry, std::optional<qint32> amend)
{
    std::optional<Money> amount;
    std::optional<QDate> from, to;
    if (!Check(s, entry, amount, from, to))
        return std::nullopt;

    Database &db = s.Db;
    // Only a claimed row is refused here. A row that no longer exists passes, and the UPDATE below
    // then matches nothing.
    if (amend) {
        const std::optional<SmallDonation> row = ReadSmallDonation(db, *amend);
        if (row && row->claimed) {
            s.prompter->message(SmallDonationText::CannotAmend, Icon::Exclamation);
            return std::nullopt;
        }
    }
    // The number is taken before the warning, so a register with no number left stops here
    // and the user is not asked about a row that cannot be stored.
    const qint32 number =
        amend ? *amend
              : NextNumberAfter(db.scalar(QStringLiteral(
                                    "SELECT max([Donation Number]) AS MaxNumber FROM [Small Donations]")),
                                QStringLiteral("aggregated donation"));

    // No donor, so no declaration: the basic rate of the last day of the group alone.
    const int rate = TaxRateForDate(db, *to);
    // A rate of 0 means no rate is found for that day; the row is still saved, with whatever
    // TaxRecoverable gives at rate 0.
    if (rate == 0)
        s.prompter->message(SmallDonationText::NoRate, Icon::Information);
    const Money tax = TaxRecoverable(*amount, rate);
    // Details and fund are cut to their column widths. The tax year, like the rate, comes from the
    // last day of the group.
    const QVariantList values{CutTo(entry.details, kSmallDetailsWidth),
                              CutTo(entry.fund, kSmallFundWidth),
                              DateToDb(*from),
                              DateToDb(*to),
                              amount->toDb(),
                              tax.toDb(),
                              TaxYearOf(*to)};
    // The number is appended last to fill the WHERE placeholder. Amending also clears [Claimed?],
    // although the check above has already refused claimed rows.
    if (amend) {
        db.exec(QStringLiteral(
                    "UPDATE [Small Donations] SET [Details] = ?, [Fund] = ?, [Date from] = ?, [Date to] = ?, "
                    "[Amount] = ?, [Tax Recoverable] = ?, [Tax Year] = ?, [Claimed?] = 0 "
                    "WHERE [Donation Number] = ?"),
                values + QVariantList{number});
    } else {
        // The number is bound to [Donation Number] in eighth place. A new row starts unclaimed
        // with no claim date.
        db.exec(QStringLiteral("INSERT INTO [Small Donations] ([Details], [Fund], [Date from], [Date to], [Amount], "
                               "[Tax Recoverable], [Tax Year], [Donation Number], [Claimed?], [Date Claimed]) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, NULL)"),
                values + QVariantList{number});
    }
    return number;
}

std::optional<SmallDonation> ReadSmallDonation(Database &db, qint32 number)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT ") + kColumns +
                              QStringLiteral(" FROM [Small Donations] WHERE [Donation Number] = ?"),
                          {number});
    if (!q.next())
        return std::nullopt;
    return RowFrom(q);
}

QString SmallDonationFundShown(Database &db, const QString &stored)
{
    // Only a stored fund exactly as long as the column may have been cut, so only then is a full
    // name looked up. A stored text that matches the start of exactly one fund name, ignoring
    // case, is shown as that fund's full name.
    if (CharCount(stored) != kSmallFundWidth)
        return stored;
    // LIMIT 2 is enough to tell one match from several. With no match or with two or more, the
    // stored text is shown unchanged.
    QSqlQuery q = db.exec(QStringLiteral("SELECT [Fund Name] FROM [Funds] WHERE casefold(substr([Fund Name], 1, ?)) "
                                         "= casefold(?) ORDER BY length([Fund Name]) LIMIT 2"),
                          {kSmallFundWidth, stored});
    QStringList funds;
    while (q.next())
        funds << q.value(0).toString();
    return funds.size() == 1 ? funds.front() : stored;
}

QString SmallDonationLineText(const SmallDonation &row, const QString &dateFormat)
{
    // Columns are laid out by width: details through PadTo 40, fund through PadTo 16, and the
    // amount right-justified in 12. The claim flag is " yes" or "  no", so both take four
    // characters.
    return PadTo(row.details, 40) + PadTo(row.fund, 16) + FormatDate(row.dateFrom, dateFormat) + QStringLiteral("  ") +
           FormatDate(row.dateTo, dateFormat) + QStringLiteral("  ") + row.amount.format().rightJustified(12, u' ') +
           (row.claimed ? QStringLiteral(" yes") : QStringLiteral("  no"));
}

std::vector<SmallDonationLine> SmallDonationLines(Session &s)
{
    std::vector<SmallDonationLine> lines;
    // Lines come in donation-number order. Each one carries its number, so a selected line can be
    // read back by Selected.
    QSqlQuery q = s.Db.exec(QStringLiteral("SELECT ") + kColumns +
                            QStringLiteral(" FROM [Small Donations] ORDER BY [Donation Number]"));
    while (q.next()) {
        const SmallDonation row = RowFrom(q);
        lines.push_back({SmallDonationLineText(row, s.DefaultDateFormat), row.number});
    }
    return lines;
}

bool MayAmendSmallDonation(Session &s, std::optional<qint32> selected)
{
    const std::optional<SmallDonation> row = Selected(s, selected);
    if (!row)
        return false;
    // This is the same claimed-row refusal that SaveSmallDonation makes for an amend.
    if (row->claimed) {
        s.prompter->message(SmallDonationText::CannotAmend, Icon::Exclamation);
        return false;
    }
    return true;
}

bool DeleteSmallDonation(Session &s, std::optional<qint32> selected)
{
    const std::optional<SmallDonation> row = Selected(s, selected);
    if (!row)
        return false;
    if (row->claimed) {
        s.prompter->message(SmallDonationText::CannotDelete, Icon::Exclamation);
        return false;
    }
    // The question names the group's details and amount; declining deletes nothing.
    if (!s.prompter->yes(SmallDonationText::DeleteQuestion + u'"' + row->details + QStringLiteral("\" of £") +
                         row->amount.format()))
        return false;
    // Claimed rows are never deleted, even one claimed since it was read.
    s.Db.exec(QStringLiteral("DELETE FROM [Small Donations] WHERE [Donation Number] = ? AND [Claimed?] = 0"),
              {row->number});
    // This returns true once the user agrees, whether or not the DELETE matched a row.
    return true;
}

} // namespace quill
