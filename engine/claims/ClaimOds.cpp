/*
 * Writes a claim as the authority's ODS donations schedule and splits it into files the service
 * accepts. ScheduleContentXml builds content.xml as one string: rows 1 to 24 are fixed headings
 * and boxes, then one row per ScheduleRow, then numbered empty rows up to kScheduleRowsPerFile.
 * RowWriter appends cells to that shared string; its constructor opens a row and its destructor
 * closes it, so each braced block is one sheet row. SchedulePackage zips content.xml with the
 * mimetype, manifest and styles in memory. ScheduleParts cuts the rows into runs and packs each
 * run, halving any run whose file is too big. ScheduleFileNames names the resulting files.
 */
#include "engine/claims/ClaimOds.h"
#include "engine/core/OdsPackage.h"
#include "engine/claims/ClaimSpreadsheet.h"
#include "engine/core/Dates.h"
#include "engine/core/Format.h"
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <zip.h>

namespace quill {

namespace {

// These declarations go on the root element of both content.xml and styles.xml. The "of" prefix is
// the one the Total cell's formula uses.
const QString kNs = QStringLiteral(" xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
                                   " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
                                   " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
                                   " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
                                   " xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\""
                                   " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
                                   " xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\""
                                   " office:version=\"1.2\"");

// The schedule's styles: the service reads what a cell SHOWS, so dates are shown DD/MM/YY,
// amounts with two decimals and no pound sign, the total (which the service does not read)
// as the authority's own file shows it.
const QString kAutomaticStyles = QStringLiteral(
    "<office:automatic-styles>"
    "<number:date-style style:name=\"Ndate\"><number:day number:style=\"long\"/><number:text>/</number:text>"
    "<number:month number:style=\"long\"/><number:text>/</number:text><number:year/></number:date-style>"
    "<number:number-style style:name=\"Namount\"><number:number number:decimal-places=\"2\" "
    "number:min-decimal-places=\"2\" number:min-integer-digits=\"1\"/></number:number-style>"
    "<number:currency-style style:name=\"Ntotal\"><number:currency-symbol number:language=\"en\" "
    "number:country=\"GB\">£</number:currency-symbol><number:number number:decimal-places=\"2\" "
    "number:min-decimal-places=\"2\" number:min-integer-digits=\"1\" number:grouping=\"true\"/>"
    "</number:currency-style>"
    "<style:style style:name=\"coEdge\" style:family=\"table-column\"><style:table-column-properties "
    "style:column-width=\"0.5cm\"/></style:style>"
    "<style:style style:name=\"coItem\" style:family=\"table-column\"><style:table-column-properties "
    "style:column-width=\"1.2cm\"/></style:style>"
    "<style:style style:name=\"coNarrow\" style:family=\"table-column\"><style:table-column-properties "
    "style:column-width=\"2.2cm\"/></style:style>"
    "<style:style style:name=\"coWide\" style:family=\"table-column\"><style:table-column-properties "
    "style:column-width=\"4.5cm\"/></style:style>"
    "<style:style style:name=\"ceTitle\" style:family=\"table-cell\"><style:text-properties fo:font-size=\"16pt\" "
    "fo:font-weight=\"bold\"/></style:style>"
    "<style:style style:name=\"ceHead\" style:family=\"table-cell\"><style:table-cell-properties "
    "fo:background-color=\"#000000\" fo:border=\"0.06pt solid #000000\" fo:wrap-option=\"wrap\" "
    "style:vertical-align=\"middle\"/><style:paragraph-properties fo:text-align=\"center\"/>"
    "<style:text-properties fo:color=\"#ffffff\" fo:font-weight=\"bold\"/></style:style>"
    "<style:style style:name=\"ceItem\" style:family=\"table-cell\"><style:table-cell-properties "
    "fo:background-color=\"#000000\" fo:border=\"0.06pt solid #000000\"/><style:paragraph-properties "
    "fo:text-align=\"end\"/><style:text-properties fo:color=\"#ffffff\" fo:font-weight=\"bold\"/></style:style>"
    "<style:style style:name=\"ceText\" style:family=\"table-cell\"><style:table-cell-properties "
    "fo:border=\"0.06pt solid #000000\"/></style:style>"
    "<style:style style:name=\"ceDate\" style:family=\"table-cell\" style:data-style-name=\"Ndate\">"
    "<style:table-cell-properties fo:border=\"0.06pt solid #000000\"/><style:paragraph-properties "
    "fo:text-align=\"center\"/></style:style>"
    "<style:style style:name=\"ceAmount\" style:family=\"table-cell\" style:data-style-name=\"Namount\">"
    "<style:table-cell-properties fo:border=\"0.06pt solid #000000\"/><style:paragraph-properties "
    "fo:text-align=\"end\"/></style:style>"
    "<style:style style:name=\"ceTotal\" style:family=\"table-cell\" style:data-style-name=\"Ntotal\">"
    "<style:table-cell-properties fo:border=\"1.5pt solid #000000\"/><style:paragraph-properties "
    "fo:text-align=\"end\"/><style:text-properties fo:font-weight=\"bold\"/></style:style>"
    "<style:style style:name=\"ceNote\" style:family=\"table-cell\"><style:text-properties "
    "fo:font-style=\"italic\"/></style:style>"
    "</office:automatic-styles>");

// The %1 in the root element is filled with kNs in SchedulePackage.
const QString kStylesXml =
    QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles%1><office:styles>"
                   "<style:default-style style:family=\"table-cell\"><style:text-properties style:font-name=\"Arial\" "
                   "fo:font-size=\"10pt\"/></style:default-style>"
                   "<style:style style:name=\"Default\" style:family=\"table-cell\"/>"
                   "</office:styles>"
                   // Printed across an A4 page turned sideways, the ten columns on one page width.
                   "<office:automatic-styles><style:page-layout style:name=\"pm1\"><style:page-layout-properties "
                   "fo:page-width=\"29.7cm\" fo:page-height=\"21cm\" style:print-orientation=\"landscape\" "
                   "fo:margin=\"1cm\" style:scale-to-X=\"1\" style:scale-to-Y=\"0\"/></style:page-layout>"
                   "</office:automatic-styles><office:master-styles><style:master-page style:name=\"Default\" "
                   "style:page-layout-name=\"pm1\"/></office:master-styles></office:document-styles>");

// Cells of a row, written left to right from column A.
class RowWriter {
public:
    // Anything appended to the string while a RowWriter is alive lands inside its row, which is
    // how row 20 writes its total cell directly. Two live writers on one string would nest rows.
    explicit RowWriter(QString &out) : m_out(out) { m_out += QStringLiteral("<table:table-row>"); }
    ~RowWriter() { m_out += QStringLiteral("</table:table-row>"); }
    void empty(int count = 1)
    {
        // A count of 0 or less writes nothing. More than 1 writes a single cell repeated with
        // number-columns-repeated.
        if (count == 1)
            m_out += QStringLiteral("<table:table-cell/>");
        else if (count > 1)
            m_out += QStringLiteral("<table:table-cell table:number-columns-repeated=\"%1\"/>").arg(count);
    }
    void styled(const QString &style)
    {
        m_out += QStringLiteral("<table:table-cell table:style-name=\"%1\"/>").arg(style);
    }
    void text(const QString &t, const QString &style = QString())
    {
        // Empty text writes a cell with no value. The style is kept so the cell's border still
        // shows.
        if (t.isEmpty()) {
            style.isEmpty() ? empty() : styled(style);
            return;
        }
        m_out += QStringLiteral("<table:table-cell");
        if (!style.isEmpty())
            m_out += QStringLiteral(" table:style-name=\"") + style + u'"';
        // The text goes through SpreadsheetCellText before it is placed in the cell's paragraph.
        m_out += QStringLiteral(" office:value-type=\"string\"><text:p>") + SpreadsheetCellText(t) +
                 QStringLiteral("</text:p></table:table-cell>");
    }
    void date(const QDate &d, const QString &style)
    {
        // An invalid date writes an empty cell that keeps its style.
        if (!d.isValid())
            return styled(style);
        // The stored value is yyyy-MM-dd and the shown text is dd/MM/yy. For example, 5 April 2024
        // is stored as "2024-04-05" and shown as "05/04/24", which matches the Ndate display.
        m_out += QStringLiteral("<table:table-cell table:style-name=\"%1\" office:value-type=\"date\" "
                                "office:date-value=\"%2\"><text:p>%3</text:p></table:table-cell>")
                     .arg(style, d.toString(QStringLiteral("yyyy-MM-dd")), d.toString(QStringLiteral("dd/MM/yy")));
    }
    // The caller supplies both the stored value and the shown text, because the service reads what
    // a cell shows.
    void number(const QString &value, const QString &shown, const QString &style)
    {
        m_out += QStringLiteral("<table:table-cell table:style-name=\"%1\" office:value-type=\"float\" "
                                "office:value=\"%2\"><text:p>%3</text:p></table:table-cell>")
                     .arg(style, value, shown);
    }

private:
    QString &m_out;
};

// An amount as the schedule shows it: two decimals, no separators, no pound sign.
QString AmountShown(const Money &amount)
{
    // Any commas in Money::format's text are removed, so a text of "1,234.50" becomes "1234.50".
    return amount.format().remove(u',');
}

void EmptyRows(QString &out, int count)
{
    // Writes one row element repeated `count` times. Zero or a negative count writes nothing.
    if (count > 0)
        out +=
            QStringLiteral("<table:table-row table:number-rows-repeated=\"%1\"><table:table-cell/></table:table-row>")
                .arg(count);
}

} // namespace

