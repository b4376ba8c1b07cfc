#include "engine/admin/FullCheck.h"
#include "engine/core/Database.h"
#include "engine/core/RawSqlite.h"
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>
#include <sqlite3.h>

namespace quill::DatabaseFiles {

namespace {

int StopWhenCancelled(void *cancel)
{
    return static_cast<const std::atomic_bool *>(cancel)->load() ? 1 : 0;
}

// A read-only connection of one thread, and its statements. Used by that thread alone, it
// needs none of SQLite's locking around each call (a third of the time of a read otherwise).
class Connection {
public:
    explicit Connection(const QString &path, const std::atomic_bool *cancel = nullptr)
        : m_raw(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                QStringLiteral("The file could not be opened for its check"))
    {
        if (cancel)
            sqlite3_progress_handler(m_raw.handle(), 10000, &StopWhenCancelled, const_cast<std::atomic_bool *>(cancel));
    }
    sqlite3 *handle() const { return m_raw.handle(); }

private:
    RawSqlite::Connection m_raw;
};

class Statement : public RawSqlite::Statement {
public:
    Statement(const Connection &c, const QString &sql, const QStringList &binds = {})
        : RawSqlite::Statement(c.handle(), sql, QStringLiteral("The file could not be checked"), binds)
    {
    }
};

QStringList Column0(const Connection &c, const QString &sql, const QStringList &binds = {})
{
    Statement st(c, sql, binds);
    QStringList out;
    while (st.next())
        out << st.text(0);
    return out;
}

// One stored value as SQLite returns it.
struct Value {
    int type = SQLITE_NULL;
    qint64 i = 0;
    double r = 0;
    std::string bytes;

