#include "engine/admin/UpdateDatabase.h"
#include "engine/admin/DatabaseFiles.h"
#include "engine/core/Database.h"
#include "engine/core/RawSqlite.h"
#include "engine/core/Schema.h"
#include "engine/core/Session.h"
#include "engine/core/ShownPath.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <sqlite3.h>
#include <algorithm>
#include <future>

namespace quill {

namespace {

using Icon = Prompter::Icon;
using Buttons = Prompter::Buttons;
using Answer = Prompter::Answer;

const QString kOldSchema = QStringLiteral("quill_old");
const QString kTemplateSchema = QStringLiteral("quill_template");

// Page cache of the new file, in KiB as the pragma takes them (negative): the library's own
// default while whole records are moved, and a large one while a table is filled row by row.
constexpr int kCopyCacheSize = -2000;
constexpr int kRowByRowCacheSize = -65536;

QString q(const QString &name)
{
    return Database::Quote(name);
}

// The tables merged by a key, rather than copied: the template's rows win.
struct MergeRule {
    QString table;
    QString key;
    bool ignoreCase;
    QStringList columns; // copied from an old row that is added
};

const MergeRule kFunds{QStringLiteral("Funds"), QStringLiteral("Fund Name"), true, {QStringLiteral("Fund Name")}};
const MergeRule kParameters{QStringLiteral("Parameters"),
                            QStringLiteral("Name"),
                            true,
                            {QStringLiteral("Name"), QStringLiteral("Value")}};
const MergeRule kTaxRates{QStringLiteral("Tax Rates"),
                          QStringLiteral("Year Ended"),
                          false,
                          {QStringLiteral("Year Ended"), QStringLiteral("Tax Rate")}};

const MergeRule *MergeRuleFor(const QString &table)
{
    // SQLite knows a table by its name whatever the letter case, so the merge must too.
    for (const MergeRule *r : {&kFunds, &kParameters, &kTaxRates})
        if (r->table.compare(table, Qt::CaseInsensitive) == 0)
            return r;
    return nullptr;
}

QString KeyMatch(const MergeRule &r, const QString &newAlias, const QString &oldAlias)
{
    return QStringLiteral("%1.%2 IS %3.%2%4")
        .arg(newAlias, q(r.key), oldAlias, r.ignoreCase ? QStringLiteral(" COLLATE NOCASE") : QString());
}

// One set-based statement in place of a lookup and an insert per old row. Old rows that share
// a key give one row (the first in the table's order), as adding them one by one would.
// `extras`: fields of the old table that the template lacks (already added to the new one):
// an added row brings them, and a row the template already has takes them from the first old
// row with its key.
void Merge(TableCopy &c, const MergeRule &r, const QStringList &extras = {})
{
    const QString old = q(c.oldSchema) + QLatin1Char('.') + q(r.table);
    QStringList cols;
    for (const QString &col : r.columns + extras)
        cols << q(col);
    const QString list = cols.join(QStringLiteral(", "));
    QStringList oCols;
    for (const QString &col : cols)
        oCols << QStringLiteral("o.") + col;
    c.db.exec(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %3 FROM %4 AS o "
                             "WHERE o.rowid IN (SELECT min(rowid) FROM %4 GROUP BY %5%6) "
                             "AND NOT EXISTS (SELECT 1 FROM main.%1 AS n WHERE %7) ORDER BY o.rowid")
                  .arg(q(r.table), list, oCols.join(QStringLiteral(", ")), old, q(r.key),
                       r.ignoreCase ? QStringLiteral(" COLLATE NOCASE") : QString(),
                       KeyMatch(r, QStringLiteral("n"), QStringLiteral("o"))));
    for (const QString &extra : extras)
        c.db.exec(QStringLiteral("UPDATE main.%1 AS n SET %2 = (SELECT o.%2 FROM %3 AS o WHERE %4 ORDER BY o.rowid "
                                 "LIMIT 1) WHERE n.%2 IS NULL")
                      .arg(q(r.table), q(extra), old, KeyMatch(r, QStringLiteral("n"), QStringLiteral("o"))));
}

// ---- a table or field of the old file, made again from the catalogue's lists ----

sqlite3 *Connection(Database &db)
{
    sqlite3 *conn = RawSqlite::HandleOf(db);
    if (!conn)
        throw FileOpError(QStringLiteral("The database connection cannot be read directly."));
    return conn;
}

struct OldColumn {
    QString name;
    QString type;      // a declared type of plain words and numbers, or none
    QString collation; // one of the engine's own, or none
    bool notNull = false;
    QString defaultValue; // a plain literal, or none
    int pk = 0;           // place in the primary key, 0 when not in it
    bool autoIncrement = false;
};

// A declared type as the old file gives it, kept when it is plain words with at most a size
// ("VARCHAR(40)", "CURRENCY", "DOUBLE PRECISION"); anything else becomes the engine's type of
// the same affinity, so no text of the file's reaches a statement.
QString SafeType(const QString &declared)
{
    static const QRegularExpression plain(QStringLiteral(
        "^[A-Za-z][A-Za-z0-9_]*( [A-Za-z][A-Za-z0-9_]*)*( ?\\( *[+-]?[0-9]+ *(, *[+-]?[0-9]+ *)?\\))?$"));
    if (declared.isEmpty() || plain.match(declared).hasMatch())
        return declared;
    const QString t = declared.toUpper();
    if (t.contains(QLatin1String("INT")))
        return QStringLiteral("INTEGER");
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT")))
        return QStringLiteral("TEXT");
    if (t.contains(QLatin1String("BLOB")))
        return QStringLiteral("BLOB");
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")))
        return QStringLiteral("REAL");
    return QStringLiteral("NUMERIC");
}

// A default kept only when it is a plain literal: a number, a quoted text, NULL.
QString SafeDefault(const QString &given)
{
    static const QRegularExpression
        literal(QStringLiteral(
                    "^(\\(?[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?\\)?|'([^']|'')*'|NULL|TRUE|FALSE)$"),
                QRegularExpression::CaseInsensitiveOption);
    return literal.match(given).hasMatch() ? given : QString();
}

QString SafeCollation(const char *given)
{
    const QString c = QString::fromUtf8(given ? given : "").toUpper();
    return c == QLatin1String("NOCASE") || c == QLatin1String("RTRIM") ? c : QString();
}

std::vector<OldColumn> OldColumns(TableCopy &c, const QString &table)
{
    std::vector<OldColumn> out;
    {
        QSqlQuery query = c.db.exec(QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM "
                                                   "pragma_table_info(?, ?) ORDER BY cid"),
                                    {table, c.oldSchema});
        while (query.next()) {
            OldColumn col;
            col.name = query.value(0).toString();
            col.type = SafeType(query.value(1).toString());
            col.notNull = query.value(2).toBool();
            col.defaultValue = query.value(3).isNull() ? QString() : SafeDefault(query.value(3).toString());
            col.pk = query.value(4).toInt();
            out.push_back(col);
        }
    }
    sqlite3 *conn = Connection(c.db);
    const QByteArray schema = c.oldSchema.toUtf8(), t = table.toUtf8();
    for (OldColumn &col : out) {
        const char *collation = nullptr;
        int autoinc = 0;
        if (sqlite3_table_column_metadata(conn, schema.constData(), t.constData(), col.name.toUtf8().constData(),
                                          nullptr, &collation, nullptr, nullptr, &autoinc) == SQLITE_OK) {
            col.collation = SafeCollation(collation);
            col.autoIncrement = autoinc != 0;
        }
    }
    return out;
}

