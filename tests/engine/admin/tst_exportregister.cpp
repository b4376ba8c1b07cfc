// The whole register written out: to one .ods read back by LibreOffice, and to a folder of CSV
// files read back as a spreadsheet reads them; all or nothing when it fails or is stopped.
#include "tests/support/Files.h"
#include "tests/support/ScriptedSeams.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestSession.h"
#include "engine/admin/ExportRegister.h"
#include "engine/core/Database.h"
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace quill;
using namespace quill::test;
using Answer = Prompter::Answer;
using Outcome = RegisterExport::Outcome;

namespace {

// A small register: names with "£", "é", quotes, commas, runs of blanks and a formula-looking
// surname; donations, an aggregated donation, a claim.
void FillRegister(TestSession &t)
{
    t.addDonor(1, QStringLiteral("Brontë"), QStringLiteral("Anne \"Nan\""), QStringLiteral("Ms"), true,
               QDate(2004, 4, 6));
    t.addDonor(2, QStringLiteral("=1+1"), QStringLiteral("+44 Tom"), QStringLiteral("Mr"));
    t.addDonor(3, QStringLiteral("O'Neill"), QStringLiteral("Zoë"), {}, false, {}, {}, true);
    // The address and salutation texts hold a comma, two blanks in a row and a £ sign, which CSV
    // quoting and the .ods cells must keep as they are.
    t.s.Db.exec(QStringLiteral("UPDATE [Donors] SET [Address Line 1] = ?, [Address Line 2] = ?, [Salutation] = ? "
                               "WHERE [Donor Number] = 1"),
                {QStringLiteral("12, High St"), QStringLiteral("Flat  2"), QStringLiteral("Dear Anne, £5 fan")});
    // This salutation starts with @, one of the four characters ExpectedCells treats as
    // formula-looking.
    t.s.Db.exec(QStringLiteral("UPDATE [Donors] SET [Salutation] = ? WHERE [Donor Number] = 2"),
                {QStringLiteral("@home -ish")});
    // A damaged byte in a stored text (written by some other program): still a readable file.
    t.s.Db.exec(
        QStringLiteral("UPDATE [Donors] SET [Town or County] = CAST(X'4162FF63' AS TEXT) WHERE [Donor Number] = 3"));
    t.setRate(2005, 22);
    // Amounts are given as decimal strings. ExpectedCells reads Currency back as an integer of
    // ten-thousandths, so 1234.50 must come back as 12345000.
    t.addDonation({.number = 1, .donor = 1, .date = QDate(2004, 5, 6), .amount = "1234.50", .tax = "348.19"});
    t.addDonation({.number = 2,
                   .donor = 2,
                   .date = QDate(2004, 12, 31),
                   .amount = "10",
                   .tax = "2.82",
                   .claimed = true,
                   .claimedOn = QDate(2005, 1, 15),
                   .reference = QStringLiteral("-5 chq")});
    // 0.05 is a whole number of pence: 500 ten-thousandths, a multiple of 100, so it is shown with
    // two decimals everywhere.
    t.addDonation({.number = 3, .donor = 3, .date = QDate(2005, 2, 1), .amount = "0.05"});
    // A refund, and an amount beyond whole pence.
    t.addDonation({.number = 4, .donor = 3, .date = QDate(2005, 2, 2), .amount = "-5"});
    // 0.1234 is 1234 ten-thousandths, which is not a multiple of 100. The CSV therefore keeps four
    // decimals, while the .ods shows 0.12.
    t.addDonation({.number = 5, .donor = 3, .date = QDate(2005, 2, 3), .amount = "0.1234"});
    t.addSmallDonation(1, QStringLiteral("Collection, £ box"), QDate(2004, 6, 1), QDate(2004, 6, 30), "20.10");
    // Totals are written raw in ten-thousandths: 100000 and 28200 read back as 10.00 and 2.82.
    t.s.Db.exec(QStringLiteral("INSERT INTO [Claims] ([Claim Number], [Made On], [Date From], [Date To], [Form], "
                               "[Donations], [Total Amount], [Total Tax], [State]) VALUES (1, '2005-01-15', "
                               "'2004-04-06', '2005-01-14', 'Schedule', 1, 100000, 28200, 'Made')"));
}

// Every table of the register as its cells should read back: a heading row, then each row by the
// type of its column. `dates` turns a stored yyyy-mm-dd into what is expected; `guard` marks a
// text a spreadsheet would take for a formula; `exact` keeps money beyond whole pence whole.
using DateShown = std::function<QString(const QString &)>;
// The heading comes from the field names in field order, and rows come in rowid order, the order
// the export is compared against. A null cell becomes an empty string whatever its type.
QList<QStringList> ExpectedCells(Database &db, const QString &table, const DateShown &dates, bool guard, bool exact)
{
    const std::vector<FieldInfo> fields = db.fields(table);
    QList<QStringList> rows;
    QStringList heading;
    for (const FieldInfo &f : fields)
        heading << f.name;
    rows << heading;
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT * FROM ") + Database::Quote(table) + QStringLiteral(" ORDER BY rowid"));
    while (q.next()) {
        QStringList row;
        for (int c = 0; c < int(fields.size()); ++c) {
            const QVariant v = q.value(c);
            if (v.isNull()) {
                row << QString();
                continue;
            }
            switch (fields[size_t(c)].type) {
            // A Yes/No cell is Yes for any non-zero stored integer.
            case FieldType::YesNo: row << (v.toInt() != 0 ? QStringLiteral("Yes") : QStringLiteral("No")); break;
            case FieldType::Currency:
                // Currency is divided by 10000. With exact set, a value that is not a multiple of
                // 100 keeps four decimals, so 1234 gives 0.1234. Otherwise it is rounded to two
                // decimals, so 1234 gives 0.12 and -50000 gives -5.00.
                if (exact && v.toLongLong() % 100 != 0)
                    row << QString::number(double(v.toLongLong()) / 10000.0, 'f', 4);
                else
                    row << QString::asprintf("%.2f", double(v.toLongLong()) / 10000.0);
                break;
            // The caller's mapping is applied: identity for CSV and Dmy for the .ods.
            case FieldType::Date: row << dates(v.toString()); break;
            case FieldType::Text: {
                const QString text = v.toString();
                // A non-empty text starting with =, +, - or @ would be taken as a formula. With
                // guard set it is expected with a leading apostrophe, so =1+1 becomes '=1+1 and -5
                // chq becomes '-5 chq.
                const bool formula = !text.isEmpty() && QStringLiteral("=+-@").contains(text[0]);
                row << (guard && formula ? u'\'' + text : text);
                break;
            }
            // Every other type is compared as its plain string form.
            default: row << v.toString(); break;
            }
        }
        rows << row;
    }
    return rows;
}

// The rows of every table.
qint64 AllRows(Database &db)
{
    // Counts rows over db.tables(), the total the export's row count is checked against.
    qint64 n = 0;
    for (const QString &table : db.tables())
        n += db.scalar(QStringLiteral("SELECT count(*) FROM ") + Database::Quote(table)).toLongLong();
    return n;
}

QString Dmy(const QString &iso)
{
    // An unparsable string gives an invalid date, and so an empty string.
    return QDate::fromString(iso, Qt::ISODate).toString(QStringLiteral("dd/MM/yyyy"));
}

// The sheets of an .ods as LibreOffice writes them out, one CSV a sheet, cells as shown.
QMap<QString, QList<QStringList>> SheetsAsLibreOfficeReadsThem(const QString &ods)
{
    // On any failure the map is returned empty after qFail records the cause, so the caller's
    // sheet-name comparison fails too.
    QMap<QString, QList<QStringList>> sheets;
    const QString soffice = FindLibreOffice();
    if (soffice.isEmpty()) {
        QTest::qFail("LibreOffice is missing: scripts/deps.sh installs it", __FILE__, __LINE__);
        return sheets;
    }
    // A private profile folder passed through -env:UserInstallation keeps this conversion apart
    // from any other LibreOffice instance and its settings; it is removed along with dir.
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    QProcess lo;
    lo.start(soffice, {QStringLiteral("-env:UserInstallation=") +
                           QUrl::fromLocalFile(dir.filePath(QStringLiteral("lo"))).toString(),
                       QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                       QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1"),
                       QStringLiteral("--outdir"), out, ods});
    // Waits at most 120000 ms. A timeout or a non-zero exit code records LibreOffice's error
    // output as the failure.
    if (!lo.waitForFinished(120000) || lo.exitCode() != 0) {
        QTest::qFail(lo.readAllStandardError().constData(), __FILE__, __LINE__);
        return sheets;
    }
    // One file a sheet: "<name>-<sheet>.csv".
    const QString prefix = QFileInfo(ods).completeBaseName() + u'-';
    for (const QString &f : QDir(out).entryList(QDir::Files)) {
        if (!f.startsWith(prefix) || !f.endsWith(QLatin1String(".csv")))
            continue;
        // The sheet name lies between the prefix and .csv. For register-Donors.csv with prefix
        // register-, 19 minus 9 minus 4 leaves the 6 characters of Donors.
        const QString sheet = f.mid(prefix.size(), f.size() - prefix.size() - 4);
        // Each file is read as UTF-8 and split into rows of quote-aware, comma-separated cells.
        sheets.insert(sheet, ParseQuotedRows(QString::fromUtf8(ReadFile(QDir(out).filePath(f))), u','));
    }
    return sheets;
}

// LibreOffice writes no line for a sheet's empty trailing rows, nor cells past the last filled
// one; a row read back is padded to the heading's width before it is compared.
void Pad(QList<QStringList> &rows)
{
    // The width comes from the heading row, whose cells are all field names and so are all
    // written.
    if (rows.isEmpty())
        return;
    const qsizetype width = rows.first().size();
    for (QStringList &r : rows)
        while (r.size() < width)
            r << QString();
}

} // namespace

