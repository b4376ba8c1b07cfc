// Reading files to import: CSV in its dialects and encodings, .ods sheets made by LibreOffice,
// hostile files, and the dates and amounts banks and spreadsheets write.
#include "engine/imports/ImportFile.h"
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <ctime>
#include <zip.h>

using namespace quill;
using Rows = QList<QStringList>;

namespace {

// The opening of a flat-XML spreadsheet. Each test puts its tables between this and kOdsTail, and
// LibreOffice or writeZip turns the whole into an .ods.
const QByteArray kOdsHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\""
    " xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\""
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
    " office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">"
    // A date cell keeps its type in LibreOffice only with a date format ("ce1").
    "<office:automatic-styles><number:date-style style:name=\"N1\"><number:day number:style=\"long\"/>"
    "<number:text>/</number:text><number:month number:style=\"long\"/><number:text>/</number:text>"
    "<number:year number:style=\"long\"/></number:date-style>"
    "<style:style style:name=\"ce1\" style:family=\"table-cell\" style:data-style-name=\"N1\"/>"
    "</office:automatic-styles><office:body><office:spreadsheet>";
const QByteArray kOdsTail = "</office:spreadsheet></office:body></office:document>";

QByteArray stringCell(const QByteArray &text)
{
    // The text is pasted in unescaped, so callers must pass text that is already valid XML.
    return "<table:table-cell office:value-type=\"string\"><text:p>" + text + "</text:p></table:table-cell>";
}

// The processor time this program has used, in ms: unlike the time on the clock it does not grow
// when other programs hold the processors, so the bounds below catch slow code, not a busy machine.
qint64 cpuMs()
{
    // Multiplying before dividing keeps whole milliseconds when CLOCKS_PER_SEC is large.
    return qint64(std::clock()) * 1000 / CLOCKS_PER_SEC;
}

Rows rowsOf(const ImportTable &t)
{
    // The rows are copied into a QList so they compare with the Rows columns of the data tables.
    return Rows(t.rows.begin(), t.rows.end());
}

// A zip archive with these entries, as a hostile or foreign file would be made.
void writeZip(const QString &path, const QList<std::pair<QByteArray, QByteArray>> &entries)
{
    int err = 0;
    // ZIP_TRUNCATE empties an existing file, so a path can be written again, as other.ods and
    // repeats.ods are.
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    QVERIFY(z);
    for (const auto &[name, data] : entries) {
        // The last argument, 0, leaves the bytes owned by the caller; libzip reads them only when
        // the archive is closed.
        zip_source_t *src = zip_source_buffer(z, data.constData(), data.size(), 0);
        QVERIFY(src);
        // ZIP_FL_OVERWRITE replaces an entry of the same name instead of failing.
        QVERIFY(zip_file_add(z, name.constData(), src, ZIP_FL_OVERWRITE) >= 0);
    }
    QCOMPARE(zip_close(z), 0); // the buffers must live until here
}

} // namespace

class TestImportFile : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void csvTables_data();
    void csvTables();
    void csvLimits();
    void refused_data();
    void refused();
    void odsFromLibreOffice();
    void odsHostileRepeats();
    void odsZipBomb();
    void parseDate_data();
    void parseDate();
    void parseAmount_data();
    void parseAmount();
    void speed();

private:
    QString write(const QString &name, const QByteArray &bytes);
    // This folder holds every file the tests write and the LibreOffice profile, and it is removed
    // along with the test object.
    QTemporaryDir m_dir;
    QString m_ods;    // two sheets, made by LibreOffice
    QString m_bigOds; // 100,000 rows, made by LibreOffice
};

QString TestImportFile::write(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    // qFatal ends the run, because QVERIFY cannot return from a function that returns a QString.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("Cannot write %s", qPrintable(path));
    return path;
}

