// The claim spreadsheet: the file line for line, title cleaning with its warnings, cells
// escaped and cut, numbers whatever the locale, more than 1000 rows, the file dialog and a
// failed write, and the file as LibreOffice reads it.
#include "tests/support/Files.h"
#include "tests/support/ScriptedSeams.h"
#include "tests/support/TestSession.h"
#include "engine/claims/ClaimSpreadsheet.h"
#include "engine/claims/TaxStatus.h"
#include "engine/core/Dates.h"
#include "engine/core/TaxRules.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <sys/mount.h>

using namespace quill;
using quill::test::FindLibreOffice;
using quill::test::ParseQuotedRows;
using quill::test::ScriptedFileChooser;
using quill::test::SmallDonationRow;
using quill::test::TestSession;
using Answer = Prompter::Answer;
using Buttons = Prompter::Buttons;
using Icon = Prompter::Icon;

namespace {

void addDonation(TestSession &t, int number, int donor, QDate date, const QString &amount, bool claimed = false)
{
    // A claimed donation is left out of the spreadsheet, as donation 5 below shows.
    t.addDonation({.number = number, .donor = donor, .date = date, .amount = amount, .claimed = claimed});
}

void setAddress(TestSession &t, int donor, const QString &line1, const QString &postcode)
{
    // Writes the address straight into the table. An empty postcode produces the no-postcode
    // warnings.
    t.s.Db.exec("UPDATE [Donors] SET [Address Line 1] = ?, [PostCode] = ? WHERE [Donor Number] = ?",
                {line1, postcode, donor});
}

// The file's line ending is CRLF. The empty piece after the final CRLF is dropped. A file that
// cannot be opened gives an empty list, which then fails the comparisons. raw lets a caller check
// the bytes themselves.
QStringList readLines(const QString &path, QByteArray *raw = nullptr)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    if (raw)
        *raw = bytes;
    QStringList lines = QString::fromUtf8(bytes).split("\r\n");
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The file's fixed beginning, rows 1 to 24, as the schedule's layout gives it.
QStringList headerLines(const QString &box1, int lastRowOffset = 1004)
{
    // box1 is an ISO date, or empty for a Box 1 cell without data. lastRowOffset is the SUM's last
    // row relative to row 20. For example, 1004 reaches row 1024, the 1000th item row counting
    // from row 25 (20 + 5).
    QStringList l;
    l << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      << "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
         "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">"
      << "<ss:Styles>"
      << "<ss:Style ss:ID=\"Default\">"
      << "<ss:Font ss:Size=\"10\" ss:FontName=\"Arial\"/>"
      << "</ss:Style>"
      << "<ss:Style ss:ID=\"h1\">"
      << "<ss:Font ss:Size=\"20\" ss:Bold=\"1\" />"
      << "</ss:Style>"
      << "<ss:Style ss:ID=\"h2\">"
      << "<ss:Font ss:Size=\"16\" ss:Bold=\"1\" />"
      << "</ss:Style>"
      << "<ss:Style ss:ID=\"thinbox\">"
      << "<ss:Borders>"
      << "<ss:Border ss:Position=\"Left\" ss:Weight=\"1\" ss:Color=\"Automatic\" ss:LineStyle=\"Continuous\" />"
      << "<ss:Border ss:Position=\"Right\" ss:Weight=\"1\" ss:Color=\"Automatic\" ss:LineStyle=\"Continuous\" />"
      << "<ss:Border ss:Position=\"Top\" ss:Weight=\"1\" ss:Color=\"Automatic\" ss:LineStyle=\"Continuous\" />"
      << "<ss:Border ss:Position=\"Bottom\" ss:Weight=\"1\" ss:Color=\"Automatic\" ss:LineStyle=\"Continuous\" />"
      << "</ss:Borders>"
      << "</ss:Style>"
      << "<ss:Style ss:ID=\"leftbox\">"
      << "<ss:Borders>"
      << "<ss:Border ss:Position=\"Left\" ss:Weight=\"2\" ss:Color=\"Automatic\" ss:LineStyle=\"Continuous\" />"
      << "<ss:Border ss:Position=\"Top\" ss:Weight=\"2\" ss:Color=\"Automatic\" ss:LineStyle=\"Continuous\" />"
      << "<ss:Border ss:Position=\"Bottom\" ss:Weight=\"2\" ss:Color=\"Automatic\" ss:LineStyle=\"Continuous\" />"
      << "</ss:Borders>"
      << "</ss:Style>"
      << "<ss:Style ss:ID=\"rightbox\">"
      << "<ss:Borders>"
      << "<ss:Border ss:Position=\"Right\" ss:Weight=\"2\" ss:Color=\"Automatic\" ss:LineStyle=\"Continuous\" />"
      << "<ss:Border ss:Position=\"Top\" ss:Weight=\"2\" ss:Color=\"Automatic\" ss:LineStyle=\"Continuous\" />"
      << "<ss:Border ss:Position=\"Bottom\" ss:Weight=\"2\" ss:Color=\"Automatic\" ss:LineStyle=\"Continuous\" />"
      << "</ss:Borders>"
      << "</ss:Style>"
      << "<ss:Style ss:ID=\"ItemNumber\">"
      << "<ss:Font ss:Bold=\"1\" ss:Color=\"#ffffff\"/>"
      << "<ss:Interior ss:Color=\"#000000\" ss:Pattern=\"Solid\"/>"
      << "<ss:Alignment ss:Vertical=\"Center\" ss:Horizontal=\"Right\" />"
      << "</ss:Style>"
      << "<ss:Style ss:ID=\"col_header\">"
      << "<ss:Font ss:Bold=\"1\" ss:Color=\"#ffffff\"/>"
      << "<ss:Interior ss:Color=\"#000000\" ss:Pattern=\"Solid\"/>"
      << "<ss:Alignment ss:Vertical=\"Center\" ss:Horizontal=\"Center\" ss:WrapText=\"1\"/>"
      << "</ss:Style>"
      << "<ss:Style ss:ID=\"notes\">"
      << "<ss:Alignment ss:Vertical=\"Top\" ss:Horizontal=\"Left\" ss:WrapText=\"1\"/>"
      << "</ss:Style>"
      << "<ss:Style ss:ID=\"italic\">"
      << "<ss:Font ss:Italic=\"1\" />"
      << "</ss:Style>"
      << "<ss:Style ss:ID=\"chs\">"
      << "<ss:Font ss:Bold=\"1\" ss:Color=\"#ffffff\" ss:Size=\"8\" />"
      << "<ss:Interior ss:Color=\"#000000\" ss:Pattern=\"Solid\"/>"
      << "<ss:Alignment ss:Vertical=\"Center\" ss:Horizontal=\"Center\" ss:WrapText=\"1\"/>"
      << "</ss:Style>"
      << "<ss:Style ss:ID=\"tot\" ss:Parent=\"rightbox\">"
      << "<ss:NumberFormat ss:Format=\"#,##0.00\" />"
      << "</ss:Style>"
      << "<ss:Style ss:ID=\"sd\">"
      << "<ss:NumberFormat ss:Format=\"dd/mm/yy\" />"
      << "</ss:Style>"
      << "<ss:Style ss:ID=\"amt\">"
      << "<ss:NumberFormat ss:Format=\"#,##0.00\" />"
      << "</ss:Style>"
      << "<ss:Style ss:ID=\"sd_in_box\" ss:Parent=\"thinbox\">"
      << "<ss:NumberFormat ss:Format=\"dd/mm/yy\" />"
      << "</ss:Style>"
      << "<ss:Style ss:ID=\"amt_in_box\" ss:Parent=\"thinbox\">"
      << "<ss:NumberFormat ss:Format=\"#,##0.00\" />"
      << "</ss:Style>"
      << "</ss:Styles>"
      << "<ss:Worksheet ss:Name=\"R68GAD_V1_00_0_EN\">"
      << "<ss:Table>"
      << "<ss:Column ss:Width=\"20\"/>"
      << "<ss:Column ss:Width=\"40\"/>"
      << "<ss:Column ss:Width=\"40\"/>"
      << "<ss:Column ss:Width=\"180\"/>"
      << "<ss:Column ss:Width=\"100\"/>"
      << "<ss:Column ss:Width=\"100\"/>"
      << "<ss:Column ss:Width=\"50\"/>"
      << "<ss:Column ss:Width=\"150\"/>"
      << "<ss:Column ss:Width=\"50\"/>"
      << "<ss:Column ss:Width=\"75\"/>"
      << "<ss:Column ss:Width=\"50\"/>"
      // rows 1 to 6
      << "<ss:Row />"
      << "<ss:Row ss:Height=\"30\">"
      << "<ss:Cell ss:Index=\"2\" ss:StyleID=\"h1\" ss:MergeAcross=\"4\">"
      << "<ss:Data ss:Type=\"String\">Gift Aid donations schedule</ss:Data>"
      << "</ss:Cell>"
      << "</ss:Row>"
      << "<ss:Row />"
      << "<ss:Row />"
      << "<ss:Row />"
      << "<ss:Row />"
      // rows 7, 8
      << "<ss:Row>"
      << "<ss:Cell ss:Index=\"2\" ss:MergeAcross=\"8\" ss:StyleID=\"notes\">"
      << "<ss:Data ss:Type=\"String\">Important note:</ss:Data>"
      << "</ss:Cell>"
      << "</ss:Row>"
      << "<ss:Row>"
      << "<ss:Cell ss:Index=\"2\" ss:MergeAcross=\"8\" ss:StyleID=\"notes\">"
      << "<ss:Data ss:Type=\"String\">You must not alter the structure or formatting of data in this schedule. If you "
         "do HMRC will not accept your schedule.</ss:Data>"
      << "</ss:Cell>"
      << "</ss:Row>"
      << "<ss:Row />"
      << "<ss:Row />"
      << "<ss:Row />"
      // row 12
      << "<ss:Row>"
      << "<ss:Cell ss:Index=\"4\" ss:StyleID=\"col_header\">"
      << "<ss:Data ss:Type=\"String\">Earliest donation date:</ss:Data>"
      << "</ss:Cell>"
      << "<ss:Cell ss:Index=\"6\" ss:StyleID=\"italic\">"
      << "<ss:Data ss:Type=\"String\">For schedules that include aggregate donations, the date entered in Box 1 may be "
         "earlier</ss:Data>"
      << "</ss:Cell>"
      << "</ss:Row>"
      // row 13
      << "<ss:Row>"
      << "<ss:Cell ss:Index=\"3\" ss:StyleID=\"col_header\">"
      << "<ss:Data ss:Type=\"String\">Box 1</ss:Data>"
      << "</ss:Cell>"
      << "<ss:Cell ss:StyleID=\"sd_in_box\">";
    // Box 1 gets a Data element only when a date is given; an empty claim leaves the cell bare.
    if (!box1.isEmpty())
        l << "<ss:Data ss:Type=\"DateTime\">" + box1 + "T00:00:00.000</ss:Data>";
    l << "</ss:Cell>"
      << "<ss:Cell ss:Index=\"6\" ss:StyleID=\"italic\">"
      << "<ss:Data ss:Type=\"String\">than any date entered in the donation date column of the donations schedule "
         "table below.</ss:Data>"
      << "</ss:Cell>"
      << "</ss:Row>"
      << "<ss:Row />"
      << "<ss:Row />"
      // row 16
      << "<ss:Row>"
      << "<ss:Cell ss:Index=\"4\" ss:StyleID=\"col_header\">"
      << "<ss:Data ss:Type=\"String\">Previously over-claimed amount:</ss:Data>"
      << "</ss:Cell>"
      << "<ss:Cell ss:Index=\"6\" ss:StyleID=\"italic\">"
      << "<ss:Data ss:Type=\"String\">Please enter the previously over-claimed amount for Gift Aid donations in Box "
         "2.</ss:Data>"
      << "</ss:Cell>"
      << "</ss:Row>"
      // row 17
      << "<ss:Row>"
      << "<ss:Cell ss:Index=\"3\" ss:StyleID=\"col_header\">"
      << "<ss:Data ss:Type=\"String\">Box 2</ss:Data>"
      << "</ss:Cell>"
      << "<ss:Cell ss:StyleID=\"amt_in_box\"></ss:Cell>"
      << "</ss:Row>"
      << "<ss:Row />"
      << "<ss:Row />"
      // row 20
      << "<ss:Row>"
      << "<ss:Cell ss:Index=\"8\" ss:MergeAcross=\"1\" ss:StyleID=\"leftbox\">"
      << "<ss:Data ss:Type=\"String\">Total donations:</ss:Data>"
      << "</ss:Cell>"
      << QString("<ss:Cell ss:Index=\"11\" ss:Formula=\"=SUM(R[5]C[0]:R[%1]C[0])\" ss:StyleID=\"tot\">")
             .arg(lastRowOffset)
      << "<ss:Data ss:Type=\"Number\"></ss:Data>"
      << "</ss:Cell>"
      << "</ss:Row>"
      // rows 21, 22
      << "<ss:Row ss:Height=\"30\">"
      << "<ss:Cell ss:Index=\"2\" ss:StyleID=\"h2\">"
      << "<ss:Data ss:Type=\"String\">Donations Schedule Table</ss:Data>"
      << "</ss:Cell>"
      << "</ss:Row>"
      << "<ss:Row />";
    // rows 23, 24
    l << "<ss:Row>"
      << "<ss:Cell />";
    // Row 23 has an empty first cell, then the ten column headings in order.
    for (const char *h : {"Item", "Title", "First name", "Last name", "House name or number", "Postcode",
                          "Aggregated donations", "Sponsored Event?", "Donation date", "Amount"})
        l << "<ss:Cell ss:StyleID=\"col_header\">" << QString("<ss:Data ss:Type=\"String\">%1</ss:Data>").arg(h)
          << "</ss:Cell>";
    l << "</ss:Row>"
      << "<ss:Row>"
      << "<ss:Cell />";
    // Row 24 carries the sub-headings in the small chs style; only the sponsored and date columns
    // have text.
    for (const char *h : {"", "", "", "", "", "", "", "(Yes/blank)", "(dd/mm/yy)", ""})
        l << "<ss:Cell ss:StyleID=\"chs\">" << QString("<ss:Data ss:Type=\"String\">%1</ss:Data>").arg(h)
          << "</ss:Cell>";
    l << "</ss:Row>";
    return l;
}

// The item number goes in column 2, after the empty first column.
QStringList itemCell(int n)
{
    return {"<ss:Cell ss:Index=\"2\" ss:StyleID=\"ItemNumber\">",
            QString("<ss:Data ss:Type=\"Number\">%1</ss:Data>").arg(n), "</ss:Cell>"};
}

// The date is midnight in ISO form and the amount a plain Number. The sd and amt styles show them
// as dd/mm/yy and #,##0.00.
QStringList dateAndAmount(const QString &date, const QString &amount)
{
    return {"<ss:Cell ss:StyleID=\"sd\">",
            "<ss:Data ss:Type=\"DateTime\">" + date + "T00:00:00.000</ss:Data>",
            "</ss:Cell>",
            "<ss:Cell ss:StyleID=\"amt\">",
            "<ss:Data ss:Type=\"Number\">" + amount + "</ss:Data>",
            "</ss:Cell>"};
}

// texts supplies five cells: title, first name, last name, house and postcode. The aggregated and
// sponsored columns follow empty, then the date and amount.
QStringList individualRow(int item, const QStringList &texts, const QString &date, const QString &amount)
{
    QStringList l{"<ss:Row>"};
    l << itemCell(item);
    for (const QString &t : texts)
        l << "<ss:Cell>"
          << "<ss:Data ss:Type=\"String\">" + t + "</ss:Data>"
          << "</ss:Cell>";
    // These two empty cells are open/close pairs, unlike the self-closing sponsored cell in
    // aggregated rows. The line-for-line comparison tells the two apart.
    l << "<ss:Cell>"
      << "</ss:Cell>"
      << "<ss:Cell>"
      << "</ss:Cell>";
    l << dateAndAmount(date, amount) << "</ss:Row>";
    return l;
}

// Five empty name and address cells come first, then the details in the aggregated column. The
// date is the last day of the aggregated range.
QStringList aggregatedRow(int item, const QString &details, const QString &date, const QString &amount)
{
    QStringList l{"<ss:Row>"};
    l << itemCell(item);
    for (int i = 0; i < 5; ++i)
        l << "<ss:Cell>"
          << "</ss:Cell>";
    l << "<ss:Cell>"
      << "<ss:Data ss:Type=\"String\">" + details + "</ss:Data>"
      << "</ss:Cell>"
      << "<ss:Cell />";
    l << dateAndAmount(date, amount) << "</ss:Row>";
    return l;
}

// Rows from `from` to 1000 hold only an item number, so the table always reaches item 1000. When
// from is above 1000, no filler is written. The three closing tags end the file.
QStringList fillerAndEnd(int from)
{
    QStringList l;
    for (int n = from; n <= 1000; ++n)
        l << "<ss:Row>" << itemCell(n) << "</ss:Row>";
    l << "</ss:Table>"
      << "</ss:Worksheet>"
      << "</Workbook>";
    return l;
}

// The first-name cell is cut to its first 35 characters, ending "Maximilian Fi".
const QString kForty = "Bartholomew Alexander Maximilian Fitzroy"; // 40 characters

// The claim of the tests: three donors and two aggregated donations in the tax year ended
// 5 April 2009, seen on 1 March 2009.
void threeDonorsTwoAggregated(TestSession &t)
{
    // The title "Mr." has a dot, so it is cleaned to "Mr" and draws the non-alphabetic warning.
    t.addDonor(1, "Adams", "John", "Mr.", false, {}, {}, true);
    setAddress(t, 1, "1 High St", "AB1 2CD");
    // "Rev Dr" reaches the file as "RevD": letters only, then the first four.
    t.addDonor(2, "Brown", kForty, "Rev Dr", true, QDate(2008, 1, 1));
    t.s.Db.exec("UPDATE [Donors] SET [First Names] = ? WHERE [Donor Number] = 2", {kForty}); // an older, wider field
    setAddress(t, 2, "A & B Cottages", "");
    t.addDonor(3, "Cole", "Clare", "Mrs", false, {}, {}, true);
    setAddress(t, 3, "Flat 12, The Old Rectory Gardens", "CD3 4EF"); // 32 characters: written whole
    addDonation(t, 1, 1, QDate(2008, 6, 1), "10.00");
    // Adams's two donations become one row: 10.00 + 1,224.50 = 1234.5, dated by the later one, 15
    // July.
    addDonation(t, 2, 1, QDate(2008, 7, 15), "1,224.50");
    // Kept to three decimals in the file as 20.125. LibreOffice shows it as 20.13.
    addDonation(t, 3, 2, QDate(2008, 9, 1), "20.125");
    addDonation(t, 4, 3, QDate(2009, 1, 10), "100.00");
    addDonation(t, 5, 3, QDate(2009, 1, 11), "999.00", true); // claimed: left out
    // The ampersand and angle brackets must be escaped in the cell. This row's first day, 1 May
    // 2008, is the earliest date in the claim, so it fills Box 1.
    t.addSmallDonation(1, "Plate & <box> collections", QDate(2008, 5, 1), QDate(2008, 6, 30), "45.25");
    // A whole amount is written as "100", without decimals.
    t.addSmallDonation(2, "Collection", QDate(2008, 12, 1), QDate(2008, 12, 25), "100");
}

} // namespace

