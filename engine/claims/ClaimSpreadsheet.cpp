/*
 * Writes a claim's Gift Aid donations schedule as an XML spreadsheet workbook and records the
 * claim once the file is written. ExportClaimSpreadsheet hands RunExport a job whose write
 * callback first reads every period's donor lines and aggregated lines. It then writes the
 * prologue (styles, header rows, Box 1 and Box 2, and a total formula sized to those rows), one
 * numbered item row per donor line and per aggregated donation, and blank numbered rows up to item
 * 1000. Text read from the database passes through SpreadsheetCellText before it goes into a cell.
 * Flags set while writing rows are shared with the code after the export, which reports each
 * problem once more as a note beside the final message.
 */
#include "engine/claims/ClaimSpreadsheet.h"
#include "engine/claims/ClaimRecord.h"
#include "engine/core/ReportRunner.h"
#include "engine/core/StoredKinds.h"
#include "engine/claims/TaxStatus.h"
#include "engine/core/Dates.h"
#include "engine/core/Format.h"
#include "engine/core/Session.h"
#include "engine/donors/DonorNames.h"

namespace quill {

// True only for a one-character string holding an ASCII letter: an empty string, a digit, a full
// stop or an accented letter such as 'é' all give false.
bool IsLetter(const QString &text)
{
    if (text.size() != 1)
        return false;
    const char16_t c = text[0].unicode();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Returns true at the first character that is not an ASCII letter, so "Mr." gives true at the '.',
// and an empty text gives false.
bool ContainsNonLetter(const QString &text)
{
    for (const QChar c : text)
        if (!IsLetter(QString(c)))
            return true;
    return false;
}

// Keeps the ASCII letters in their order and drops everything else, so "Mr." becomes "Mr" and
// "Dr-" becomes "Dr".
QString LettersOnly(const QString &text)
{
    QString out;
    for (const QChar c : text)
        if (IsLetter(QString(c)))
            out += c;
    return out;
}

// XML 1.0 allows tab, line feed, carriage return and the characters from blank on, less the
// surrogates (unless paired) and U+FFFE, U+FFFF.
QString DropNonXml(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        // A high surrogate followed by a low one is a valid pair: both are copied and i skips past
        // the low one. A lone surrogate of either kind falls through to the next test and is
        // dropped.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
            continue;
        }
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF)
            continue;
        // Control characters below blank other than tab, line feed and carriage return are
        // dropped; for example, U+0007 does not reach the file.
        if (u < 0x20 && u != 0x9 && u != 0xA && u != 0xD)
            continue;
        out += c;
    }
    return out;
}

// The order matters: characters XML cannot hold are dropped and CutTo is applied before escaping.
// The width therefore counts characters as the user wrote them, and an entity is never cut in
// half. For example, "A&B" at width 2 becomes "A&" and then "A&amp;". Quotes are not escaped,
// because the result is used only as element content.
QString SpreadsheetCellText(const QString &text, int width)
{
    QString t = CutTo(DropNonXml(text), width);
    t.replace(u'&', QStringLiteral("&amp;"));
    t.replace(u'<', QStringLiteral("&lt;"));
    t.replace(u'>', QStringLiteral("&gt;"));
    return t;
}

// Writes the amount as plain decimal text, with no grouping and no trailing zeros. The fraction is
// the remainder left-padded to four digits and then chopped: "0500" becomes ".05", and "0000"
// leaves no decimal point at all.
QString SpreadsheetNumber(const Money &amount)
{
    const qint64 units = amount.units();
    // The magnitude is taken as -(units + 1) + 1 in unsigned arithmetic, so negating the most
    // negative qint64 cannot overflow. For example, units -5 gives 4 and then 5.
    const quint64 a = units < 0 ? quint64(-(units + 1)) + 1 : quint64(units);
    QString out = (units < 0 ? QStringLiteral("-") : QString()) + QString::number(a / Money::kScale);
    QString frac = QString::number(a % Money::kScale).rightJustified(4, u'0');
    while (frac.endsWith(u'0'))
        frac.chop(1);
    if (!frac.isEmpty())
        out += u'.' + frac;
    return out;
}