// Each slot is one QtTest case, and a _data slot supplies the rows for its namesake.
class TestExportRegister : public QObject {
    Q_OBJECT
private slots:
    void tablesInOrder();
    void odsReadBackByLibreOffice();
    void odsPackage();
    void csvFolderReadBack();
    void failureLeavesNothing_data();
    void failureLeavesNothing();
    void command_data();
    void command();
};

// Donors and Donations come first, and the rest follow in case-insensitive name order with Claims
// among them. No sqlite_ internal table is exported.
void TestExportRegister::tablesInOrder()
{
    TestSession t;
    const QStringList tables = RegisterTables(t.s.Db);
    QCOMPARE(tables.mid(0, 2), QStringList({QStringLiteral("Donors"), QStringLiteral("Donations")}));
    QStringList rest = tables.mid(2);
    QStringList sorted = rest;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QCOMPARE(rest, sorted);
    QVERIFY(rest.contains(QStringLiteral("Claims")));
    for (const QString &n : tables)
        QVERIFY2(!n.startsWith(QLatin1String("sqlite_")), qPrintable(n));
    QCOMPARE(RegisterSheetName(QStringLiteral("a[b]*c?d:e/f\\g")), QStringLiteral("a_b__c_d_e_f_g"));
}

void TestExportRegister::odsReadBackByLibreOffice()
{
    TestSession t;
    FillRegister(t);
    const QString path = QDir(t.dir()).filePath(QStringLiteral("register.ods"));
    // r.rows must equal the row total of every table, so no row is left out of the file.
    const RegisterExport r = WriteRegisterOds(t.s.Db, path);
    QCOMPARE(int(r.outcome), int(Outcome::Written));
    QCOMPARE(r.rows, AllRows(t.s.Db));

    const QMap<QString, QList<QStringList>> sheets = SheetsAsLibreOfficeReadsThem(path);
    const QStringList tables = RegisterTables(t.s.Db);
    QStringList names = tables;
    names.sort();
    // Names are compared sorted because the map yields its keys in key order, not in register
    // order.
    QStringList got = sheets.keys();
    got.sort();
    QCOMPARE(got, names);
    for (const QString &table : tables) {
        QList<QStringList> cells = sheets.value(table);
        // Padding comes first so that trailing empty cells match ExpectedCells' empty strings.
        Pad(cells);
        // Cells as shown: dates dd/mm/yyyy, money with two decimals.
        QCOMPARE(cells, ExpectedCells(t.s.Db, table, Dmy, false, false));
    }
    // Spot checks of what a person sees.
    const QList<QStringList> donations = sheets.value(QStringLiteral("Donations"));
    // Row 0 is the heading, so at(1) is donation 1. Column 2 is its date and column 6 its amount
    // in this table's field order.
    QCOMPARE(donations.at(1).at(2), QStringLiteral("06/05/2004"));
    QCOMPARE(donations.at(1).at(6), QStringLiteral("1234.50"));
    QCOMPARE(donations.at(3).at(6), QStringLiteral("0.05"));
    QCOMPARE(donations.at(4).at(6), QStringLiteral("-5.00"));
    QCOMPARE(donations.at(5).at(6), QStringLiteral("0.12"));
    const QList<QStringList> donors = sheets.value(QStringLiteral("Donors"));
    // The formula-looking surname comes back as =1+1, not 2 and with no apostrophe, because the
    // .ods cell is text and is never evaluated.
    QCOMPARE(donors.at(2).at(2), QStringLiteral("=1+1"));
    // The two blanks in a row survive the round trip.
    QCOMPARE(donors.at(1).at(6), QStringLiteral("Flat  2"));
}