class TestClaimSpreadsheet : public QObject {
    Q_OBJECT
private slots:
    void letters_data();
    void letters();
    void cellText_data();
    void cellText();
    void numbers_data();
    void numbers();
    void numbersIgnoreTheLocale();
    void threeDonorsAndTwoAggregatedLineForLine();
    void emptyClaimStillCompletes();
    void moreThanAThousandRows();
    void cancelAndFailures();
    void fullDiskIsReportedNotGenerated();
    void libreOfficeReadsIt();
};

void TestClaimSpreadsheet::letters_data()
{
    // IsLetter holds for the single letters a and Z, but not for é or the whole word Miss.
    // LettersOnly drops é along with dots, spaces and digits.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isLetter");
    QTest::addColumn<bool>("containsNonLetter");
    QTest::addColumn<QString>("lettersOnly");
    QTest::newRow("empty") << "" << false << false << "";
    QTest::newRow("a") << "a" << true << false << "a";
    QTest::newRow("Z") << "Z" << true << false << "Z";
    QTest::newRow("accented") << "é" << false << true << "";
    QTest::newRow("Mr.") << "Mr." << false << true << "Mr";
    QTest::newRow("Rev Dr") << "Rev Dr" << false << true << "RevDr";
    QTest::newRow("Miss") << "Miss" << false << false << "Miss";
    QTest::newRow("digit") << "Mr2" << false << true << "Mr";
}

