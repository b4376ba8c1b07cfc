// The whole register exported: to a folder of CSV files and to one .ods, each beside plain SQLite
// reading every value of every table and writing it out as bare text (no quoting, no formats).
#include "engine/admin/ExportRegister.h"
#include "tools/RawSqlite.h"
#include "tools/bench.h"
#include "engine/core/Database.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace quill::bench {
namespace {

// Every value of every table as text, comma between values, a line a row, into one file.
void PlainDump(const QString &db, const QString &out)
{
    // The baseline reads the copy through a Raw of its own rather than through the program's
    // Database.
    Raw raw(db);
    FILE *f = std::fopen(QFile::encodeName(out).constData(), "wb");
    if (!f)
        qFatal("cannot write %s", qPrintable(out));
    // SQLite's own tables are left out. The underscore is escaped because LIKE takes a bare one as
    // any single character. Name order makes every run write the tables in the same order.
    RawSqlite::Statement tables(raw.db,
                                QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE "
                                               "'sqlite\\_%' ESCAPE '\\' ORDER BY name"),
                                QStringLiteral("baseline statement failed"));
    // All the names are read before any table is, so the listing statement has been stepped to its
    // end first.
    QStringList names;
    while (tables.next())
        names << tables.text(0);
    for (const QString &name : names) {
        RawSqlite::Statement st(raw.db, QStringLiteral("SELECT * FROM \"") + name + QStringLiteral("\""),
                                QStringLiteral("baseline statement failed"));
        const int n = sqlite3_column_count(st.get());
        while (st.next()) {
            for (int c = 0; c < n; ++c) {
                // A NULL gives a null pointer and writes nothing, so a NULL and an empty text both
                // leave an empty field. The length is taken after the text, so it is the text's
                // length.
                const auto *p = sqlite3_column_text(st.get(), c);
                if (p)
                    std::fwrite(p, 1, size_t(sqlite3_column_bytes(st.get(), c)), f);
                // A comma follows every value but the last, which ends the row: three values a, b,
                // c give a,b,c and a line break.
                std::fputc(c + 1 < n ? ',' : '\n', f);
            }
        }
    }
    // Flushed and synced, so the baseline's time includes getting the file to disk.
    std::fflush(f);
    fsync(fileno(f));
    std::fclose(f);
}

void exportSection(Context &c)
{
    const QString path = CopyOfLarge(c, QStringLiteral("export.mdb"));
    const QString plain = c.workDir + QStringLiteral("/plain.txt");
    const QString folder = c.workDir + QStringLiteral("/register-csv");
    const QString ods = c.workDir + QStringLiteral("/register.ods");
    Database db;
    db.open(path);
    // Deletes every output. It is handed to Alternate and also called between the CSV and .ods
    // measurements.
    const auto remove = [&] {
        QDir(folder).removeRecursively();
        QFile::remove(ods);
        QFile::remove(plain);
    };
    const Timed csv = Alternate(
        c.runs,
        [&] {
            if (WriteRegisterCsv(db, folder).outcome != RegisterExport::Outcome::Written)
                qFatal("the CSV files were not written");
        },
        [&] { PlainDump(path, plain); }, remove);
    qint64 csvBytes = 0;
    // One more, untimed, export is made for the sizes, since remove has cleared the timed runs'
    // files. Sizes are in whole MB, so 2,400,000 bytes shows as 2.
    WriteRegisterCsv(db, folder);
    for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::Files))
        csvBytes += f.size();
    PlainDump(path, plain);
    const QString baseline = QStringLiteral("plain SQLite reading every value and writing it as bare text (%1 MB)")
                                 .arg(QFileInfo(plain).size() / 1e6, 0, 'f', 0);
    Report(QStringLiteral("Export register to CSV files (%1 MB)").arg(csvBytes / 1e6, 0, 'f', 0), csv, baseline);
    remove();
    const Timed odsTimes = Alternate(
        c.runs,
        [&] {
            if (WriteRegisterOds(db, ods).outcome != RegisterExport::Outcome::Written)
                qFatal("the .ods was not written");
        },
        [&] { PlainDump(path, plain); }, remove);
    // Written once more, untimed, for its size. The baseline text is the CSV one, since the plain
    // dump is the same call on the same copy.
    WriteRegisterOds(db, ods);
    Report(QStringLiteral("Export register to .ods (%1 MB)").arg(QFileInfo(ods).size() / 1e6, 0, 'f', 0), odsTimes,
           baseline);
    remove();
    db.close();
    QFile::remove(path);
}

} // namespace

QUILL_BENCH_SECTION("export register", exportSection);

} // namespace quill::bench