// Fields computed from others (generated columns): nothing to carry but their formula, which
// is statement text of the file's.
QStringList ComputedColumns(TableCopy &c, const QString &table)
{
    QStringList out;
    QSqlQuery query = c.db.exec(QStringLiteral("SELECT name FROM pragma_table_xinfo(?, ?) WHERE hidden IN (2, 3)"),
                                {table, c.oldSchema});
    while (query.next())
        out << query.value(0).toString();
    return out;
}

QString ColumnClause(const OldColumn &col, bool forAddColumn)
{
    QString clause = q(col.name);
    if (!col.type.isEmpty())
        clause += QLatin1Char(' ') + col.type;
    // A field added to a table that has rows may be NOT NULL only with a value to give them.
    const bool notNull =
        col.notNull && (!forAddColumn || (!col.defaultValue.isEmpty() &&
                                          col.defaultValue.compare(QLatin1String("NULL"), Qt::CaseInsensitive) != 0));
    if (notNull)
        clause += QStringLiteral(" NOT NULL");
    if (!col.defaultValue.isEmpty())
        clause += QStringLiteral(" DEFAULT ") + col.defaultValue;
    if (!col.collation.isEmpty())
        clause += QStringLiteral(" COLLATE ") + col.collation;
    return clause;
}

// A name for an index that no object of the new file has yet (index names are the file's,
// not the table's, and the template's own come first).
QString FreeObjectName(Database &db, const QString &wanted)
{
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? wanted : QStringLiteral("%1 %2").arg(wanted).arg(n);
        if (db.scalar(QStringLiteral("SELECT count(*) FROM main.sqlite_master WHERE name = ? COLLATE NOCASE"), {name})
                .toInt() == 0)
            return name;
    }
}

