/*
 * Reads a file chosen for import into an ImportTable. A file that starts with the zip signature is
 * opened as an OpenDocument spreadsheet; anything else is decoded as text (UTF-8 with or without a
 * byte-order mark, else Windows-1252) and split as CSV on a detected delimiter. Both readers yield
 * RawRows holding only non-blank rows, each tagged with its row in the file, under caps on
 * characters per cell, cells per row, rows and unpacked size. ReadImportFile then picks the
 * heading row, pads or cuts every later row to the widest filled width and counts the blank rows
 * it passed over. ParseImportDate and ParseImportAmount turn a cell's text into a date or a signed
 * Money, or into nothing when the text does not fit one of their forms.
 */
#include "engine/imports/ImportFile.h"
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <zip.h>

namespace quill {

namespace {

// Longer cells are cut to this many characters, cells past kMaxCells in a row are dropped, and
// more than kMaxRows rows make the whole file fail.
constexpr qsizetype kMaxCellChars = 32767;
constexpr qsizetype kMaxCells = 1000;
constexpr qint64 kMaxRows = 1'000'000;
// content.xml of an .ods this large is not a donor list but an attack on memory (a zip bomb).
constexpr qint64 kMaxContentBytes = 200LL * 1024 * 1024;

// The values ImportTable::format takes; one is set by readCsv, the other by readOds.
const QString kCsv = QStringLiteral("CSV");
const QString kOds = QStringLiteral("OpenDocument spreadsheet");

// The program's texts for what went wrong.
namespace Text {
QString unreadable(const QString &name)
{
    return QStringLiteral("The file %1 could not be opened. Check that it is still there and that you may read it, "
                          "then try again.")
        .arg(name);
}
QString empty(const QString &name)
{
    return QStringLiteral("The file %1 is empty: there is nothing in it to import.").arg(name);
}
QString notTable(const QString &name, const QString &why)
{
    return QStringLiteral("The file %1 does not look like a CSV file or a spreadsheet: %2. Save it from the "
                          "spreadsheet or the bank's site as CSV or .ods and import that.")
        .arg(name, why);
}
QString tooLarge(const QString &name)
{
    return QStringLiteral("The file %1 is too large to import: it holds more than 1,000,000 rows. Split it into "
                          "smaller files and import each.")
        .arg(name);
}
QString unclosedQuote(const QString &name, qint64 row)
{
    // `row` is the record's index from 0, so adding 1 gives the row number a person counts.
    return QStringLiteral("The file %1 could not be read: the quoted field that begins on row %2 is never closed, so "
                          "the rows after it cannot be told apart. Correct the file and import it again.")
        .arg(name)
        .arg(row + 1);
}
QString noRows(const QString &name)
{
    return QStringLiteral("The file %1 holds only blank rows: there is nothing in it to import.").arg(name);
}
} // namespace Text

// Fills *error only when a pointer was given, and always returns false so a reader can end with
// `return fail(...)`.
bool fail(ImportFileError *error, const QString &text, const QString &details = {})
{
    if (error)
        *error = {text, details};
    return false;
}

// A row of the file that holds something; blank rows are only counted.
struct RawRow {
    // Index from 0 among all the rows of the file, blank ones included, so the heading's row and
    // the count of skipped blanks can be worked out after the blank rows are dropped.
    qint64 fileRow;
    QStringList cells;
};

// A cell of spaces only counts as empty, both here and in the blank-row and width checks built on
// it.
bool hasText(const QString &cell)
{
    return std::any_of(cell.begin(), cell.end(), [](QChar c) { return !c.isSpace(); });
}

bool isBlank(const QStringList &cells)
{
    return std::none_of(cells.begin(), cells.end(), hasText);
}

void addCell(QStringList &cells, QString text)
{
    // Cells past the cap are dropped without a word, so an overlong row keeps only its first
    // kMaxCells cells.
    if (cells.size() >= kMaxCells)
        return;
    if (text.size() > kMaxCellChars)
        text.truncate(kMaxCellChars);
    cells.append(std::move(text));
}

// ---- Text encodings --------------------------------------------------------------------------

// Windows-1252 differs from Latin-1 only in 0x80-0x9F; five of those bytes mean nothing (0).
constexpr std::array<char16_t, 32> kCp1252High = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Bytes outside 0x80-0x9F keep their value as the code point, e.g. 0x41 becomes U+0041. Any of the
// five undefined bytes makes the whole text fail, so the caller reports the file as not text
// instead of decoding it wrongly.
std::optional<QString> decodeCp1252(const QByteArray &bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *d = out.data();
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80 && b <= 0x9F) {
            const char16_t u = kCp1252High[b - 0x80];
            if (u == 0)
                return std::nullopt;
            *d++ = QChar(u);
        } else {
            *d++ = QChar(b);
        }
    }
    return out;
}