void TestClaimSpreadsheet::letters()
{
    QFETCH(QString, text);
    QFETCH(bool, isLetter);
    QFETCH(bool, containsNonLetter);
    QFETCH(QString, lettersOnly);
    QCOMPARE(IsLetter(text), isLetter);
    QCOMPARE(ContainsNonLetter(text), containsNonLetter);
    QCOMPARE(LettersOnly(text), lettersOnly);
}

void TestClaimSpreadsheet::cellText_data()
{
    // The rows show the order of steps: drop control characters, lone surrogates and U+FFFF; cut
    // to width; then escape. So the width counts source characters, and an entity is never split.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("cell");
    QTest::newRow("ampersand") << "A & B" << 40 << "A &amp; B";
    QTest::newRow("angle brackets") << "<b>" << 40 << "&lt;b&gt;";
    QTest::newRow("cut before escaping") << "AB&CD" << 3 << "AB&amp;";
    // The literal is split so that the \x02 escape ends there; otherwise BCD would be read as more
    // hex digits of it.
    QTest::newRow("control characters dropped before the cut") << QString("A\x01\x02"
                                                                          "BCD")
                                                               << 3 << "ABC";
    QTest::newRow("tab kept") << "A\tB" << 10 << "A\tB";
    QTest::newRow("lone surrogate dropped") << QString("A") + QChar(0xD800) + "B" << 10 << "AB";
    QTest::newRow("U+FFFF dropped") << QString("A") + QChar(0xFFFF) << 10 << "A";
    QTest::newRow("names survive") << "Siân Zoë" << 35 << "Siân Zoë";
    // A character outside the first plane counts one and is never split.
    QTest::newRow("emoji counts one") << QString("ab") + QString::fromUcs4(U"\U0001F600") << 3
                                      << QString("ab") + QString::fromUcs4(U"\U0001F600");
    // The fourth character would be the emoji, so it is left out whole rather than cut in half.
    QTest::newRow("cut before it, whole") << QString("abc") + QString::fromUcs4(U"\U0001F600") << 3 << "abc";
}