// The old table's indexes, from its index lists: a plain or unique index on columns. An index
// with a condition or on an expression holds only statement text, and no data, so it stays
// behind.
void CarryIndexes(TableCopy &c, const QString &table)
{
    struct Index {
        QString name;
        bool unique;
    };
    std::vector<Index> indexes;
    {
        QSqlQuery query = c.db.exec(QStringLiteral("SELECT name, \"unique\" FROM pragma_index_list(?, ?) "
                                                   "WHERE origin IN ('c', 'u') AND partial = 0 ORDER BY seq DESC"),
                                    {table, c.oldSchema});
        while (query.next())
            indexes.push_back({query.value(0).toString(), query.value(1).toBool()});
    }
    for (const Index &index : indexes) {
        QStringList keys;
        bool plain = true;
        QSqlQuery query = c.db.exec(QStringLiteral("SELECT cid, name, \"desc\", coll FROM pragma_index_xinfo(?, ?) "
                                                   "WHERE key = 1 ORDER BY seqno"),
                                    {index.name, c.oldSchema});
        while (query.next()) {
            if (query.value(0).toInt() < 0) {
                plain = false;
                break;
            }
            QString key = q(query.value(1).toString());
            const QString collation = SafeCollation(query.value(3).toByteArray().constData());
            if (!collation.isEmpty())
                key += QStringLiteral(" COLLATE ") + collation;
            if (query.value(2).toBool())
                key += QStringLiteral(" DESC");
            keys << key;
        }
        if (!plain || keys.isEmpty())
            continue;
        // The engine's own names for a UNIQUE constraint's index are not ours to give.
        const QString wanted = index.name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)
                                   ? table + QStringLiteral(" unique")
                                   : index.name;
        c.db.exec(QStringLiteral("CREATE %1INDEX main.%2 ON %3 (%4)")
                      .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(), q(FreeObjectName(c.db, wanted)),
                           q(table), keys.join(QStringLiteral(", "))));
    }
}

// A table of the user's that the template does not know, made from its column list.
void CarryTable(TableCopy &c, const QString &table, const std::vector<OldColumn> &columns)
{
    QStringList clauses, keyColumns;
    std::vector<const OldColumn *> keys;
    for (const OldColumn &col : columns)
        if (col.pk > 0)
            keys.push_back(&col);
    std::sort(keys.begin(), keys.end(), [](const OldColumn *a, const OldColumn *b) { return a->pk < b->pk; });
    // A single INTEGER key is the record number itself, and keeps its numbers.
    const bool rowidKey = keys.size() == 1 && keys[0]->type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
    for (const OldColumn &col : columns) {
        QString clause = ColumnClause(col, false);
        if (rowidKey && &col == keys[0])
            clause = q(col.name) + QStringLiteral(" INTEGER PRIMARY KEY") +
                     (col.autoIncrement ? QStringLiteral(" AUTOINCREMENT") : QString()) +
                     (col.notNull ? QStringLiteral(" NOT NULL") : QString());
        clauses << clause;
    }
    if (!keys.empty() && !rowidKey) {
        for (const OldColumn *k : keys)
            keyColumns << q(k->name);
        clauses << QStringLiteral("PRIMARY KEY (%1)").arg(keyColumns.join(QStringLiteral(", ")));
    }
    c.db.exec(QStringLiteral("CREATE TABLE main.%1 (%2)").arg(q(table), clauses.join(QStringLiteral(", "))));
    CarryIndexes(c, table);
}

