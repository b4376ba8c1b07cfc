#include "engine/claims/ClaimOds.h"
#include "engine/core/FileFailure.h"
#include "engine/core/StoredKinds.h"
#include "engine/core/ReportRunner.h"
#include "engine/claims/ClaimRecord.h"
#include "engine/claims/ClaimSpreadsheet.h"
#include "engine/claims/TaxStatus.h"
#include "engine/core/CsvWriter.h"
#include "engine/core/Database.h"
#include "engine/core/Dates.h"
#include "engine/core/Format.h"
#include "engine/core/PrintSurface.h"
#include "engine/core/Session.h"
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <zip.h>

namespace quill {

namespace {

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

const QByteArray kManifest =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
    "manifest:version=\"1.2\">"
    "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
    "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
    "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
    "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
    "</manifest:manifest>";

const QByteArray kMimeType = "application/vnd.oasis.opendocument.spreadsheet";

// Cells of a row, written left to right from column A.
class RowWriter {
public:
    explicit RowWriter(QString &out) : m_out(out) { m_out += QStringLiteral("<table:table-row>"); }
    ~RowWriter() { m_out += QStringLiteral("</table:table-row>"); }
    void empty(int count = 1)
    {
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
        if (t.isEmpty()) {
            style.isEmpty() ? empty() : styled(style);
            return;
        }
        m_out += QStringLiteral("<table:table-cell");
        if (!style.isEmpty())
            m_out += QStringLiteral(" table:style-name=\"") + style + u'"';
        m_out += QStringLiteral(" office:value-type=\"string\"><text:p>") + SpreadsheetCellText(t) +
                 QStringLiteral("</text:p></table:table-cell>");
    }
    void date(const QDate &d, const QString &style)
    {
        if (!d.isValid())
            return styled(style);
        m_out += QStringLiteral("<table:table-cell table:style-name=\"%1\" office:value-type=\"date\" "
                                "office:date-value=\"%2\"><text:p>%3</text:p></table:table-cell>")
                     .arg(style, d.toString(QStringLiteral("yyyy-MM-dd")), d.toString(QStringLiteral("dd/MM/yy")));
    }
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
    return amount.format().remove(u',');
}

void EmptyRows(QString &out, int count)
{
    if (count > 0)
        out +=
            QStringLiteral("<table:table-row table:number-rows-repeated=\"%1\"><table:table-cell/></table:table-row>")
                .arg(count);
}

} // namespace

QByteArray ScheduleContentXml(const std::vector<ScheduleRow> &rows)
{
    std::optional<QDate> earliest;
    Money total;
    for (const ScheduleRow &r : rows) {
        const QDate first = r.earliest.isValid() ? r.earliest : r.date;
        if (first.isValid())
            earliest = earliest ? std::min(*earliest, first) : first;
        total += r.amount;
    }
    const int itemRows = std::max(kScheduleRowsPerFile, int(rows.size()));

    QString x;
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
        r.number(QString::number(item), QString::number(item), QStringLiteral("ceItem"));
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
        r.number(SpreadsheetNumber(row.amount), AmountShown(row.amount), QStringLiteral("ceAmount"));
    }
    // The numbered rows left empty, with their ruled cells, as in the authority's own file.
    while (item < kScheduleRowsPerFile) {
        RowWriter r(x);
        r.empty();
        ++item;
        r.number(QString::number(item), QString::number(item), QStringLiteral("ceItem"));
        x += QStringLiteral("<table:table-cell table:style-name=\"ceText\" table:number-columns-repeated=\"9\"/>");
    }
    x += QStringLiteral("</table:table></office:spreadsheet></office:body></office:document-content>");
    return x.toUtf8();
}