void TestClaimSpreadsheet::cellText()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, cell);
    QCOMPARE(SpreadsheetCellText(text, width), cell);
}

void TestClaimSpreadsheet::numbers_data()
{
    // Money counts ten-thousandths, so 125 units is 0.0125. The text has no thousands separator
    // and no trailing zeros.
    QTest::addColumn<qlonglong>("units");
    QTest::addColumn<QString>("text");
    QTest::newRow("1,234.50") << 12345000LL << "1234.5";
    QTest::newRow("100") << 1000000LL << "100";
    QTest::newRow("12.5") << 125000LL << "12.5";
    QTest::newRow("four decimals") << 125LL << "0.0125";
    QTest::newRow("zero") << 0LL << "0";
    QTest::newRow("negative") << -52500LL << "-5.25";
    // 123456789012345 units does not fit a 32-bit int, so a 64-bit value must reach the text
    // intact.
    QTest::newRow("large") << 123456789012345LL << "12345678901.2345";
}

void TestClaimSpreadsheet::numbers()
{
    QFETCH(qlonglong, units);
    QFETCH(QString, text);
    QCOMPARE(SpreadsheetNumber(Money::fromUnits(units)), text);
}

void TestClaimSpreadsheet::numbersIgnoreTheLocale()
{
    const QLocale before;
    // German formatting would use a decimal comma. The default is restored before QCOMPARE, which
    // returns early on failure, so a failure cannot leave the German locale set for later tests.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString text = SpreadsheetNumber(Money::fromUnits(12345000));
    QLocale::setDefault(before);
    QCOMPARE(text, QString("1234.5"));
}

