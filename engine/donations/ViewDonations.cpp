/*
 * Builds the SQL that picks donations from [Donors and Donations] by claim state, donors, date
 * range and order. SelectDonations stores that statement as the [Selected Donations] view and also
 * stores an unordered temporary copy. It then streams back the donation numbers and the checked
 * totals. The list lines, fund and donor summaries and date-box handlers read through these views.
 * The summaries prefer the unordered copy whenever this connection has one.
 */
#include "engine/donations/ViewDonations.h"
#include "engine/core/Database.h"
#include "engine/core/Dates.h"
#include "engine/core/Format.h"
#include "engine/core/Session.h"
#include "engine/core/TypedEntry.h"
#include "engine/donors/DonorNames.h"
#include <QHash>

namespace quill {

// The trailing space lets more text be appended without running words together.
QString DonationSelection::InitialOrderClause()
{
    return QStringLiteral("ORDER BY [Surname],[First Names],[Date],[Fund] ");
}

// Every fragment ends in a space because SelectionSql joins the fragments directly.
QString ClaimCondition(ClaimFilter claim)
{
    switch (claim) {
    case ClaimFilter::All: return QStringLiteral("TRUE ");
    case ClaimFilter::Claimed: return QStringLiteral("[Claimed?] <> 0 ");
    case ClaimFilter::Unclaimed: break;
    }
    // Unclaimed, and any value outside the enum, selects unclaimed rows.
    return QStringLiteral("[Claimed?] = 0 ");
}

QString DonorCondition(const DonationSelection &sel)
{
    // allDonors wins over whatever the donor list holds.
    if (sel.allDonors)
        return QStringLiteral("AND TRUE ");
    // An empty list gives a condition that matches nothing, rather than an IN () with no values.
    if (sel.donors.empty())
        return QStringLiteral("AND FALSE ");
    QStringList numbers;
    numbers.reserve(qsizetype(sel.donors.size()));
    // The numbers are written into the SQL as decimal integers, so only digits and a minus sign
    // enter the text.
    for (qint32 n : sel.donors)
        numbers << QString::number(n);
    return QStringLiteral("AND [Donor Number] IN (") + numbers.join(u',') + QStringLiteral(") ");
}

QString OrderClause(const QStringList &boxes)
{
    static const QHash<QString, QString> fragments = {
        {QStringLiteral("Donor name"), QStringLiteral("[Surname],[First Names]")},
        {QStringLiteral("Donor reference"), QStringLiteral("[Donor Number]")},
        {QStringLiteral("Reference"), QStringLiteral("[Reference]")},
        {QStringLiteral("Date"), QStringLiteral("[Date]")},
        {QStringLiteral("Fund"), QStringLiteral("[Fund]")},
    };
    QStringList keys;
    // Box names not in the table are skipped, and duplicates are kept. For example, {"Date",
    // "Donor name"} gives "ORDER BY [Date],[Surname],[First Names]".
    for (const QString &box : boxes)
        if (const auto it = fragments.constFind(box); it != fragments.constEnd())
            keys << *it;
    // When no box is recognised, the result is empty, so the selection carries no ORDER BY.
    return keys.isEmpty() ? QString() : QStringLiteral("ORDER BY ") + keys.join(u',');
}

namespace {
QString DateLiteral(const QDate &d)
{
    // Quotes the date in ISO form, yyyy-MM-dd, for comparison with [Date].
    return u'\'' + d.toString(Qt::ISODate) + u'\'';
}
} // namespace

QString SelectionSql(const DonationSelection &sel)
{
    // A missing start date means the start of the scheme.
    const QDate start = sel.start.isValid() ? sel.start : SchemeStart();
    const QDate end = sel.end.isValid() ? sel.end : start.addDays(-1);
    // The order clause comes last, which StoreUnordered depends on when it cuts at ORDER BY.
    return QStringLiteral("SELECT * FROM [Donors and Donations] WHERE ") + ClaimCondition(sel.claim) +
           DonorCondition(sel) + QStringLiteral("AND [Date] >= ") + DateLiteral(start) +
           QStringLiteral(" AND [Date] <= ") + DateLiteral(end) + u' ' + sel.order;
}

namespace {

// An amount read by the list's own fast reader, checked as every stored amount is.
qint64 CheckedUnits(qint64 units, qint64 donation, const char *column)
{
    // The limit is symmetric, so a stored negative amount beyond -kMaxUnits is refused as well.
    // The error names the donation and the column.
    if (units > Money::kMaxUnits || units < -Money::kMaxUnits)
        throw StoredValueError(QStringLiteral("Donation %1 holds an amount in [%2] that Quillmere cannot handle.")
                                   .arg(donation)
                                   .arg(QLatin1String(column)));
    return units;
}

} // namespace

namespace {

// The selection without its order, as a view of this connection alone (never written to the
// file). The summaries group the selected donations; read through the stored query, SQLite would
// first sort the whole selection to honour its ORDER BY, which a sum does not need (a million
// donations sorted by name, for a handful of fund lines).
const QString kUnordered = QStringLiteral("temp.[Selected Donations Unordered]");

void StoreUnordered(Database &db, const QString &sql)
{
    // The statement is the program's own (SelectionSql): its one ORDER BY is the order clause.
    const qsizetype order = sql.lastIndexOf(QLatin1String("ORDER BY"));
    // Dropped first so that each new selection replaces the previous view, because CREATE VIEW
    // fails when the name already exists.
    db.exec(QStringLiteral("DROP VIEW IF EXISTS ") + kUnordered);
    // Everything before the last ORDER BY is kept. A statement without one is stored whole.
    db.exec(QStringLiteral("CREATE TEMP VIEW [Selected Donations Unordered] AS ") +
            (order >= 0 ? sql.left(order) : sql));
}

QString SummarySource(Database &db)
{
    // Checks this connection's temporary schema for the unordered view.
    const bool unordered = db.scalar(QStringLiteral("SELECT count(*) FROM temp.sqlite_master "
                                                    "WHERE name = 'Selected Donations Unordered'"))
                               .toInt() > 0;
    // When the view is absent, the summaries fall back to the ordered [Selected Donations].
    return unordered ? kUnordered : QStringLiteral("[Selected Donations]");
}

} // namespace

DonationKeys SelectDonations(Database &db, const QString &sql)
{
    // The ordered view is stored first, and the unordered copy is built from the same statement,
    // so both hold the same rows.
    db.createOrReplaceView(QStringLiteral("Selected Donations"), sql);
    StoreUnordered(db, sql);
    DonationKeys keys;
    qint64 total = 0, tax = 0;
    // Streams rows in the view's order, so the numbers come out in the order the list shows them.
    RowStream rows(db, QStringLiteral("SELECT [Donation Number],[Amount],[Tax Recoverable] FROM [Selected Donations]"));
    while (rows.next()) {
        const qint64 n = rows.integer(0);
        keys.numbers.push_back(qint32(n));
        // Sums are kept as qint64 units and checked row by row, so a bad stored value fails with
        // the donation's number rather than later as a corrupt total.
        total += CheckedUnits(rows.integer(1), n, "Amount");
        tax += CheckedUnits(rows.integer(2), n, "Tax Recoverable");
    }
    keys.total = Money::fromUnits(total);
    keys.tax = Money::fromUnits(tax);
    return keys;
}

QString DonationLineText(Database &db, qint32 donation, const QString &dateFormat)
{
    // The statement is cached and re-run per line. finish() on both exits releases it for the next
    // call.
    QSqlQuery &q = db.cached(QStringLiteral(
        "SELECT [Title],[Surname],[First Names],[One Off?],[Declaration?],[Declaration From],[Declaration To],"
        "[Date],[Reference],[Fund],[Amount],[Tax Recoverable],[Claimed?],[Date Claimed] "
        "FROM [Donors and Donations] WHERE [Donation Number] = ?"));
    db.run(q, {donation});
    // A number with no row, such as a donation deleted meanwhile, gives an empty line.
    if (!q.next()) {
        q.finish();
        return {};
    }
    const auto text = [&](int i) { return q.value(i).isNull() ? QString() : q.value(i).toString(); };
    const QDate date = DateFromDb(q.value(7));
    QString decl;
    // A one-off donor shows "1". Otherwise "Y" needs the declaration flag and both dates valid
    // with the donation date between them, inclusive. Anything else shows "N".
    if (IsYes(q.value(3))) {
        decl = QStringLiteral("1    ");
    } else {
        const QDate from = DateFromDb(q.value(5)), to = DateFromDb(q.value(6));
        const bool covered = IsYes(q.value(4)) && from.isValid() && to.isValid() && from <= date && to >= date;
        decl = covered ? QStringLiteral("Y    ") : QStringLiteral("N    ");
    }
    const QString reference = text(8);
    const Money amount = Money::fromDb(q.value(10), QStringLiteral("Donations"), donation, QStringLiteral("Amount"));
    const Money tax =
        Money::fromDb(q.value(11), QStringLiteral("Donations"), donation, QStringLiteral("Tax Recoverable"));
    QString claimed;
    // A claimed row shows its claim date, or " Yes" when the date is missing. An unclaimed row
    // shows " No".
    if (IsYes(q.value(12))) {
        const QDate on = DateFromDb(q.value(13));
        claimed = on.isValid() ? u' ' + FormatDate(on, dateFormat) : QStringLiteral(" Yes");
    } else {
        claimed = QStringLiteral(" No");
    }
    // Fixed columns: name 26, flag 5, date 12, reference 13 (blanks when empty), fund 17, amount
    // 12, and tax 12, left blank unless above zero.
    const QString line = FormatFixed(FormatDonorName(text(0), text(1), text(2)), u'!' + QString(26, u'@')) + decl +
                         FormatFixed(FormatDate(date, dateFormat), u'!' + QString(12, u'@')) +
                         (reference.isEmpty() ? QString(13, u' ') : FormatFixed(reference, u'!' + QString(13, u'@'))) +
                         FormatFixed(text(9), u'!' + QString(17, u'@')) + RightFigure(amount.format(), 12) +
                         (tax > Money() ? RightFigure(tax.format(), 12) : QString(12, u' ')) + claimed;
    q.finish();
    return line;
}

std::vector<SummaryLine> SummaryLines(Database &db, SummaryKind kind)
{
    std::vector<SummaryLine> lines;
    // Fund totals are grouped by the fund text, so a NULL fund becomes one line with an empty
    // label.
    if (kind == SummaryKind::Fund) {
        QSqlQuery q =
            db.exec(QStringLiteral("SELECT [Fund],Sum([Amount]) AS Total,Sum([Tax Recoverable]) AS [Total Tax] "
                                   "FROM ") +
                    SummarySource(db) + QStringLiteral(" GROUP BY [Fund]"));
        while (q.next())
            lines.push_back(
                {q.value(0).toString(),
                 Money::fromDbTotal(q.value(1), QStringLiteral("Donations"), QStringLiteral("Amount")),
                 Money::fromDbTotal(q.value(2), QStringLiteral("Donations"), QStringLiteral("Tax Recoverable"))});
        return lines;
    }
    // The donor's name comes with the sums, rather than one look-up per donor afterwards.
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT [Donor Number],Min([Title]),Min([Surname]),Min([First Names]),Sum([Amount]) AS Total,"
                       "Sum([Tax Recoverable]) AS [Total Tax] FROM ") +
        SummarySource(db) + QStringLiteral(" GROUP BY [Donor Number]"));
    // Min() takes the donor's name columns from the grouped rows, so each donor's name comes with
    // their sums.
    while (q.next())
        lines.push_back(
            {FormatDonorName(q.value(1).toString(), q.value(2).toString(), q.value(3).toString()),
             Money::fromDbTotal(q.value(4), QStringLiteral("Donations"), QStringLiteral("Amount")),
             Money::fromDbTotal(q.value(5), QStringLiteral("Donations"), QStringLiteral("Tax Recoverable"))});
    return lines;
}