QByteArray ScheduleContentXml(const std::vector<ScheduleRow> &rows)
{
    // Box 1 takes each row's earliest date if it is valid, otherwise its date, and keeps the
    // minimum. Rows with neither date do not count. An aggregated row spanning 1 March to 31 March
    // contributes 1 March.
    std::optional<QDate> earliest;
    Money total;
    for (const ScheduleRow &r : rows) {
        const QDate first = r.earliest.isValid() ? r.earliest : r.date;
        if (first.isValid())
            earliest = earliest ? std::min(*earliest, first) : first;
        total += r.amount;
    }
    // Always at least 1000, so the SUM below covers every numbered row, including the empty ones.
    const int itemRows = std::max(kScheduleRowsPerFile, int(rows.size()));

    QString x;
    // Reserves 1200 × 1024 characters up front for the document string.
    x.reserve(1200 * 1024);
    x += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content") + kNs + u'>';
    x += kAutomaticStyles;
    x += QStringLiteral("<office:body><office:spreadsheet><table:table table:name=\"") + OdsText::Sheet +
         QStringLiteral("\">");
    // A narrow first column, then B to K as wide as their contents need.
    x += QStringLiteral("<table:table-column table:style-name=\"coEdge\"/>"
                        "<table:table-column table:style-name=\"coItem\"/>"
                        "<table:table-column table:style-name=\"coNarrow\"/>"
                        "<table:table-column table:style-name=\"coWide\" table:number-columns-repeated=\"3\"/>"
                        "<table:table-column table:style-name=\"coNarrow\"/>"
                        "<table:table-column table:style-name=\"coWide\"/>"
                        "<table:table-column table:style-name=\"coNarrow\" table:number-columns-repeated=\"3\"/>");
    { // 1
        RowWriter r(x);
        r.empty();
        r.text(QStringLiteral("Gift Aid donations schedule"), QStringLiteral("ceTitle"));
    }
    { // 2
        RowWriter r(x);
        r.empty();
        r.text(QStringLiteral("Do not change the layout of this schedule or the name of its sheet; upload it as "
                              "it is, as one claim."),
               QStringLiteral("ceNote"));
    }
    EmptyRows(x, 9); // 3 to 11
    {                // 12
        RowWriter r(x);
        r.empty(3);
        r.text(QStringLiteral("Earliest donation date in the period of claim. (DD/MM/YY)"));
    }
    { // 13
        RowWriter r(x);
        r.empty(2);
        r.text(QStringLiteral("Box 1"), QStringLiteral("ceHead"));
        // When no row has a valid date, Box 1 is written as an empty cell that keeps its date
        // style.
        if (earliest)
            r.date(*earliest, QStringLiteral("ceDate"));
        else
            r.styled(QStringLiteral("ceDate"));
    }
    EmptyRows(x, 2); // 14, 15
    {                // 16
        RowWriter r(x);
        r.empty(3);
        r.text(QStringLiteral("Previously over-claimed amount (the tax, not the donation). Leave blank if none."));
    }
    { // 17: left for the user, who alone knows of an earlier over-claim.
        RowWriter r(x);
        r.empty(2);
        r.text(QStringLiteral("Box 2"), QStringLiteral("ceHead"));
        r.styled(QStringLiteral("ceAmount"));
    }
    EmptyRows(x, 2); // 18, 19
    {                // 20
        RowWriter r(x);
        r.empty(7);
        r.text(QStringLiteral("Total donations:"));
        r.empty();
        // Item rows start at row 25, and column K is Amount (A blank, then the ten headings from
        // B). With 1000 item rows the range is K25:K1024. The cell also carries the precomputed
        // total, so it shows the sum before any recalculation.
        x += QStringLiteral("<table:table-cell table:style-name=\"ceTotal\" table:formula=\"of:=SUM([.K25:.K%1])\" "
                            "office:value-type=\"currency\" office:currency=\"GBP\" office:value=\"%2\">"
                            "<text:p>£%3</text:p></table:table-cell>")
                 .arg(24 + itemRows)
                 .arg(SpreadsheetNumber(total), total.format());
    }
    { // 21
        RowWriter r(x);
        r.empty();
        r.text(QStringLiteral("Donations schedule table"), QStringLiteral("ceTitle"));
    }
    EmptyRows(x, 1); // 22
    {                // 23
        RowWriter r(x);
        r.empty();
        for (const char *h : {"Item", "Title", "First name", "Last name", "House name or number", "Postcode",
                              "Aggregated donations", "Sponsored event", "Donation date", "Amount"})
            r.text(QString::fromUtf8(h), QStringLiteral("ceHead"));
    }
    { // 24
        RowWriter r(x);
        r.empty();
        // The seven heading cells run from B to H. The two hints then fall under Sponsored event
        // (I) and Donation date (J), and K is left blank.
        for (int i = 0; i < 7; ++i)
            r.styled(QStringLiteral("ceHead"));
        r.text(QStringLiteral("(Yes/blank)"), QStringLiteral("ceHead"));
        r.text(QStringLiteral("(DD/MM/YY)"), QStringLiteral("ceHead"));
        r.styled(QStringLiteral("ceHead"));
    }
    const QString text = QStringLiteral("ceText");
    int item = 0;
    for (const ScheduleRow &row : rows) {
        RowWriter r(x);
        r.empty();
        ++item;
        // Items are numbered from 1 within each file, so every part of a split claim starts again
        // at 1.
        r.number(QString::number(item), QString::number(item), QStringLiteral("ceItem"));
        // An aggregated row leaves the five name and address columns blank and puts its
        // description under Aggregated donations (H). An individual row fills those five columns
        // and leaves H blank.
        if (row.aggregated) {
            for (int i = 0; i < 5; ++i)
                r.styled(text);
            r.text(row.description, text);
        } else {
            for (const QString *t : {&row.title, &row.firstName, &row.lastName, &row.house, &row.postcode})
                r.text(*t, text);
            r.styled(text);
        }
        // No sponsored events: the register does not record them.
        r.styled(text);
        r.date(row.date, QStringLiteral("ceDate"));
        // The stored value comes from SpreadsheetNumber, and the shown text is the same amount
        // with two decimals and no commas.
        r.number(SpreadsheetNumber(row.amount), AmountShown(row.amount), QStringLiteral("ceAmount"));
    }
    // The numbered rows left empty, with their ruled cells, as in the authority's own file.
    while (item < kScheduleRowsPerFile) {
        RowWriter r(x);
        r.empty();
        ++item;
        r.number(QString::number(item), QString::number(item), QStringLiteral("ceItem"));
        // Nine bordered cells, C to K, follow each padding row's item number. When there are
        // already kScheduleRowsPerFile rows or more, the loop adds none.
        x += QStringLiteral("<table:table-cell table:style-name=\"ceText\" table:number-columns-repeated=\"9\"/>");
    }
    x += QStringLiteral("</table:table></office:spreadsheet></office:body></office:document-content>");
    return x.toUtf8();
}