void TestClaimSpreadsheet::threeDonorsAndTwoAggregatedLineForLine()
{
    TestSession t(QDate(2009, 3, 1));
    threeDonorsTwoAggregated(t);
    // Seen on 1 March 2009, the periods include the tax year ended 5 April 2009 that all the
    // donations fall in.
    const ClaimPeriods periods = ClaimPeriodsFor("Trust", "", t.s.Today, t.prompter);
    QTemporaryDir dir;
    const QString path = dir.filePath("claim.xml");
    ScriptedFileChooser files;
    files.answer(path);
    t.s.fileChooser = &files;
    // Listed in the order shown: per-donor warnings first, then one summary for each kind of
    // problem, then the success message.
    t.prompter
        .expect("Warning - Adams, Mr. J has non-alphabetic character in title", Answer::Ok, Buttons::Ok,
                Icon::Exclamation)
        .expect("Warning - Brown, Rev Dr B A M F has no postcode", Answer::Ok, Buttons::Ok, Icon::Exclamation)
        .expect("Warning - Brown, Rev Dr B A M F has title that is longer than 4 characters", Answer::Ok, Buttons::Ok,
                Icon::Exclamation)
        .expect("At least one title contained a non-alphabetic character. Field was cleaned", Answer::Ok, Buttons::Ok,
                Icon::Information)
        .expect("At least one title was longer than 4 characters. Field was truncated", Answer::Ok, Buttons::Ok,
                Icon::Information)
        .expect("At least one address had no postcode", Answer::Ok, Buttons::Ok, Icon::Information)
        .expect("Spreadsheet generated", Answer::Ok, Buttons::Ok, Icon::Information);
    QVERIFY(ExportClaimSpreadsheet(t.s, periods, QDate(2000, 4, 6), t.s.Today));
    QVERIFY(t.prompter.done());

    // Exactly one file dialog, with this title, a "description|pattern" filter and xml as the
    // default extension.
    QCOMPARE(files.requests.size(), 1);
    QCOMPARE(files.requests[0].title, QString("File name for spreadsheet"));
    QCOMPARE(files.requests[0].filter, QString("XML Spreadsheet (*.xml)|*.xml"));
    QCOMPARE(files.requests[0].defaultExtension, QString("xml"));

    QByteArray raw;
    const QStringList lines = readLines(path, &raw);
    QVERIFY(raw.startsWith("<?xml")); // no byte-order mark
    // After removing every CRLF pair, no LF remains, so every line ending is CRLF.
    QVERIFY(!raw.replace("\r\n", "").contains('\n'));

    QStringList expected = headerLines("2008-05-01"); // the first aggregated donation's first day
    // Brown's row shows the cleaned title, the cut first name, the escaped address and an empty
    // String cell for the missing postcode. The claimed donation 5 has no row.
    expected << individualRow(1, {"Mr", "John", "Adams", "1 High St", "AB1 2CD"}, "2008-07-15", "1234.5")
             << individualRow(2, {"RevD", "Bartholomew Alexander Maximilian Fi", "Brown", "A &amp; B Cottages", ""},
                              "2008-09-01", "20.125")
             << individualRow(3, {"Mrs", "Clare", "Cole", "Flat 12, The Old Rectory Gardens", "CD3 4EF"}, "2009-01-10",
                              "100")
             << aggregatedRow(4, "Plate &amp; &lt;box&gt; collections", "2008-06-30", "45.25")
             << aggregatedRow(5, "Collection", "2008-12-25", "100") << fillerAndEnd(6);
    // The line counts are compared first. Each line is then checked with its one-based number and
    // both texts in the message.
    QCOMPARE(lines.size(), expected.size());
    for (int i = 0; i < lines.size(); ++i)
        QVERIFY2(lines[i] == expected[i],
                 qPrintable(QString("line %1: %2\n   expected: %3").arg(i + 1).arg(lines[i], expected[i])));
}