// Control characters other than tab, line ends and form feed do not occur in text files.
bool looksLikeText(const QString &text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r' && u != u'\f' && u != 0x1A)
            return false;
    }
    return true;
}

// ---- CSV -------------------------------------------------------------------------------------

// Reads RFC 4180 records: fields in double quotes may hold the delimiter, doubled quotes and
// line breaks; records end in CRLF, LF or CR. Text after a closing quote is kept as written.
class CsvSplitter {
public:
    // The splitter only views the text, so the text must outlive it; m_i is the read position and
    // m_record counts the records handed out so far.
    CsvSplitter(QStringView text, QChar delimiter) : m_s(text), m_d(delimiter) {}

    // The next record, or false at the end of the text.
    bool next(QStringList &record)
    {
        record.clear();
        const qsizetype n = m_s.size();
        if (m_i >= n)
            return false;
        ++m_record;
        for (;;) {
            QString field;
            // Only a quote at the very start of a field opens a quoted field; a quote later in a
            // field is kept as ordinary text by the scan below.
            if (m_i < n && m_s[m_i] == u'"') {
                // The record's index from 0, kept for the error message if this quote never
                // closes.
                const qint64 began = m_record - 1;
                ++m_i;
                bool closed = false;
                while (m_i < n) {
                    const QChar c = m_s[m_i];
                    if (c == u'"') {
                        // A doubled quote inside quotes stands for one quote character and does
                        // not end the field.
                        if (m_i + 1 < n && m_s[m_i + 1] == u'"') {
                            field += u'"';
                            m_i += 2;
                            continue;
                        }
                        ++m_i;
                        closed = true;
                        break;
                    }
                    if (c == u'\r') { // a line break inside the field is kept as "\n"
                        field += u'\n';
                        ++m_i;
                        if (m_i < n && m_s[m_i] == u'\n')
                            ++m_i;
                        continue;
                    }
                    // Copies plain text up to the next quote or CR in one slice; a bare LF inside
                    // quotes is copied as it is.
                    qsizetype j = m_i;
                    while (j < n && m_s[j] != u'"' && m_s[j] != u'\r')
                        ++j;
                    field += m_s.sliced(m_i, j - m_i);
                    m_i = j;
                }
                // The text ran out inside the quotes: the field holds everything to the end, and
                // only the first such record is remembered.
                if (!closed && m_unclosedAt < 0)
                    m_unclosedAt = began;
            }
            // Text after a closing quote, up to the next delimiter or line end, is appended to the
            // field, so "ab"c gives abc.
            qsizetype j = m_i;
            while (j < n && m_s[j] != m_d && m_s[j] != u'\n' && m_s[j] != u'\r')
                ++j;
            if (j > m_i)
                field += m_s.sliced(m_i, j - m_i);
            m_i = j;
            addCell(record, std::move(field));
            // A last record without a line break still counts, and a trailing delimiter there
            // yields a final empty cell.
            if (m_i >= n)
                return true;
            if (m_s[m_i] == m_d) {
                ++m_i;
                continue;
            }
            // CRLF is taken as one line end so it does not produce an extra empty record.
            if (m_s[m_i] == u'\r' && m_i + 1 < n && m_s[m_i + 1] == u'\n')
                ++m_i;
            ++m_i;
            return true;
        }
    }

    // The record (from 0) where a quoted field began and the text ended before its closing
    // quote; -1 when every quote closed.
    qint64 unclosedAt() const { return m_unclosedAt; }

private:
    QStringView m_s;
    QChar m_d;
    qsizetype m_i = 0;
    qint64 m_record = 0;
    qint64 m_unclosedAt = -1;
};

