#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace quill {

class Database;
struct Session;

// The whole register written out for the charity's own records or another program: every table,
// either as one OpenDocument spreadsheet (.ods) with a sheet per table, or as a folder of CSV files,
// one per table. Each sheet or file starts with a row of the column names; dates, numbers and money
// are written as such, Yes/No columns as "Yes" or "No".

namespace ExportRegisterText {
inline const QString Title = QStringLiteral("Export register");
inline const QString AskKind =
    QStringLiteral("Export the whole register as one OpenDocument spreadsheet (.ods), with a sheet for each table?\n\n"
                   "Yes: one spreadsheet.\nNo: a folder of CSV files, one for each table.");
inline const QString OdsDialogTitle = QStringLiteral("File name for the register spreadsheet");
inline const QString OdsFilter = QStringLiteral("OpenDocument spreadsheet (*.ods)|*.ods");
inline const QString FolderDialogTitle = QStringLiteral("Folder for the register's CSV files");
inline const QString FolderFilter = QStringLiteral("Folder|*");
inline const QString ProposedOds = QStringLiteral("register.ods");
inline const QString ProposedFolder = QStringLiteral("register");
inline const QString Cancelled = QStringLiteral("The export was cancelled. No file was written.");
} // namespace ExportRegisterText

// Word on how far an export has got: `done` of `total` steps. False stops the export, which then
// leaves nothing behind.
using ExportProgress = std::function<bool(qint64 done, qint64 total)>;

struct RegisterExport {
    enum class Outcome { Written, Cancelled, Failed };
    Outcome outcome = Outcome::Failed;
    QStringList files; // as written
    qint64 rows = 0;   // rows of all tables, headings not counted
    QString error;     // why it failed, in the system's words
};

// The tables in the order they are written: [Donors] and [Donations] first, then the others in
// name order. The database engine's own tables are never among them.
QStringList RegisterTables(Database &db);

// A sheet or file name made from a table name: characters a sheet or file name may not hold
// ([ ] * ? : / \) become "_".
QString RegisterSheetName(const QString &table);

// The register to one .ods file at `path`. It is written under a temporary name beside it and put
// in place only when complete; a failure or a stop leaves what was there before, or nothing.
RegisterExport WriteRegisterOds(Database &db, const QString &path, const ExportProgress &progress = {});

// The register to `folder` as "<table>.csv" files (UTF-8 with a byte-order mark, every field
// quoted, lines ending CR LF, dates yyyy-mm-dd, money with two decimals). A text that begins
// = + - or @ is written after a ' so that a spreadsheet does not take it for a formula. The folder
// is made when missing. Every file is written under a temporary name and the files are put in place
// together at the end; a failure or a stop leaves none of them (and no folder made for them).
RegisterExport WriteRegisterCsv(Database &db, const QString &folder, const ExportProgress &progress = {});

// The command of the main window: asks which kind, asks for the file or folder, writes, and says how
// it went (a failure in plain words, its cause in the message's details).
RegisterExport ExportRegister(Session &s, const ExportProgress &progress = {});

} // namespace quill
