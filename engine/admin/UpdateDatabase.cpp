#include "engine/admin/UpdateDatabase.h"
#include "engine/admin/DatabaseFiles.h"
#include "engine/core/Database.h"
#include "engine/core/Session.h"
#include "engine/core/ShownPath.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <algorithm>

namespace quill {

namespace {

using Icon = Prompter::Icon;
using Buttons = Prompter::Buttons;
using Answer = Prompter::Answer;

const QString kOldSchema = QStringLiteral("quill_old");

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
const MergeRule kParameters{QStringLiteral("Parameters"), QStringLiteral("Name"), true,
                            {QStringLiteral("Name"), QStringLiteral("Value")}};
const MergeRule kTaxRates{QStringLiteral("Tax Rates"), QStringLiteral("Year Ended"), false,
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
void Merge(TableCopy &c, const MergeRule &r)
{
    const QString old = q(c.oldSchema) + QLatin1Char('.') + q(r.table);
    QStringList cols;
    for (const QString &col : r.columns)
        cols << q(col);
    const QString list = cols.join(QStringLiteral(", "));
    QStringList oCols;
    for (const QString &col : cols)
        oCols << QStringLiteral("o.") + col;
    c.db.exec(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %3 FROM %4 AS o "
                             "WHERE o.rowid IN (SELECT min(rowid) FROM %4 GROUP BY %5%6) "
                             "AND NOT EXISTS (SELECT 1 FROM main.%1 AS n WHERE %7) ORDER BY o.rowid")
                  .arg(q(r.table), list, oCols.join(QStringLiteral(", ")), old, q(r.key),
                       r.ignoreCase ? QStringLiteral(" COLLATE NOCASE") : QString(), KeyMatch(r, QStringLiteral("n"),
                                                                                              QStringLiteral("o"))));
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
        throw FileOpError(e.driverMessage());
    }
}

// Every row of the old file has its place in the new one: the copied tables hold the
// template's rows and all the old ones, and every key of a merged table is there.
void CheckCopiedRows(TableCopy &c, const DatabaseFiles::RowCounts &oldCounts,
                     const DatabaseFiles::RowCounts &templateCounts, const QStringList &tables, const QString &shownName)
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
                throw FileOpError(QStringLiteral("%1 lacks %2 row(s) of the table %3.").arg(shownName).arg(missing).arg(table));
        } else {
            const qint64 expected = templateCounts.value(key) + oldCounts.value(key);
            if (now.value(key, -1) != expected)
                throw FileOpError(QStringLiteral("%1 does not hold every row of the table %2 (%3 expected, %4 found).")
                                      .arg(shownName, table).arg(expected).arg(now.value(key)));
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
    return QStringLiteral("Your database file, ") + ShownPath(databasePath)
           + QStringLiteral(", also has another name elsewhere on this disk (a hard link). Update / Compress gives "
                            "the database a new file, and that other name would go on showing the old data, so "
                            "nothing has been done. Your database has not been changed.\r\n\r\n"
                            "To update it, first make the database a file of its own: remove the other name, or "
                            "copy the database to a new file and use that copy.");
}

void MergeFunds(TableCopy &c) { Merge(c, kFunds); }
void MergeParameters(TableCopy &c) { Merge(c, kParameters); }
void MergeTaxRates(TableCopy &c) { Merge(c, kTaxRates); }

void CopyTableRows(TableCopy &c, const QString &table)
{
    const QString old = q(c.oldSchema) + QLatin1Char('.') + q(table);
    if (!c.db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1)").arg(old)).toBool())
        return;
    if (const MergeRule *r = MergeRuleFor(table)) {
        if (r == &kFunds)
            MergeFunds(c);
        else if (r == &kParameters)
            MergeParameters(c);
        else
            MergeTaxRates(c);
        return;
    }

    if (!c.db.hasTable(table)) {
        // A table of the user's that the template does not know: it comes across as it is
        // defined, with its indexes, rather than being lost.
        const QString master = q(c.oldSchema) + QStringLiteral(".sqlite_master");
        c.db.exec(c.db.scalar(QStringLiteral("SELECT sql FROM %1 WHERE type='table' AND name = ?").arg(master), {table})
                      .toString());
        QStringList indexes;
        QSqlQuery iq = c.db.exec(
            QStringLiteral("SELECT sql FROM %1 WHERE type='index' AND tbl_name = ? AND sql IS NOT NULL").arg(master),
            {table});
        while (iq.next())
            indexes << iq.value(0).toString();
        for (const QString &sql : indexes)
            c.db.exec(sql);
    }

    const QStringList oldCols = Columns(c.db, c.oldSchema, table);
    const QStringList newCols = Columns(c.db, QStringLiteral("main"), table);
    bool sameShape = oldCols.size() == newCols.size();
    QStringList from, to;
    for (int i = 0; i < oldCols.size(); ++i) {
        const QString &col = oldCols[i];
        const auto match = std::find_if(newCols.begin(), newCols.end(),
                                        [&](const QString &n) { return n.compare(col, Qt::CaseInsensitive) == 0; });
        if (match == newCols.end()) {
            c.leftOut << QStringLiteral("[%1].[%2]").arg(table, col);
            sameShape = false;
            continue;
        }
        if (i >= newCols.size() || newCols[i].compare(col, Qt::CaseInsensitive) != 0)
            sameShape = false;
        from << q(col);
        to << q(*match);
    }
    if (from.isEmpty())
        return;
    // With the same columns in the same order the engine can move whole records and index
    // entries at once; otherwise the columns are named one by one.
    if (sameShape)
        c.db.exec(QStringLiteral("INSERT INTO main.%1 SELECT * FROM %2").arg(q(table), old));
    else
        c.db.exec(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %3 FROM %4")
                      .arg(q(table), to.join(QStringLiteral(", ")), from.join(QStringLiteral(", ")), old));
}

