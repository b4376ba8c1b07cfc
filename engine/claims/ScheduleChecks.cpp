/*
 * Turns a claim's donations into rows of the tax authority's schedule, checks each row against the
 * service's rules, and mends what the service would mend itself. ReadScheduleClaim queries each
 * claim period, drops periods past the four-year limit into counts, and builds donor rows through
 * DonorScheduleRow and aggregated rows from ClaimSmallLines. MendScheduleRow changes a row in
 * place and returns notes, while ScheduleRowRules only reads a row. A row checked after it is
 * mended passes the postcode check if only its case was wrong. The per-gift limit for aggregated
 * donations is kept as a text parameter in the database, with a default when none is valid.
 */
#include "engine/claims/ScheduleChecks.h"
#include "engine/claims/TaxStatus.h"
#include "engine/core/Database.h"
#include "engine/core/Dates.h"
#include "engine/core/Settings.h"
#include "engine/donors/DonorNames.h"
#include <QRegularExpression>

namespace quill {

bool IsUkPostcode(const QString &postcode)
{
    // Anchored at both ends and compiled once: exactly one space and capitals only, so "AB1 2CD"
    // matches but "ab1 2cd" and "AB12CD" do not.
    static const QRegularExpression shape(QStringLiteral("^[A-Z]{1,2}[0-9][A-Z0-9]? [0-9][A-Z]{2}$"));
    return shape.match(postcode).hasMatch();
}

static bool PlainLetter(QChar c)
{
    // ASCII letters only, so an accented letter such as é is not plain.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

static bool TitleAccepted(const QString &title)
{
    // A blank title is accepted; otherwise it must have 2 to 4 characters, a letter first, and
    // then letters, apostrophes or hyphens, so "Mr" and "O'" pass and "Dr." fails.
    if (title.isEmpty())
        return true;
    if (title.size() < 2 || title.size() > 4 || !PlainLetter(title[0]))
        return false;
    for (qsizetype i = 1; i < title.size(); ++i)
        if (!PlainLetter(title[i]) && title[i] != u'\'' && title[i] != u'-')
            return false;
    return true;
}

QStringList ScheduleRowRules(const ScheduleRow &row, const QDate &today)
{
    QStringList broken;
    // Aggregated rows are checked on their description only. Each text field adds at most one
    // rule, missing or too long, never both.
    if (row.aggregated) {
        if (row.description.isEmpty())
            broken << ScheduleRule::DescriptionMissing;
        else if (row.description.size() > 35)
            broken << ScheduleRule::DescriptionLong;
    } else {
        if (!TitleAccepted(row.title))
            broken << ScheduleRule::Title;
        if (row.firstName.isEmpty())
            broken << ScheduleRule::FirstNameMissing;
        else if (row.firstName.size() > 35)
            broken << ScheduleRule::FirstNameLong;
        if (row.lastName.isEmpty())
            broken << ScheduleRule::LastNameMissing;
        else if (row.lastName.size() > 35)
            broken << ScheduleRule::LastNameLong;
        if (row.house.isEmpty())
            broken << ScheduleRule::HouseMissing;
        else if (row.house.size() > 40)
            broken << ScheduleRule::HouseLong;
        // "X" is the abroad marker that DonorScheduleRow writes, so the shape check is skipped for
        // it.
        if (row.postcode != QStringLiteral("X") && !IsUkPostcode(row.postcode))
            broken << ScheduleRule::Postcode;
    }
    if (row.date > today)
        broken << ScheduleRule::FutureDate;
    // A zero or negative amount gets only AmountNotPositive. The whole-pence test is that units()
    // must be a multiple of 100.
    if (row.amount <= Money())
        broken << ScheduleRule::AmountNotPositive;
    else if (row.amount.units() % 100 != 0)
        broken << ScheduleRule::AmountPence;
    // Can add to the earlier amount rules; exactly 1,000.00 passes.
    if (row.aggregated && row.amount > Money::fromPounds(1000))
        broken << ScheduleRule::AggregatedOver;
    return broken;
}

QString ServiceText(const QString &text)
{
    // The only non-ASCII characters kept are the pound and euro signs, so "José" becomes "Jos".
    static const QString punctuation = QStringLiteral(" ~!\"@#$%&'()*+,-./:;<=>?[\\]^_{}\u00A3\u20AC");
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (PlainLetter(c) || (c >= u'0' && c <= u'9') || punctuation.contains(c))
            out += c;
    return out;
}

QStringList MendScheduleRow(ScheduleRow &row)
{
    QStringList notes;
    if (row.aggregated) {
        // Aggregated rows take only this mend and return early, so the donor mends below never
        // touch them.
        if (row.description.size() > 35) {
            row.description = row.description.left(35);
            notes << ScheduleNote::DescriptionCut + row.description;
        }
        return notes;
    }
    if (row.postcode != QStringLiteral("X") && row.postcode != row.postcode.toUpper()) {
        row.postcode = row.postcode.toUpper();
        notes << ScheduleNote::PostcodeCapitals + row.postcode;
    }
    // The note is written before the title is cleared, so it shows the refused title.
    if (!TitleAccepted(row.title)) {
        notes << ScheduleNote::TitleBlank + row.title;
        row.title.clear();
    }
    // Both texts are joined and simplified the same way, so a blank title leaves no leading space.
    // The note appears only when ServiceText dropped something. For example, a first name "Zoë" is
    // served as "Zo".
    const QString read =
        QStringList{row.title, row.firstName, row.lastName}.join(u' ').simplified() + QStringLiteral(", ") + row.house;
    const QString served = QStringList{ServiceText(row.title), ServiceText(row.firstName), ServiceText(row.lastName)}
                               .join(u' ')
                               .simplified() +
                           QStringLiteral(", ") + ServiceText(row.house);
    if (served != read)
        notes << ScheduleNote::Stripped + served;
    return notes;
}

ScheduleRow DonorScheduleRow(const QString &title, const QString &firstName, const QString &lastName,
                             const QString &house, const QString &postcode, bool outsideUk)
{
    ScheduleRow r;
    // "Mr." becomes "Mr", and "Smith-Jones" becomes "Smith Jones". An abroad donor's stored
    // postcode is ignored.
    r.title = title.trimmed().remove(u'.');
    r.firstName = firstName.trimmed();
    r.lastName = lastName.trimmed().replace(u'-', u' ');
    r.house = house.trimmed();
    r.postcode = outsideUk ? QStringLiteral("X") : postcode.trimmed();
    return r;
}

bool BeyondTimeLimit(const QDate &periodEnd, const QDate &today)
{
    // An invalid date on either side counts as within the limit. A period is beyond it from the
    // day after the same date four years on.
    return periodEnd.isValid() && today.isValid() && periodEnd.addYears(4) < today;
}

ClaimTotals TotalsBeyondTimeLimit(const ClaimPeriods &periods, const std::vector<ClaimTotals> &totals,
                                  const QDate &today)
{
    ClaimTotals lost;
    // Stops at the shorter of the period count and the totals, so any extra totals are ignored.
    for (int i = 0; i < periods.PeriodCount() && i < int(totals.size()); ++i)
        if (BeyondTimeLimit(periods.PeriodEnd[i], today)) {
            lost.amount += totals[i].amount;
            lost.tax += totals[i].tax;
        }
    return lost;
}

static QString Text(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

ScheduleClaim ReadScheduleClaim(Database &db, const ClaimPeriods &periods, const QDate &start, const QDate &end,
                                const QDate &today)
{
    ScheduleClaim claim;
    // Donations whose donor texts differ only in case are grouped into one row per period. The row
    // is named by the smallest donor number and carries every donation number through
    // group_concat.
    const QString donorSql = QStringLiteral(
        "SELECT [Title], [First Names], [Surname], [Address Line 1], [Postcode], [Outside UK?] <> 0 AS Abroad, "
        "min([Date]) AS MinDate, max([Date]) AS MaxDate, sum([Amount]) AS Total, "
        "min([Donor Number]) AS Number, group_concat([Donation Number]) AS Gifts FROM [Donors and Donations] ");
    const QString donorGroup =
        QStringLiteral("GROUP BY casefold([Title]), casefold([First Names]), casefold([Surname]), "
                       "casefold([Address Line 1]), casefold([Postcode]), Abroad "
                       "ORDER BY [Surname], [First Names], [Address Line 1]");
    for (int i = 0; i < periods.PeriodCount(); ++i) {
        const ClaimSpan span = PeriodSpan(periods, i, start, end);
        // The rows of a period past the limit are still read, so that they can be counted and
        // summed instead of written.
        const bool tooOld = BeyondTimeLimit(span.periodEnd, today);
        const SqlClause w = WhereClause(span);
        QSqlQuery q = db.exec(donorSql + w.text + donorGroup, w.binds);
        while (q.next()) {
            const Money total = Money::fromDbTotal(q.value(8), QStringLiteral("Donations"), QStringLiteral("Amount"));
            if (tooOld) {
                ++claim.beyondLimitRows;
                claim.beyondLimitAmount += total;
                continue;
            }
            ScheduleRow r = DonorScheduleRow(Text(q.value(0)), Text(q.value(1)), Text(q.value(2)), Text(q.value(3)),
                                             Text(q.value(4)), q.value(5).toInt() != 0);
            r.earliest = DateFromDb(q.value(6));
            r.date = DateFromDb(q.value(7));
            r.amount = total;
            // FormatDonorName takes the title, then the surname, then the first names.
            r.who = FormatDonorName(Text(q.value(0)), Text(q.value(2)), Text(q.value(1))) + QStringLiteral(" (donor ") +
                    q.value(9).toString() + u')';
            // Splits the comma-separated list that group_concat returns.
            for (const QString &n : q.value(10).toString().split(u','))
                r.donations.push_back(n.toInt());
            claim.rows.push_back(std::move(r));
        }
        for (const ClaimSmallLine &small : ClaimSmallLines(db, span)) {
            if (tooOld) {
                ++claim.beyondLimitRows;
                claim.beyondLimitAmount += small.amount;
                continue;
            }
            ScheduleRow r;
            r.aggregated = true;
            r.aggregatedNumber = small.number;
            r.description = small.details.trimmed();
            r.date = small.dateTo;
            // A missing first day falls back to the last day. Taking the minimum keeps earliest
            // correct even if the two dates were entered reversed.
            r.earliest = small.dateFrom.isValid() ? std::min(small.dateFrom, small.dateTo) : small.dateTo;
            r.amount = small.amount;
            r.who = QStringLiteral("Aggregated donation ") + QString::number(small.number) +
                    (r.description.isEmpty() ? QString() : QStringLiteral(" (") + r.description + u')');
            claim.rows.push_back(std::move(r));
        }
    }
    return claim;
}

Money AggregatedGiftLimit(Database &db)
{
    const std::optional<Money> stored = Money::parse(GetParameter(db, ScheduleSetting::AggregatedGiftLimit));
    // An unparseable, zero or negative stored value gives the default of 20.00.
    return stored && *stored > Money() ? *stored : ScheduleSetting::DefaultAggregatedGiftLimit;
}

QString AggregatedGiftLimitNote(const Money &limit)
{
    return QStringLiteral("Group only gifts of under ") + limit.format() +
           QStringLiteral(" each: the tax authority takes no larger gift in an aggregated donation (the limit is set "
                          "in Options).");
}

void SetAggregatedGiftLimit(Database &db, const Money &limit)
{
    // Stored as formatted text, which AggregatedGiftLimit reads back with Money::parse.
    SetParameter(db, ScheduleSetting::AggregatedGiftLimit, limit.format());
}

std::optional<Money> GiftLimitFromText(const QString &text)
{
    const std::optional<Money> limit = Money::parse(text);
    // Zero and negative amounts are refused just like text that does not parse.
    if (!limit || *limit <= Money())
        return std::nullopt;
    return limit;
}

} // namespace quill