// LibreOffice turns flat XML spreadsheets written here into the .ods files it saves itself.
void TestImportFile::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // There are two sheets, Notes first, so asking for sheet 1 picks Donations. Its first row
    // holds, in order, a typed date cell, a comment with two spaces, a currency, a percentage, a
    // formula with its result, and a cell of two paragraphs. Then come a blank row of six empty
    // cells and a row with a cell merged over two columns.
    const QByteArray sheet2 =
        "<table:table table:name=\"Notes\"><table:table-row>" + stringCell("Not this sheet") + stringCell("x") +
        "</table:table-row></table:table>"
        "<table:table table:name=\"Donations\">"
        "<table:table-row>" +
        stringCell("Date") + stringCell("Name") + stringCell("Amount") + stringCell("Rate") + stringCell("Total") +
        stringCell("Note") +
        "</table:table-row><table:table-row>"
        "<table:table-cell table:style-name=\"ce1\" office:value-type=\"date\" "
        "office:date-value=\"2025-04-06\"><text:p>06/04/25</text:p>"
        "</table:table-cell>"
        "<table:table-cell office:value-type=\"string\"><office:annotation><text:p>a comment</text:p>"
        "</office:annotation><text:p>Smith,<text:s text:c=\"2\"/>J</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"currency\" office:currency=\"GBP\" office:value=\"1234.5\">"
        "<text:p>£1,234.50</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"percentage\" office:value=\"0.25\"><text:p>25%</text:p>"
        "</table:table-cell>"
        "<table:table-cell table:formula=\"of:=[.C2]*2\" office:value-type=\"float\" office:value=\"2469\">"
        "<text:p>2469</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"string\"><text:p>Line one</text:p>"
        "<text:p>Line <text:span>two</text:span></text:p></table:table-cell>"
        "</table:table-row>"
        "<table:table-row><table:table-cell table:number-columns-repeated=\"6\"/></table:table-row>"
        "<table:table-row>"
        "<table:table-cell table:style-name=\"ce1\" office:value-type=\"date\" "
        "office:date-value=\"2024-02-29\"><text:p>29/02/24</text:p>"
        "</table:table-cell>"
        "<table:table-cell table:number-columns-spanned=\"2\" office:value-type=\"string\"><text:p>=1+1</text:p>"
        "</table:table-cell><table:covered-table-cell/>"
        "<table:table-cell office:value-type=\"float\" office:value=\"-7\"><text:p>-7</text:p></table:table-cell>"
        "</table:table-row></table:table>";
    const QString small = write(QStringLiteral("two-sheets.fods"), kOdsHead + sheet2 + kOdsTail);

    // The big sheet has eight headings, then 100,000 rows of six text cells, a number and a date.
    QByteArray big = kOdsHead + "<table:table table:name=\"Big\"><table:table-row>";
    for (int c = 0; c < 8; ++c)
        big += stringCell("Heading " + QByteArray::number(c));
    big += "</table:table-row>";
    for (int r = 0; r < 100'000; ++r) {
        big += "<table:table-row>";
        for (int c = 0; c < 6; ++c)
            big += stringCell("Donor " + QByteArray::number(r) + " field " + QByteArray::number(c));
        // The shown text of both cells is "x", so the expected "99999.5" and the date prove the
        // values come from office:value and office:date-value.
        big += "<table:table-cell office:value-type=\"float\" office:value=\"" + QByteArray::number(r) +
               ".5\"><text:p>x</text:p></table:table-cell>"
               "<table:table-cell table:style-name=\"ce1\" office:value-type=\"date\" "
               "office:date-value=\"2025-04-06\"><text:p>x</text:p>"
               "</table:table-cell></table:table-row>";
    }
    big += "</table:table>" + kOdsTail;
    const QString bigFlat = write(QStringLiteral("big.fods"), big);

    // LibreOffice must be on the path; without it every test in the class fails here.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    QVERIFY2(!soffice.isEmpty(), "LibreOffice (soffice) is needed to make the .ods files this test reads");
    QProcess lo;
    // A fresh profile in the temporary folder keeps the conversion apart from any other
    // LibreOffice profile. Both files are converted in one call and come out as .ods under the
    // same base names.
    lo.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + m_dir.filePath(QStringLiteral("lo")),
                       QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("ods"),
                       QStringLiteral("--outdir"), m_dir.path(), small, bigFlat});
    QVERIFY2(lo.waitForFinished(120'000), "LibreOffice did not convert the files within 120 s");
    m_ods = m_dir.filePath(QStringLiteral("two-sheets.ods"));
    m_bigOds = m_dir.filePath(QStringLiteral("big.ods"));
    // LibreOffice can finish without writing a file, so both outputs are checked, with its error
    // output as the message.
    QVERIFY2(QFile::exists(m_ods) && QFile::exists(m_bigOds), lo.readAllStandardError().constData());
}

void TestImportFile::csvTables_data()
{
    // Each case gives a file's bytes and what the reader must detect (encoding, delimiter and
    // heading row), then the headings, the rows and the count of blank rows dropped.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QChar>("delimiter");
    QTest::addColumn<int>("headingRow");
    QTest::addColumn<QStringList>("headings");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<int>("blankRows");

    QTest::newRow("comma, CRLF") << QByteArray(
                                        "Name,Amount,Date\r\nSmith,12.50,01/02/2025\r\nJones,3.00,02/02/2025\r\n")
                                 << "UTF-8" << QChar(u',') << 0 << QStringList{"Name", "Amount", "Date"}
                                 << Rows{{"Smith", "12.50", "01/02/2025"}, {"Jones", "3.00", "02/02/2025"}} << 0;
    // The semicolon is chosen even though the amounts hold commas, and the decimal commas stay as
    // text.
    QTest::newRow("semicolon, decimal commas")
        << QByteArray("Name;Amount\nSmith;1,50\nJones;2,00\n") << "UTF-8" << QChar(u';') << 0
        << QStringList{"Name", "Amount"} << Rows{{"Smith", "1,50"}, {"Jones", "2,00"}} << 0;
    QTest::newRow("tab, commas in text") << QByteArray("Name\tAmount\tNote\nSmith\t1\tx, y\nJones\t2\ta, b, c\n")
                                         << "UTF-8" << QChar(u'\t') << 0 << QStringList{"Name", "Amount", "Note"}
                                         << Rows{{"Smith", "1", "x, y"}, {"Jones", "2", "a, b, c"}} << 0;
    // Doubled quotes become one, a CRLF inside quotes becomes "\n", and a quote inside an unquoted
    // field is kept as it stands.
    QTest::newRow("quoted fields")
        << QByteArray("Name,Address,Note\n\"Smith, John\",\"1 High St\r\nLeeds\",\"He said \"\"hi\"\"\"\n"
                      "\"\",\"\"\"\",plain \"quote\" inside\n")
        << "UTF-8" << QChar(u',') << 0 << QStringList{"Name", "Address", "Note"}
        << Rows{{"Smith, John", "1 High St\nLeeds", "He said \"hi\""}, {"", "\"", "plain \"quote\" inside"}} << 0;
    // Bare CRs end lines, a CR inside quotes becomes "\n", and the last line needs no ending.
    QTest::newRow("CR line ends, no last line end") << QByteArray("A,B\r1,\"x\ry\"\r3,4") << "UTF-8" << QChar(u',') << 0
                                                    << QStringList{"A", "B"} << Rows{{"1", "x\ny"}, {"3", "4"}} << 0;
    // The byte-order mark is reported in the encoding and kept out of the first heading.
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBFName,Amount\nRen\xC3\xA9\x65,\xC2\xA3\x35.00\n")
                                    << "UTF-8 with byte-order mark" << QChar(u',') << 0 << QStringList{"Name", "Amount"}
                                    << Rows{{"Renée", "£5.00"}} << 0;
    QTest::newRow("UTF-8 without BOM") << QByteArray("Name,Amount\nRen\xC3\xA9\x65,\xC2\xA3\x35.00\n") << "UTF-8"
                                       << QChar(u',') << 0 << QStringList{"Name", "Amount"} << Rows{{"Renée", "£5.00"}}
                                       << 0;
    // Text that is not UTF-8 is read as Windows-1252 and converted.
    QTest::newRow("Windows-1252") << QByteArray("Name,Amount,Note\nRen\xE9\x65,\xA3\x35.00,\x80\x31 \x93ok\x94\n")
                                  << "Windows-1252" << QChar(u',') << 0 << QStringList{"Name", "Amount", "Note"}
                                  << Rows{{"Renée", "£5.00", "€1 “ok”"}} << 0;
    // Three lines of account details and a blank line sit above the headings. The headings are
    // found at index 4, counting from 0 and counting the blank line.
    QTest::newRow("bank statement") << QByteArray(
                                           "Account name,Mr J Smith\nSort code,12-34-56\nAccount number,12345678\n\n"
                                           "Date,Type,Description,Paid out,Paid in,Balance\n"
                                           "01/04/2025,SO,J BROWN,,10.00,110.00\n02/04/2025,DD,COUNCIL,50.00,,60.00\n"
                                           "03/04/2025,BGC,A GREEN,,5.00,65.00\n")
                                    << "UTF-8" << QChar(u',') << 4
                                    << QStringList{"Date", "Type", "Description", "Paid out", "Paid in", "Balance"}
                                    << Rows{{"01/04/2025", "SO", "J BROWN", "", "10.00", "110.00"},
                                            {"02/04/2025", "DD", "COUNCIL", "50.00", "", "60.00"},
                                            {"03/04/2025", "BGC", "A GREEN", "", "5.00", "65.00"}}
                                    << 0;
    // Headings are trimmed, a short row is padded with empty cells, and lines holding nothing but
    // commas and spaces are dropped and counted.
    QTest::newRow("short and blank rows") << QByteArray("A , B,C\n1,2\n\n,, \n3,4,5\n\n") << "UTF-8" << QChar(u',') << 0
                                          << QStringList{"A", "B", "C"} << Rows{{"1", "2", ""}, {"3", "4", "5"}} << 2;
    // A row wider than the headings adds an empty heading, and earlier rows are padded to the new
    // width.
    QTest::newRow("a longer row keeps its cells")
        << QByteArray("A,B\n1,2\n3,4,5\n") << "UTF-8" << QChar(u',') << 0 << QStringList{"A", "B", ""}
        << Rows{{"1", "2", ""}, {"3", "4", "5"}} << 0;
    // Text that a spreadsheet would run as a formula is kept exactly as written.
    QTest::newRow("formulas kept as text")
        << QByteArray("Name,Amount\n=HYPERLINK(\"http://x\"),+1\n@SUM(A1:A2),-2\n") << "UTF-8" << QChar(u',') << 0
        << QStringList{"Name", "Amount"} << Rows{{"=HYPERLINK(\"http://x\")", "+1"}, {"@SUM(A1:A2)", "-2"}} << 0;
    // With a single column the reader still reports the comma as the delimiter.
    QTest::newRow("one column") << QByteArray("Name\nSmith\nJones\n") << "UTF-8" << QChar(u',') << 0
                                << QStringList{"Name"} << Rows{{"Smith"}, {"Jones"}} << 0;
}

void TestImportFile::csvTables()
{
    QFETCH(QByteArray, bytes);
    const QString path = write(QStringLiteral("table.csv"), bytes);
    ImportFileError error;
    // Sheet number 0 is passed but has no effect for CSV, whose sheets list stays empty.
    const auto t = ReadImportFile(path, 0, &error);
    QVERIFY2(t, qPrintable(error.text));
    QCOMPARE(t->format, QStringLiteral("CSV"));
    QTEST(t->encoding, "encoding");
    QTEST(t->delimiter, "delimiter");
    QTEST(t->headingRow, "headingRow");
    QTEST(t->headings, "headings");
    QTEST(rowsOf(*t), "rows");
    QTEST(t->skippedBlankRows, "blankRows");
    QVERIFY(t->sheets.isEmpty());
}

// A cell past 32,767 characters is cut, a row past 1,000 cells too.
void TestImportFile::csvLimits()
{
    // The file has 1,200 headings: A, then H1 to H1199.
    QByteArray wide = "A";
    for (int i = 1; i < 1200; ++i)
        wide += ",H" + QByteArray::number(i);
    // This quoted cell has 100,000 characters, three times the cell limit.
    const QByteArray longCell = "\"" + QByteArray(100'000, 'x') + "\"";
    const QString path = write(QStringLiteral("limits.csv"), wide + "\n" + longCell + ",\"a, \"\"b\"\"\"\n");
    ImportFileError error;
    const auto t = ReadImportFile(path, 0, &error);
    QVERIFY2(t, qPrintable(error.text));
    QCOMPARE(t->headings.size(), 1000);
    // The first 1,000 headings are kept: A and H1 to H999.
    QCOMPARE(t->headings.last(), QStringLiteral("H999"));
    QCOMPARE(t->rows.size(), size_t(1));
    QCOMPARE(t->rows[0].size(), 1000);
    QCOMPARE(t->rows[0][0], QString(32767, u'x'));
    // The cell after the cut one is still read whole, so the reader goes on to the end of the long
    // field before moving on.
    QCOMPARE(t->rows[0][1], QStringLiteral("a, \"b\""));
}

void TestImportFile::refused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // null: no file at all
    QTest::addColumn<QString>("text");

    // The length is given because the bytes hold zeros, which would end a C string early.
    QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10", 24);
    QTest::newRow("binary named .csv") << "picture.csv" << png
                                       << "does not look like a CSV file or a spreadsheet: it holds binary data";
    QTest::newRow("UTF-16") << "unicode.txt" << QByteArray("\xFF\xFEN\0a\0,\0b\0", 10)
                            << "it is text in UTF-16, which cannot be read here";
    QTest::newRow("control characters") << "odd.csv" << QByteArray("a,b\n\x01\x02,\x03\n")
                                        << "does not look like a CSV file or a spreadsheet: it holds binary data";
    QTest::newRow("not text in any encoding") << "odd.csv" << QByteArray("a,b\n\x81\x8D,\x90\n")
                                              << "does not look like a CSV file or a spreadsheet: it is not text";
    // A zip signature followed by junk, named .ods.
    QTest::newRow("damaged zip") << "broken.ods" << QByteArray("PK\x03\x04garbage")
                                 << "does not look like a CSV file or a spreadsheet: it is a damaged zip archive";
    QTest::newRow("empty") << "empty.csv" << QByteArray("") << "empty.csv is empty: there is nothing in it to import";
    QTest::newRow("only blank rows") << "blank.csv" << QByteArray("\n , \n\r\n")
                                     << "holds only blank rows: there is nothing in it to import";
    // The open quote is on the third line of the file, counted from 1 and including the headings.
    QTest::newRow("unclosed quote") << "quote.csv" << QByteArray("a,b\n1,2\n3,\"4\n5,6\n")
                                    << "the quoted field that begins on row 3 is never closed";
    // A null array writes nothing, so the file is missing.
    QTest::newRow("missing") << "missing.csv" << QByteArray() << "missing.csv could not be opened";
}

void TestImportFile::refused()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const QString path = bytes.isNull() ? m_dir.filePath(name) : write(name, bytes);
    ImportFileError error;
    QVERIFY(!ReadImportFile(path, 0, &error));
    QVERIFY2(error.text.contains(text), qPrintable(error.text));
    // Error texts may name the file but must not show the folder that holds it.
    QVERIFY2(!error.text.contains(m_dir.path()), "the message names the file, not its folder");
}