QStringList Columns(Database &db, const QString &schema, const QString &table)
{
    QStringList out;
    QSqlQuery query = db.exec(QStringLiteral("SELECT name FROM pragma_table_info(?, ?)"), {table, schema});
    while (query.next())
        out << query.value(0).toString();
    return out;
}

// The template must be a sound database of this program before anything is asked or deleted.
void CheckTemplate(const QString &path)
{
    Database t;
    try {
        t.open(path, Database::Mode::ReadOnly);
        if (t.applicationId() != Database::kApplicationId)
            throw FileOpError(QStringLiteral("it is not a Quillmere database"));
        for (const QString &table : {QStringLiteral("Donors"), QStringLiteral("Donations"), QStringLiteral("Funds"),
                                     QStringLiteral("Parameters"), QStringLiteral("Tax Rates")})
            if (!t.hasTable(table))
                throw FileOpError(QStringLiteral("it has no [%1] table").arg(table));
        DatabaseFiles::CheckOpenDatabase(t, QStringLiteral("main"), nullptr, ShownPath(path));
    } catch (const OpenError &e) {
        throw FileOpError(e.message());
    } catch (const DbError &e) {
        throw FileOpError(QStringLiteral("it cannot be read"), e.details());
    }
}

// Every row of the old file has its place in the new one: the copied tables hold the
// template's rows and all the old ones, and every key of a merged table is there.
void CheckCopiedRows(TableCopy &c, const DatabaseFiles::RowCounts &oldCounts,
                     const DatabaseFiles::RowCounts &templateCounts, const QStringList &tables,
                     const QString &shownName)
{
    const DatabaseFiles::RowCounts now = DatabaseFiles::CountRows(c.db, QStringLiteral("main"));
    for (const QString &table : tables) {
        const QString key = table.toLower();
        if (const MergeRule *r = MergeRuleFor(table)) {
            const qint64 missing = c.db.scalar(QStringLiteral("SELECT count(*) FROM %1.%2 AS o WHERE NOT EXISTS "
                                                              "(SELECT 1 FROM main.%2 AS n WHERE %3)")
                                                   .arg(q(c.oldSchema), q(r->table),
                                                        KeyMatch(*r, QStringLiteral("n"), QStringLiteral("o"))))
                                       .toLongLong();
            if (missing != 0)
                throw FileOpError(
                    QStringLiteral("%1 lacks %2 row(s) of the table %3.").arg(shownName).arg(missing).arg(table));
        } else {
            const qint64 expected = templateCounts.value(key) + oldCounts.value(key);
            if (now.value(key, -1) != expected)
                throw FileOpError(QStringLiteral("%1 does not hold every row of the table %2 (%3 expected, %4 found).")
                                      .arg(shownName, table)
                                      .arg(expected)
                                      .arg(now.value(key)));
        }
    }
}

} // namespace

QString UpdateText::TemplateMissing(const QString &templatePath)
{
    return QStringLiteral("The file ") + templatePath + QStringLiteral(" does not exist - operation abandoned");
}

QString UpdateText::RefusedForLinks(const QString &databasePath)
{
    return QStringLiteral("Your database file, ") + ShownPath(databasePath) +
           QStringLiteral(", also has another name elsewhere on this disk (a hard link). Update / Compress gives "
                          "the database a new file, and that other name would go on showing the old data, so "
                          "nothing has been done. Your database has not been changed.\r\n\r\n"
                          "To update it, first make the database a file of its own: remove the other name, or "
                          "copy the database to a new file and use that copy.");
}

QString UpdateText::CompletedWith(const QStringList &carried, const QStringList &leftOut)
{
    QString text = Completed;
    if (!carried.isEmpty())
        text += QStringLiteral("\r\n\r\nThe new database has no place of its own for these, so they were carried "
                               "across from your old database with everything in them: ") +
                carried.join(QStringLiteral(", ")) + QLatin1Char('.');
    if (!leftOut.isEmpty())
        text += QStringLiteral("\r\n\r\nThese fields were worked out from other fields and could not be carried "
                               "across; quillbook.old still holds them: ") +
                leftOut.join(QStringLiteral(", ")) + QLatin1Char('.');
    return text;
}

void MergeFunds(TableCopy &c)
{
    Merge(c, kFunds);
}
void MergeParameters(TableCopy &c)
{
    Merge(c, kParameters);
}
void MergeTaxRates(TableCopy &c)
{
    Merge(c, kTaxRates);
}