QByteArray SchedulePackage(const std::vector<ScheduleRow> &rows, QString *error)
{
    const QByteArray content = ScheduleContentXml(rows);
    // The styles document gets the same namespace declarations as the content.
    const QByteArray styles = kStylesXml.arg(kNs).toUtf8();
    zip_error_t zerr;
    zip_error_init(&zerr);
    // Sets `error`, releases `zerr` and returns an empty array. Any zip objects must be freed
    // before it is called.
    const auto fail = [&](const char *what) {
        if (error)
            *error = QString::fromUtf8(what);
        zip_error_fini(&zerr);
        return QByteArray();
    };
    // The package is built in memory: its size decides whether the rows must be split, and it
    // is written to disk whole.
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &zerr);
    // The buffer source starts empty and receives the archive when zip_close writes it.
    if (!buffer)
        return fail(zip_error_strerror(&zerr));
    // ZIP_TRUNCATE opens the empty buffer as a new archive. On failure the archive has not taken
    // the buffer, so it is freed here.
    zip_t *za = zip_open_from_source(buffer, ZIP_TRUNCATE, &zerr);
    if (!za) {
        const QByteArray why = zip_error_strerror(&zerr);
        zip_source_free(buffer);
        return fail(why.constData());
    }
    // Without this extra reference, zip_close would free the buffer along with the archive. The
    // finished bytes are read from it afterwards.
    zip_source_keep(buffer);
    struct Entry {
        const char *name;
        const QByteArray *bytes;
        bool stored;
    };
    // The mimetype first and uncompressed, so a reader can tell the kind of file from its first
    // bytes; then the manifest and the parts it lists.
    const Entry entries[] = {{"mimetype", &kOdsMimeType, true},
                             {"META-INF/manifest.xml", &kOdsManifest, false},
                             {"content.xml", &content, false},
                             {"styles.xml", &styles, false}};
    bool ok = true;
    QByteArray why;
    for (const Entry &e : entries) {
        // The source does not copy or own the bytes (freep 0). The four arrays must therefore
        // outlive zip_close, which is when libzip reads them. content and styles are locals of
        // this function, and the other two are constants.
        zip_source_t *part = zip_source_buffer(za, e.bytes->constData(), zip_uint64_t(e.bytes->size()), 0);
        const zip_int64_t index = part ? zip_file_add(za, e.name, part, ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
            // A source that zip_file_add did not accept still belongs to this code and is freed
            // here.
            if (part)
                zip_source_free(part);
            ok = false;
            break;
        }
        zip_set_file_compression(za, zip_uint64_t(index), e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 1);
        // A fixed time: the same claim gives the same bytes.
        zip_file_set_mtime(za, zip_uint64_t(index), 315532800 + 12 * 3600, 0);
    }
    if (!ok) {
        // The error text is copied before zip_discard frees the archive it lives in.
        why = zip_strerror(za);
        zip_discard(za);
        zip_source_free(buffer);
        return fail(why.constData());
    }
    // zip_close is where the archive is actually written to the buffer. If it fails the archive is
    // still open, so it is discarded as in the path above.
    if (zip_close(za) != 0) {
        why = zip_strerror(za);
        zip_discard(za);
        zip_source_free(buffer);
        return fail(why.constData());
    }
    QByteArray out;
    // The buffer now holds the whole archive. Its size is measured by seeking to the end, then it
    // is rewound and read in one call. A short read clears the output.
    if (zip_source_open(buffer) == 0) {
        zip_source_seek(buffer, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(buffer);
        zip_source_seek(buffer, 0, SEEK_SET);
        if (size > 0) {
            out.resize(size);
            if (zip_source_read(buffer, out.data(), zip_uint64_t(size)) != size)
                out.clear();
        }
        zip_source_close(buffer);
    }
    // Drops the reference taken by zip_source_keep.
    zip_source_free(buffer);
    zip_error_fini(&zerr);
    // An empty result with no earlier failure is still reported as an error, so callers can rely
    // on an empty array meaning failure.
    if (out.isEmpty() && error)
        *error = QStringLiteral("the zip library gave back no package");
    return out;
}