void TestClaimSpreadsheet::emptyClaimStillCompletes()
{
    TestSession t(QDate(2009, 3, 1));
    const ClaimPeriods periods = ClaimPeriodsFor("Trust", "", t.s.Today, t.prompter);
    QTemporaryDir dir;
    ScriptedFileChooser files;
    files.answer(dir.filePath("empty.xml"));
    t.s.fileChooser = &files;
    // With no donations, no warning is shown, only the success message.
    t.prompter.expect("Spreadsheet generated", Answer::Ok, Buttons::Ok, Icon::Information);
    QVERIFY(ExportClaimSpreadsheet(t.s, periods, QDate(2000, 4, 6), t.s.Today));
    // An empty Box 1 and filler from item 1 through item 1000.
    QCOMPARE(readLines(dir.filePath("empty.xml")), headerLines("") + fillerAndEnd(1));
}

void TestClaimSpreadsheet::moreThanAThousandRows()
{
    TestSession t(QDate(2009, 3, 1));
    std::vector<SmallDonationRow> rows;
    // 1001 aggregated rows, one more than the table's fixed 1000.
    for (int i = 1; i <= 1001; ++i)
        rows.push_back(
            {.number = i, .details = "Box", .from = QDate(2008, 6, 1), .to = QDate(2008, 6, 1), .amount = "1.00"});
    t.addSmallDonations(rows);
    const ClaimPeriods periods = ClaimPeriodsFor("Trust", "", t.s.Today, t.prompter);
    QTemporaryDir dir;
    ScriptedFileChooser files;
    files.answer(dir.filePath("big.xml"));
    t.s.fileChooser = &files;
    // Only the message text is given, so the buttons and icon take the prompter's defaults.
    t.prompter.expect("Spreadsheet generated");
    QVERIFY(ExportClaimSpreadsheet(t.s, periods, QDate(2000, 4, 6), t.s.Today));
    const QStringList lines = readLines(dir.filePath("big.xml"));
    // The total reaches row 1025, the last of 1001 item rows; no filler follows them.
    QVERIFY(lines.contains("<ss:Cell ss:Index=\"11\" ss:Formula=\"=SUM(R[5]C[0]:R[1005]C[0])\" ss:StyleID=\"tot\">"));
    // Item 1001 is written even past the usual last item.
    QVERIFY(lines.contains("<ss:Data ss:Type=\"Number\">1001</ss:Data>"));
    QCOMPARE(lines.count("<ss:Row>"), 9 + 1001); // rows 7, 8, 12, 13, 16, 17, 20, 23 and 24, then the items
    // The last four lines are the final item row's close and the three closing tags, so no filler
    // row follows the items.
    QCOMPARE(lines.at(lines.size() - 4), QString("</ss:Row>"));
}