// The delimiter that splits the first records most often into the same number of fields, more
// than one (a bank's account lines above the columns split differently and are outvoted).
QChar detectDelimiter(QStringView text)
{
    // Only the first 256K characters are sampled, and up to 50 non-blank records per candidate.
    const QStringView head = text.first(std::min<qsizetype>(text.size(), 256 * 1024));
    QChar best = u',';
    // Scores compare first by how many records share a field count, then by that count. Since only
    // a strictly higher score replaces the best, ties go to the earlier candidate in the order
    // comma, semicolon, tab. Comma stays when no candidate splits any record into more than one
    // field.
    std::pair<int, qsizetype> bestScore{0, 0}; // how many records, of how many fields
    for (QChar d : {QChar(u','), QChar(u';'), QChar(u'\t')}) {
        CsvSplitter split(head, d);
        std::map<qsizetype, int> counts;
        QStringList record;
        // `i` counts only non-blank records, so blank lines do not use up the 50.
        for (int i = 0; i < 50 && split.next(record);) {
            if (isBlank(record))
                continue;
            ++i;
            if (record.size() > 1)
                ++counts[record.size()];
        }
        for (const auto &[fields, times] : counts) {
            // Example: if 40 records split into 3 fields on a comma and 40 split into 5 on a
            // semicolon, (40, 5) beats (40, 3) and the semicolon wins.
            const std::pair<int, qsizetype> score{times, fields};
            if (score > bestScore) {
                bestScore = score;
                best = d;
            }
        }
    }
    return best;
}

bool readCsv(const QByteArray &bytes, const QString &name, ImportTable &table, std::vector<RawRow> &rows,
             ImportFileError *error)
{
    // UTF-16 is refused on its byte-order mark alone, before any decoding is tried.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return fail(error, Text::notTable(name, QStringLiteral("it is text in UTF-16, which cannot be read here")),
                    QStringLiteral("A UTF-16 byte-order mark."));
    // A NUL byte in the first 4096 bytes marks the file as binary.
    if (bytes.first(std::min<qsizetype>(bytes.size(), 4096)).contains('\0'))
        return fail(error, Text::notTable(name, QStringLiteral("it holds binary data")),
                    QStringLiteral("A NUL byte in the first 4 KB."));

    QString text;
    static const QByteArray bom("\xEF\xBB\xBF");
    if (bytes.startsWith(bom)) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        text = decoder.decode(QByteArrayView(bytes).sliced(3));
        table.encoding = QStringLiteral("UTF-8 with byte-order mark");
    } else {
        QStringDecoder decoder(QStringDecoder::Utf8);
        text = decoder.decode(bytes);
        // Windows-1252 is tried only when the whole file is not valid UTF-8.
        if (!decoder.hasError()) {
            table.encoding = QStringLiteral("UTF-8");
        } else if (auto cp = decodeCp1252(bytes)) {
            text = std::move(*cp);
            table.encoding = QStringLiteral("Windows-1252");
        } else {
            return fail(error, Text::notTable(name, QStringLiteral("it is not text")),
                        QStringLiteral("Neither UTF-8 nor Windows-1252."));
        }
    }
    // Runs after either decoding, so text read as Windows-1252 passes the same control-character
    // check.
    if (!looksLikeText(text))
        return fail(error, Text::notTable(name, QStringLiteral("it holds binary data")),
                    QStringLiteral("Control characters in the %1 text.").arg(table.encoding));

    table.format = kCsv;
    table.delimiter = detectDelimiter(text);
    CsvSplitter split(text, table.delimiter);
    QStringList record;
    qint64 fileRow = 0;
    // fileRow counts every record, blank ones too. The check comes before storing, so the record
    // after the millionth makes the file fail.
    while (split.next(record)) {
        if (fileRow >= kMaxRows)
            return fail(error, Text::tooLarge(name));
        if (!isBlank(record))
            rows.push_back({fileRow, record});
        ++fileRow;
    }
    // Checked only after every record has been split. The index counts records, not lines, so a
    // quoted field that spans lines is one record.
    if (split.unclosedAt() >= 0)
        return fail(error, Text::unclosedQuote(name, split.unclosedAt()));
    return true;
}

// ---- OpenDocument spreadsheet -----------------------------------------------------------------

const QString kTableNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString kOfficeNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString kTextNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");