std::vector<SchedulePart> ScheduleParts(const std::vector<ScheduleRow> &rows, QString *error)
{
    std::vector<SchedulePart> parts;
    // Runs of rows still to pack, first to last.
    std::vector<std::pair<size_t, size_t>> pending;
    // First cut into runs of kScheduleRowsPerFile. With 2500 rows the runs are 0–1000, 1000–2000
    // and 2000–2500.
    for (size_t from = 0; from < rows.size(); from += kScheduleRowsPerFile)
        pending.emplace_back(from, std::min(rows.size(), from + kScheduleRowsPerFile));
    for (size_t i = 0; i < pending.size(); ++i) {
        const auto [from, to] = pending[i];
        const std::vector<ScheduleRow> run(rows.begin() + qsizetype(from), rows.begin() + qsizetype(to));
        QByteArray bytes = SchedulePackage(run, error);
        // One failed package aborts the whole split and returns no parts. `error` has already been
        // set by SchedulePackage.
        if (bytes.isEmpty())
            return {};
        // A single row is kept even if its file is over the limit, because it cannot be split
        // further.
        if (bytes.size() > kScheduleMaxBytes && to - from > 1) {
            // Too big for the service: the run is halved and packed again.
            const size_t mid = from + (to - from) / 2;
            // The two halves are inserted right after the current run and packed next, so the
            // parts keep the rows' order. A 1000-row run at 300 KB becomes 0–500 and 500–1000,
            // each checked again. from and to are copies, so the insert cannot disturb them.
            pending.insert(pending.begin() + qsizetype(i) + 1, {{from, mid}, {mid, to}});
            continue;
        }
        parts.push_back({std::move(bytes), int(to - from)});
    }
    return parts;
}

QStringList ScheduleFileNames(const QString &chosen, int count)
{
    // For zero or one file, the chosen name is returned unchanged.
    if (count <= 1)
        return {chosen};
    const QFileInfo info(chosen);
    // completeBaseName drops only the last suffix, so "claim.2024.ods" gives "claim.2024-1.ods". A
    // name with no suffix gives "claim-1". Each name is placed in the chosen file's folder.
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << info.dir().filePath(base + u'-' + QString::number(i) + suffix);
    return names;
}

} // namespace quill
