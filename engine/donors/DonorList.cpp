#include "engine/donors/DonorList.h"
#include "engine/core/Database.h"
#include "engine/core/Format.h"
#include "engine/donors/DonorNames.h"
#include "engine/core/NameOrder.h"
#include <QHash>
#include <cstring>
#include <algorithm>
#include <atomic>

namespace quill {

QString DonorListText(qint32 number, bool oneOff, bool declaration, const QString &name, const QString &address)
{
    constexpr int kNameColumn = 32;
    QString line;
    line.reserve(16 + kNameColumn + address.size());
    line += FormatFixed(number, QStringLiteral("00000"));
    line += oneOff ? QLatin1String(" 1 ") : declaration ? QLatin1String(" Y ") : QLatin1String(" N ");
    line += QLatin1String("   ");
    line += PadTo(CutTo(name, kNameColumn), kNameColumn);
    line += address;
    return line;
}

namespace {

const QString kLineColumns =
    QStringLiteral("SELECT [Donor Number], [One Off?], [Declaration?], [Title], [Surname], [First Names], "
                   "[Address Line 1], [Address Line 2], [Address Line 3], [Town or County], [PostCode] FROM [Donors] ");

// Yes/No values compared with 0, so the index that holds [One Off?] can answer the filter.
QString ModeFilter(int mode)
{
    if (mode == OneOffDonorsOnly)
        return QStringLiteral("WHERE [One Off?] <> 0 ");
    if (mode == AllButOneOffDonors)
        return QStringLiteral("WHERE [One Off?] = 0 ");
    return {};
}

QString Order(const QString &sortOrder)
{
    return sortOrder == QLatin1String("Surname") ? QStringLiteral("ORDER BY [Surname],[First Names]")
                                                 : QStringLiteral("ORDER BY [Donor Number]");
}

// A row of kLineColumns as its list line. Lists of every donor are built often, so each line
// is made in one string, in place, rather than through the general helpers (the layout is
// DonorListText's; the tests hold the two to the same text).
QString LineOf(const RowStream &q)
{
    constexpr qsizetype kNameColumn = 32;
    QString line;
    line.reserve(128);
    line += FormatFixed(qint32(q.integer(0)), QStringLiteral("00000"));
    line += q.integer(1) != 0   ? QLatin1String(" 1    ")
            : q.integer(2) != 0 ? QLatin1String(" Y    ")
                                : QLatin1String(" N    ");
    const qsizetype nameStart = line.size();
    line += q.text(4);
    line += QLatin1String(", ");
    line += q.text(3);
    line += u' ';
    line += Initials(q.text(5));
    // The column is 32 characters: cut or padded by characters, not UTF-16 units.
    line.resize(CharsEnd(line, nameStart, kNameColumn));
    line.resize(line.size() + kNameColumn - CharCount(QStringView(line).mid(nameStart)), u' ');
    for (int i = 6; i <= 8; ++i) {
        const QString part = q.text(i);
        if (!part.isEmpty()) {
            line += part;
            line += QLatin1String(", ");
        }
    }
    line += q.text(9);
    line += QLatin1String("  ");
    line += q.text(10);
    return line;
}

} // namespace

std::vector<DonorListLine> DonorListLines(Database &db, int mode, const QString &sortOrder)
{
    const std::vector<qint32> numbers = DonorListNumbers(db, mode, sortOrder);
    std::vector<DonorListLine> lines;
    lines.reserve(numbers.size());
    constexpr size_t kPage = 500;
    for (size_t at = 0; at < numbers.size(); at += kPage) {
        const size_t count = std::min(kPage, numbers.size() - at);
        std::vector<QString> texts = DonorListTexts(db, numbers.data() + at, count);
        for (size_t i = 0; i < count; ++i)
            lines.push_back({std::move(texts[i]), numbers[at + i]});
    }
    return lines;
}

namespace {

// Donor numbers by name as a reader looks one up (NameOrder.h): case, accents, blanks and
// punctuation set aside. No index can hold that order without a key stored in the file (and
// kept right by every program that writes a name), so the names are read from the name index
// in SQLite's byte order, which is nearly the reader's already, keyed and sorted here. Names
// that read alike keep that byte order, so the order never depends on the plan. A list of
// the whole register is built often: the keys go into one buffer, straight from SQLite's text.
std::vector<qint32> NumbersByName(Database &db, const QString &sql)
{
    struct Entry {
        quint64 head; // the key's first eight bytes, most significant first: most comparisons end here
        quint32 at, size;
        qint32 number;
    };
    std::vector<Entry> entries;
    std::string keys;
    RowStream q(db, sql);
    while (q.next()) {
        const size_t at = keys.size();
        for (int column : {1, 2}) {
            if (column == 2)
                keys += kNameKeySeparator;
            const QByteArrayView text = q.bytes(column);
            AppendNameKey(keys, text.data(), size_t(text.size()));
        }
        quint64 head = 0;
        for (size_t i = 0; i < 8; ++i)
            head = (head << 8) | (at + i < keys.size() ? static_cast<unsigned char>(keys[at + i]) : 0u);
        entries.push_back({head, quint32(at), quint32(keys.size() - at), qint32(q.integer(0))});
    }

    const auto before = [&keys](const Entry &a, const Entry &b) {
        if (a.head != b.head)
            return a.head < b.head;
        const int c = std::memcmp(keys.data() + a.at, keys.data() + b.at, std::min(a.size, b.size));
        return c != 0 ? c < 0 : a.size < b.size;
    };
    if (!std::is_sorted(entries.begin(), entries.end(), before))
        std::stable_sort(entries.begin(), entries.end(), before);
    std::vector<qint32> numbers;
    numbers.reserve(entries.size());
    for (const Entry &e : entries)
        numbers.push_back(e.number);
    return numbers;
}

} // namespace

std::vector<qint32> DonorListNumbers(Database &db, int mode, const QString &sortOrder)
{
    if (sortOrder == QLatin1String("Surname"))
        return NumbersByName(db, QStringLiteral("SELECT [Donor Number], [Surname], [First Names] FROM [Donors] ") +
                                     ModeFilter(mode) + Order(sortOrder));
    std::vector<qint32> numbers;
    numbers.reserve(size_t(db.scalar(QStringLiteral("SELECT count(*) FROM [Donors]")).toLongLong()));
    RowStream q(db, QStringLiteral("SELECT [Donor Number] FROM [Donors] ") + ModeFilter(mode) + Order(sortOrder));
    while (q.next())
        numbers.push_back(qint32(q.integer(0)));
    return numbers;
}

std::vector<QString> DonorListTexts(Database &db, const qint32 *numbers, size_t count)
{
    std::vector<QString> texts(count);
    if (count == 0)
        return texts;
    // The numbers are the program's own whole numbers, written into the statement: one read
    // for a page of lines rather than one per line.
    QHash<qint32, size_t> place;
    place.reserve(qsizetype(count));
    QString list;
    list.reserve(qsizetype(count) * 8);
    for (size_t i = 0; i < count; ++i) {
        place.insert(numbers[i], i);
        if (i > 0)
            list += u',';
        list += QString::number(numbers[i]);
    }
    RowStream q(db, kLineColumns + QStringLiteral("WHERE [Donor Number] IN (") + list + u')');
    while (q.next()) {
        const auto it = place.constFind(qint32(q.integer(0)));
        if (it != place.constEnd())
            texts[*it] = LineOf(q);
    }
    return texts;
}

std::optional<QString> DonorChangeMark(Database &db)
{
    // A count kept by triggers of this connection alone (TEMP: nothing is written to the file,
    // and the stock tools never see them). They go with the connection, so the count starts
    // again on every opening; the opening's own number, new each time, tells the two apart.
    static std::atomic<qint64> openings{0};
    try {
        if (db.scalar(QStringLiteral("SELECT count(*) FROM temp.sqlite_master WHERE name = 'quill_donor_changes'"))
                .toInt() == 0) {
            Transaction t(db);
            db.exec(QStringLiteral("CREATE TEMP TABLE quill_donor_changes (opening INTEGER, changes INTEGER)"));
            db.exec(QStringLiteral("INSERT INTO temp.quill_donor_changes VALUES (?, 0)"), {qint64(++openings)});
            for (const char *event : {"INSERT", "UPDATE", "DELETE"})
                db.exec(QStringLiteral("CREATE TEMP TRIGGER quill_donor_%1 AFTER %1 ON main.[Donors] BEGIN "
                                       "UPDATE quill_donor_changes SET changes = changes + 1; END")
                            .arg(QLatin1String(event)));
            t.commit();
        }
        QSqlQuery q = db.exec(QStringLiteral("SELECT opening, changes FROM temp.quill_donor_changes"));
        if (!q.next())
            return std::nullopt;
        return q.value(0).toString() + u':' + q.value(1).toString();
    } catch (const DbError &) {
        return std::nullopt;
    }
}

} // namespace quill