// A repeat count as written, at least 1; absurd counts are held to what the caps can use.
qint64 repeatCount(const QXmlStreamAttributes &attrs, const QString &name)
{
    // A missing, unreadable or non-positive count means 1. The cap at 1e9 keeps later sums such as
    // m_row += repeat small, while the loops using the count also stop at kMaxCells or kMaxRows.
    bool ok = false;
    const qint64 n = attrs.value(kTableNs, name).toLongLong(&ok);
    if (!ok || n < 1)
        return 1;
    return std::min<qint64>(n, 1'000'000'000);
}

class OdsReader {
public:
    // m_wanted is the sheet's index from 0; the other sheets are skipped but their names are still
    // collected.
    OdsReader(const QByteArray &xml, int wanted) : m_xml(xml), m_wanted(wanted) {}

    QStringList sheets;
    std::vector<RawRow> rows;
    bool tooManyRows = false;

    // False when the XML is not well formed; errorString() says where.
    bool read()
    {
        // Every table element adds its name to `sheets`, so after a pass the caller can tell
        // whether the wanted index exists.
        while (!m_xml.atEnd() && !tooManyRows) {
            m_xml.readNext();
            if (!m_xml.isStartElement() || m_xml.name() != u"table" || m_xml.namespaceUri() != kTableNs)
                continue;
            sheets << m_xml.attributes().value(kTableNs, QLatin1String("name")).toString();
            // sheets.size() - 1 is this sheet's own index.
            if (sheets.size() - 1 == m_wanted)
                readSheet();
            else
                m_xml.skipCurrentElement();
        }
        return !m_xml.hasError();
    }
    QString errorString() const
    {
        return QStringLiteral("content.xml, line %1: %2").arg(m_xml.lineNumber()).arg(m_xml.errorString());
    }

private:
    // Rows may stand in header-row, row-group and rows elements; all are read in order.
    void readSheet()
    {
        // `depth` counts the row-container elements still open; an end element met at depth 0 is
        // the end of the table itself.
        int depth = 0;
        while (!m_xml.atEnd() && !tooManyRows) {
            m_xml.readNext();
            if (m_xml.isStartElement()) {
                if (m_xml.namespaceUri() == kTableNs && m_xml.name() == u"table-row")
                    readRow();
                else if (m_xml.namespaceUri() == kTableNs &&
                         (m_xml.name() == u"table-header-rows" || m_xml.name() == u"table-row-group" ||
                          m_xml.name() == u"table-rows"))
                    ++depth;
                else
                    m_xml.skipCurrentElement();
            } else if (m_xml.isEndElement()) {
                if (depth == 0)
                    return;
                --depth;
            }
        }
    }

    // Empty cells and rows are only counted until something follows them, so the million empty
    // columns and rows a spreadsheet writes after its last cell cost nothing.
    void readRow()
    {
        // The number of identical rows this one element stands for.
        const qint64 repeat = repeatCount(m_xml.attributes(), QStringLiteral("number-rows-repeated"));
        QStringList cells;
        qint64 pendingEmpty = 0;
        while (m_xml.readNextStartElement()) {
            if (m_xml.namespaceUri() != kTableNs ||
                (m_xml.name() != u"table-cell" && m_xml.name() != u"covered-table-cell")) {
                m_xml.skipCurrentElement();
                continue;
            }
            const qint64 times = repeatCount(m_xml.attributes(), QStringLiteral("number-columns-repeated"));
            const QString text = readCell();
            // Empty cells are only counted and are written out only when a non-empty cell follows.
            // So "a", then three empty cells, then "b" gives a, "", "", "", b, while "a" followed
            // by 16,000 empty cells gives just "a". A cell of spaces only is not empty here.
            if (text.isEmpty()) {
                pendingEmpty = std::min<qint64>(pendingEmpty + times, kMaxCells);
                continue;
            }
            for (; pendingEmpty > 0 && cells.size() < kMaxCells; --pendingEmpty)
                cells.append(QString());
            pendingEmpty = 0;
            for (qint64 t = 0; t < times && cells.size() < kMaxCells; ++t)
                cells.append(text);
        }
        // A blank row stores nothing but still moves m_row on by its repeat count, so the stored
        // rows keep their sheet positions. The million blank rows after the last data never reach
        // the kMaxRows check.
        if (isBlank(cells)) {
            m_row += repeat;
            return;
        }
        // A repeated non-blank row is stored once per repeat, each copy with its own row number,
        // until kMaxRows is reached.
        for (qint64 r = 0; r < repeat; ++r) {
            if (m_row >= kMaxRows) {
                tooManyRows = true;
                return;
            }
            rows.push_back({m_row++, cells});
        }
    }

    // The cell's value as the table gives it: a date's day, a number's value, else its text.
    QString readCell()
    {
        // Copied before the children are read, because the stream reader moves past the cell's
        // start element.
        const QXmlStreamAttributes attrs = m_xml.attributes();
        const QStringView type = attrs.value(kOfficeNs, QLatin1String("value-type"));
        QString value;
        bool typed = false;
        if (type == u"date") {
            // Keeps the date part before any time, in year-month-day form, which ParseImportDate
            // reads through its dash branch.
            value = attrs.value(kOfficeNs, QLatin1String("date-value")).left(10).toString();
            typed = true;
        } else if (type == u"float" || type == u"currency" || type == u"percentage") {
            value = attrs.value(kOfficeNs, QLatin1String("value")).toString();
            typed = true;
        }
        QString text;
        bool first = true;
        while (m_xml.readNextStartElement()) {
            if (m_xml.namespaceUri() == kTextNs && m_xml.name() == u"p") {
                // Several paragraphs in one cell are joined with line breaks.
                if (!first)
                    text += u'\n';
                first = false;
                readParagraph(text);
            } else {
                m_xml.skipCurrentElement(); // comments (office:annotation) and drawings
            }
        }
        // A typed cell gives its stored value, not its shown text, so a currency cell yields the
        // bare number without symbol or grouping. The paragraphs are still read so the reader ends
        // at the cell's end.
        if (typed)
            return value;
        if (text.size() > kMaxCellChars)
            text.truncate(kMaxCellChars);
        return text;
    }

    // A paragraph's text with its spaces, tabs and line breaks; spans and links give their text.
    void readParagraph(QString &text)
    {
        // `depth` counts nested elements such as spans; the end element met at depth 0 closes the
        // paragraph.
        int depth = 0;
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isCharacters()) {
                // Text is appended while the cell is at most at the cap, so one chunk may pass it;
                // readCell cuts the result afterwards.
                if (text.size() <= kMaxCellChars)
                    text += m_xml.text();
            } else if (m_xml.isStartElement()) {
                const QStringView name = m_xml.name();
                const bool textNs = m_xml.namespaceUri() == kTextNs;
                if (textNs && name == u"s") {
                    bool ok = false;
                    qint64 n = m_xml.attributes().value(kTextNs, QLatin1String("c")).toLongLong(&ok);
                    if (!ok || n < 1)
                        n = 1;
                    // The run of spaces is held to the room left under the cap plus one, so a huge
                    // count in text:c cannot blow up the string.
                    n = std::min<qint64>(n, std::max<qint64>(0, kMaxCellChars + 1 - text.size()));
                    text += QString(n, u' ');
                    m_xml.skipCurrentElement();
                } else if (textNs && name == u"tab") {
                    text += u'\t';
                    m_xml.skipCurrentElement();
                } else if (textNs && name == u"line-break") {
                    text += u'\n';
                    m_xml.skipCurrentElement();
                } else if ((textNs && name == u"note") || m_xml.namespaceUri() == kOfficeNs) {
                    m_xml.skipCurrentElement(); // a note or comment is not the cell's text
                } else {
                    ++depth;
                }
            } else if (m_xml.isEndElement()) {
                if (depth == 0)
                    return;
                --depth;
            }
        }
    }

    QXmlStreamReader m_xml;
    int m_wanted;
    qint64 m_row = 0;
};