void TestClaimSpreadsheet::cancelAndFailures()
{
    TestSession t(QDate(2009, 3, 1));
    threeDonorsTwoAggregated(t);
    const ClaimPeriods periods = ClaimPeriodsFor("Trust", "", t.s.Today, t.prompter);
    QTemporaryDir dir;
    ScriptedFileChooser files;
    t.s.fileChooser = &files;

    // A cancelled dialog shows "Operation cancelled", and the export returns false.
    files.cancel();
    t.prompter.expect("Operation cancelled", Answer::Ok, Buttons::Ok, Icon::Exclamation);
    QVERIFY(!ExportClaimSpreadsheet(t.s, periods, QDate(2000, 4, 6), t.s.Today));
    QVERIFY(t.prompter.done());

    // A folder that does not exist: said at once, nothing written, never "generated".
    files.answer(dir.filePath("no such folder/claim.xml"));
    // The system's reason in words, never a bare error number.
    t.prompter.expect("Cannot open file for spreadsheet " + dir.filePath("no such folder/claim.xml") +
                          " (No such file or directory). Nothing was saved: check that the folder exists and can "
                          "be written to, then try again.",
                      Answer::Ok, Buttons::Ok, Icon::Exclamation);
    QVERIFY(!ExportClaimSpreadsheet(t.s, periods, QDate(2000, 4, 6), t.s.Today));
    QVERIFY(t.prompter.done());
    // The failed open creates neither the folder nor the file.
    QVERIFY(!QFile::exists(dir.filePath("no such folder/claim.xml")));
}

void TestClaimSpreadsheet::fullDiskIsReportedNotGenerated()
{
    // A disk with room for far less than the schedule's thousand rows.
    QTemporaryDir disk;
    // A 32 KB tmpfs over the temporary folder. Mounting it needs privileges.
    if (::mount("tmpfs", QFile::encodeName(disk.path()).constData(), "tmpfs", 0, "size=32k,mode=0700") != 0) {
        // Only a permission error skips the test; any other mount failure fails it.
        if (errno == EPERM || errno == EACCES)
            QSKIP("mounting a small tmpfs is not permitted here; the full-disk test needs root with CAP_SYS_ADMIN");
        QFAIL("cannot mount a tmpfs");
    }
    // The destructor unmounts with MNT_DETACH on every exit, including early returns from failed
    // checks. Declared after disk, it runs before the temporary folder is removed.
    struct Unmount {
        QString path;
        ~Unmount() { ::umount2(QFile::encodeName(path).constData(), MNT_DETACH); }
    } unmount{disk.path()};
    const QString path = disk.filePath("claim.xml");
    {
        // An older file already sits at the chosen path. The failed write must leave it byte for
        // byte.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("last year's claim");
    }

    TestSession t(QDate(2009, 3, 1));
    const ClaimPeriods periods = ClaimPeriodsFor("Trust", "", t.s.Today, t.prompter);
    ScriptedFileChooser files;
    files.answer(path);
    t.s.fileChooser = &files;
    t.prompter.expect("The spreadsheet could not be written to " + path +
                          " (No space left on device). Nothing was saved: check that the disk has room and that the "
                          "folder can be written to, then try again.",
                      Answer::Ok, Buttons::Ok, Icon::Exclamation);
    QVERIFY(!ExportClaimSpreadsheet(t.s, periods, QDate(2000, 4, 6), t.s.Today));
    QVERIFY(t.prompter.done()); // and no "Spreadsheet generated"
    // Hidden files are listed too, so no partial or temporary file may remain beside the old one.
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"claim.xml"});
    QFile old(path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("last year's claim"));
}

