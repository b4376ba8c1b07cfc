/*
 * Finds stored amounts and dates whose SQLite type does not fit their column, and turns them into
 * messages or a StoredValueError. Tables() builds, once, the four donation-related tables from the
 * schema definitions, each with its key and its money and date columns. Each column gives a SQL
 * condition that is true for a wrong value, and AnyWrong joins these with OR for a table. Collect
 * runs one SELECT per table or chunk, appending a WrongKind per flagged cell to a vector the
 * caller shares across calls. FindWrongKinds scans whole tables, while the Refuse functions scan
 * one selection and throw text built by Named and Holds.
 */
#include "engine/core/StoredKinds.h"
#include "engine/core/Database.h"
#include "engine/core/Dates.h"
#include "engine/core/Money.h"
#include "engine/core/Schema.h"
#include "engine/core/Prompter.h"
#include <QSqlQuery>
#include <algorithm>

namespace quill {

namespace {

// Shown when more rows are wrong than the lists name.
constexpr int kNamed = 20;
// Donation or donor numbers are bound into IN lists of at most this many at a time; for example,
// 1,200 donations go in chunks of 500, 500 and 200.
constexpr int kChunk = 500;

// A stored amount is a whole count of ten-thousandths (a REAL another tool wrote is taken when
// it is whole); nothing else is.
QString MoneyWrong(const QString &column)
{
    // Every %1 in the template takes the same quoted name. Integer and NULL pass. A REAL passes
    // only when it equals its integer cast, so 25000.0 passes, while 2.5 or the text '2.50' is
    // flagged.
    const QString c = Database::Quote(column);
    return QStringLiteral("(typeof(%1) NOT IN ('integer', 'null') AND NOT (typeof(%1) = 'real' AND %1 = CAST(%1 AS "
                          "INTEGER)))")
        .arg(c);
}

// A stored date is text that begins YYYY-MM-DD.
QString DateWrong(const QString &column)
{
    // The GLOB checks only the shape of the first ten characters, and the trailing * lets
    // anything, such as a time, follow. The digit classes limit the first month digit to 0-1 and
    // the first day digit to 0-3; the calendar itself is not checked.
    const QString c = Database::Quote(column);
    return QStringLiteral("(typeof(%1) NOT IN ('text', 'null') OR (typeof(%1) = 'text' AND %1 NOT GLOB "
                          "'[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]*'))")
        .arg(c);
}

// A single money or date column; money chooses which wrong-kind test wrong() builds.
struct Column {
    QString name;
    bool money;
    QString wrong() const { return money ? MoneyWrong(name) : DateWrong(name); }
};

// key names the row in messages and sets the order in which rows are read and listed.
struct Table {
    QString name;
    QString key;
    std::vector<Column> columns;
};

const std::vector<Table> &Tables()
{
    // Built on the first call as a function-local static, from the schema's definitions rather
    // than from the file. FindWrongKinds skips any table the file does not have.
    static const std::vector<Table> tables = [] {
        const std::vector<std::pair<QString, std::vector<FieldDef>>> defs{
            {QStringLiteral("Donors"), Schema::DonorsFields()},
            {QStringLiteral("Donations"), Schema::DonationsFields()},
            {QStringLiteral("Regular Donations"), Schema::RegularDonationsFields()},
            {QStringLiteral("Small Donations"), Schema::SmallDonationsFields()},
        };
        std::vector<Table> out;
        for (const auto &[name, fields] : defs) {
            // The first field of each definition becomes the key, so every definition must have at
            // least one field.
            Table t{name, fields.front().name, {}};
            for (const FieldDef &f : fields)
                if (f.type == FieldType::Currency || f.type == FieldType::Date)
                    t.columns.push_back({f.name, f.type == FieldType::Currency});
            out.push_back(t);
        }
        return out;
    }();
    return tables;
}

// Callers pass only names listed in Tables(); any other name reaches Q_UNREACHABLE.
const Table &TableNamed(const QString &name)
{
    for (const Table &t : Tables())
        if (t.name == name)
            return t;
    Q_UNREACHABLE();
}

// A row matches when any one of its money or date values is of the wrong kind.
QString AnyWrong(const Table &t)
{
    QStringList parts;
    for (const Column &c : t.columns)
        parts << c.wrong();
    return parts.join(QStringLiteral(" OR "));
}

// The rows of `t` that `where` selects (bound values `binds`) and the value of the wrong kind
// in each, in the order of the key.
void Collect(Database &db, const Table &t, const QString &where, const QVariantList &binds, int limit,
             std::vector<WrongKind> &out)
{
    // After the key, columns come in pairs: a 0/1 flag, then the raw value. Column i's flag is at
    // index 1 + 2i and its value at 2 + 2i, so with two columns a row reads key, flag0, value0,
    // flag1, value1.
    QStringList select{Database::Quote(t.key)};
    for (const Column &c : t.columns)
        select << QStringLiteral("CASE WHEN %1 THEN 1 ELSE 0 END").arg(c.wrong()) << Database::Quote(c.name);
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4 LIMIT %5")
                    .arg(select.join(QStringLiteral(", ")), Database::Quote(t.name), where, Database::Quote(t.key))
                    .arg(limit),
                binds);
    // The limit is checked once per row, so every flagged column of the last row read is kept,
    // even if that takes out past limit.
    while (q.next() && int(out.size()) < limit) {
        for (size_t i = 0; i < t.columns.size(); ++i) {
            if (q.value(int(1 + 2 * i)).toInt() == 0)
                continue;
            const QVariant v = q.value(int(2 + 2 * i));
            // The key is read as text, and the value is kept as text cut to 40 characters for the
            // message.
            out.push_back({t.name, q.value(0).toString(), t.columns[i].name, v.toString().left(40)});
        }
    }
}

// Gives the row the name the user knows it by; a table not listed here falls back to its own name.
QString RowName(const WrongKind &w)
{
    if (w.table == QLatin1String("Donations"))
        return QStringLiteral("Donation ") + w.key;
    if (w.table == QLatin1String("Small Donations"))
        return QStringLiteral("Aggregated donation ") + w.key;
    if (w.table == QLatin1String("Regular Donations"))
        return QStringLiteral("Regular donation ") + w.key;
    if (w.table == QLatin1String("Donors"))
        return QStringLiteral("Donor ") + w.key;
    return w.table + u' ' + w.key;
}

QString Holds(const WrongKind &w)
{
    // Whether the value should be an amount or a date is looked up again by table and column name;
    // a pair not found there reads as a date.
    const bool money = std::any_of(Tables().begin(), Tables().end(), [&](const Table &t) {
        return t.name == w.table && std::any_of(t.columns.begin(), t.columns.end(),
                                                [&](const Column &c) { return c.name == w.column && c.money; });
    });
    // For example: Donation 17: its Amount holds "ten pounds", which is not an amount.
    return QStringLiteral("%1: its %2 holds \"%3\", which is not %4")
        .arg(RowName(w), w.column, w.value, money ? QStringLiteral("an amount") : QStringLiteral("a date"));
}

// The first few rows by name, and how many more there are.
QString Named(const std::vector<WrongKind> &found)
{
    // With 23 found, the lines name the first 20 and end with "and 3 more".
    QStringList lines;
    for (size_t i = 0; i < found.size() && i < size_t(kNamed); ++i)
        lines << QStringLiteral("  ") + Holds(found[i]);
    if (found.size() > size_t(kNamed))
        lines << QStringLiteral("  and %1 more").arg(found.size() - size_t(kNamed));
    return lines.join(QStringLiteral("\r\n"));
}

[[noreturn]] void Refuse(const QString &what, const std::vector<WrongKind> &found)
{
    throw StoredValueError(WrongKindText::Refused(what, found));
}

// Makes n placeholders joined by commas, so 3 gives ?,?,?. The count must match the numbers bound
// for the IN list.
QString Marks(qsizetype n)
{
    QStringList m;
    for (qsizetype i = 0; i < n; ++i)
        m << QStringLiteral("?");
    return m.join(u',');
}

} // namespace

