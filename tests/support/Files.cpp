/*
 * Test helpers for checking files and for reading back what the program wrote through other
 * programs. Hashing, whole-file reads and writes, and folder snapshots let a test see exactly what
 * an operation changed. RunTool and CellsAsLibreOfficeReadsThem do not throw on trouble: they
 * record a QTest failure and return an empty result, so the caller can simply return.
 * CellsAsLibreOfficeReadsThem uses FindLibreOffice, ReadFile and ParseQuotedRows in that order: it
 * finds the program, converts the file into a temporary folder, reads the result back and splits
 * it.
 */
#include "tests/support/Files.h"
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace quill::test {

QByteArray FileHash(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty array, which never equals a real digest.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    // SHA-256 in hex is always 64 characters.
    return hash.result().toHex(); // readable in a failure message
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A short write counts as failure too, and qFatal stops the whole test process, not only the
    // running test function.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write the test file %s", qPrintable(path));
}

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    // An empty file and an unreadable one both give an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList FilesIn(const QString &dir)
{
    // Hidden and System are included so dot-files count. Subfolders are not listed, since only
    // QDir::Files is asked for.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QMap<QString, QByteArray> FolderHashes(const QString &dir)
{
    QMap<QString, QByteArray> out;
    // The whole tree is walked, but only files become entries, so creating an empty subfolder
    // leaves the snapshot unchanged.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys are relative, e.g. dir "/tmp/x" and path "/tmp/x/a/b.txt" give "a/b.txt", so
        // snapshots of two different folders can be compared.
        out.insert(QDir(dir).relativeFilePath(path), FileHash(path));
    }
    return out;
}

QString RunTool(const QString &tool, const QStringList &args)
{
    // The tool is searched for on PATH; a missing one fails the test rather than letting QProcess
    // fail later with less to say.
    const QString exe = QStandardPaths::findExecutable(tool);
    if (exe.isEmpty()) {
        QTest::qFail(qPrintable(tool + " is missing: scripts/deps.sh installs it"), __FILE__, __LINE__);
        return {};
    }
    QProcess p;
    p.start(exe, args);
    // The tool has 10 seconds to start.
    if (!p.waitForStarted(10000)) {
        QTest::qFail(qPrintable(QStringLiteral("%1 could not be started").arg(tool)), __FILE__, __LINE__);
        return {};
    }
    // A timeout after 60 seconds, a crash and a non-zero exit code all fail the test, with the
    // tool's standard error in the message.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        QTest::qFail(qPrintable(
                         QStringLiteral("%1 failed: %2").arg(tool, QString::fromLocal8Bit(p.readAllStandardError()))),
                     __FILE__, __LINE__);
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString FindLibreOffice()
{
    // soffice is tried before libreoffice; the first one found on PATH wins.
    for (const char *name : {"soffice", "libreoffice"}) {
        const QString exe = QStandardPaths::findExecutable(QLatin1String(name));
        if (!exe.isEmpty())
            return exe;
    }
    return {};
}

// A small state machine: `quoted` says whether the scan is inside double quotes. For example, with
// a tab separator, a<TAB>"b""c" followed by a newline gives one row, ["a", "b\"c"]: the tab closes
// "a", the doubled quote adds one ", and the newline ends the row.
QList<QStringList> ParseQuotedRows(const QString &text, QChar separator)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes, two quotes in a row stand for one literal quote; the index moves past
            // the second one.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
                field += text[++i];
            else if (c == u'"')
                quoted = false;
            else
                field += c;
        } else if (c == u'"') {
            // A quote in unquoted text starts quoting and is not kept, so x"y" reads as xy.
            quoted = true;
        } else if (c == separator) {
            row << field;
            field.clear();
        } else if (c == u'\n') {
            rows << (row << field);
            row.clear();
            field.clear();
        } else if (c != u'\r') {
            field += c;
        }
    }
    // A last line without a line end still becomes a row, while a final line end adds no empty
    // row; empty text gives no rows.
    if (!field.isEmpty() || !row.isEmpty())
        rows << (row << field);
    return rows;
}

QList<QStringList> CellsAsLibreOfficeReadsThem(const QString &csvPath)
{
    const QString soffice = FindLibreOffice();
    if (soffice.isEmpty()) {
        QTest::qFail("LibreOffice is missing: scripts/deps.sh installs it", __FILE__, __LINE__);
        return {};
    }
    // The temporary folder, and with it the profile and the output, is removed when `dir` goes out
    // of scope. The profile lives inside it so each run starts from a fresh one.
    QTemporaryDir dir;
    const QString profile = QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString();
    const QString out = dir.filePath(QStringLiteral("out"));
    // The output folder is created before LibreOffice runs.
    QDir().mkpath(out);
    QProcess lo;
    // Read: comma, double quote, UTF-8 (76), from line 1, quoted fields as text, no guessing of
    // numbers or dates. Written back: tab-separated, every text cell quoted, cells as shown.
    lo.start(soffice, {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                       QStringLiteral("--norestore"),
                       QStringLiteral("--infilter=Text - txt - csv (StarCalc):44,34,76,1,,2057,true,false"),
                       QStringLiteral("--convert-to"),
                       QStringLiteral("csv:Text - txt - csv (StarCalc):9,34,76,1,,2057,true,false,true"),
                       QStringLiteral("--outdir"), out, csvPath});
    // LibreOffice gets up to 240 seconds. A timeout or a non-zero exit fails the test with its
    // standard error as the message.
    if (!lo.waitForFinished(240000) || lo.exitCode() != 0) {
        QTest::qFail(lo.readAllStandardError().constData(), __FILE__, __LINE__);
        return {};
    }
    // The export keeps the input's file name in the out folder, e.g. /tmp/x/data.csv is read back
    // as out/data.csv.
    const QByteArray bytes = ReadFile(out + QLatin1Char('/') + QFileInfo(csvPath).fileName());
    if (bytes.isEmpty()) {
        QTest::qFail("LibreOffice wrote nothing back", __FILE__, __LINE__);
        return {};
    }
    // The tab separator matches the 9 that opens the export filter's options.
    return ParseQuotedRows(QString::fromUtf8(bytes), u'\t');
}

} // namespace quill::test
