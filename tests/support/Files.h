#pragma once
// What engine and window tests each need of files and other programs: a file's hash, writing
// and reading a file whole, and running a tool to read back what the program wrote.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace quill::test {

// SHA-256 of the file's bytes, in hex; empty for a missing file. Never call it on a file while a
// connection is open on it.
QByteArray FileHash(const QString &path);

// Writes bytes as the whole file (the test fails at once when it cannot).
void WriteFile(const QString &path, const QByteArray &bytes);

// The whole file; empty when it cannot be read.
QByteArray ReadFile(const QString &path);

// The names of the files in a folder (hidden ones too), sorted.
QStringList FilesIn(const QString &dir);

// Every file below a folder, by its path relative to the folder, with FileHash of its bytes:
// two snapshots compare equal only when no file was added, removed or changed.
QMap<QString, QByteArray> FolderHashes(const QString &dir);

// Runs a tool to its end (at most a minute) and gives what it wrote to its standard output;
// the test fails when the tool cannot start or ends with an error.
QString RunTool(const QString &tool, const QStringList &args);

// Where LibreOffice is installed ("soffice" or "libreoffice" on the path); empty when it is not.
QString FindLibreOffice();

// Rows of fields split at `separator`, a field in double quotes holding separators, line ends and
// doubled quotes, as LibreOffice writes its text exports.
QList<QStringList> ParseQuotedRows(const QString &text, QChar separator);

// A comma-separated data file as a word processor's mail merge or a spreadsheet reads it:
// LibreOffice opens it (UTF-8, comma, double quotes, every quoted field taken as text, as its
// text import offers them) in a private profile and writes its cells back out; the rows and
// cells as LibreOffice understood them. Empty, with the test failed, when LibreOffice is
// missing or cannot read the file.
QList<QStringList> CellsAsLibreOfficeReadsThem(const QString &csvPath);

} // namespace quill::test