// An entry of the archive, or nothing when it is missing; `tooLarge` when it passes `limit`
// bytes as it comes out (the sizes the archive states are not trusted).
std::optional<QByteArray> readEntry(zip_t *zip, const char *entry, qint64 limit, bool *tooLarge)
{
    // Returns nothing, leaving *tooLarge untouched, when the entry is missing or fails to read.
    zip_file_t *f = zip_fopen(zip, entry, 0);
    if (!f)
        return std::nullopt;
    QByteArray data;
    zip_stat_t st;
    // The size the archive states is used only to reserve memory, and never more than `limit`.
    if (zip_stat(zip, entry, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
        data.reserve(static_cast<qsizetype>(std::min<zip_uint64_t>(st.size, limit)));
    char buffer[65536];
    for (;;) {
        const zip_int64_t got = zip_fread(f, buffer, sizeof buffer);
        if (got < 0) {
            zip_fclose(f);
            return std::nullopt;
        }
        if (got == 0)
            break;
        // Checked before appending, so `data` never grows past `limit`, whatever the archive
        // claims.
        if (data.size() + got > limit) {
            *tooLarge = true;
            zip_fclose(f);
            return std::nullopt;
        }
        data.append(buffer, got);
    }
    zip_fclose(f);
    return data;
}

bool readOds(const QString &path, const QString &name, int sheet, ImportTable &table, std::vector<RawRow> &rows,
             ImportFileError *error)
{
    int code = 0;
    // On failure libzip gives only an error code, which is turned into text for the details.
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!zip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        const QString why = QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        return fail(error, Text::notTable(name, QStringLiteral("it is a damaged zip archive")), why);
    }
    // Discards the archive on every return below; it is only read, never written.
    struct Closer {
        zip_t *z;
        ~Closer() { zip_discard(z); }
    } closer{zip};

    bool tooLarge = false;
    // A real spreadsheet's mimetype entry is tiny, so 1 KB is enough; its content must begin with
    // the spreadsheet type.
    const auto mimetype = readEntry(zip, "mimetype", 1024, &tooLarge);
    if (!mimetype || !mimetype->trimmed().startsWith("application/vnd.oasis.opendocument.spreadsheet")) {
        // Only chooses the wording: an Excel workbook is named as such, any other zip is called an
        // archive without a spreadsheet.
        const bool excel = zip_name_locate(zip, "xl/workbook.xml", 0) >= 0;
        return fail(error,
                    Text::notTable(name, excel ? QStringLiteral("it is an Excel workbook, which cannot be read here")
                                               : QStringLiteral("it is a zip archive without a spreadsheet in it")),
                    mimetype ? QStringLiteral("mimetype: %1").arg(QString::fromUtf8(mimetype->left(100)))
                             : QStringLiteral("No mimetype entry."));
    }
    tooLarge = false;
    const auto content = readEntry(zip, "content.xml", kMaxContentBytes, &tooLarge);
    // Tested before `content`, because both an oversized entry and a missing one return nothing.
    if (tooLarge)
        return fail(error,
                    QStringLiteral("The spreadsheet %1 is too large to import: its content unpacks to more than "
                                   "200 MB. Save the rows you need in a smaller file and import that.")
                        .arg(name),
                    QStringLiteral("content.xml is larger than %1 bytes uncompressed.").arg(kMaxContentBytes));
    if (!content)
        return fail(error, Text::notTable(name, QStringLiteral("its content could not be unpacked")),
                    QString::fromUtf8(zip_strerror(zip)));

    table.format = kOds;
    // A second pass needs a new reader, because the stream reader only reads forward.
    auto reader = std::make_unique<OdsReader>(*content, sheet);
    bool ok = reader->read();
    // A sheet index out of range falls back to the first sheet, but only after a pass that
    // succeeded and found at least one sheet. A file without sheets ends with no rows and fails
    // later as holding only blank rows.
    if (ok && !reader->tooManyRows && (sheet < 0 || sheet >= reader->sheets.size()) && !reader->sheets.isEmpty()) {
        sheet = 0; // no such sheet: the first
        reader = std::make_unique<OdsReader>(*content, sheet);
        ok = reader->read();
    }
    if (reader->tooManyRows)
        return fail(error, Text::tooLarge(name));
    if (!ok)
        return fail(error, Text::notTable(name, QStringLiteral("its content is damaged")), reader->errorString());
    table.sheets = reader->sheets;
    // Records the sheet actually read, which may differ from the one asked for.
    table.sheet = sheet;
    rows = std::move(reader->rows);
    return true;
}

// The last column (counting from 1) that holds something.
qsizetype filledWidth(const QStringList &cells)
{
    // Trailing cells that hold nothing are not counted: "a", "", "b", "" gives 3.
    for (qsizetype i = cells.size(); i > 0; --i)
        if (hasText(cells[i - 1]))
            return i;
    return 0;
}

qsizetype filledCount(const QStringList &cells)
{
    return std::count_if(cells.begin(), cells.end(), hasText);
}

// The heading row: the first with two cells or more filled that reaches as far as most of the
// rows after it (an account's details above a statement's columns are narrower than the
// columns; one longer row among the data does not count); without one, the first row.
size_t headingIndex(const std::vector<RawRow> &rows)
{
    // Up to this many rows after a candidate are compared with it.
    constexpr size_t kLookAhead = 10;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (filledCount(rows[i].cells) < 2)
            continue;
        std::map<qsizetype, int> widths;
        for (size_t j = i + 1; j < rows.size() && j <= i + kLookAhead; ++j)
            ++widths[filledWidth(rows[j].cells)];
        // The map runs from narrow to wide and only a strictly higher count replaces `usual`, so a
        // tie keeps the narrower width.
        qsizetype usual = 0; // the width most of them have, the narrower of equals
        int most = 0;
        for (const auto &[width, times] : widths)
            if (times > most) {
                most = times;
                usual = width;
            }
        // Example: an account line of 2 filled cells above columns 5 wide fails 2 >= 5 and is
        // passed over; the column headings, 5 wide, pass. The last row has no rows after it, so
        // `usual` is 0 and it passes if two of its cells are filled.
        if (filledWidth(rows[i].cells) >= usual)
            return i;
    }
    // No row has two filled cells: the first stored row is taken as the headings.
    return 0;
}

} // namespace