void TestExportRegister::odsPackage()
{
    TestSession t;
    FillRegister(t);
    const QString path = QDir(t.dir()).filePath(QStringLiteral("register.ods"));
    QCOMPARE(int(WriteRegisterOds(t.s.Db, path).outcome), int(Outcome::Written));
    // The mimetype first and stored, so the kind of file shows in its first bytes; nothing else is
    // left beside it.
    const QByteArray bytes = ReadFile(path);
    // A ZIP local file header is 30 bytes long and is followed by the entry name. So mimetype
    // starts at 30 and, stored with no extra field, its contents start at 38, which is 30 + 8.
    QCOMPARE(bytes.mid(30, 8), QByteArray("mimetype"));
    QCOMPARE(bytes.mid(38, 46), QByteArray("application/vnd.oasis.opendocument.spreadsheet"));
    // Only the finished file matches register, so no temporary file is left beside it.
    QCOMPARE(FilesIn(t.dir()).filter(QStringLiteral("register")), QStringList({QStringLiteral("register.ods")}));
    // unzip -p writes the entry's contents to standard output.
    const QString unzipped =
        RunTool(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("content.xml")});
    // Real date and number cells, and the date shown as a date.
    QVERIFY(unzipped.contains(QStringLiteral("office:value-type=\"date\" office:date-value=\"2004-05-06\"")));
    // The stored value is 1234.5, with no trailing zero, although the shown cell reads 1234.50.
    QVERIFY(unzipped.contains(QStringLiteral("office:value-type=\"float\" office:value=\"1234.5\"")));
    QVERIFY(unzipped.contains(QStringLiteral("<number:date-style")));
}