QByteArray SchedulePackage(const std::vector<ScheduleRow> &rows, QString *error)
{
    const QByteArray content = ScheduleContentXml(rows);
    const QByteArray styles = kStylesXml.arg(kNs).toUtf8();
    zip_error_t zerr;
    zip_error_init(&zerr);
    const auto fail = [&](const char *what) {
        if (error)
            *error = QString::fromUtf8(what);
        zip_error_fini(&zerr);
        return QByteArray();
    };
    // The package is built in memory: its size decides whether the rows must be split, and it
    // is written to disk whole.
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &zerr);
    if (!buffer)
        return fail(zip_error_strerror(&zerr));
    zip_t *za = zip_open_from_source(buffer, ZIP_TRUNCATE, &zerr);
    if (!za) {
        const QByteArray why = zip_error_strerror(&zerr);
        zip_source_free(buffer);
        return fail(why.constData());
    }
    zip_source_keep(buffer);
    struct Entry {
        const char *name;
        const QByteArray *bytes;
        bool stored;
    };
    // The mimetype first and uncompressed, so a reader can tell the kind of file from its first
    // bytes; then the manifest and the parts it lists.
    const Entry entries[] = {{"mimetype", &kMimeType, true},
                             {"META-INF/manifest.xml", &kManifest, false},
                             {"content.xml", &content, false},
                             {"styles.xml", &styles, false}};
    bool ok = true;
    QByteArray why;
    for (const Entry &e : entries) {
        zip_source_t *part = zip_source_buffer(za, e.bytes->constData(), zip_uint64_t(e.bytes->size()), 0);
        const zip_int64_t index = part ? zip_file_add(za, e.name, part, ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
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
        why = zip_strerror(za);
        zip_discard(za);
        zip_source_free(buffer);
        return fail(why.constData());
    }
    if (zip_close(za) != 0) {
        why = zip_strerror(za);
        zip_discard(za);
        zip_source_free(buffer);
        return fail(why.constData());
    }
    QByteArray out;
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
    zip_source_free(buffer);
    zip_error_fini(&zerr);
    if (out.isEmpty() && error)
        *error = QStringLiteral("the zip library gave back no package");
    return out;
}

std::vector<SchedulePart> ScheduleParts(const std::vector<ScheduleRow> &rows, QString *error)
{
    std::vector<SchedulePart> parts;
    // Runs of rows still to pack, first to last.
    std::vector<std::pair<size_t, size_t>> pending;
    for (size_t from = 0; from < rows.size(); from += kScheduleRowsPerFile)
        pending.emplace_back(from, std::min(rows.size(), from + kScheduleRowsPerFile));
    for (size_t i = 0; i < pending.size(); ++i) {
        const auto [from, to] = pending[i];
        const std::vector<ScheduleRow> run(rows.begin() + qsizetype(from), rows.begin() + qsizetype(to));
        QByteArray bytes = SchedulePackage(run, error);
        if (bytes.isEmpty())
            return {};
        if (bytes.size() > kScheduleMaxBytes && to - from > 1) {
            // Too big for the service: the run is halved and packed again.
            const size_t mid = from + (to - from) / 2;
            pending.insert(pending.begin() + qsizetype(i) + 1, {{from, mid}, {mid, to}});
            continue;
        }
        parts.push_back({std::move(bytes), int(to - from)});
    }
    return parts;
}

QStringList ScheduleFileNames(const QString &chosen, int count)
{
    if (count <= 1)
        return {chosen};
    const QFileInfo info(chosen);
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << info.dir().filePath(base + u'-' + QString::number(i) + suffix);
    return names;
}

QByteArray ScheduleProblemsCsv(const std::vector<ScheduleProblem> &problems)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    CsvWriter w(&buffer);
    const auto line = [&](const QStringList &fields) {
        for (int i = 0; i < fields.size(); ++i)
            w.WriteCsvField(fields[i], i + 1 < fields.size());
    };
    line({QStringLiteral("Donor or donation"), QStringLiteral("Date"), QStringLiteral("Amount"),
          QStringLiteral("Check failed")});
    for (const ScheduleProblem &p : problems)
        line({p.who, FormatDate(p.date, QStringLiteral("dd/mm/yyyy")), p.amount.format(), p.rule});
    return out;
}

static void PrintProblemPages(PrintSurface &p, const ScheduleReview &review, const QString &charityName);

void PrintScheduleProblems(PrintSurface &p, const ScheduleReview &review, const QString &charityName)
{
    try {
        PrintProblemPages(p, review, charityName);
    } catch (...) {
        p.Abort();
        throw;
    }
}

namespace {

ReportTexts ReviewTexts()
{
    return {QStringLiteral("Operation abandoned"),
            QStringLiteral("No information to print"),
            Prompter::Icon::Exclamation,
            {}};
}

} // namespace

void PrintScheduleReview(Session &s, QObject *window, const ScheduleReview &review)
{
    PrintReport(s, window, ReviewTexts(), [&](PrintSurface &p) { PrintScheduleProblems(p, review, s.CharityName); });
}