QString SummaryLineText(const SummaryLine &line)
{
    // The label uses the same 26-wide name column as the list lines, followed by two right-aligned
    // figures of 12.
    return FormatFixed(line.label, u'!' + QString(26, u'@')) + RightFigure(line.total.format(), 12) +
           RightFigure(line.tax.format(), 12);
}

QString SummaryCaption(SummaryKind kind)
{
    return kind == SummaryKind::Fund ? QStringLiteral("Summary by: Fund") : QStringLiteral("Summary by: Donor");
}

QString StartDateText(Session &s, const QString &text)
{
    // An empty box silently shows the scheme start. Unreadable text shows the same date after a
    // message.
    if (text.isEmpty())
        return FormatDate(SchemeStart(), s.DefaultDateFormat);
    if (!ParseDate(text)) {
        s.prompter->message(ViewText::InvalidStart);
        return FormatDate(SchemeStart(), s.DefaultDateFormat);
    }
    return FormatDateText(s, text);
}

QString EndDateText(Session &s, const QString &text)
{
    // An empty box and unreadable text both give today's date. Only unreadable text is messaged,
    // with the exclamation icon.
    const QString today = FormatDate(s.currentDate(), s.DefaultDateFormat);
    if (text.isEmpty())
        return today;
    if (!ParseDate(text)) {
        s.prompter->message(ViewText::InvalidEnd, Prompter::Icon::Exclamation);
        return today;
    }
    return FormatDateText(s, text);
}

std::vector<qint32> DonorsWithDeclaration(Database &db)
{
    std::vector<qint32> donors;
    // Either flag set qualifies a donor. With no ORDER BY, the numbers come in whatever order
    // SQLite returns them.
    RowStream rows(db,
                   QStringLiteral("SELECT [Donor Number] FROM [Donors] WHERE [Declaration?] <> 0 OR [One Off?] <> 0"));
    while (rows.next())
        donors.push_back(qint32(rows.integer(0)));
    return donors;
}

} // namespace quill