void TestImportFile::odsFromLibreOffice()
{
    ImportFileError error;
    // Sheet 1 is the second sheet, Donations.
    const auto t = ReadImportFile(m_ods, 1, &error);
    QVERIFY2(t, qPrintable(error.text));
    QCOMPARE(t->format, QStringLiteral("OpenDocument spreadsheet"));
    QVERIFY(t->encoding.isEmpty());
    // A spreadsheet has no text encoding or delimiter, so both are left empty.
    QVERIFY(t->delimiter.isNull());
    QCOMPARE(t->sheets, (QStringList{"Notes", "Donations"}));
    QCOMPARE(t->sheet, 1);
    QCOMPARE(t->headingRow, 0);
    QCOMPARE(t->headings, (QStringList{"Date", "Name", "Amount", "Rate", "Total", "Note"}));
    // The date comes from its value, the comment is dropped and the two spaces kept, currency and
    // percentage give their plain values, the formula gives its result, and the two paragraphs
    // join with "\n". In the last row the covered neighbour of the merged cell reads as empty, and
    // the row is padded to six cells.
    QCOMPARE(rowsOf(*t), (Rows{{"2025-04-06", "Smith,  J", "1234.5", "0.25", "2469", "Line one\nLine two"},
                               {"2024-02-29", "=1+1", "", "-7", "", ""}}));
    // The one blank row is the row of six empty cells.
    QCOMPARE(t->skippedBlankRows, 1);

    // No such sheet: the first; and the content decides, not the name.
    QVERIFY(QFile::copy(m_ods, m_dir.filePath(QStringLiteral("really-ods.csv"))));
    // Sheet 7 does not exist, so the first sheet is read, and the .csv name does not stop the file
    // being read as a spreadsheet.
    const auto first = ReadImportFile(m_dir.filePath(QStringLiteral("really-ods.csv")), 7, &error);
    QVERIFY2(first, qPrintable(error.text));
    QCOMPARE(first->format, QStringLiteral("OpenDocument spreadsheet"));
    QCOMPARE(first->sheet, 0);
    QCOMPARE(first->headings, (QStringList{"Not this sheet", "x"}));

    // A zip that is no spreadsheet is refused, a workbook of another program by its name.
    const QString other = m_dir.filePath(QStringLiteral("other.ods"));
    writeZip(other, {{"hello.txt", "hello"}});
    QVERIFY(!ReadImportFile(other, 0, &error));
    QVERIFY2(error.text.contains(QStringLiteral("it is a zip archive without a spreadsheet in it")),
             qPrintable(error.text));
    // These entries are named as in an Excel file, which the reader names in its refusal.
    writeZip(other, {{"[Content_Types].xml", "<Types/>"}, {"xl/workbook.xml", "<workbook/>"}});
    QVERIFY(!ReadImportFile(other, 0, &error));
    QVERIFY2(error.text.contains(QStringLiteral("it is an Excel workbook")), qPrintable(error.text));
}