std::optional<ImportTable> ReadImportFile(const QString &path, int sheet, ImportFileError *error)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(error, Text::unreadable(name), file.errorString());
        return std::nullopt;
    }
    ImportTable table;
    table.fileName = path;
    std::vector<RawRow> rows;
    // peek does not consume, so readAll below still gets the whole file.
    const QByteArray start = file.peek(4);
    if (start.isEmpty()) {
        fail(error, Text::empty(name));
        return std::nullopt;
    }
    if (start.startsWith("PK\x03\x04")) {
        // libzip opens the file again by its path, so this handle is no longer needed.
        file.close();
        if (!readOds(path, name, sheet, table, rows, error))
            return std::nullopt;
    } else {
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            fail(error, Text::unreadable(name), file.errorString());
            return std::nullopt;
        }
        if (!readCsv(bytes, name, table, rows, error))
            return std::nullopt;
    }
    // Both readers keep only non-blank rows, so empty here means the file held nothing but blanks.
    if (rows.empty()) {
        fail(error, Text::noRows(name));
        return std::nullopt;
    }

    const size_t h = headingIndex(rows);
    table.headingRow = static_cast<int>(rows[h].fileRow);
    // The widest filled width among the heading and every row after it.
    qsizetype width = filledWidth(rows[h].cells);
    for (size_t i = h + 1; i < rows.size(); ++i)
        width = std::max(width, filledWidth(rows[i].cells));
    // A data row wider than the headings keeps its cells: the extra columns have blank headings.
    for (qsizetype c = 0; c < width; ++c)
        table.headings << (c < rows[h].cells.size() ? rows[h].cells[c].trimmed() : QString());
    table.rows.reserve(rows.size() - h - 1);
    for (size_t i = h + 1; i < rows.size(); ++i) {
        QStringList cells = std::move(rows[i].cells);
        // Every row's filled width is at most `width`, so only blank cells are cut here.
        if (cells.size() > width)
            cells.resize(width);
        while (cells.size() < width)
            cells.append(QString());
        table.rows.push_back(std::move(cells));
    }
    // The file rows between the heading and the last stored row that were not stored. Example:
    // heading at 2, last row at 10 and 6 rows stored gives 10 - 2 - 6 = 2. Blank rows above the
    // heading or after the last row are not counted.
    table.skippedBlankRows = static_cast<int>(rows.back().fileRow - rows[h].fileRow - (rows.size() - 1 - h));
    return table;
}