void TestExportRegister::csvFolderReadBack()
{
    TestSession t;
    FillRegister(t);
    // Neither out nor register exists yet, so a Written outcome means the export created the
    // nested folder.
    const QString folder = QDir(t.dir()).filePath(QStringLiteral("out/register"));
    const RegisterExport r = WriteRegisterCsv(t.s.Db, folder);
    QCOMPARE(int(r.outcome), int(Outcome::Written));
    const QStringList tables = RegisterTables(t.s.Db);
    QStringList expectedFiles;
    for (const QString &table : tables)
        expectedFiles << table + QStringLiteral(".csv");
    QStringList files = FilesIn(folder);
    expectedFiles.sort();
    QCOMPARE(files, expectedFiles);
    for (const QString &table : tables) {
        const QByteArray bytes = ReadFile(QDir(folder).filePath(table + QStringLiteral(".csv")));
        // Each file starts with the UTF-8 byte order mark EF BB BF, which is dropped with mid(3)
        // before parsing.
        QVERIFY2(bytes.startsWith("\xEF\xBB\xBF"), qPrintable(table));
        QVERIFY(bytes.endsWith("\r\n"));
        QVERIFY(!bytes.contains("\"\n") || bytes.contains("\r\n"));
        const QList<QStringList> rows = ParseQuotedRows(QString::fromUtf8(bytes.mid(3)), u',');
        // In the CSV, dates stay yyyy-mm-dd, formula-looking texts are guarded, and money keeps
        // four decimals when it is not whole pence.
        QCOMPARE(rows, ExpectedCells(
                           t.s.Db, table, [](const QString &iso) { return iso; }, true, true));
    }
    const QByteArray donors = ReadFile(QDir(folder).filePath(QStringLiteral("Donors.csv")));
    // Every cell is quoted, and an inner quote is doubled.
    QVERIFY(donors.contains("\"Anne \"\"Nan\"\"\""));
    QVERIFY(donors.contains("\"'=1+1\",\"'+44 Tom\""));
    QVERIFY(donors.contains("\"12, High St\""));
    const QByteArray donations = ReadFile(QDir(folder).filePath(QStringLiteral("Donations.csv")));
    QVERIFY(donations.contains("\"-5.00\""));
    QVERIFY(donations.contains("\"0.1234\""));
    // A spreadsheet reads the guarded cells as text, never as formulas.
    const QList<QStringList> cells = CellsAsLibreOfficeReadsThem(QDir(folder).filePath(QStringLiteral("Donors.csv")));
    QVERIFY(cells.size() > 2);
    QCOMPARE(cells.at(2).at(2), QStringLiteral("'=1+1"));
    QCOMPARE(cells.at(1).at(1), QStringLiteral("Ms"));
    QCOMPARE(cells.at(1).at(2), QStringLiteral("Brontë"));
}