std::vector<WrongKind> FindWrongKinds(Database &db, int limit)
{
    std::vector<WrongKind> out;
    // Tables are read in the order of Tables(), and once limit entries are found the rest are
    // skipped.
    for (const Table &t : Tables()) {
        if (int(out.size()) >= limit)
            break;
        // A table the file lacks (compared without regard to case) is passed over rather than
        // queried.
        if (!db.tables().contains(t.name, Qt::CaseInsensitive))
            continue;
        Collect(db, t, AnyWrong(t), {}, limit - int(out.size()), out);
    }
    return out;
}

// Gives one Holds line for every value, unlike Named, which stops at 20.
QString WrongKindLines(const std::vector<WrongKind> &found)
{
    QStringList lines;
    for (const WrongKind &w : found)
        lines << Holds(w);
    return lines.join(QStringLiteral("\r\n"));
}

QString WrongKindText::Found(const std::vector<WrongKind> &found)
{
    return QStringLiteral("Some records in your database hold something other than an amount or a date where one "
                          "belongs (written there by another program, or by a fault):\r\n\r\n") +
           Named(found) +
           QStringLiteral("\r\n\r\nQuillmere cannot count these values, so claims, spreadsheets and other "
                          "exports that include these records will refuse until they are corrected. Correct each "
                          "one (amend the donation or record), or restore a good backup.");
}