void PreviewScheduleReview(Session &s, QObject *window, const ScheduleReview &review)
{
    PreviewReport(s, window, ReviewTexts(), [&](PrintSurface &p) { PrintScheduleProblems(p, review, s.CharityName); });
}

bool SaveScheduleReview(Session &s, const ScheduleReview &review)
{
    ExportJob job;
    job.request.title = QStringLiteral("File name for the list of failed checks");
    job.request.filter = QStringLiteral("Comma-separated text (*.csv)|*.csv|Text (*.txt)|*.txt");
    job.request.defaultExtension = QStringLiteral("csv");
    job.request.askBeforeReplace = true;
    job.write = [&](WholeFile &file) { return file.write(ScheduleProblemsCsv(review.problems)); };
    job.failed = [&](const WholeFile &file) {
        s.prompter->message(QStringLiteral("The list could not be written to ") +
                                QDir::toNativeSeparators(file.path()) + QStringLiteral(" (") + file.error() +
                                QStringLiteral("). Nothing was saved: check that the folder can be written to, then "
                                               "try again."),
                            Prompter::Icon::Exclamation);
    };
    QString path;
    job.chosen = [&](const QString &chosen) { path = chosen; };
    if (RunExport(s, job) != ExportOutcome::Written)
        return false;
    s.prompter->message(QStringLiteral("The list was saved to ") + QDir::toNativeSeparators(path) + u'.',
                        Prompter::Icon::Information);
    return true;
}

static void PrintProblemPages(PrintSurface &p, const ScheduleReview &review, const QString &charityName)
{
    constexpr double left = 1000, dateX = 5600, amountEdge = 8200, ruleX = 8500;
    const auto heading = [&] {
        p.SetCurrentY(1000);
        p.SetFontBold(true);
        p.SetFontSize(12);
        p.SetCurrentX(left);
        p.Print({QStringLiteral("Claim schedule: rows that fail the checks")});
        p.SetFontSize(10);
        p.SetCurrentX(left);
        p.Print({charityName});
        p.Print();
        for (auto [x, t] : {std::pair{left, "Donor or donation"}, std::pair{dateX, "Date"}})
            (p.SetCurrentX(x), p.Print({QString::fromUtf8(t)}, false));
        p.SetCurrentX(amountEdge - p.TextWidth(QStringLiteral("Amount")));
        p.Print({QStringLiteral("Amount")}, false);
        p.SetCurrentX(ruleX);
        p.Print({QStringLiteral("Check failed")});
        p.SetFontBold(false);
    };
    heading();
    const double ruleWidth = p.Width() - 800 - ruleX;
    for (const ScheduleProblem &problem : review.problems) {
        // The rule's words wrapped to its column.
        QStringList lines;
        QString current;
        for (const QString &word : problem.rule.split(u' ')) {
            const QString tried = current.isEmpty() ? word : current + u' ' + word;
            if (!current.isEmpty() && p.TextWidth(tried) > ruleWidth) {
                lines << current;
                current = word;
            } else {
                current = tried;
            }
        }
        lines << current;
        if (p.CurrentY() + p.TextHeight(QStringLiteral("X")) * lines.size() > p.Height() - 1000) {
            p.NewPage();
            heading();
        }
        QString who = problem.who;
        while (who.size() > 1 && p.TextWidth(who) > dateX - left - 200)
            who.chop(1);
        p.SetCurrentX(left);
        p.Print({who}, false);
        p.SetCurrentX(dateX);
        p.Print({FormatDate(problem.date, QStringLiteral("dd/mm/yyyy"))}, false);
        const QString amount = problem.amount.format();
        p.SetCurrentX(amountEdge - p.TextWidth(amount));
        p.Print({amount}, false);
        for (const QString &l : lines) {
            p.SetCurrentX(ruleX);
            p.Print({l});
        }
    }
    if (p.CurrentY() + 2 * p.TextHeight(QStringLiteral("X")) > p.Height() - 1000) {
        p.NewPage();
        heading();
    }
    p.Print();
    p.SetCurrentX(left);
    p.Print({QStringLiteral("%1 rows fail the checks; %2 rows pass.").arg(review.failingRows).arg(review.goodRows)});
    p.EndDoc();
}