void TestExportRegister::failureLeavesNothing_data()
{
    QTest::addColumn<bool>("ods");
    QTest::addColumn<QString>("how");
    // Four ways of failing, each run for both formats, give eight rows.
    for (const bool ods : {true, false}) {
        const char *kind = ods ? "ods" : "csv";
        QTest::newRow(qPrintable(QStringLiteral("%1, stopped at once").arg(kind))) << ods << "stop at once";
        QTest::newRow(qPrintable(QStringLiteral("%1, stopped near the end").arg(kind))) << ods << "stop near the end";
        QTest::newRow(qPrintable(QStringLiteral("%1, disk full").arg(kind))) << ods << "disk full";
        QTest::newRow(qPrintable(QStringLiteral("%1, no such folder").arg(kind))) << ods << "no folder";
    }
}

void TestExportRegister::failureLeavesNothing()
{
    QFETCH(bool, ods);
    QFETCH(QString, how);
    TestSession t;
    FillRegister(t);
    // Enough rows for the progress to be asked several times and for a small disk to fill.
    std::vector<DonationRow> many;
    // The 6000 extra donations are spread over the three donors and 200 days, each for 12.34, so
    // the output outgrows a 64 KiB disk and progress is reported many times.
    for (int i = 0; i < 6000; ++i)
        many.push_back(
            {.number = 100 + i, .donor = 1 + i % 3, .date = QDate(2004, 7, 1).addDays(i % 200), .amount = "12.34"});
    t.addDonations(many);

    std::optional<SmallDisk> disk;
    QString where = QDir(t.dir()).filePath(QStringLiteral("target"));
    QDir().mkpath(where);
    if (how == QLatin1String("disk full")) {
        disk.emplace(64 * 1024);
        QUILL_REQUIRE_SMALL_DISK(*disk);
        where = disk->path();
    }
    // For no folder, the target's parent is a plain file, so nothing can be created under it.
    const QString target = how == QLatin1String("no folder")
                               ? QDir(t.dir()).filePath(QStringLiteral("a file/register"))
                               : QDir(where).filePath(ods ? QStringLiteral("register.ods") : QStringLiteral("csv"));
    if (how == QLatin1String("no folder"))
        WriteFile(QDir(t.dir()).filePath(QStringLiteral("a file")), "not a folder");
    // The folder's listing is taken before the run and must match afterwards, so no temporary or
    // partial file may remain.
    const QStringList before = FilesIn(where);

    int calls = 0;
    qint64 last = -1;
    // The callback fails the test if done ever drops or passes total. Its return value says
    // whether the export goes on.
    const ExportProgress progress = [&](qint64 done, qint64 total) {
        ++calls;
        if (done < last || done > total)
            QTest::qFail("the progress went backwards or past its end", __FILE__, __LINE__);
        last = done;
        if (how == QLatin1String("stop at once"))
            return false;
        // The export goes on while done is under 90 per cent of total. With a total of 1000 it
        // continues while done*10 < 9000, that is up to 899, and stops at 900.
        if (how == QLatin1String("stop near the end"))
            return done * 10 < total * 9;
        return true;
    };
    const RegisterExport r =
        ods ? WriteRegisterOds(t.s.Db, target, progress) : WriteRegisterCsv(t.s.Db, target, progress);
    const bool stopped = how.startsWith(QLatin1String("stop"));
    // A stop ends as Cancelled with no error text. A full disk or a missing folder ends as Failed
    // with an error.
    QCOMPARE(int(r.outcome), int(stopped ? Outcome::Cancelled : Outcome::Failed));
    QCOMPARE(r.error.isEmpty(), stopped);
    QCOMPARE(FilesIn(where), before);
    QVERIFY(!QFileInfo::exists(target));
    // A stopped run must have asked the callback at least once, which shows the stop came from it.
    if (stopped)
        QVERIFY(calls > 0);
}

