#pragma once
#include <QString>
#include <QStringList>

namespace quill {

class Database;
struct Session;

namespace UpdateText {
inline const QString TakenBackup =
    QStringLiteral("Before carrying out this operation you should make sure you have taken a backup of your database - "
                   "Have you done this?");
inline const QString DeleteOld = QStringLiteral("File quillbook.old already exists - OK to delete it?");
inline const QString Abandoning = QStringLiteral("Abandoning operation");
inline const QString Copied = QStringLiteral("Data successfully copied - do you wish to complete the process");
inline const QString Completed = QStringLiteral("Your old database is now quillbook.old");
inline const QString Declined =
    QStringLiteral("Your old database is unchanged and there is a new database in quillbook.new");
// "The file <template> does not exist - operation abandoned"
QString TemplateMissing(const QString &templatePath);
// A rebuild cannot give the database a new file while the file has other names.
QString RefusedForLinks(const QString &databasePath);
// "Your old database is now quillbook.old", then what was carried across as it was and what
// could not be.
QString CompletedWith(const QStringList &carried, const QStringList &leftOut);
} // namespace UpdateText

// Rebuilds the database from the empty template: the template's schema with every row of the
// user's tables, none of the old file's free space. The new file is made and checked beside
// the database as quillbook.new; on the user's word it takes the database's place and the old
// file is kept as quillbook.old. The database is open again on every path out.
// A file of the template's own shape is copied whole by the engine and its three merged
// tables made again, which gives the same file as the copy table by table, in about half
// the time; `TableByTable` always copies table by table.
enum class Rebuild { Quickest, TableByTable };
void UpdateAndCompact(Session &s, Rebuild how = Rebuild::Quickest);
// True when the file open on `live` has the template's shape and `Quickest` copies it whole.
bool SameShapeAsTemplate(Database &live, const QString &templatePath);

// The old and the new file on one connection: the new file is `main`, the old one is
// attached under `oldSchema`.
struct TableCopy {
    Database &db;
    QString oldSchema;
    // What the template has no place for and was carried across from the old file as it was:
    // "[Table]" for a whole table, "[Table].[Field]" for a field of one of the template's.
    QStringList carried;
    // "[Table].[Field]" of the old file that cannot be carried: a field computed from others.
    QStringList leftOut;
};

// Copies the rows of one table of the old file into the same-named table of the new one:
// [Funds], [Parameters] and [Tax Rates] are merged, every other table is copied whole, its
// record numbers (the automatic [RD Reference] too) kept. A table the template lacks, and a
// field that a template's table lacks, is made in the new file from the old file's lists of
// columns and indexes (names, types, collation, keys, plain defaults), so no user's values
// are lost. No statement text is ever taken from the old file: it may be anyone's.
void CopyTableRows(TableCopy &c, const QString &table);
// Adds each old fund whose name the new file lacks, letter case ignored; of old funds that
// differ only in case the first is added.
void MergeFunds(TableCopy &c);
// Adds each old setting whose name the new file lacks, letter case ignored, with its value.
void MergeParameters(TableCopy &c);
// Adds each old year's rate that the new file lacks; the template's rate for a year stays.
void MergeTaxRates(TableCopy &c);

} // namespace quill