namespace {

// Lines of the file, each ended CR LF, collected in a buffer and handed to the file in large
// pieces; the first failed write ends the writing.
class LineWriter {
public:
    // The extra 4096 bytes leave room for the line that pushes the buffer past kChunk, so that
    // line usually needs no reallocation before the flush.
    explicit LineWriter(WholeFile &out) : m_out(out) { m_buffer.reserve(kChunk + 4096); }
    void line(const QString &text)
    {
        m_buffer += text.toUtf8();
        m_buffer += "\r\n";
        // The buffer is handed to the file once it holds at least 1 << 16 = 65536 bytes. Smaller
        // remainders wait for the next line or for an explicit flush.
        if (m_buffer.size() >= kChunk)
            flush();
    }
    void flush()
    {
        // The result of write is not looked at here; callers learn of a failure through ok().
        m_out.write(m_buffer);
        m_buffer.clear();
    }
    // Reports the WholeFile's own state. The export checks it between periods and while padding
    // rows.
    bool ok() const { return m_out.ok(); }

private:
    static constexpr qsizetype kChunk = 1 << 16;
    WholeFile &m_out;
    QByteArray m_buffer;
};

// Every date is written at midnight in the form yyyy-MM-dd followed by T00:00:00.000, and the cell
// style decides how it is displayed.
QString DateLine(const QDate &d)
{
    return QStringLiteral("<ss:Data ss:Type=\"DateTime\">") + d.toString(QStringLiteral("yyyy-MM-dd")) +
           QStringLiteral("T00:00:00.000</ss:Data>");
}

QString NumberLine(const QString &value)
{
    return QStringLiteral("<ss:Data ss:Type=\"Number\">") + value + QStringLiteral("</ss:Data>");
}

QString TextLine(const QString &text)
{
    // The text is inserted as given: callers must escape it first, which SpreadsheetCellText does
    // for database text.
    return QStringLiteral("<ss:Data ss:Type=\"String\">") + text + QStringLiteral("</ss:Data>");
}

// Writes an opening cell tag, one String data line and a closing tag. The opening tag carries any
// index, merge or style attributes.
void TextCell(LineWriter &w, const QString &opening, const QString &text)
{
    w.line(opening);
    w.line(TextLine(text));
    w.line(QStringLiteral("</ss:Cell>"));
}

void Style(LineWriter &w, const QString &opening, const QStringList &elements)
{
    w.line(opening);
    for (const QString &e : elements)
        w.line(e);
    w.line(QStringLiteral("</ss:Style>"));
}

// Builds one Border element per named side, all with the same weight: 1 for thinbox, and 2 for the
// heavier leftbox and rightbox.
QStringList Borders(const QStringList &positions, int weight)
{
    QStringList lines{QStringLiteral("<ss:Borders>")};
    for (const QString &pos : positions)
        lines << QStringLiteral("<ss:Border ss:Position=\"%1\" ss:Weight=\"%2\" ss:Color=\"Automatic\" "
                                "ss:LineStyle=\"Continuous\" />")
                     .arg(pos)
                     .arg(weight);
    lines << QStringLiteral("</ss:Borders>");
    return lines;
}

// Writes everything above the item rows: the workbook opening, the named styles, the worksheet and
// column widths, then rows 1 to 24 in order. Cells with ss:Index skip to that column. itemRows
// only sets how far down the total formula reaches.
void Prologue(LineWriter &w, const std::optional<QDate> &earliest, int itemRows)
{
    w.line(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    w.line(QStringLiteral("<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
                          "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">"));
    w.line(QStringLiteral("<ss:Styles>"));
    const QString white = QStringLiteral("<ss:Font ss:Bold=\"1\" ss:Color=\"#ffffff\"/>");
    const QString black = QStringLiteral("<ss:Interior ss:Color=\"#000000\" ss:Pattern=\"Solid\"/>");
    const QString centred =
        QStringLiteral("<ss:Alignment ss:Vertical=\"Center\" ss:Horizontal=\"Center\" ss:WrapText=\"1\"/>");
    const QString amountFormat = QStringLiteral("<ss:NumberFormat ss:Format=\"#,##0.00\" />");
    const QString dateFormat = QStringLiteral("<ss:NumberFormat ss:Format=\"dd/mm/yy\" />");
    Style(w, QStringLiteral("<ss:Style ss:ID=\"Default\">"),
          {QStringLiteral("<ss:Font ss:Size=\"10\" ss:FontName=\"Arial\"/>")});
    Style(w, QStringLiteral("<ss:Style ss:ID=\"h1\">"), {QStringLiteral("<ss:Font ss:Size=\"20\" ss:Bold=\"1\" />")});
    Style(w, QStringLiteral("<ss:Style ss:ID=\"h2\">"), {QStringLiteral("<ss:Font ss:Size=\"16\" ss:Bold=\"1\" />")});
    Style(w, QStringLiteral("<ss:Style ss:ID=\"thinbox\">"), Borders({"Left", "Right", "Top", "Bottom"}, 1));
    Style(w, QStringLiteral("<ss:Style ss:ID=\"leftbox\">"), Borders({"Left", "Top", "Bottom"}, 2));
    Style(w, QStringLiteral("<ss:Style ss:ID=\"rightbox\">"), Borders({"Right", "Top", "Bottom"}, 2));
    Style(w, QStringLiteral("<ss:Style ss:ID=\"ItemNumber\">"),
          {white, black, QStringLiteral("<ss:Alignment ss:Vertical=\"Center\" ss:Horizontal=\"Right\" />")});
    Style(w, QStringLiteral("<ss:Style ss:ID=\"col_header\">"), {white, black, centred});
    Style(w, QStringLiteral("<ss:Style ss:ID=\"notes\">"),
          {QStringLiteral("<ss:Alignment ss:Vertical=\"Top\" ss:Horizontal=\"Left\" ss:WrapText=\"1\"/>")});
    Style(w, QStringLiteral("<ss:Style ss:ID=\"italic\">"), {QStringLiteral("<ss:Font ss:Italic=\"1\" />")});
    Style(w, QStringLiteral("<ss:Style ss:ID=\"chs\">"),
          {QStringLiteral("<ss:Font ss:Bold=\"1\" ss:Color=\"#ffffff\" ss:Size=\"8\" />"), black, centred});
    Style(w, QStringLiteral("<ss:Style ss:ID=\"tot\" ss:Parent=\"rightbox\">"), {amountFormat});
    Style(w, QStringLiteral("<ss:Style ss:ID=\"sd\">"), {dateFormat});
    Style(w, QStringLiteral("<ss:Style ss:ID=\"amt\">"), {amountFormat});
    Style(w, QStringLiteral("<ss:Style ss:ID=\"sd_in_box\" ss:Parent=\"thinbox\">"), {dateFormat});
    Style(w, QStringLiteral("<ss:Style ss:ID=\"amt_in_box\" ss:Parent=\"thinbox\">"), {amountFormat});
    w.line(QStringLiteral("</ss:Styles>"));
    w.line(QStringLiteral("<ss:Worksheet ss:Name=\"R68GAD_V1_00_0_EN\">"));
    w.line(QStringLiteral("<ss:Table>"));
    // There are eleven widths, one per column. Column 1 is a narrow margin, and the item numbers
    // sit in column 2.
    for (int width : {20, 40, 40, 180, 100, 100, 50, 150, 50, 75, 50})
        w.line(QStringLiteral("<ss:Column ss:Width=\"%1\"/>").arg(width));

    const QString emptyRow = QStringLiteral("<ss:Row />");
    const QString rowOpen = QStringLiteral("<ss:Row>");
    const QString rowClose = QStringLiteral("</ss:Row>");
    const QString italic6 = QStringLiteral("<ss:Cell ss:Index=\"6\" ss:StyleID=\"italic\">");
    const QString notes = QStringLiteral("<ss:Cell ss:Index=\"2\" ss:MergeAcross=\"8\" ss:StyleID=\"notes\">");
    w.line(emptyRow); // 1
    w.line(QStringLiteral("<ss:Row ss:Height=\"30\">"));
    TextCell(w, QStringLiteral("<ss:Cell ss:Index=\"2\" ss:StyleID=\"h1\" ss:MergeAcross=\"4\">"),
             QStringLiteral("Gift Aid donations schedule"));
    w.line(rowClose);
    // Rows 3 to 6 are empty.
    for (int i = 3; i <= 6; ++i)
        w.line(emptyRow);
    w.line(rowOpen); // 7
    TextCell(w, notes, QStringLiteral("Important note:"));
    w.line(rowClose);
    w.line(rowOpen); // 8
    TextCell(w, notes,
             QStringLiteral("You must not alter the structure or formatting of data in this schedule. If you do HMRC "
                            "will not accept your schedule."));
    w.line(rowClose);
    for (int i = 9; i <= 11; ++i)
        w.line(emptyRow);
    w.line(rowOpen); // 12
    TextCell(w, QStringLiteral("<ss:Cell ss:Index=\"4\" ss:StyleID=\"col_header\">"),
             QStringLiteral("Earliest donation date:"));
    TextCell(w, italic6,
             QStringLiteral(
                 "For schedules that include aggregate donations, the date entered in Box 1 may be earlier"));
    w.line(rowClose);
    w.line(rowOpen); // 13
    TextCell(w, QStringLiteral("<ss:Cell ss:Index=\"3\" ss:StyleID=\"col_header\">"), QStringLiteral("Box 1"));
    // Box 1 holds the earliest date of the whole claim, formatted by sd_in_box as dd/mm/yy.
    w.line(QStringLiteral("<ss:Cell ss:StyleID=\"sd_in_box\">"));
    // A claim without any donation has no earliest date: Box 1 is left for the user.
    if (earliest)
        w.line(DateLine(*earliest));
    w.line(QStringLiteral("</ss:Cell>"));
    TextCell(w, italic6,
             QStringLiteral(
                 "than any date entered in the donation date column of the donations schedule table below."));
    w.line(rowClose);
    w.line(emptyRow); // 14
    w.line(emptyRow); // 15
    w.line(rowOpen);  // 16
    TextCell(w, QStringLiteral("<ss:Cell ss:Index=\"4\" ss:StyleID=\"col_header\">"),
             QStringLiteral("Previously over-claimed amount:"));
    TextCell(w, italic6,
             QStringLiteral("Please enter the previously over-claimed amount for Gift Aid donations in Box 2."));
    w.line(rowClose);
    w.line(rowOpen); // 17
    TextCell(w, QStringLiteral("<ss:Cell ss:Index=\"3\" ss:StyleID=\"col_header\">"), QStringLiteral("Box 2"));
    // Box 2 is left empty, for the user to fill in.
    w.line(QStringLiteral("<ss:Cell ss:StyleID=\"amt_in_box\"></ss:Cell>"));
    w.line(rowClose);
    w.line(emptyRow); // 18
    w.line(emptyRow); // 19
    w.line(rowOpen);  // 20
    TextCell(w, QStringLiteral("<ss:Cell ss:Index=\"8\" ss:MergeAcross=\"1\" ss:StyleID=\"leftbox\">"),
             QStringLiteral("Total donations:"));
    // The item rows start five rows down; the formula reaches the last of them, so a claim of
    // more than 1000 rows is totalled whole.
    w.line(QStringLiteral("<ss:Cell ss:Index=\"11\" ss:Formula=\"=SUM(R[5]C[0]:R[%1]C[0])\" ss:StyleID=\"tot\">")
               .arg(itemRows + 4));
    // The Number data is left empty, because the spreadsheet computes its value from the formula.
    w.line(QStringLiteral("<ss:Data ss:Type=\"Number\"></ss:Data>"));
    w.line(QStringLiteral("</ss:Cell>"));
    w.line(rowClose);
    w.line(QStringLiteral("<ss:Row ss:Height=\"30\">")); // 21
    TextCell(w, QStringLiteral("<ss:Cell ss:Index=\"2\" ss:StyleID=\"h2\">"),
             QStringLiteral("Donations Schedule Table"));
    w.line(rowClose);
    w.line(emptyRow); // 22

    const QStringList headings = {"Item",
                                  "Title",
                                  "First name",
                                  "Last name",
                                  "House name or number",
                                  "Postcode",
                                  "Aggregated donations",
                                  "Sponsored Event?",
                                  "Donation date",
                                  "Amount"};
    // The second heading row adds format hints under "Sponsored Event?" and "Donation date"; its
    // other cells are blank but still styled.
    const QStringList second = {"", "", "", "", "", "", "", "(Yes/blank)", "(dd/mm/yy)", ""};
    w.line(rowOpen); // 23
    // An empty first cell shifts the headings to start in column 2, above the item numbers.
    w.line(QStringLiteral("<ss:Cell />"));
    for (const QString &h : headings)
        TextCell(w, QStringLiteral("<ss:Cell ss:StyleID=\"col_header\">"), h);
    w.line(rowClose);
    w.line(rowOpen); // 24
    w.line(QStringLiteral("<ss:Cell />"));
    for (const QString &h : second)
        TextCell(w, QStringLiteral("<ss:Cell ss:StyleID=\"chs\">"), h);
    w.line(rowClose);
}

void ItemCell(LineWriter &w, int item)
{
    // ss:Index="2" places the item number in column 2 however the row begins, and the cells after
    // it continue from column 3.
    w.line(QStringLiteral("<ss:Cell ss:Index=\"2\" ss:StyleID=\"ItemNumber\">"));
    w.line(NumberLine(QString::number(item)));
    w.line(QStringLiteral("</ss:Cell>"));
}

void EmptyCell(LineWriter &w)
{
    w.line(QStringLiteral("<ss:Cell>"));
    w.line(QStringLiteral("</ss:Cell>"));
}

// Fills the two cells that follow the seven cells of columns 3 to 9: the date in column 10 and the
// amount in column 11.
void DateAndAmount(LineWriter &w, const QDate &date, const Money &amount)
{
    w.line(QStringLiteral("<ss:Cell ss:StyleID=\"sd\">"));
    w.line(DateLine(date));
    w.line(QStringLiteral("</ss:Cell>"));
    w.line(QStringLiteral("<ss:Cell ss:StyleID=\"amt\">"));
    w.line(NumberLine(SpreadsheetNumber(amount)));
    w.line(QStringLiteral("</ss:Cell>"));
}

// One period's rows, held in memory so that all the rows are counted before the prologue and its
// formula are written.
struct PeriodRows {
    std::vector<SpreadsheetDonorLine> donors;
    std::vector<ClaimSmallLine> aggregated;
};

} // namespace

bool ExportClaimSpreadsheet(Session &s, const ClaimPeriods &periods, const QDate &start, const QDate &end)
{
    RefuseWrongKindsInSpan(s.Db, QStringLiteral("The claim spreadsheet"), start, end, true);
    Prompter &p = *s.prompter;
    ExportJob job;
    job.request.title = SpreadsheetText::DialogTitle;
    job.request.filter = SpreadsheetText::Filter;
    job.request.defaultExtension = QStringLiteral("xml");
    job.cancelled = SpreadsheetText::Cancelled;
    // Called by the export job when the file cannot be opened or written. openFailed() decides
    // which of the two messages is shown.
    job.failed = [&](const WholeFile &file) {
        if (file.openFailed())
            // The system's reason in words; the error number only in the details.
            p.detailedMessage(QStringLiteral("Cannot open file for spreadsheet ") + file.path() + QStringLiteral(" (") +
                                  file.error() +
                                  QStringLiteral("). Nothing was saved: check that the folder exists and can be "
                                                 "written to, then try again."),
                              QStringLiteral("Error number ") + QString::number(file.fileError()),
                              Prompter::Icon::Exclamation);
        else
            // Nothing is put in place unless every byte was written: a full disk or a folder
            // that cannot be written to leaves what was there before, and is said plainly.
            p.message(QStringLiteral("The spreadsheet could not be written to ") + file.path() + QStringLiteral(" (") +
                          file.error() +
                          QStringLiteral("). Nothing was saved: check that the disk has room and that the folder "
                                         "can be written to, then try again."),
                      Prompter::Icon::Exclamation);
    };
    QString path;
    // The chosen path is kept so that the file's digest can be taken and recorded after the
    // export.
    job.chosen = [&](const QString &chosen) { path = chosen; };
    // These flags are shared by the write callback and the code after RunExport. Each warning is
    // shown for the first affected donor only, and the flag later adds a general note.
    bool titleCleaned = false, noPostcode = false, titleCut = false;
    int dataRows = 0;
    job.write = [&](WholeFile &file) {
        // The rows are read first: the total's formula, written above them, must reach the last.
        std::vector<PeriodRows> rows;
        // Each period is read with its own span, in period order. Donor lines come first in each
        // period, then the aggregated donations.
        for (int i = 0; i < periods.PeriodCount(); ++i) {
            const ClaimSpan span = PeriodSpan(periods, i, start, end);
            rows.push_back({SpreadsheetDonorLines(s.Db, span), ClaimSmallLines(s.Db, span)});
            // dataRows counts both kinds of row over all periods. It sizes the formula and decides
            // whether a claim is recorded.
            dataRows += int(rows.back().donors.size() + rows.back().aggregated.size());
        }
        const ClaimDateRange dates = ClaimDates(s.Db, WholeClaimSpan(periods, start, end));

        LineWriter w(file);
        // At least 1000 is passed, so the formula always covers the 1000 numbered rows of the
        // template. With 1200 data rows it reaches row 1224 instead.
        Prologue(w, dates.earliest, std::max(dataRows, 1000));

        int item = 0;
        for (const PeriodRows &period : rows) {
            for (const SpreadsheetDonorLine &row : period.donors) {
                QString title = row.title;
                const QString name = FormatDonorName(row.title, row.surname, row.firstNames);
                // A title such as "Mr." is reduced to "Mr" before it is written or measured.
                if (ContainsNonLetter(title)) {
                    if (!titleCleaned)
                        p.message(QStringLiteral("Warning - ") + name +
                                      QStringLiteral(" has non-alphabetic character in title"),
                                  Prompter::Icon::Exclamation);
                    title = LettersOnly(title);
                    titleCleaned = true;
                }
                if (row.postcode.isEmpty()) {
                    if (!noPostcode)
                        p.message(QStringLiteral("Warning - ") + name + QStringLiteral(" has no postcode"),
                                  Prompter::Icon::Exclamation);
                    noPostcode = true;
                }
                // The length is measured after cleaning, so "Mrs." counts 3 letters and raises no
                // warning. A longer title is written through SpreadsheetCellText with width 4.
                if (title.size() > 4) {
                    if (!titleCut)
                        p.message(QStringLiteral("Warning - ") + name +
                                      QStringLiteral(" has title that is longer than 4 characters"),
                                  Prompter::Icon::Exclamation);
                    titleCut = true;
                }
                w.line(QStringLiteral("<ss:Row>"));
                ItemCell(w, ++item);
                // These are the five text cells of columns 3 to 7, in heading order. The first
                // address line goes under "House name or number".
                for (const QString &text :
                     {SpreadsheetCellText(title, 4), SpreadsheetCellText(row.firstNames, 35),
                      SpreadsheetCellText(row.surname, 35), SpreadsheetCellText(row.addressLine1, 40),
                      SpreadsheetCellText(row.postcode)}) {
                    w.line(QStringLiteral("<ss:Cell>"));
                    w.line(TextLine(text));
                    w.line(QStringLiteral("</ss:Cell>"));
                }
                // A donor row leaves "Aggregated donations" and "Sponsored Event?" empty.
                EmptyCell(w);
                EmptyCell(w);
                // The donation date of a donor line is the latest date of that donor's donations
                // in the period, written beside the donor's total.
                DateAndAmount(w, row.maxDate, row.total);
                w.line(QStringLiteral("</ss:Row>"));
            }
            for (const ClaimSmallLine &row : period.aggregated) {
                w.line(QStringLiteral("<ss:Row>"));
                ItemCell(w, ++item);
                // An aggregated row leaves the five donor columns empty.
                for (int i = 0; i < 5; ++i)
                    EmptyCell(w);
                w.line(QStringLiteral("<ss:Cell>"));
                w.line(TextLine(SpreadsheetCellText(row.details, 35)));
                w.line(QStringLiteral("</ss:Cell>"));
                // The sponsored-event column stays empty, and the date written is the last day the
                // aggregated donation covers.
                w.line(QStringLiteral("<ss:Cell />"));
                DateAndAmount(w, row.dateTo, row.amount);
                w.line(QStringLiteral("</ss:Row>"));
            }
            // After a failed write the remaining periods are skipped. The closing lines below are
            // still passed to the writer.
            if (!w.ok())
                break;
        }
        // Blank numbered rows pad the table up to item 1000. None are written once the data rows
        // have reached 1000.
        for (int n = item + 1; n <= 1000 && w.ok(); ++n) {
            w.line(QStringLiteral("<ss:Row>"));
            ItemCell(w, n);
            w.line(QStringLiteral("</ss:Row>"));
        }
        w.line(QStringLiteral("</ss:Table>"));
        w.line(QStringLiteral("</ss:Worksheet>"));
        w.line(QStringLiteral("</Workbook>"));
        // The final flush sends the remainder under 65536 bytes. Its outcome is included in the
        // value returned to the export job.
        w.flush();
        return w.ok();
    };
    // Cancellation or failure returns false before the claim is recorded, so no rows are marked
    // for a file that was not written.
    if (RunExport(s, job) != ExportOutcome::Written)
        return false;

    // The claim is recorded with the rows the spreadsheet holds (every claimable row of its
    // periods) and the file's digest, so Reconcile marks these rows and no others.
    RecordedClaim recorded;
    // A claim with no rows is not recorded, and the default RecordedClaim goes to
    // ReplacedClaimNote.
    if (dataRows > 0) {
        ClaimContent content;
        content.start = start;
        content.end = end;
        content.form = ClaimForm::Spreadsheet;
        // The spans are rebuilt in the same way as those used for reading, so the recorded periods
        // match the rows in the file.
        for (int i = 0; i < periods.PeriodCount(); ++i)
            content.spans.push_back(PeriodSpan(periods, i, start, end));
        // The digest is taken from the file at the chosen path, after it has been written.
        content.files.push_back({path, FileSha256(path)});
        recorded = RecordClaim(s.Db, content, s.Today);
    }

    // These notes come after the claim is recorded, one per kind of problem met, before the final
    // message.
    if (titleCleaned)
        p.message(SpreadsheetText::TitleCleaned, Prompter::Icon::Information);
    if (titleCut)
        p.message(SpreadsheetText::TitleCut, Prompter::Icon::Information);
    if (noPostcode)
        p.message(SpreadsheetText::NoPostcode, Prompter::Icon::Information);
    const QString replaced = ReplacedClaimNote(recorded, s.DefaultDateFormat);
    // When recording replaced an earlier claim, its note is appended after a blank line.
    p.message(replaced.isEmpty() ? SpreadsheetText::Generated
                                 : SpreadsheetText::Generated + QStringLiteral("\n\n") + replaced,
              Prompter::Icon::Information);
    return true;
}

} // namespace quill