void CopyTableRows(TableCopy &c, const QString &table)
{
    const QString old = q(c.oldSchema) + QLatin1Char('.') + q(table);
    for (const QString &computed : ComputedColumns(c, table))
        c.leftOut << QStringLiteral("[%1].[%2]").arg(table, computed);
    const std::vector<OldColumn> oldColumns = OldColumns(c, table);
    if (oldColumns.empty())
        return;

    // What the template has no place for is made first, so that every old value has a field.
    QStringList extras;
    if (!c.db.hasTable(table)) {
        CarryTable(c, table, oldColumns);
        c.carried << QStringLiteral("[%1]").arg(table);
    } else {
        const QStringList present = Columns(c.db, QStringLiteral("main"), table);
        for (const OldColumn &col : oldColumns) {
            const bool known = std::any_of(present.begin(), present.end(), [&](const QString &n) {
                return n.compare(col.name, Qt::CaseInsensitive) == 0;
            });
            if (known)
                continue;
            c.db.exec(QStringLiteral("ALTER TABLE main.%1 ADD COLUMN %2").arg(q(table), ColumnClause(col, true)));
            c.carried << QStringLiteral("[%1].[%2]").arg(table, col.name);
            extras << col.name;
        }
    }

    if (!c.db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1)").arg(old)).toBool())
        return;
    if (const MergeRule *r = MergeRuleFor(table)) {
        Merge(c, *r, extras);
        return;
    }

    const QStringList newCols = Columns(c.db, QStringLiteral("main"), table);
    bool sameShape = oldColumns.size() == size_t(newCols.size());
    QStringList from, to;
    for (size_t i = 0; i < oldColumns.size(); ++i) {
        const QString &col = oldColumns[i].name;
        const auto match = std::find_if(newCols.begin(), newCols.end(),
                                        [&](const QString &n) { return n.compare(col, Qt::CaseInsensitive) == 0; });
        if (i >= size_t(newCols.size()) || newCols[qsizetype(i)].compare(col, Qt::CaseInsensitive) != 0)
            sameShape = false;
        from << q(col);
        to << q(*match);
    }
    // With the same columns in the same order the engine can move whole records and index
    // entries at once; otherwise the columns are named one by one.
    if (sameShape) {
        c.db.exec(QStringLiteral("INSERT INTO main.%1 SELECT * FROM %2").arg(q(table), old));
        return;
    }
    // Row by row, each row's entries land all over the table's indexes: with the indexes' pages
    // held in memory a million donations copy two to three times quicker than with the
    // library's default cache.
    const QVariant cacheBefore = c.db.scalar(QStringLiteral("PRAGMA main.cache_size"));
    c.db.exec(QStringLiteral("PRAGMA main.cache_size=%1").arg(kRowByRowCacheSize));
    c.db.exec(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %3 FROM %4")
                  .arg(q(table), to.join(QStringLiteral(", ")), from.join(QStringLiteral(", ")), old));
    c.db.exec(QStringLiteral("PRAGMA main.cache_size=%1").arg(cacheBefore.toLongLong()));
}

namespace {

// The template is checked before the user is asked to delete anything; false, with the user
// told, when it is missing or not a usable template.
bool TemplateUsable(Session &s, const QString &templatePath)
{
    Prompter &p = *s.prompter;
    if (!QFileInfo::exists(templatePath)) {
        p.message(UpdateText::TemplateMissing(templatePath));
        return false;
    }
    try {
        CheckTemplate(templatePath);
    } catch (const FileOpError &e) {
        const QString text = QStringLiteral("The file %1 is not a usable template (%2) - operation abandoned")
                                 .arg(templatePath, e.message());
        if (e.details().isEmpty())
            p.message(text);
        else
            p.detailedMessage(text, e.details(), Icon::None);
        return false;
    }
    return true;
}

// quillbook.old of an earlier rebuild goes, when the user agrees; false when it stays.
bool RemoveEarlierOld(Session &s, const QString &oldPath)
{
    Prompter &p = *s.prompter;
    const QFileInfo oldInfo(oldPath);
    if (oldInfo.exists() || oldInfo.isSymLink()) {
        if (p.ask(UpdateText::DeleteOld, Buttons::YesNo) != Answer::Yes) {
            p.message(UpdateText::Abandoning);
            return false;
        }
        QFile old(oldPath);
        if (!old.remove()) {
            p.message(QStringLiteral("File quillbook.old could not be deleted (%1) - operation abandoned")
                          .arg(old.errorString()),
                      Icon::Exclamation);
            return false;
        }
    }
    return true;
}

// Every table of the old file (attached to `nw` as kOldSchema) copied into the new file, in
// one transaction; what was carried or left out is noted in `c`. Returns the tables copied.
QStringList CopyEveryTable(Database &nw, TableCopy &c)
{
    QStringList tables;
    {
        QSqlQuery tq = nw.exec(QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type='table' "
                                              "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid")
                                   .arg(kOldSchema));
        while (tq.next())
            tables << tq.value(0).toString();
    }
    {
        // One transaction for the whole copy: one sync, and all or nothing.
        Transaction t(nw);
        for (const QString &table : tables)
            CopyTableRows(c, table);
        t.commit();
    }
    return tables;
}