void TestExportRegister::command_data()
{
    QTest::addColumn<bool>("ods");
    QTest::newRow("ods") << true;
    QTest::newRow("csv folder") << false;
}

void TestExportRegister::command()
{
    QFETCH(bool, ods);
    TestSession t;
    FillRegister(t);
    ScriptedFileChooser files;
    t.s.fileChooser = &files;
    const QString target = QDir(t.dir()).filePath(ods ? QStringLiteral("all.ods") : QStringLiteral("all"));

    // Cancel at the question, then at the file dialog: nothing is said or written.
    t.prompter.expect(ExportRegisterText::AskKind, Answer::Cancel, Prompter::Buttons::YesNoCancel,
                      Prompter::Icon::Question);
    QCOMPARE(int(ExportRegister(t.s).outcome), int(Outcome::Cancelled));
    t.prompter.expect(ExportRegisterText::AskKind, ods ? Answer::Yes : Answer::No);
    // Cancelling the file dialog also ends as Cancelled, and no message follows.
    files.cancel();
    QCOMPARE(int(ExportRegister(t.s).outcome), int(Outcome::Cancelled));
    QVERIFY(t.prompter.done());
    // The last dialog request's title and filter match the chosen kind.
    QCOMPARE(files.requests.last().title,
             ods ? ExportRegisterText::OdsDialogTitle : ExportRegisterText::FolderDialogTitle);
    QCOMPARE(files.requests.last().filter, ods ? ExportRegisterText::OdsFilter : ExportRegisterText::FolderFilter);

    // Written, and said.
    t.prompter.expect(ExportRegisterText::AskKind, ods ? Answer::Yes : Answer::No);
    files.answer(target);
    const QString shown = QDir::toNativeSeparators(target);
    const QString rows = QString::number(AllRows(t.s.Db));
    // The CSV message gives the number of files, one per table, before the folder and the row
    // total.
    const QString written = ods ? QStringLiteral("The register was written to %1: %2 rows.").arg(shown, rows)
                                : QStringLiteral("The register was written to %1 CSV files in %2: %3 rows.")
                                      .arg(QString::number(RegisterTables(t.s.Db).size()), shown, rows);
    t.prompter.expect(written, Answer::Ok, Prompter::Buttons::Ok, Prompter::Icon::Information);
    QCOMPARE(int(ExportRegister(t.s).outcome), int(Outcome::Written));
    QVERIFY(t.prompter.done());
    QVERIFY(QFileInfo::exists(target));

    // Stopped from the progress: said, nothing left.
    const QString second = target + QStringLiteral("2");
    t.prompter.expect(ExportRegisterText::AskKind, ods ? Answer::Yes : Answer::No);
    files.answer(second);
    t.prompter.expect(ExportRegisterText::Cancelled, Answer::Ok, Prompter::Buttons::Ok, Prompter::Icon::Information);
    // A callback that always returns false stops the export at its first report, and the user is
    // shown the Cancelled text.
    QCOMPARE(int(ExportRegister(t.s, [](qint64, qint64) { return false; }).outcome), int(Outcome::Cancelled));
    QVERIFY(t.prompter.done());
    QVERIFY(!QFileInfo::exists(second));

    // A failure in plain words, the cause in the details.
    WriteFile(QDir(t.dir()).filePath(QStringLiteral("a file")), "x");
    // The parent of reg is a plain file, so writing there fails.
    const QString bad = QDir(t.dir()).filePath(QStringLiteral("a file/reg"));
    t.prompter.expect(ExportRegisterText::AskKind, ods ? Answer::Yes : Answer::No);
    files.answer(bad);
    t.prompter.expect(QStringLiteral("The register could not be written to ") + QDir::toNativeSeparators(bad) +
                          QStringLiteral(". Nothing was written there. Check that the folder exists, that you may "
                                         "save files in it and that the disk has room, then try again."),
                      Answer::Ok, Prompter::Buttons::Ok, Prompter::Icon::Exclamation);
    QCOMPARE(int(ExportRegister(t.s).outcome), int(Outcome::Failed));
    QVERIFY(t.prompter.done());
    // Exactly one details entry, and it is not empty: it holds the cause behind the plain message.
    QCOMPARE(t.prompter.details().size(), 1);
    QVERIFY(!t.prompter.details().first().isEmpty());
}

QTEST_GUILESS_MAIN(TestExportRegister)
#include "tst_exportregister.moc"