void UpdateAndCompact(Session &s)
{
    Prompter &p = *s.prompter;
    if (p.ask(UpdateText::TakenBackup, Buttons::YesNo) != Answer::Yes)
        return;

    if (DatabaseFiles::OtherNamesOfDatabase(s) > 0) {
        p.message(UpdateText::RefusedForLinks(s.DatabasePath), Icon::Exclamation);
        return;
    }

    // The template is checked before the user is asked to delete anything.
    const QString templatePath = s.templatePath();
    if (!QFileInfo::exists(templatePath)) {
        p.message(UpdateText::TemplateMissing(templatePath));
        return;
    }
    try {
        CheckTemplate(templatePath);
    } catch (const FileOpError &e) {
        p.message(QStringLiteral("The file %1 is not a usable template (%2) - operation abandoned")
                      .arg(templatePath, e.message()));
        return;
    }

    // Beside the database, so that the renames stay within one folder and one disk.
    const QDir folder = QFileInfo(s.DatabasePath).absoluteDir();
    const QString oldPath = folder.filePath(Session::kOldName);
    const QString newPath = folder.filePath(Session::kNewName);
    const QFileInfo oldInfo(oldPath);
    if (oldInfo.exists() || oldInfo.isSymLink()) {
        if (p.ask(UpdateText::DeleteOld, Buttons::YesNo) != Answer::Yes) {
            p.message(UpdateText::Abandoning);
            return;
        }
        QFile old(oldPath);
        if (!old.remove()) {
            p.message(QStringLiteral("File quillbook.old could not be deleted (%1) - operation abandoned")
                          .arg(old.errorString()),
                      Icon::Exclamation);
            return;
        }
    }

    // The new file is made under a temporary name and becomes quillbook.new only when every
    // row is in it and it has been checked and synced.
    {
        DatabaseFiles::Replacement job(s);
        Database nw;
        try {
            if (!DatabaseFiles::ReopenLive(s))
                return;
            const QString tmp = job.makeTemp(newPath, DatabaseFiles::Tag::Partial);
            s.reportStage(Stage::CopyingIntoNew);
            {
                Database t;
                t.open(templatePath, Database::Mode::ReadOnly);
                DatabaseFiles::VacuumInto(t, tmp);
            }
            nw.open(tmp);
            nw.exec(QStringLiteral("PRAGMA main.cache_size=-65536"));
            nw.exec(QStringLiteral("ATTACH DATABASE ? AS ") + kOldSchema, {s.DatabasePath});

            TableCopy c{nw, kOldSchema, {}};
            QStringList tables;
            {
                QSqlQuery tq = nw.exec(QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type='table' "
                                                      "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid")
                                           .arg(kOldSchema));
                while (tq.next())
                    tables << tq.value(0).toString();
            }
            const DatabaseFiles::RowCounts oldCounts = DatabaseFiles::CountRows(nw, kOldSchema);
            const DatabaseFiles::RowCounts templateCounts = DatabaseFiles::CountRows(nw, QStringLiteral("main"));
            {
                // One transaction for the whole copy: one sync, and all or nothing.
                Transaction t(nw);
                for (const QString &table : tables)
                    CopyTableRows(c, table);
                t.commit();
            }
            s.reportStage(Stage::CheckingNew);
            CheckCopiedRows(c, oldCounts, templateCounts, tables, ShownPath(newPath));
            DatabaseFiles::CheckOpenDatabase(nw, QStringLiteral("main"), nullptr, ShownPath(newPath),
                                             DatabaseFiles::Depth::Structure);
            nw.exec(QStringLiteral("DETACH DATABASE ") + kOldSchema);
            nw.close();

            s.reportStage(Stage::SavingNew);
            DatabaseFiles::SyncFile(tmp);
            DatabaseFiles::Replace(tmp, newPath);
            job.placed();
            DatabaseFiles::SyncFolderOf(newPath);
        } catch (const std::exception &e) {
            nw.close();
            job.reportFailure(e, QStringLiteral("The database could not be rebuilt"),
                              QStringLiteral("Your database is unchanged and still in use."),
                              QStringLiteral("Your database is unchanged and still in use, but the rebuilt copy, "
                                             "quillbook.new, could not be finished"));
            return;
        }
    }

    if (p.ask(UpdateText::Copied, Buttons::YesNo) != Answer::Yes) {
        if (DatabaseFiles::ReopenLive(s))
            p.message(UpdateText::Declined);
        return;
    }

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
        return;
    }

    if (!swap.openReplaced(oldPath, QStringLiteral("rebuilt")))
        return;
    p.message(UpdateText::Completed);
}

} // namespace quill