// The old file can be copied whole, by the engine's own copy, when the result is the same as
// the table-by-table copy: its catalogue is the template's, statement for statement (so no text
// of the old file's reaches the new one), its header says the same, no field is computed, and
// the template's own rows are all in the three merged tables (which are then made again).
bool ShapeMatches(Database &live, const QString &templatePath)
{
    Database t;
    t.open(templatePath, Database::Mode::ReadOnly);
    const auto catalogue = [](Database &db) {
        QStringList out;
        QSqlQuery query = db.exec(QStringLiteral("SELECT type, name, tbl_name, sql FROM main.sqlite_master "
                                                 "WHERE name NOT LIKE 'sqlite\\_stat%' ESCAPE '\\' "
                                                 "ORDER BY type, name"));
        while (query.next())
            out << query.value(0).toString() + QLatin1Char('\n') + query.value(1).toString() + QLatin1Char('\n') +
                       query.value(2).toString() + QLatin1Char('\n') +
                       (query.value(3).isNull() ? QStringLiteral("-") : QLatin1Char('=') + query.value(3).toString());
        for (const char *pragma : {"page_size", "auto_vacuum", "encoding", "user_version", "application_id"})
            out << QString::fromLatin1(pragma) + QLatin1Char('=') +
                       db.scalar(QStringLiteral("PRAGMA main.") + QLatin1String(pragma)).toString();
        return out;
    };
    if (catalogue(live) != catalogue(t))
        return false;
    QSqlQuery tables = t.exec(QStringLiteral("SELECT name FROM main.sqlite_master WHERE type='table' "
                                             "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
    while (tables.next()) {
        const QString table = tables.value(0).toString();
        if (t.scalar(QStringLiteral("SELECT count(*) FROM pragma_table_xinfo(?) WHERE hidden <> 0"), {table}).toInt() !=
            0)
            return false;
        if (!MergeRuleFor(table) &&
            t.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM main.%1)").arg(q(table))).toBool())
            return false;
    }
    return true;
}

bool AutoNumbered(TableCopy &c, const QString &table)
{
    const std::vector<OldColumn> columns = OldColumns(c, table);
    return std::any_of(columns.begin(), columns.end(), [](const OldColumn &col) { return col.autoIncrement; });
}

// The new file, a whole copy of the old one, made what the table-by-table copy makes: the
// template's rows of the merged tables with the old ones merged in, and the automatic numbers
// as the copy leaves them (the template's, raised to the highest number now in each table).
// The template is attached as `templateSchema`. Returns the tables copied.
QStringList RedoMergedTables(Database &nw, TableCopy &c, const QString &templateSchema)
{
    QStringList tables;
    {
        QSqlQuery tq = nw.exec(QStringLiteral("SELECT name FROM main.sqlite_master WHERE type='table' "
                                              "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"));
        while (tq.next())
            tables << tq.value(0).toString();
    }
    Transaction t(nw);
    const bool numbered = nw.hasTable(QStringLiteral("sqlite_sequence"));
    if (numbered) {
        nw.exec(QStringLiteral("DELETE FROM main.sqlite_sequence"));
        nw.exec(
            QStringLiteral("INSERT INTO main.sqlite_sequence SELECT * FROM %1.sqlite_sequence").arg(templateSchema));
    }
    for (const QString &table : tables) {
        if (const MergeRule *r = MergeRuleFor(table)) {
            nw.exec(QStringLiteral("DELETE FROM main.%1").arg(q(table)));
            nw.exec(
                QStringLiteral("INSERT INTO main.%1 SELECT * FROM %2.%1 ORDER BY rowid").arg(q(table), templateSchema));
            Merge(c, *r);
        } else if (numbered && AutoNumbered(c, table)) {
            nw.exec(QStringLiteral("UPDATE main.sqlite_sequence SET seq = max(seq, (SELECT max(rowid) FROM main.%1)) "
                                   "WHERE name = ? AND EXISTS (SELECT 1 FROM main.%1)")
                        .arg(q(table)),
                    {table});
            nw.exec(QStringLiteral("INSERT INTO main.sqlite_sequence (name, seq) SELECT ?, max(rowid) FROM main.%1 "
                                   "WHERE NOT EXISTS (SELECT 1 FROM main.sqlite_sequence WHERE name = ?) "
                                   "HAVING count(*) > 0")
                        .arg(q(table)),
                    {table, table});
        }
    }
    t.commit();
    return tables;
}

// Written without syncs: now put on disk, and checked as it was written, through a
// connection of its own. The two need not wait for each other (the disk is busy
// while the check reads the same pages from memory); both are done before the file
// is given a name. Should the check fail, the sync is still waited for (the future's
// end) before the file is thrown away.
void SyncAndCheckWritten(const QString &tmp, const QString &shownName)
{
    std::future<void> synced = std::async(std::launch::async, [tmp] { DatabaseFiles::SyncFile(tmp); });
    {
        Database written;
        written.open(tmp, Database::Mode::ReadOnly);
        DatabaseFiles::CheckOpenDatabase(written, QStringLiteral("main"), nullptr, shownName,
                                         DatabaseFiles::Depth::Structure);
    }
    synced.get();
}

// The new file, made under a temporary name from the template and the old file's rows, that
// becomes quillbook.new only when every row is in it and it has been checked and synced.
// False, with the user told, when it could not be made; the database is then unchanged.
bool BuildNewFile(Session &s, const QString &templatePath, const QString &newPath, QStringList &carried,
                  QStringList &leftOut, Rebuild how)
{
    DatabaseFiles::Replacement job(s);
    Database nw;
    try {
        if (!DatabaseFiles::ReopenLive(s))
            return false;
        const QString tmp = job.makeTemp(newPath, DatabaseFiles::Tag::Partial);
        s.reportStage(Stage::CopyingIntoNew);
        const bool whole = how == Rebuild::Quickest && ShapeMatches(s.Db, templatePath);
        if (whole) {
            // Through a connection of its own: with the library's default cache (the live
            // connection's large one slows the copy by half) and no sync of the copy, which
            // is synced once it has been checked.
            Database old;
            old.open(s.DatabasePath, Database::Mode::ReadOnly);
            old.exec(QStringLiteral("PRAGMA main.cache_size=%1").arg(kCopyCacheSize));
            old.exec(QStringLiteral("PRAGMA main.synchronous=OFF"));
            DatabaseFiles::VacuumInto(old, tmp);
        } else {
            Database t;
            t.open(templatePath, Database::Mode::ReadOnly);
            DatabaseFiles::VacuumInto(t, tmp);
        }
        nw.open(tmp);
        // The connection's own large cache does not pay here: a table of the template's shape
        // moves whole records and index entries, each page written once, and with the large
        // cache a million donations took about a third longer to copy. A table copied field
        // by field takes a large cache while it is filled (CopyTableRows).
        nw.exec(QStringLiteral("PRAGMA main.cache_size=%1").arg(kCopyCacheSize));
        // Nothing names the new file until it has been synced and checked, and a failure
        // throws it away: while it is filled it needs neither a journal nor a sync per
        // transaction.
        nw.exec(QStringLiteral("PRAGMA main.journal_mode=OFF"));
        nw.exec(QStringLiteral("PRAGMA main.synchronous=OFF"));
        nw.exec(QStringLiteral("ATTACH DATABASE ? AS ") + kOldSchema, {s.DatabasePath});

        if (whole)
            nw.exec(QStringLiteral("ATTACH DATABASE ? AS ") + kTemplateSchema, {templatePath});

        TableCopy c{nw, kOldSchema, {}, {}};
        const DatabaseFiles::RowCounts oldCounts = DatabaseFiles::CountRows(nw, kOldSchema);
        const DatabaseFiles::RowCounts templateCounts =
            DatabaseFiles::CountRows(nw, whole ? kTemplateSchema : QStringLiteral("main"));
        const QStringList tables = whole ? RedoMergedTables(nw, c, kTemplateSchema) : CopyEveryTable(nw, c);
        carried = c.carried;
        leftOut = c.leftOut;
        // Fresh statistics for the planner: the rebuilt file starts with the old one's
        // rows but none of what SQLite had learnt about them.
        Schema::AnalyseAll(nw);
        s.reportStage(Stage::CheckingNew);
        CheckCopiedRows(c, oldCounts, templateCounts, tables, ShownPath(newPath));
        nw.exec(QStringLiteral("DETACH DATABASE ") + kOldSchema);
        if (whole)
            nw.exec(QStringLiteral("DETACH DATABASE ") + kTemplateSchema);
        nw.close();
        SyncAndCheckWritten(tmp, ShownPath(newPath));

        s.reportStage(Stage::SavingNew);
        DatabaseFiles::Replace(tmp, newPath);
        job.placed();
        DatabaseFiles::SyncFolderOf(newPath);
    } catch (const std::exception &e) {
        nw.close();
        job.reportFailure(e, QStringLiteral("The database could not be rebuilt"),
                          QStringLiteral("Your database is unchanged and still in use."),
                          QStringLiteral("Your database is unchanged and still in use, but the rebuilt copy, "
                                         "quillbook.new, could not be finished"));
        return false;
    }
    return true;
}

// quillbook.new takes the database's name and the old file becomes quillbook.old; false, with
// the user told, when the swap or the opening of the new file failed.
bool SwapNewIn(Session &s, const QString &newPath, const QString &oldPath)
{
    DatabaseFiles::Replacement swap(s);
    try {
        s.Db.close();
        // A journal left beside the old file would be played into the new one.
        DatabaseFiles::RemoveLeftoverJournal(s.DatabasePath);
        DatabaseFiles::SwapIn(newPath, s.DatabasePath, oldPath);
        swap.placed();
        DatabaseFiles::SyncFolderOf(s.DatabasePath);
        if (QFileInfo(oldPath).absolutePath() != QFileInfo(s.DatabasePath).absolutePath())
            DatabaseFiles::SyncFolderOf(oldPath);
    } catch (const std::exception &e) {
        swap.reportFailure(e, QStringLiteral("The new database could not take the place of the old one"),
                           QStringLiteral("Your old database is unchanged and still in use."),
                           QStringLiteral("The new database has taken the place of the old one, which is now "
                                          "quillbook.old, but the change could not be finished"));
        return false;
    }
    return swap.openReplaced(oldPath, QStringLiteral("rebuilt"));
}

} // namespace

bool SameShapeAsTemplate(Database &live, const QString &templatePath)
{
    return ShapeMatches(live, templatePath);
}

void UpdateAndCompact(Session &s, Rebuild how)
{
    Prompter &p = *s.prompter;
    if (p.ask(UpdateText::TakenBackup, Buttons::YesNo) != Answer::Yes)
        return;

    if (DatabaseFiles::OtherNamesOfDatabase(s) > 0) {
        p.message(UpdateText::RefusedForLinks(s.DatabasePath), Icon::Exclamation);
        return;
    }
    const QString templatePath = s.templatePath();
    if (!TemplateUsable(s, templatePath))
        return;

    // Beside the database, so that the renames stay within one folder and one disk.
    const QDir folder = QFileInfo(s.DatabasePath).absoluteDir();
    const QString oldPath = folder.filePath(Session::kOldName);
    const QString newPath = folder.filePath(Session::kNewName);
    if (!RemoveEarlierOld(s, oldPath))
        return;

    QStringList carried, leftOut;
    if (!BuildNewFile(s, templatePath, newPath, carried, leftOut, how))
        return;

    if (p.ask(UpdateText::Copied, Buttons::YesNo) != Answer::Yes) {
        if (DatabaseFiles::ReopenLive(s))
            p.message(UpdateText::Declined);
        return;
    }
    if (SwapNewIn(s, newPath, oldPath))
        p.message(UpdateText::CompletedWith(carried, leftOut));
}

} // namespace quill