QString WrongKindText::List(const std::vector<WrongKind> &found)
{
    return QStringLiteral("The values that are not an amount or a date:\r\n\r\n") + WrongKindLines(found);
}

QString WrongKindText::Refused(const QString &what, const std::vector<WrongKind> &found)
{
    return what +
           QStringLiteral(" cannot be made: these records hold something other than an amount or a date where one "
                          "belongs, and Quillmere cannot count them:\r\n\r\n") +
           Named(found) +
           QStringLiteral("\r\n\r\nNothing was written or marked. Correct each of these records (or restore a good "
                          "backup), then try again.");
}

// Nothing is shown when found is empty. Otherwise one Yes/No question is asked, and the full list
// appears only on Yes.
void TellOfWrongKinds(Prompter &p, const std::vector<WrongKind> &found)
{
    if (found.empty())
        return;
    if (p.ask(WrongKindText::Found(found) + QStringLiteral("\r\n\r\n") + WrongKindText::ShowThem,
              Prompter::Buttons::YesNo, Prompter::Icon::Exclamation) == Prompter::Answer::Yes)
        p.message(WrongKindText::List(found), Prompter::Icon::Information);
}

void RefuseWrongKindsInSpan(Database &db, const QString &what, const QDate &start, const QDate &end, bool unclaimedOnly)
{
    std::vector<WrongKind> found;
    // The two ends of the span fill the two ? marks of each check, in order.
    const QVariantList span{DateToDb(start), DateToDb(end)};
    const auto check = [&](const QString &table, const QString &dateColumn) {
        const Table &t = TableNamed(table);
        const QString unclaimed = unclaimedOnly ? QStringLiteral("[Claimed?] = 0 AND ") : QString();
        // A row is taken when its own date is of the wrong kind, whatever the span, or when it
        // lies in the span and any of its money or date values is wrong. A donation dated "next
        // week" is therefore refused by every span. With unclaimedOnly, the [Claimed?] test
        // applies to both cases.
        Collect(db, t,
                unclaimed + QStringLiteral("(%1 OR (%2 >= ? AND %2 <= ? AND (%3)))")
                                .arg(DateWrong(dateColumn), Database::Quote(dateColumn), AnyWrong(t)),
                span, kNamed + 1, found);
    };
    // Donations are checked before aggregated donations, so their rows lead the list, and each
    // check may add up to 21 entries.
    check(QStringLiteral("Donations"), QStringLiteral("Date"));
    check(QStringLiteral("Small Donations"), QStringLiteral("Date to"));
    // Throws only when something was found; otherwise the call returns and the operation goes
    // ahead.
    if (!found.empty())
        Refuse(what, found);
}

void RefuseWrongKindsInDonations(Database &db, const QString &what, const QList<qint32> &donations)
{
    std::vector<WrongKind> found;
    const Table &t = TableNamed(QStringLiteral("Donations"));
    // Chunks are read only while at most kNamed entries are found. Once there are more, the
    // message has its 20 names and its "more" line, and later chunks are not read.
    for (qsizetype from = 0; from < donations.size() && int(found.size()) <= kNamed; from += kChunk) {
        const QList<qint32> chunk = donations.mid(from, kChunk);
        QVariantList binds;
        for (qint32 d : chunk)
            binds << d;
        // The chunk's numbers fill the IN list's ? marks in order, and only rows with a wrong
        // value are read back.
        Collect(db, t, QStringLiteral("[Donation Number] IN (%1) AND (%2)").arg(Marks(chunk.size()), AnyWrong(t)),
                binds, kNamed + 1, found);
    }
    if (!found.empty())
        Refuse(what, found);
}

void RefuseWrongKindsOfDonors(Database &db, const QString &what, const QList<qint32> &donors, const QDate &start,
                              const QDate &end)
{
    std::vector<WrongKind> found;
    const Table &t = TableNamed(QStringLiteral("Donations"));
    for (qsizetype from = 0; from < donors.size() && int(found.size()) <= kNamed; from += kChunk) {
        const QList<qint32> chunk = donors.mid(from, kChunk);
        QVariantList binds;
        for (qint32 d : chunk)
            binds << d;
        // The span's two ends come after the chunk's numbers, matching the order of the ? marks:
        // the IN list first, then the two [Date] bounds.
        binds << DateToDb(start) << DateToDb(end);
        // A donation of these donors is taken when its date is of the wrong kind, or when it falls
        // in the span and holds any wrong value.
        Collect(db, t,
                QStringLiteral("[Donor Number] IN (%1) AND (%2 OR ([Date] >= ? AND [Date] <= ? AND (%3)))")
                    .arg(Marks(chunk.size()), DateWrong(QStringLiteral("Date")), AnyWrong(t)),
                binds, kNamed + 1, found);
    }
    if (!found.empty())
        Refuse(what, found);
}

} // namespace quill