// ---- Values ------------------------------------------------------------------------------------

namespace {

// Full month names or their first three letters, in any case, plus "sept"; text shorter than three
// letters gives 0.
int monthFromName(QStringView name)
{
    static const char *const names[] = {"january", "february", "march",     "april",   "may",      "june",
                                        "july",    "august",   "september", "october", "november", "december"};
    const QString lower = name.toString().toLower();
    if (lower.size() < 3)
        return 0;
    for (int m = 0; m < 12; ++m) {
        const QString full = QString::fromLatin1(names[m]);
        if (lower == full || lower == full.left(3) || (m == 8 && lower == u"sept"))
            return m + 1;
    }
    return 0;
}

bool allDigits(QStringView s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

// The first separator, in the order slash, dash, dot, space, that splits the text into exactly
// three parts is used. Year-first is read only with dashes and a 4-digit first part; every other
// form is day, month, year.
std::optional<QDate> ParseImportDate(const QString &text)
{
    const QString s = text.trimmed();
    QStringList parts;
    QChar separator;
    for (QChar sep : {QChar(u'/'), QChar(u'-'), QChar(u'.'), QChar(u' ')}) {
        parts = s.split(sep);
        if (parts.size() == 3) {
            separator = sep;
            break;
        }
    }
    if (parts.size() != 3)
        return std::nullopt;
    const QString &a = parts[0], &b = parts[1], &c = parts[2];
    int year = 0, month = 0, day = 0;
    // Year-month-day with dashes, e.g. YYYY-MM-DD; spreadsheet dates come through here.
    if (separator == u'-' && a.size() == 4 && allDigits(a) && allDigits(b) && allDigits(c) && b.size() <= 2 &&
        c.size() <= 2) {
        year = a.toInt();
        month = b.toInt();
        day = c.toInt();
    } else {
        // Day first: 1-2 digits for the day and 2 or 4 for the year. A numeric month may not stand
        // between spaces, and a month name may not stand between slashes or dots.
        if (!allDigits(a) || a.size() > 2 || !allDigits(c) || (c.size() != 2 && c.size() != 4))
            return std::nullopt;
        day = a.toInt();
        if (allDigits(b)) {
            if (b.size() > 2 || separator == u' ')
                return std::nullopt;
            month = b.toInt();
        } else {
            month = monthFromName(b);
            if (separator == u'/' || separator == u'.')
                return std::nullopt;
        }
        year = c.toInt();
        // Two-digit years below 70 fall in the 2000s, the rest in the 1900s: 69 becomes 2069 and
        // 70 becomes 1970.
        if (c.size() == 2)
            year += year < 70 ? 2000 : 1900;
    }
    // An unknown month name (0) or an impossible day, such as a month-first 03/25 giving month 25,
    // fails here.
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// One debit or credit mark is read: a trailing CR or DR, enclosing parentheses, or a trailing
// minus. Each one except CR makes the amount negative, so "(12.50)" and "12.50 DR" both give
// -12.50.
std::optional<Money> ParseImportAmount(const QString &text)
{
    QString s = text.trimmed();
    bool debit = false;
    int marks = 0;
    // Needs more than two characters, so the text "CR" alone is not stripped down to nothing.
    if (s.size() > 2) {
        const QString tail = s.right(2).toUpper();
        if (tail == u"CR" || tail == u"DR") {
            debit = tail == u"DR";
            ++marks;
            s = s.chopped(2).trimmed();
        }
    }
    if (s.startsWith(u'(') && s.endsWith(u')')) {
        debit = true;
        ++marks;
        s = s.sliced(1, s.size() - 2).trimmed();
    }
    if (s.endsWith(u'-')) {
        debit = true;
        ++marks;
        s.chop(1);
        s = s.trimmed();
    }
    // A sign at the front is read below; it may not stand beside another mark.
    const bool signed_ = s.startsWith(u'-') || s.startsWith(u'+') || s.startsWith(QStringLiteral("£-")) ||
                         s.startsWith(QStringLiteral("£+"));
    // Two marks, or a mark beside a leading sign, make the sign ambiguous, so "(12.50)-" gives
    // nothing.
    if (marks > 1 || (marks == 1 && signed_))
        return std::nullopt;
    const qsizetype dot = s.indexOf(u'.');
    // More than two digits after the first dot are refused, e.g. "1.005".
    if (dot >= 0 && s.size() - dot - 1 > 2)
        return std::nullopt;
    auto money = Money::parse(s);
    if (!money)
        return std::nullopt;
    return debit ? -*money : *money;
}

} // namespace quill