// The empty columns and rows a spreadsheet writes to its last column and row, and absurd repeat
// counts, cost nothing; a filled row repeated past the row limit is refused.
void TestImportFile::odsHostileRepeats()
{
    // The first row holds A, B, 996 empty cells, a text cell repeated two billion times holding
    // "z" and two billion spaces, and a billion empty cells. Three empty rows follow, then a row
    // of 1, 2 and a cell with a tab, a line break, a span, a second paragraph and a comment, and
    // then over a million empty rows.
    const QByteArray content =
        kOdsHead + "<table:table table:name=\"S\"><table:table-row>" + stringCell("A") + stringCell("B") +
        "<table:table-cell table:number-columns-repeated=\"996\"/>"
        "<table:table-cell office:value-type=\"string\" table:number-columns-repeated=\"2000000000\">"
        "<text:p>z<text:s text:c=\"2000000000\"/></text:p></table:table-cell>"
        "<table:table-cell table:number-columns-repeated=\"1000000000\"/></table:table-row>"
        "<table:table-row table:number-rows-repeated=\"3\"><table:table-cell table:number-columns-repeated=\"16384\"/>"
        "</table:table-row><table:table-row>" +
        stringCell("1") + stringCell("2") +
        "<table:table-cell office:value-type=\"string\"><office:annotation><text:p>a comment</text:p>"
        "</office:annotation><text:p>a<text:tab/>b<text:line-break/>c <text:span>d</text:span></text:p>"
        "<text:p>e</text:p></table:table-cell>"
        "<table:table-cell table:number-columns-repeated=\"16381\"/></table:table-row>"
        "<table:table-row table:number-rows-repeated=\"1048000\">"
        "<table:table-cell table:number-columns-repeated=\"16384\"/></table:table-row></table:table>" +
        kOdsTail;
    const QString path = m_dir.filePath(QStringLiteral("repeats.ods"));
    writeZip(path, {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", content}});
    // Processor time is used so that a busy machine does not fail the bound.
    const qint64 cpu = cpuMs();
    ImportFileError error;
    const auto t = ReadImportFile(path, 0, &error);
    QVERIFY2(t, qPrintable(error.text));
    QVERIFY2(cpuMs() - cpu < 2000, "empty repeats must not be materialised");
    QCOMPARE(t->rows.size(), size_t(1));
    // Only the three empty rows between the headings and the data are counted, not the empty rows
    // at the end.
    QCOMPARE(t->skippedBlankRows, 3);
    // A, B and the 996 empty cells fill indexes 0 to 997, so the repeated "z" cell starts at 998
    // and the 1,000-column limit cuts it after 999.
    QCOMPARE(t->headings.size(), 1000);
    QCOMPARE(t->headingRow, 0);
    QCOMPARE(t->headings[998], QStringLiteral("z")); // headings are trimmed
    QCOMPARE(t->rows[0].size(), 1000);
    // The tab and the line break keep their characters, the span adds its text, paragraphs join
    // with "\n", and the comment is dropped.
    QCOMPARE(t->rows[0].first(3), (QStringList{"1", "2", "a\tb\nc d\ne"}));

    // One filled row is repeated 1,000,001 times, one past the limit.
    const QByteArray tooMany =
        kOdsHead + "<table:table table:name=\"S\"><table:table-row table:number-rows-repeated=\"1000001\">" +
        stringCell("x") + stringCell("y") + "</table:table-row></table:table>" + kOdsTail;
    writeZip(path, {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", tooMany}});
    QVERIFY(!ReadImportFile(path, 0, &error));
    QVERIFY2(error.text.contains(QStringLiteral("more than 1,000,000 rows")), qPrintable(error.text));
}

// A content.xml that unpacks past 200 MB is refused before it is all unpacked.
void TestImportFile::odsZipBomb()
{
    const QString path = m_dir.filePath(QStringLiteral("bomb.ods"));
    {
        // 201 MB of spaces compresses to under 2 MB, as checked below, and the block frees the
        // array once it is written.
        const QByteArray huge(201 * 1024 * 1024, ' ');
        writeZip(path, {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", huge}});
    }
    QVERIFY(QFileInfo(path).size() < 2 * 1024 * 1024);
    ImportFileError error;
    QVERIFY(!ReadImportFile(path, 0, &error));
    QVERIFY2(error.text.contains(QStringLiteral("is too large to import: its content unpacks to more than 200 MB")),
             qPrintable(error.text));
    // Besides the message, the error carries details.
    QVERIFY(!error.details.isEmpty());
}

void TestImportFile::parseDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date"); // null: refused
    const QDate nye(2025, 12, 31);
    QTest::newRow("slashes") << "31/12/2025" << nye;
    QTest::newRow("two-digit year") << "31/12/25" << nye;
    QTest::newRow("dashes") << "31-12-2025" << nye;
    QTest::newRow("dots") << "31.12.2025" << nye;
    QTest::newRow("month name, dashes") << "31-Dec-2025" << nye;
    QTest::newRow("month name, spaces") << " 31 Dec 2025 " << nye;
    QTest::newRow("full month name") << "31 december 25" << nye;
    QTest::newRow("ISO") << "2025-12-31" << nye;
    QTest::newRow("one digit day and month") << "1/2/2025" << QDate(2025, 2, 1);
    // Two-digit years 00 to 69 fall in the 2000s and 70 to 99 in the 1900s, as these three cases
    // show.
    QTest::newRow("69 is 2069") << "01/01/69" << QDate(2069, 1, 1);
    QTest::newRow("70 is 1970") << "01/01/70" << QDate(1970, 1, 1);
    QTest::newRow("00 is 2000") << "29/02/00" << QDate(2000, 2, 29);
    QTest::newRow("leap day") << "29/02/2024" << QDate(2024, 2, 29);
    QTest::newRow("no 29 February in 2025") << "29/02/2025" << QDate();
    QTest::newRow("no 31 April") << "31/04/2025" << QDate();
    // Only day-first order is read: there is no 13th month, and the reader does not fall back to
    // month-first.
    QTest::newRow("no month 13 (not US order)") << "12/13/2025" << QDate();
    QTest::newRow("three-digit year") << "01/01/202" << QDate();
    QTest::newRow("mixed separators") << "01/01-2025" << QDate();
    QTest::newRow("unknown month") << "01-Foo-2025" << QDate();
    // A time after the date is refused, not ignored.
    QTest::newRow("time after the date") << "31/12/2025 10:00" << QDate();
    QTest::newRow("empty") << "" << QDate();
    QTest::newRow("text") << "yesterday" << QDate();
}

void TestImportFile::parseDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    const auto got = ParseImportDate(text);
    // A refused text gives no value, which value_or turns into the null QDate that the refused
    // cases expect.
    QCOMPARE(got.value_or(QDate()), date);
}

void TestImportFile::parseAmount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    // Expected amounts are given in pence and compared through Money below.
    QTest::addColumn<qlonglong>("pence");
    QTest::newRow("thousands") << "1,234.50" << true << 123450LL;
    QTest::newRow("pound sign") << "£1,234.50" << true << 123450LL;
    QTest::newRow("minus") << "-12.00" << true << -1200LL;
    // A trailing minus, brackets and DR mark a negative amount; CR marks a positive one.
    QTest::newRow("minus after") << "12.00-" << true << -1200LL;
    QTest::newRow("brackets") << "(12.00)" << true << -1200LL;
    QTest::newRow("credit") << "12.00 CR" << true << 1200LL;
    QTest::newRow("debit") << "12.00 DR" << true << -1200LL;
    QTest::newRow("debit, lower case, no space") << "£12.00dr" << true << -1200LL;
    QTest::newRow("one decimal") << "1234.5" << true << 123450LL;
    QTest::newRow("whole pounds") << " 7 " << true << 700LL;
    QTest::newRow("minus before the pound") << "-£3.10" << true << -310LL;
    // More than two decimals are refused rather than rounded.
    QTest::newRow("three decimals") << "12.345" << false << 0LL;
    QTest::newRow("continental") << "1.234,50" << false << 0LL;
    // A comma is not accepted as the decimal point, here or in the continental form above.
    QTest::newRow("decimal comma") << "12,50" << false << 0LL;
    // A negative may be marked only once: two marks, or a minus at both ends, are refused.
    QTest::newRow("two debit marks") << "(12.00) DR" << false << 0LL;
    QTest::newRow("minus and brackets") << "-(12.00)" << false << 0LL;
    QTest::newRow("minus both ends") << "-12.00-" << false << 0LL;
    QTest::newRow("exponent") << "1e3" << false << 0LL;
    QTest::newRow("text") << "twelve" << false << 0LL;
    QTest::newRow("empty") << "" << false << 0LL;
    QTest::newRow("mark alone") << "CR" << false << 0LL;
}

void TestImportFile::parseAmount()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qlonglong, pence);
    const auto got = ParseImportAmount(text);
    QCOMPARE(got.has_value(), ok);
    if (ok)
        QCOMPARE(got->units(), Money::fromPence(pence).units());
}

// Figures for the record; the bound is only a generous guard.
void TestImportFile::speed()
{
    // The file has 100,000 rows of eight columns, each with a quoted address that holds a comma.
    QByteArray csv = "Date,Title,First name,Surname,Address,Postcode,Amount,Reference\n";
    for (int r = 0; r < 100'000; ++r)
        csv += "06/04/2025,Mrs,Anne,Donor" + QByteArray::number(r) + ",\"1 High Street, Leeds\",LS1 1AA," +
               QByteArray::number(r % 500) + ".50,REF" + QByteArray::number(r) + "\n";
    const QString path = write(QStringLiteral("big.csv"), csv);
    ImportFileError error;
    QElapsedTimer timer;
    timer.start();
    qint64 cpu = cpuMs();
    const auto t = ReadImportFile(path, 0, &error);
    // Both clock time and processor time are measured, but only processor time is bounded.
    const qint64 csvMs = timer.elapsed(), csvCpuMs = cpuMs() - cpu;
    QVERIFY2(t, qPrintable(error.text));
    QCOMPARE(t->rows.size(), size_t(100'000));
    // Column 4 is the quoted address, read with its comma.
    QCOMPARE(t->rows.back()[4], QStringLiteral("1 High Street, Leeds"));
    qInfo("CSV, 100,000 rows of 8 columns (%lld bytes): %lld ms (%lld ms of processor time)", qlonglong(csv.size()),
          csvMs, csvCpuMs);
    // The guard is 10 s of processor time, far above what the read should take.
    QVERIFY(csvCpuMs < 10'000);

    timer.restart();
    cpu = cpuMs();
    const auto ods = ReadImportFile(m_bigOds, 0, &error);
    const qint64 odsMs = timer.elapsed(), odsCpuMs = cpuMs() - cpu;
    QVERIFY2(ods, qPrintable(error.text));
    QCOMPARE(ods->rows.size(), size_t(100'000));
    // The last row's number and date come from the cells' values, not their shown "x".
    QCOMPARE(ods->rows.back(),
             (QStringList{"Donor 99999 field 0", "Donor 99999 field 1", "Donor 99999 field 2", "Donor 99999 field 3",
                          "Donor 99999 field 4", "Donor 99999 field 5", "99999.5", "2025-04-06"}));
    qInfo(".ods made by LibreOffice, 100,000 rows of 8 columns (%lld bytes): %lld ms (%lld ms of processor time)",
          qlonglong(QFileInfo(m_bigOds).size()), odsMs, odsCpuMs);
    QVERIFY(odsCpuMs < 10'000);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestImportFile)
#include "tst_importfile.moc"