void TestClaimSpreadsheet::libreOfficeReadsIt()
{
    const QString soffice = FindLibreOffice();
    // A missing LibreOffice fails the test rather than skipping it.
    if (soffice.isEmpty())
        QFAIL("LibreOffice is missing: install libreoffice-calc-nogui (scripts/deps.sh does)");
    TestSession t(QDate(2009, 3, 1));
    threeDonorsTwoAggregated(t);
    const ClaimPeriods periods = ClaimPeriodsFor("Trust", "", t.s.Today, t.prompter);
    QTemporaryDir dir;
    const QString path = dir.filePath("claim.xml");
    ScriptedFileChooser files;
    files.answer(path);
    t.s.fileChooser = &files;
    t.prompter.expect("Warning - Adams, Mr. J has non-alphabetic character in title")
        .expect("Warning - Brown, Rev Dr B A M F has no postcode")
        .expect("Warning - Brown, Rev Dr B A M F has title that is longer than 4 characters")
        .expect("At least one title contained a non-alphabetic character. Field was cleaned")
        .expect("At least one title was longer than 4 characters. Field was truncated")
        .expect("At least one address had no postcode")
        .expect("Spreadsheet generated");
    QVERIFY(ExportClaimSpreadsheet(t.s, periods, QDate(2000, 4, 6), t.s.Today));

    // A private profile, so the test neither needs nor touches a user's settings.
    const QString profile = QUrl::fromLocalFile(dir.filePath("lo-profile")).toString();
    QProcess lo;
    lo.setWorkingDirectory(dir.path());
    // --infilter forces the XML 2003 import, and the filter options choose the CSV output written
    // below.
    lo.start(soffice, {"-env:UserInstallation=" + profile, "--headless", "--norestore", "--infilter=MS Excel 2003 XML",
                       "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1",
                       "--outdir", dir.path(), path});
    // The conversion may take up to four minutes.
    QVERIFY(lo.waitForFinished(240000));
    QVERIFY2(lo.exitCode() == 0, lo.readAllStandardError().constData());
    // With -1 as the sheet, each sheet is written to its own file named after it.
    const QString csvPath = dir.filePath("claim-R68GAD_V1_00_0_EN.csv");
    QVERIFY2(QFile::exists(csvPath), qPrintable(QDir(dir.path()).entryList().join(", ")));
    QFile csv(csvPath);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // Fields are parsed as comma-separated, with quoting.
    const QList<QStringList> rows = ParseQuotedRows(QString::fromUtf8(csv.readAll()), u',');
    // 1024 rows reach item 1000.
    QVERIFY(rows.size() >= 1024);
    // Maps a one-based spreadsheet row to the list. value(i) takes a zero-based column and gives
    // an empty string past the row's end.
    auto cells = [&](int row) { return rows.at(row - 1); };

    // Cells as a person sees them: dates "dd/mm/yy", amounts "#,##0.00".
    QCOMPARE(cells(2).value(1), QString("Gift Aid donations schedule"));
    QCOMPARE(cells(13).value(2), QString("Box 1"));
    // The Box 1 date 2008-05-01 is shown in the dd/mm/yy style.
    QCOMPARE(cells(13).value(3), QString("01/05/08"));
    QCOMPARE(cells(20).value(7), QString("Total donations:"));
    // The total as LibreOffice computes it: 1234.5 + 20.125 + 100 + 45.25 + 100.
    QCOMPARE(cells(20).value(10), QString("1,499.88"));
    QCOMPARE(cells(23).value(1), QString("Item"));
    QCOMPARE(cells(25),
             QStringList({"", "1", "Mr", "John", "Adams", "1 High St", "AB1 2CD", "", "", "15/07/08", "1,234.50"}));
    QCOMPARE(cells(26).mid(1, 5),
             QStringList({"2", "RevD", "Bartholomew Alexander Maximilian Fi", "Brown", "A & B Cottages"}));
    QCOMPARE(cells(26).value(10), QString("20.13"));
    // The escaped text reads back as typed.
    QCOMPARE(cells(28).value(7), QString("Plate & <box> collections"));
    QCOMPARE(cells(28).value(9), QString("30/06/08"));
    QCOMPARE(cells(29).value(10), QString("100.00"));
    // Row 30 holds item 6, the first filler row.
    QCOMPARE(cells(30).value(1), QString("6"));
    // Row 1024 holds item 1000, the last row the total's range covers.
    QCOMPARE(cells(1024).value(1), QString("1000"));
}

// A core application only; this test draws nothing.
QTEST_GUILESS_MAIN(TestClaimSpreadsheet)
#include "tst_claimspreadsheet.moc"