    void read(sqlite3_stmt *st, int column)
    {
        type = sqlite3_column_type(st, column);
        switch (type) {
        case SQLITE_INTEGER: i = sqlite3_column_int64(st, column); break;
        case SQLITE_FLOAT: r = sqlite3_column_double(st, column); break;
        case SQLITE_TEXT:
            bytes.assign(reinterpret_cast<const char *>(sqlite3_column_text(st, column)),
                         size_t(sqlite3_column_bytes(st, column)));
            break;
        case SQLITE_BLOB: {
            const void *b = sqlite3_column_blob(st, column);
            bytes.assign(b ? static_cast<const char *>(b) : "", size_t(sqlite3_column_bytes(st, column)));
            break;
        }
        default: break;
        }
    }
    // Appends the value, kind first, to a row's fingerprint.
    void appendTo(std::string &out) const
    {
        out.push_back(char(type));
        if (type == SQLITE_INTEGER) {
            out.append(reinterpret_cast<const char *>(&i), sizeof i);
        } else if (type == SQLITE_FLOAT) {
            out.append(reinterpret_cast<const char *>(&r), sizeof r);
        } else if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
            const quint32 n = quint32(bytes.size());
            out.append(reinterpret_cast<const char *>(&n), sizeof n);
            out.append(bytes);
        }
    }
};

enum class Collation { Binary, NoCase, RTrim };

unsigned char Lower(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// The three collations SQLite itself defines, byte for byte as it compares.
int CompareText(const std::string &a, const std::string &b, Collation coll)
{
    size_t na = a.size(), nb = b.size();
    if (coll == Collation::RTrim) {
        while (na > 0 && a[na - 1] == ' ')
            --na;
        while (nb > 0 && b[nb - 1] == ' ')
            --nb;
    }
    const size_t n = std::min(na, nb);
    if (coll == Collation::NoCase) {
        // As SQLite's own: ASCII letters folded, and the comparison stops at a zero byte.
        const auto *pa = reinterpret_cast<const unsigned char *>(a.data());
        const auto *pb = reinterpret_cast<const unsigned char *>(b.data());
        size_t k = 0;
        while (k < n && pa[k] != 0 && Lower(pa[k]) == Lower(pb[k]))
            ++k;
        if (k < n) {
            const int d = int(Lower(pa[k])) - int(Lower(pb[k]));
            if (d != 0)
                return d;
        }
    } else if (n > 0) {
        const int d = std::memcmp(a.data(), b.data(), n);
        if (d != 0)
            return d;
    }
    return na < nb ? -1 : (na > nb ? 1 : 0);
}

int CompareIntReal(qint64 i, double r)
{
    if (r < -9223372036854775808.0)
        return 1;
    if (r >= 9223372036854775808.0)
        return -1;
    const auto y = static_cast<qint64>(r);
    if (i != y)
        return i < y ? -1 : 1;
    const auto s = static_cast<double>(i);
    return s < r ? -1 : (s > r ? 1 : 0);
}

int ClassOf(int type)
{
    switch (type) {
    case SQLITE_NULL: return 0;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return 1;
    case SQLITE_TEXT: return 2;
    default: return 3;
    }
}

// SQLite's order of values: nothing, numbers, texts by the collation, blobs.
int CompareValues(const Value &a, const Value &b, Collation coll)
{
    const int ca = ClassOf(a.type), cb = ClassOf(b.type);
    if (ca != cb)
        return ca < cb ? -1 : 1;
    switch (ca) {
    case 0: return 0;
    case 1:
        if (a.type == SQLITE_INTEGER && b.type == SQLITE_INTEGER)
            return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
        if (a.type == SQLITE_FLOAT && b.type == SQLITE_FLOAT)
            return a.r < b.r ? -1 : (a.r > b.r ? 1 : 0);
        return a.type == SQLITE_INTEGER ? CompareIntReal(a.i, b.r) : -CompareIntReal(b.i, a.r);
    case 2: return CompareText(a.bytes, b.bytes, coll);
    default: return CompareText(a.bytes, b.bytes, Collation::Binary);
    }
}

// What the rows of an index, or the table's rows that belong in it, add up to.
struct Tally {
    qint64 rows = 0;
    quint64 sum = 0;
    bool ordered = true; // index side: strictly rising, no repeated key in a unique index
    qint64 entries = -1; // index side: entries counted from its pages
};

constexpr size_t kSeed = size_t(0x5157494c4c4d4552ULL);

quint64 Fingerprint(const std::vector<Value> &row, const std::vector<int> &columns, std::string &buf)
{
    buf.clear();
    for (int c : columns)
        row[size_t(c)].appendTo(buf);
    return quint64(qHashBits(buf.data(), buf.size(), kSeed));
}

struct KeyColumn {
    QString name;
    Collation coll;
    bool desc;
};

struct IndexPlan {
    QString name;
    bool unique = false;
    std::vector<KeyColumn> keys;
    QString filter; // the index's WHERE, rebuilt by us from its parts; empty when none
    QString scanSql;
    std::vector<int> tableColumns; // positions in the table scan's row: keys, then the rowid
    int filterColumn = -1;         // position of the filter's 0/1 in the table scan's row
    Tally fromTable, fromIndex;
};

struct TablePlan {
    QString name;
    QString scanSql;
    std::vector<IndexPlan> indexes;
    std::atomic<bool> failed{false}; // a read went wrong: SQLite's own check decides
};

// The filter of a partial index, when it is one plain comparison of one field with nothing or a
// whole number: rebuilt from those parts (never the file's text pasted into a statement).
QString PlainFilter(const QString &createSql, const QStringList &columns)
{
    static const QRegularExpression where(QStringLiteral("\\)\\s*WHERE\\s+(.+?)\\s*;?\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression
        plain(QStringLiteral(
                  "^(?:\"((?:[^\"]|\"\")+)\"|\\[([^\\]]+)\\]|([A-Za-z_][A-Za-z0-9_]*))\\s*"
                  "(IS\\s+NOT\\s+NULL|NOTNULL|NOT\\s+NULL|IS\\s+NULL|ISNULL|(?:==|=|<>|!=)\\s*[+-]?[0-9]{1,18})$"),
              QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch w = where.match(createSql);
    if (!w.hasMatch())
        return {};
    const QRegularExpressionMatch m = plain.match(w.captured(1));
    if (!m.hasMatch())
        return {};
    QString column = m.captured(1).isEmpty() ? (m.captured(2).isEmpty() ? m.captured(3) : m.captured(2))
                                             : m.captured(1).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    const auto known = std::find_if(columns.begin(), columns.end(),
                                    [&](const QString &c) { return c.compare(column, Qt::CaseInsensitive) == 0; });
    if (known == columns.end())
        return {};
    // The comparison as written: SQLite reads the index from it only when it is the index's own.
    static const QRegularExpression gap(QStringLiteral("\\s+"));
    QString op = m.captured(4).toUpper();
    op.replace(gap, QStringLiteral(" "));
    return Database::Quote(*known) + QLatin1Char(' ') + op;
}

bool KnownCollation(const QString &name, Collation &out)
{
    const QString c = name.toUpper();
    if (c.isEmpty() || c == QLatin1String("BINARY"))
        out = Collation::Binary;
    else if (c == QLatin1String("NOCASE"))
        out = Collation::NoCase;
    else if (c == QLatin1String("RTRIM"))
        out = Collation::RTrim;
    else
        return false;
    return true;
}

// The statement SQLite would run, in one step and without sorting, or nothing.
QString PlanOf(const Connection &c, const QString &sql)
{
    const QStringList steps = [&] {
        Statement st(c, QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
        QStringList out;
        while (st.next())
            out << st.text(3);
        return out;
    }();
    return steps.size() == 1 ? steps.first() : QString();
}

// How each table of the file can be checked by reading; false for a table that SQLite's own
// check must take.
bool PlanTable(const Connection &c, const QString &table, TablePlan &plan)
{
    plan.name = table;
    const QStringList columns = Column0(c, QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table});
    for (const QString &col : columns)
        if (col.compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0 ||
            col.compare(QLatin1String("_rowid_"), Qt::CaseInsensitive) == 0 ||
            col.compare(QLatin1String("oid"), Qt::CaseInsensitive) == 0)
            return false;

    QStringList scanColumns{QStringLiteral("rowid")};
    const auto position = [&](const QString &expr) {
        qsizetype at = scanColumns.indexOf(expr);
        if (at < 0) {
            scanColumns << expr;
            at = scanColumns.size() - 1;
        }
        return int(at);
    };

    Statement list(c, QStringLiteral("SELECT name, \"unique\", partial, origin FROM pragma_index_list(?)"), {table});
    while (list.next()) {
        IndexPlan index;
        index.name = list.text(0);
        index.unique = list.integer(1) != 0;
        if (list.text(3) == QLatin1String("pk")) // a table without rowids
            return false;
        Statement info(c,
                       QStringLiteral(
                           "SELECT cid, name, \"desc\", coll, key FROM pragma_index_xinfo(?) ORDER BY seqno"),
                       {index.name});
        int rowidColumns = 0;
        while (info.next()) {
            if (info.integer(4) == 0) {
                if (info.integer(0) != -1)
                    return false;
                ++rowidColumns;
                continue;
            }
            KeyColumn key;
            if (info.integer(0) < 0 || !KnownCollation(info.text(3), key.coll))
                return false;
            key.name = info.text(1);
            key.desc = info.integer(2) != 0;
            index.keys.push_back(key);
        }
        if (rowidColumns != 1 || index.keys.empty())
            return false;
        if (list.integer(2) != 0) {
            const QStringList sql =
                Column0(c, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?"),
                        {index.name});
            index.filter = sql.isEmpty() ? QString() : PlainFilter(sql.first(), columns);
            if (index.filter.isEmpty())
                return false;
        }

        QStringList keyList;
        for (const KeyColumn &k : index.keys) {
            keyList << Database::Quote(k.name);
            index.tableColumns.push_back(position(Database::Quote(k.name)));
        }
        index.tableColumns.push_back(0);
        if (!index.filter.isEmpty())
            index.filterColumn = position(QStringLiteral("CASE WHEN %1 THEN 1 ELSE 0 END").arg(index.filter));
        index.scanSql =
            QStringLiteral("SELECT %1, rowid FROM main.%2 INDEXED BY %3%4")
                .arg(keyList.join(QStringLiteral(", ")), Database::Quote(table), Database::Quote(index.name),
                     index.filter.isEmpty() ? QString() : QStringLiteral(" WHERE ") + index.filter);
        // Read straight from the index, in its order: searched or scanned, never sorted.
        const QString how = PlanOf(c, index.scanSql);
        if (!(how.startsWith(QLatin1String("SCAN ")) || how.startsWith(QLatin1String("SEARCH "))) ||
            !(how.endsWith(QStringLiteral(" USING COVERING INDEX ") + index.name) ||
              how.contains(QStringLiteral(" USING COVERING INDEX ") + index.name + QStringLiteral(" ("))))
            return false;
        plan.indexes.push_back(std::move(index));
    }
    plan.scanSql = QStringLiteral("SELECT %1 FROM main.%2 NOT INDEXED")
                       .arg(scanColumns.join(QStringLiteral(", ")), Database::Quote(table));
    const QString how = PlanOf(c, plan.scanSql);
    return how.startsWith(QLatin1String("SCAN ")) && !how.contains(QLatin1String(" INDEX "));
}

void ScanTable(const Connection &c, TablePlan &t)
{
    Statement st(c, t.scanSql);
    const int n = sqlite3_column_count(st.get());
    std::vector<Value> row(static_cast<size_t>(n));
    std::string buf;
    while (st.next()) {
        for (int i = 0; i < n; ++i)
            row[size_t(i)].read(st.get(), i);
        for (IndexPlan &index : t.indexes) {
            if (index.filterColumn >= 0 && row[size_t(index.filterColumn)].i != 1)
                continue;
            ++index.fromTable.rows;
            index.fromTable.sum += Fingerprint(row, index.tableColumns, buf);
        }
    }
}

void ScanIndex(const Connection &c, IndexPlan &index)
{
    Tally &t = index.fromIndex;
    {
        Statement count(c, QStringLiteral("SELECT ncell FROM dbstat WHERE name = ? AND aggregate = 1"), {index.name});
        t.entries = count.next() ? count.integer(0) : 0;
    }
    Statement st(c, index.scanSql);
    const size_t keys = index.keys.size();
    std::vector<Value> row(keys + 1), previous(keys + 1);
    std::vector<int> all(keys + 1);
    for (size_t i = 0; i <= keys; ++i)
        all[i] = int(i);
    std::string buf;
    while (st.next()) {
        for (size_t i = 0; i <= keys; ++i)
            row[i].read(st.get(), int(i));
        if (t.rows > 0) {
            int cmp = 0;
            bool anyNull = false;
            for (size_t i = 0; i < keys && cmp == 0; ++i) {
                cmp = CompareValues(row[i], previous[i], index.keys[i].coll);
                if (index.keys[i].desc)
                    cmp = -cmp;
            }
            for (size_t i = 0; i < keys; ++i)
                anyNull = anyNull || row[i].type == SQLITE_NULL;
            if (cmp == 0 && index.unique && !anyNull)
                t.ordered = false;
            if (cmp == 0)
                cmp = row[keys].i > previous[keys].i ? 1 : -1;
            if (cmp < 0)
                t.ordered = false;
        }
        ++t.rows;
        t.sum += Fingerprint(row, all, buf);
        std::swap(row, previous);
    }
}

bool Matches(const IndexPlan &index)
{
    return index.fromIndex.ordered && index.fromIndex.rows == index.fromTable.rows &&
           index.fromIndex.entries == index.fromTable.rows && index.fromIndex.sum == index.fromTable.sum;
}

// Runs the jobs on two workers, each with a connection of its own.
void RunOnTwoWorkers(const QString &path, const std::vector<std::function<void(const Connection &)>> &jobs,
                     const std::atomic_bool *cancel)
{
    std::atomic<size_t> nextJob{0};
    std::mutex errorLock;
    std::exception_ptr error;
    const auto work = [&] {
        try {
            Connection c(path, cancel);
            for (size_t j = nextJob++; j < jobs.size(); j = nextJob++)
                jobs[j](c);
        } catch (...) {
            const std::lock_guard<std::mutex> hold(errorLock);
            if (!error)
                error = std::current_exception();
        }
    };
    std::thread second;
    try {
        second = std::thread(work);
    } catch (const std::system_error &) {
        // No second thread to be had: the one does all the work.
    }
    work();
    if (second.joinable())
        second.join();
    if (error)
        std::rethrow_exception(error);
}

FullCheckResult FullCheckOf(const QString &path, int limit, const std::atomic_bool *cancel)
{
    const QString limitText = QString::number(std::max(1, limit));
    FullCheckResult result;
    Connection main(path, cancel);

    std::vector<std::unique_ptr<TablePlan>> fast;
    QStringList bySqlite;
    const QStringList encoding = Column0(main, QStringLiteral("PRAGMA main.encoding"));
    for (const QString &table :
         Column0(main, QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = 'table' "
                                      "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"))) {
        auto plan = std::make_unique<TablePlan>();
        // Texts are compared as SQLite stores them; a file in another encoding keeps SQLite's check.
        bool readable = false;
        try {
            readable = encoding == QStringList{QStringLiteral("UTF-8")} && PlanTable(main, table, *plan);
        } catch (const DbError &) {
            // SQLite would not read the index as planned (a filter it does not take as the
            // index's own, a damaged schema): its own check decides.
        }
        if (readable) {
            if (!plan->indexes.empty())
                fast.push_back(std::move(plan));
        } else {
            bySqlite << table;
        }
    }

    // The page check first: it takes longest, and the index reads share the other worker.
    QStringList pageFindings;
    std::vector<std::function<void(const Connection &)>> jobs;
    jobs.emplace_back([&](const Connection &c) {
        pageFindings = Column0(c, QStringLiteral("PRAGMA main.quick_check(%1)").arg(limitText));
    });
    for (auto &t : fast) {
        TablePlan *table = t.get();
        jobs.emplace_back([table](const Connection &c) {
            try {
                ScanTable(c, *table);
            } catch (const DbError &) {
                table->failed = true;
            }
        });
        for (IndexPlan &index : table->indexes) {
            IndexPlan *ip = &index;
            jobs.emplace_back([table, ip](const Connection &c) {
                try {
                    ScanIndex(c, *ip);
                } catch (const DbError &) {
                    table->failed = true;
                }
            });
        }
    }
    RunOnTwoWorkers(path, jobs, cancel);
    if (cancel && cancel->load())
        return result;
    if (pageFindings != QStringList{QStringLiteral("ok")}) {
        result.findings = pageFindings.mid(0, limit);
        return result;
    }

    for (const auto &t : fast)
        if (t->failed || !std::all_of(t->indexes.begin(), t->indexes.end(), Matches))
            bySqlite << t->name;
    if (!bySqlite.isEmpty()) {
        // SQLite's check visits the table's pages again for every index: with the whole file in
        // the page cache each is read from disk once (about twice as quick on a million donations).
        const qint64 kib = QFileInfo(path).size() / 1024;
        constexpr qint64 kMaxCacheKiB = 256 * 1024;
        Column0(main, QStringLiteral("PRAGMA main.cache_size=%1").arg(-std::clamp<qint64>(kib, 2048, kMaxCacheKiB)));
    }
    for (const QString &table : bySqlite) {
        result.checkedBySqlite << table;
        for (const QString &finding :
             Column0(main, QStringLiteral("PRAGMA main.integrity_check(%1)").arg(Database::Quote(table))))
            if (finding != QLatin1String("ok") && result.findings.size() < limit)
                result.findings << finding;
    }
    if (result.findings.isEmpty())
        result.findings << QStringLiteral("ok");
    return result;
}

} // namespace

FullCheckResult FullCheck(const QString &path, int limit, const std::atomic_bool *cancel)
{
    FullCheckResult result;
    try {
        result = FullCheckOf(path, limit, cancel);
    } catch (const DbError &) {
        if (!(cancel && cancel->load()))
            throw;
    }
    // A stop asked for makes whatever was found part-way (a read cut short) say nothing.
    if (cancel && cancel->load()) {
        result = FullCheckResult();
        result.cancelled = true;
    }
    return result;
}

} // namespace quill::DatabaseFiles