namespace {

// Files written beside their final names and renamed into place only when every one is whole,
// so a failure leaves none of them, nor anything half-written.
class StagedFiles {
public:
    ~StagedFiles()
    {
        for (const QString &t : m_temps)
            QFile::remove(t);
    }
    bool stage(const QString &finalName, const QByteArray &bytes)
    {
        const QFileInfo info(finalName);
        QTemporaryFile f(info.dir().filePath(QStringLiteral(".") + info.fileName() + QStringLiteral(".XXXXXX")));
        f.setAutoRemove(false);
        errno = 0;
        if (!f.open()) {
            m_error = FileFailureReason(f, errno);
            return false;
        }
        m_temps << f.fileName();
        errno = 0;
        if (f.write(bytes) != bytes.size() || !f.flush()) {
            m_error = FileFailureReason(f, errno);
            return false;
        }
        // On disk before the rename, so a crash cannot leave an empty file under the final name.
        if (::fsync(f.handle()) != 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                         QFileDevice::ReadOther);
        f.close();
        m_finals << finalName;
        return true;
    }
    bool commit()
    {
        for (qsizetype i = 0; i < m_temps.size(); ++i) {
            if (std::rename(QFile::encodeName(m_temps[i]).constData(), QFile::encodeName(m_finals[i]).constData()) !=
                0) {
                m_error = QString::fromLocal8Bit(std::strerror(errno));
                // What was already put in place for this claim goes too: all or nothing.
                for (qsizetype j = 0; j < i; ++j)
                    QFile::remove(m_finals[j]);
                m_temps = m_temps.mid(i);
                return false;
            }
        }
        m_temps.clear();
        return true;
    }
    QString error() const { return m_error; }

private:
    QStringList m_temps, m_finals;
    QString m_error;
};

} // namespace

ScheduleResult ExportClaimSchedule(Session &s, const ClaimPeriods &periods, const QDate &start, const QDate &end,
                                   const ScheduleReviewer &reviewer)
{
    RefuseWrongKindsInSpan(s.Db, QStringLiteral("The claim schedule"), start, end, true);
    Prompter &p = *s.prompter;
    ScheduleResult result;
    const QDate today = s.currentDate();
    ScheduleClaim claim = ReadScheduleClaim(s.Db, periods, start, end, today);
    const QString limitNote =
        claim.beyondLimitRows == 0
            ? QString()
            : QStringLiteral("Donations of ") + claim.beyondLimitAmount.format() +
                  QStringLiteral(" in claim periods that ended more than four years ago were left out: they can no "
                                 "longer be claimed.");
    if (claim.rows.empty()) {
        p.message(QStringLiteral("There are no donations to put in the schedule: nothing between these dates can be "
                                 "claimed. No file was written.") +
                      (limitNote.isEmpty() ? QString() : QStringLiteral("\n\n") + limitNote),
                  Prompter::Icon::Exclamation);
        result.outcome = ScheduleOutcome::NothingToWrite;
        return result;
    }

    ScheduleReview review;
    review.aggregatedGiftLimit = AggregatedGiftLimit(s.Db);
    std::vector<ScheduleRow> good;
    good.reserve(claim.rows.size());
    // The donations of the rows left out: the claim recorded for the file holds all but these.
    std::vector<qint32> leftOutDonations, leftOutAggregated;
    for (ScheduleRow &row : claim.rows) {
        // Mends first, as the service makes them: a row is then refused only for what it
        // would refuse.
        const QStringList notes = MendScheduleRow(row);
        for (const QString &note : notes)
            review.problems.push_back({row.who, row.date, row.amount, note, true});
        if (!notes.isEmpty())
            ++review.mendedRows;
        const QStringList broken = ScheduleRowRules(row, today);
        if (broken.isEmpty()) {
            good.push_back(std::move(row));
            continue;
        }
        ++review.failingRows;
        if (row.aggregated)
            leftOutAggregated.push_back(row.aggregatedNumber);
        else
            leftOutDonations.insert(leftOutDonations.end(), row.donations.begin(), row.donations.end());
        for (const QString &rule : broken)
            review.problems.push_back({row.who, row.date, row.amount, rule});
    }
    review.goodRows = int(good.size());
    if (review.failingRows == 0 && review.mendedRows > 0 && reviewer && !reviewer(review)) {
        result.outcome = ScheduleOutcome::Cancelled;
        return result;
    }
    if (review.failingRows > 0) {
        if (!reviewer || !reviewer(review)) {
            result.outcome = ScheduleOutcome::Cancelled;
            return result;
        }
        if (good.empty()) {
            p.message(QStringLiteral("Every row of the claim fails the checks, so there is nothing to put in the "
                                     "schedule. No file was written."),
                      Prompter::Icon::Exclamation);
            result.outcome = ScheduleOutcome::NothingToWrite;
            return result;
        }
    }

    SaveFileRequest request;
    request.title = OdsText::DialogTitle;
    request.filter = OdsText::Filter;
    request.defaultExtension = QStringLiteral("ods");
    // Its files are staged together and put in place together (below), so only the dialog is
    // the export runner's.
    const std::optional<QString> path = ChooseExportFile(s, request, OdsText::Cancelled);
    if (!path)
        return result;

    const auto failed = [&](const QString &why) {
        p.message(QStringLiteral("The schedule could not be written to ") + QDir::toNativeSeparators(*path) +
                      QStringLiteral(" (") + why +
                      QStringLiteral("). Nothing was saved: check that the disk has room and that the folder can be "
                                     "written to, then try again."),
                  Prompter::Icon::Exclamation);
        result.outcome = ScheduleOutcome::Failed;
        return result;
    };
    QString why;
    const std::vector<SchedulePart> parts = ScheduleParts(good, &why);
    if (parts.empty())
        return failed(why);
    const QStringList names = ScheduleFileNames(*path, int(parts.size()));
    RecordedClaim recorded;
    {
        // The claim is recorded with exactly the rows written, in the same step as the files:
        // a file that cannot be written leaves no record, and the record is kept only once
        // every file is in place.
        ClaimContent content;
        content.start = start;
        content.end = end;
        content.form = ClaimForm::Schedule;
        for (int i = 0; i < periods.PeriodCount(); ++i) {
            const ClaimSpan span = PeriodSpan(periods, i, start, end);
            if (!BeyondTimeLimit(span.periodEnd, today))
                content.spans.push_back(span);
        }
        content.leftOutDonations = std::move(leftOutDonations);
        content.leftOutAggregated = std::move(leftOutAggregated);
        for (size_t i = 0; i < parts.size(); ++i)
            content.files.push_back(
                {names[qsizetype(i)],
                 QString::fromLatin1(QCryptographicHash::hash(parts[i].bytes, QCryptographicHash::Sha256).toHex())});
        Transaction t(s.Db);
        recorded = RecordClaim(s.Db, content, s.Today);
        StagedFiles staged;
        for (size_t i = 0; i < parts.size(); ++i)
            if (!staged.stage(names[qsizetype(i)], parts[i].bytes))
                return failed(staged.error());
        if (!staged.commit())
            return failed(staged.error());
        t.commit();
    }

    Money total;
    for (const ScheduleRow &r : good)
        total += r.amount;
    QString text;
    if (names.size() == 1)
        text = QStringLiteral("The claim schedule was written to ") + QDir::toNativeSeparators(names.first()) +
               QStringLiteral(": ") + Plural(qsizetype(good.size()), QStringLiteral("row"), QStringLiteral("rows")) +
               QStringLiteral(", donations of ") + total.format() + QStringLiteral(".");
    else
        text = QStringLiteral("The claim has more rows than one schedule takes (1,000), so it was written as ") +
               QString::number(names.size()) + QStringLiteral(" files, ") + QFileInfo(names.first()).fileName() +
               QStringLiteral(" to ") + QFileInfo(names.last()).fileName() + QStringLiteral(" in ") +
               QDir::toNativeSeparators(QFileInfo(names.first()).absolutePath()) + QStringLiteral(": ") +
               Plural(qsizetype(good.size()), QStringLiteral("row"), QStringLiteral("rows")) +
               QStringLiteral(", donations of ") + total.format() +
               QStringLiteral(". Send each file as a claim of its own.");
    if (review.failingRows > 0)
        text += QStringLiteral("\n\n") + Plural(review.failingRows, QStringLiteral("row"), QStringLiteral("rows")) +
                QStringLiteral(" that failed the checks ") +
                (review.failingRows == 1 ? QStringLiteral("was left out; once corrected, it")
                                         : QStringLiteral("were left out; once corrected, they")) +
                QStringLiteral(" can be sent in a later claim.");
    if (!limitNote.isEmpty())
        text += QStringLiteral("\n\n") + limitNote;
    if (const QString note = ReplacedClaimNote(recorded, s.DefaultDateFormat); !note.isEmpty())
        text += QStringLiteral("\n\n") + note;
    p.message(text, Prompter::Icon::Information);
    result.outcome = ScheduleOutcome::Written;
    result.files = names;
    result.rows = int(good.size());
    return result;
}

} // namespace quill
