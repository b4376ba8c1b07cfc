/*
 * Exports every register table, either as one OpenDocument spreadsheet or as a folder of CSV files
 * with one file per table. ExportRegister asks the user for the kind and the destination, calls
 * WriteRegisterOds or WriteRegisterCsv, and reports the outcome through the session's prompter.
 * Both writers list the tables and count their rows with ReadTables, then stream each table in
 * rowid order through RowStream. ReadCell turns each value into a Cell by its column's type, and
 * the cell is appended to an Output buffer that writes to the file in 1 MiB pieces. Steps counts
 * rows and asks the progress callback every 1024 rows whether to go on, and Staging writes each
 * file under a temporary name, renaming them into place only at commit and removing leftovers
 * otherwise. For a spreadsheet, content.xml is first written to a temporary file of its own and
 * then packed with libzip.
 */
#include "engine/admin/ExportRegister.h"
#include "engine/core/OdsPackage.h"
#include "engine/claims/ClaimSpreadsheet.h"
#include "engine/core/CsvWriter.h"
#include "engine/core/Database.h"
#include "engine/core/FileFailure.h"
#include "engine/core/Format.h"
#include "engine/core/Money.h"
#include "engine/core/QuillError.h"
#include "engine/core/Session.h"
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>
#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <zip.h>

namespace quill {

namespace {

// A column's name and declared field type, as db.fields gives them; the type decides how ReadCell
// renders each value of the column.
struct Column {
    QString name;
    FieldType type = FieldType::Text;
};

// A register table with its columns in db.fields order and its row count, taken before any row is
// written and used as the progress total.
struct Table {
    QString name;
    std::vector<Column> columns;
    qint64 rows = 0;
};

// One value of a row as it is written out. Read straight from SQLite's UTF-8 without a QString a
// value: a register has millions of them.
struct Cell {
    // The kind tells a writer which views to read: Text and Number use text, Money uses shown and
    // value, and Date uses text (the stored form) and shown.
    enum class Kind { Empty, Text, Number, Money, Date };
    Kind kind = Kind::Empty;
    // Text: the text (as stored, valid until the next row); Number: as SQLite writes it;
    // Date: yyyy-mm-dd as stored.
    QByteArrayView text;
    // Money: as shown (two decimals) and its value ("1234.5"); Date: as shown (dd/mm/yyyy).
    QByteArrayView shown, value;

    // shown and value point into these buffers, into exact, into string literals or into the
    // current row's bytes, so they hold only while the Cell lives and until the next ReadCell or
    // row; a copied Cell would still point at the original's buffers.
    char shownBuffer[32];
    char valueBuffer[32];
    QByteArray exact; // money beyond whole pence, shown and valued alike
};

// Parses `count` ASCII digits of `b` starting at `from` into *out, e.g. "0312" gives 312; any
// non-digit returns false and leaves *out untouched. `b` must hold from + count bytes, which
// ReadCell ensures by checking the size first.
bool Digits(QByteArrayView b, qsizetype from, qsizetype count, int *out)
{
    int n = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        if (b[i] < '0' || b[i] > '9')
            return false;
        n = n * 10 + (b[i] - '0');
    }
    *out = n;
    return true;
}

// Money with two decimals ("-1234.50") and as a spreadsheet value ("-1234.5"), or every decimal it
// holds when it is not a whole number of pence, so nothing is lost.
void MoneyCell(qint64 units, Cell &cell)
{
    cell.kind = Cell::Kind::Money;
    // An amount that is not a multiple of 100 units holds more than whole pence, so
    // SpreadsheetNumber writes every decimal and both forms share that one text.
    if (units % 100 != 0) {
        cell.exact = SpreadsheetNumber(Money::fromUnits(units)).toLatin1();
        cell.shown = cell.value = cell.exact;
        return;
    }
    // The magnitude is computed in unsigned arithmetic so the most negative qint64 does not
    // overflow on negation; e.g. units = -500 gives 499 + 1 = 500.
    const quint64 a = units < 0 ? quint64(-(units + 1)) + 1 : quint64(units);
    const quint64 pounds = a / Money::kScale;
    const int pence = int((a % Money::kScale) / 100);
    char *p = cell.shownBuffer;
    if (units < 0)
        *p++ = '-';
    // The digits are bounded at 24 bytes, which leaves room in the 32-byte buffer for the point
    // and the two pence digits.
    p = std::to_chars(p, cell.shownBuffer + 24, pounds).ptr;
    // The length of the sign and pounds, reused below as the start of the spreadsheet value.
    const qsizetype whole = p - cell.shownBuffer;
    *p++ = '.';
    *p++ = char('0' + pence / 10);
    *p++ = char('0' + pence % 10);
    cell.shown = QByteArrayView(cell.shownBuffer, p - cell.shownBuffer);
    // The value drops trailing zero pence digits: shown "-12.50" gives value "-12.5", "7.00" gives
    // "7", and "3.05" stays "3.05".
    std::memcpy(cell.valueBuffer, cell.shownBuffer, size_t(whole));
    qsizetype size = whole;
    if (pence != 0) {
        cell.valueBuffer[size++] = '.';
        cell.valueBuffer[size++] = char('0' + pence / 10);
        if (pence % 10 != 0)
            cell.valueBuffer[size++] = char('0' + pence % 10);
    }
    cell.value = QByteArrayView(cell.valueBuffer, size);
}

// A value read by the type of its column. A value stored other than its column says (a damaged
// row) is written as the text it holds, never dropped.
void ReadCell(const RowStream &r, int c, FieldType type, Cell &cell)
{
    // NULL is an empty cell whatever the column's type.
    if (r.isNull(c)) {
        cell.kind = Cell::Kind::Empty;
        return;
    }
    // The storage kind SQLite reports; each column type accepts only the kinds it expects, and
    // anything else falls through to plain text at the end.
    const RowStream::Kind kind = r.kind(c);
    switch (type) {
    case FieldType::YesNo:
        // Nonzero is "Yes" and zero is "No"; the views point at string literals, so they outlive
        // the row.
        if (kind == RowStream::Kind::Integer) {
            cell.kind = Cell::Kind::Text;
            cell.text = r.integer(c) != 0 ? QByteArrayView("Yes") : QByteArrayView("No");
            return;
        }
        break;
    case FieldType::Currency:
        if (kind == RowStream::Kind::Integer)
            return MoneyCell(r.integer(c), cell);
        break;
    case FieldType::Long:
    case FieldType::Integer:
    case FieldType::Counter:
    case FieldType::Single:
        // Whole-number types accept only integers, while Single accepts reals too; the bytes as
        // SQLite renders them become the number unchanged.
        if (kind == RowStream::Kind::Integer || (type == FieldType::Single && kind == RowStream::Kind::Real)) {
            cell.kind = Cell::Kind::Number;
            cell.text = r.bytes(c);
            return;
        }
        break;
    case FieldType::Date:
        if (kind == RowStream::Kind::Text) {
            const QByteArrayView b = r.bytes(c);
            int y = 0, m = 0, d = 0;
            // Only a well-formed calendar date counts: ten bytes, dashes at the fifth and eighth
            // positions, digits elsewhere, and QDate::isValid rejecting impossible values such as
            // month 13.
            if (b.size() == 10 && b[4] == '-' && b[7] == '-' && Digits(b, 0, 4, &y) && Digits(b, 5, 2, &m) &&
                Digits(b, 8, 2, &d) && QDate::isValid(y, m, d)) {
                cell.kind = Cell::Kind::Date;
                cell.text = b;
                char *p = cell.shownBuffer;
                // Reordered to dd/mm/yyyy for display, while text keeps the yyyy-mm-dd form for
                // the ODS date-value and for CSV.
                const char shown[10] = {b[8], b[9], '/', b[5], b[6], '/', b[0], b[1], b[2], b[3]};
                std::memcpy(p, shown, 10);
                cell.shown = QByteArrayView(p, 10);
                return;
            }
        }
        break;
    case FieldType::Text: break;
    }
    // Reached by Text columns and by any value stored other than its column's type, which is then
    // written as its stored bytes.
    cell.kind = Cell::Kind::Text;
    cell.text = r.bytes(c);
}

// One Table per name, in RegisterTables order; each count(*) runs before any row is streamed, so
// the progress totals are fixed up front.
std::vector<Table> ReadTables(Database &db)
{
    std::vector<Table> tables;
    for (const QString &name : RegisterTables(db)) {
        Table t;
        t.name = name;
        for (const FieldInfo &f : db.fields(name))
            t.columns.push_back({f.name, f.type});
        t.rows = db.scalar(QStringLiteral("SELECT count(*) FROM ") + Database::Quote(name)).toLongLong();
        tables.push_back(std::move(t));
    }
    return tables;
}

// The columns are listed explicitly in t.columns order, so column index c of the RowStream matches
// t.columns[c]; rows come out in rowid order.
QString SelectAll(const Table &t)
{
    QStringList columns;
    for (const Column &c : t.columns)
        columns << Database::Quote(c.name);
    return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
           Database::Quote(t.name) + QStringLiteral(" ORDER BY rowid");
}

// Counts the rows written and asks the caller, every so often, whether to go on.
class Steps {
public:
    // The total is at least 1, so a register with no rows never hands the callback a zero total.
    Steps(const ExportProgress &progress, qint64 total) : m_progress(progress), m_total(std::max<qint64>(total, 1)) {}
    // False once the caller has asked to stop.
    bool step()
    {
        // Only every 1024th row asks the caller: rows 1 to 1023 return true at once, and row 1024
        // calls tell.
        ++m_done;
        if ((m_done & 0x3ff) != 0)
            return true;
        return tell(m_done);
    }
    bool tell(qint64 done)
    {
        // Once stopped it stays stopped without asking again; ZipCancel reads the same flag while
        // libzip writes.
        if (m_stopped)
            return false;
        // An empty callback never stops the export, and done is capped at the total before it is
        // reported.
        if (m_progress && !m_progress(std::min(done, m_total), m_total))
            m_stopped = true;
        return !m_stopped;
    }
    qint64 done() const { return m_done; }
    qint64 total() const { return m_total; }
    bool stopped() const { return m_stopped; }

private:
    // Held by reference, so the callback must outlive the Steps; each writer builds its Steps from
    // its own parameter.
    const ExportProgress &m_progress;
    qint64 m_total;
    qint64 m_done = 0;
    bool m_stopped = false;
};

// Files made under temporary names beside their final ones and renamed into place only when every
// one is complete; whatever is left over when this goes (a failure, a stop) is removed.
class Staging {
public:
    // Removes every temporary name still listed: staged files that commit did not place and
    // unstaged ones such as the content file.
    ~Staging()
    {
        for (const QString &t : m_temps)
            QFile::remove(t);
        // commit clears m_madeFolder, so a folder that now holds the exported files is kept.
        if (!m_madeFolder.isEmpty())
            QDir().rmdir(m_madeFolder); // only when it was made for these files and is empty again
    }
    void madeFolder(const QString &folder) { m_madeFolder = folder; }
    // A temporary file beside `finalName`, open for writing; nullptr with error() set when it
    // cannot be made. `staged` says whether it is put in place by commit().
    std::unique_ptr<QFile> open(const QString &finalName, bool staged = true)
    {
        // The temporary name is "." plus the final file name plus ".XXXXXX", in the same folder,
        // so the later rename stays within one file system.
        const QFileInfo info(finalName);
        QTemporaryFile t(info.dir().filePath(QStringLiteral(".") + info.fileName() + QStringLiteral(".XXXXXX")));
        // The file survives the QTemporaryFile; its name is tracked in m_temps instead, which
        // removes it on failure.
        t.setAutoRemove(false);
        // errno is cleared so FileFailureReason sees only this call's error.
        errno = 0;
        if (!t.open()) {
            m_error = FileFailureReason(t, errno);
            return nullptr;
        }
        const QString name = t.fileName();
        // The temporary object is closed and the file reopened by name as a plain QFile that the
        // caller owns; Truncate empties it.
        t.close();
        // The name is listed before the reopen, so the destructor removes the file even when the
        // reopen fails.
        m_temps << name;
        if (staged)
            m_finals.insert(name, finalName);
        auto f = std::make_unique<QFile>(name);
        errno = 0;
        if (!f->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            m_error = FileFailureReason(*f, errno);
            return nullptr;
        }
        return f;
    }
    // Writes the rest of `f` out and closes it, on disk when `sync` (a file to be put in place: a
    // crash after the rename must not leave it empty); false with error() set when that fails.
    bool finish(QFile &f, bool sync = true)
    {
        // flush hands Qt's buffered bytes to the system, then fsync puts them on disk before the
        // file is renamed into place.
        errno = 0;
        if (!f.flush()) {
            m_error = FileFailureReason(f, errno);
            return false;
        }
        if (sync && ::fsync(f.handle()) != 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        f.close();
        return true;
    }
    // Removes a temporary at once and forgets it, so neither commit nor the destructor touches it
    // again.
    void discard(const QString &temp)
    {
        QFile::remove(temp);
        m_temps.removeAll(temp);
        m_finals.remove(temp);
    }
    void fail(const QString &why) { m_error = why; }
    // Puts every staged file in place, in the order they were made.
    bool commit()
    {
        // The final names already placed by this commit, removed again if a later rename fails.
        QStringList placed;
        // Iterates over a copy because m_temps loses each placed entry inside the loop.
        for (const QString &temp : QStringList(m_temps)) {
            const auto final = m_finals.constFind(temp);
            // Unstaged temporaries are skipped and stay listed for the destructor.
            if (final == m_finals.cend())
                continue;
            // QTemporaryFile creates its file readable by the owner only, so the final file is
            // given owner read-write and read for group and others.
            QFile::setPermissions(temp, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                            QFileDevice::ReadOther);
            // rename replaces an existing file of the final name in one step.
            if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(*final).constData()) != 0) {
                m_error = QString::fromLocal8Bit(std::strerror(errno));
                // What was already put in place goes too: all or nothing.
                for (const QString &p : placed)
                    QFile::remove(p);
                return false;
            }
            placed << *final;
            m_temps.removeAll(temp);
        }
        // Nothing is left for the destructor to undo besides unstaged temporaries.
        m_madeFolder.clear();
        return true;
    }
    QString error() const { return m_error; }

private:
    // Temporary names in the order they were made, which is the order commit places them.
    QStringList m_temps;
    // Temporary name to final name, only for files opened as staged.
    QHash<QString, QString> m_finals;
    QString m_madeFolder;
    QString m_error;
};

// Bytes gathered and handed to the file in large pieces.
class Output {
public:
    // The buffer is spilled only after a whole row once it reaches kChunk, so it can overshoot by
    // one row; the extra 4096 bytes of reserve cover short rows without regrowth.
    explicit Output(QFile &f) : m_file(f) { m_buffer.reserve(kChunk + 4096); }
    Output &operator<<(const char *text)
    {
        m_buffer += text;
        return *this;
    }
    Output &operator<<(const QByteArray &bytes)
    {
        m_buffer += bytes;
        return *this;
    }
    Output &operator<<(QByteArrayView bytes)
    {
        m_buffer.append(bytes);
        return *this;
    }
    // Lets the CSV writer append cells straight into the buffer.
    QByteArray &buffer() { return m_buffer; }
    Output &operator<<(const QString &text)
    {
        m_buffer += text.toUtf8();
        return *this;
    }
    // Hands a full buffer to the file; false once a write failed.
    bool spill()
    {
        // Below kChunk nothing is written; the result still reports any earlier failure.
        if (m_buffer.size() >= kChunk)
            return flush();
        return m_ok;
    }
    bool flush()
    {
        errno = 0;
        // After the first failure later writes are skipped and their bytes dropped, and m_errno
        // keeps the first failure's errno.
        if (m_ok && m_file.write(m_buffer) != m_buffer.size()) {
            m_ok = false;
            m_errno = errno;
        }
        m_buffer.clear();
        return m_ok;
    }
    int systemError() const { return m_errno; }

private:
    static constexpr qsizetype kChunk = 1 << 20;
    QFile &m_file;
    QByteArray m_buffer;
    bool m_ok = true;
    int m_errno = 0;
};

// An outcome of Failed carrying the reason shown to the user in the details.
RegisterExport Failed(const QString &why)
{
    RegisterExport r;
    r.outcome = RegisterExport::Outcome::Failed;
    r.error = why;
    return r;
}

// An outcome of Cancelled, used for a user's stop and for a dialog the user cancelled.
RegisterExport Stopped()
{
    RegisterExport r;
    r.outcome = RegisterExport::Outcome::Cancelled;
    return r;
}

// ---- OpenDocument ----

const char kNamespaces[] = " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
                           " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
                           " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
                           " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
                           " xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\""
                           " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
                           " office:version=\"1.2\"";

// Dates shown dd/mm/yyyy, money with two decimals, the heading row in bold.
const char kContentStyles[] =
    "<office:automatic-styles>"
    "<number:date-style style:name=\"Ndate\"><number:day number:style=\"long\"/><number:text>/</number:text>"
    "<number:month number:style=\"long\"/><number:text>/</number:text><number:year number:style=\"long\"/>"
    "</number:date-style>"
    "<number:number-style style:name=\"Nmoney\"><number:number number:decimal-places=\"2\" "
    "number:min-decimal-places=\"2\" number:min-integer-digits=\"1\"/></number:number-style>"
    "<style:style style:name=\"ceHead\" style:family=\"table-cell\"><style:text-properties "
    "fo:font-weight=\"bold\"/></style:style>"
    "<style:style style:name=\"ceDate\" style:family=\"table-cell\" style:data-style-name=\"Ndate\"/>"
    "<style:style style:name=\"ceMoney\" style:family=\"table-cell\" style:data-style-name=\"Nmoney\"/>"
    "</office:automatic-styles>";

// The body of styles.xml: the default cell font and size.
const char kStyles[] = "<office:styles><style:default-style style:family=\"table-cell\"><style:text-properties "
                       "style:font-name=\"Arial\" fo:font-size=\"10pt\"/></style:default-style>"
                       "<style:style style:name=\"Default\" style:family=\"table-cell\"/></office:styles>";

// Goes inside a double-quoted attribute, so double quotes are replaced on top of whatever
// SpreadsheetCellText does.
QString AttributeText(const QString &text)
{
    QString t = SpreadsheetCellText(text);
    t.replace(u'"', QStringLiteral("&quot;"));
    return t;
}

// A text as the paragraphs of a cell. A spreadsheet collapses runs of blanks and drops leading
// ones, so those are written as counted spaces; a line break starts a new paragraph, a tab is a tab.
QByteArray CellParagraphs(const QString &text)
{
    // A text with no doubled, leading or trailing spaces, line breaks or tabs becomes a single
    // paragraph as it stands.
    const QString t = SpreadsheetCellText(text);
    const bool plain = !t.contains(QStringLiteral("  ")) && !t.startsWith(u' ') && !t.endsWith(u' ') &&
                       !t.contains(u'\n') && !t.contains(u'\r') && !t.contains(u'\t');
    if (plain)
        return "<text:p>" + t.toUtf8() + "</text:p>";
    QString out = QStringLiteral("<text:p>");
    qsizetype i = 0;
    bool lineStart = true;
    while (i < t.size()) {
        const QChar c = t[i];
        if (c == u' ') {
            qsizetype n = 0;
            while (i + n < t.size() && t[i + n] == u' ')
                ++n;
            // Whether the run of spaces ends the text or a line.
            const bool lineEnd = i + n == t.size() || t[i + n] == u'\n' || t[i + n] == u'\r';
            qsizetype counted = n;
            // Inside a line one space stays literal and the rest are counted; at a line's start or
            // end all are counted. "a   b" gives "a", a space, a count of 2, then "b"; " x" gives
            // "<text:s/>x".
            if (!lineStart && !lineEnd) {
                out += u' ';
                --counted;
            }
            if (counted == 1)
                out += QStringLiteral("<text:s/>");
            else if (counted > 1)
                out += QStringLiteral("<text:s text:c=\"%1\"/>").arg(counted);
            i += n;
            lineStart = false;
            continue;
        }
        if (c == u'\r' || c == u'\n') {
            // CR LF is one line break; a lone CR or LF also is.
            if (c == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n')
                ++i;
            out += QStringLiteral("</text:p><text:p>");
            lineStart = true;
        } else if (c == u'\t') {
            out += QStringLiteral("<text:tab/>");
            lineStart = false;
        } else {
            out += c;
            lineStart = false;
        }
        ++i;
    }
    out += QStringLiteral("</text:p>");
    return out.toUtf8();
}

// Whether a stored text can go into a cell's paragraph byte for byte: plain ASCII (anything else is
// checked on the way through a QString, so a damaged byte cannot spoil the file), nothing to
// escape, no control character XML refuses, no blanks a spreadsheet would collapse.
bool PlainXmlText(QByteArrayView b)
{
    // An empty text, or one with a leading or trailing space, goes the long way through
    // CellParagraphs.
    if (b.isEmpty() || b.front() == ' ' || b.back() == ' ')
        return false;
    char previous = 0;
    for (const char ch : b) {
        const auto u = static_cast<unsigned char>(ch);
        // Bytes from 0x80 up (UTF-8 beyond ASCII), control bytes including tab and line breaks,
        // the XML specials & < >, and doubled spaces all send the text the long way.
        if (u < 0x20 || u >= 0x80 || ch == '&' || ch == '<' || ch == '>' || (ch == ' ' && previous == ' '))
            return false;
        previous = ch;
    }
    return true;
}

// A Number is written as both office:value and the shown text; a Money cell as its plain value
// with its two-decimal text under ceMoney; a Date as its stored form in office:date-value and
// dd/mm/yyyy shown under ceDate.
void OdsCell(Output &out, const Cell &cell)
{
    switch (cell.kind) {
    case Cell::Kind::Empty: out << "<table:table-cell/>"; return;
    case Cell::Kind::Text:
        out << "<table:table-cell office:value-type=\"string\">";
        if (PlainXmlText(cell.text))
            out << "<text:p>" << cell.text << "</text:p>";
        else
            out << CellParagraphs(QString::fromUtf8(cell.text));
        out << "</table:table-cell>";
        return;
    case Cell::Kind::Number:
        out << "<table:table-cell office:value-type=\"float\" office:value=\"" << cell.text << "\"><text:p>"
            << cell.text << "</text:p></table:table-cell>";
        return;
    case Cell::Kind::Money:
        out << "<table:table-cell table:style-name=\"ceMoney\" office:value-type=\"float\" office:value=\""
            << cell.value << "\"><text:p>" << cell.shown << "</text:p></table:table-cell>";
        return;
    case Cell::Kind::Date:
        out << "<table:table-cell table:style-name=\"ceDate\" office:value-type=\"date\" office:date-value=\""
            << cell.text << "\"><text:p>" << cell.shown << "</text:p></table:table-cell>";
        return;
    }
}

// content.xml, row by row, into `f`. False when stopped or a write failed.
bool WriteContent(Database &db, const std::vector<Table> &tables, QFile &f, Steps &steps, QString *error)
{
    // Each table becomes one sheet: a bold heading row of column names, then one row per record. A
    // stop returns false with `error` untouched; the caller tells it apart through
    // steps.stopped().
    Output out(f);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content" << kNamespaces << ">"
        << kContentStyles << "<office:body><office:spreadsheet>";
    for (const Table &t : tables) {
        // A single column element repeated for all the table's columns.
        out << "<table:table table:name=\"" << AttributeText(RegisterSheetName(t.name)) << "\">"
            << "<table:table-column table:number-columns-repeated=\"" << QByteArray::number(t.columns.size())
            << "\"/><table:table-row>";
        for (const Column &c : t.columns)
            out << "<table:table-cell table:style-name=\"ceHead\" office:value-type=\"string\">"
                << CellParagraphs(c.name) << "</table:table-cell>";
        out << "</table:table-row>";
        RowStream r(db, SelectAll(t));
        const int n = int(t.columns.size());
        // One Cell serves every row; its views into the row's bytes hold only until r.next().
        Cell cell;
        while (r.next()) {
            out << "<table:table-row>";
            for (int c = 0; c < n; ++c) {
                ReadCell(r, c, t.columns[size_t(c)].type, cell);
                OdsCell(out, cell);
            }
            out << "</table:table-row>";
            // The spill check and the progress step both run once per whole row.
            if (!out.spill()) {
                *error = FileFailureReason(f, out.systemError());
                return false;
            }
            if (!steps.step())
                return false;
        }
        out << "</table:table>";
    }
    out << "</office:spreadsheet></office:body></office:document-content>";
    if (!out.flush()) {
        *error = FileFailureReason(f, out.systemError());
        return false;
    }
    return true;
}

// Maps libzip's fraction into the second half of the work: with 1000 rows, from = span = 1000, so
// a fraction of 0.5 reports 1500 of 2000.
struct ZipWatch {
    Steps *steps;
    qint64 from;
    qint64 span;
};

// Called by libzip during zip_close as the archive is written.
void ZipProgress(zip_t *, double fraction, void *state)
{
    auto *w = static_cast<ZipWatch *>(state);
    w->steps->tell(w->from + qint64(fraction * double(w->span)));
}

// A nonzero return makes libzip cancel the close; it becomes 1 once the caller's callback has
// asked to stop in ZipProgress.
int ZipCancel(zip_t *, void *state)
{
    return static_cast<ZipWatch *>(state)->steps->stopped() ? 1 : 0;
}

// The package: the mimetype first and stored (a reader tells the kind of file from its first
// bytes), the manifest, content.xml from its file, styles.xml. False with `error` set on failure.
bool WritePackage(const QString &path, const QString &contentPath, ZipWatch &watch, QString *error)
{
    int code = 0;
    // ZIP_TRUNCATE lets libzip write over the empty temporary file that Staging already made.
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_TRUNCATE, &code);
    if (!za) {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        *error = QString::fromLocal8Bit(zip_error_strerror(&e));
        zip_error_fini(&e);
        return false;
    }
    const QByteArray styles = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles") +
                              kNamespaces + ">" + kStyles + "</office:document-styles>";
    // Reads the error text first, then zip_discard frees the archive without writing it.
    const auto failed = [&] {
        *error = QString::fromLocal8Bit(zip_strerror(za));
        zip_discard(za);
        return false;
    };
    struct Entry {
        const char *name;
        const QByteArray *bytes; // nullptr: content.xml, from its file
        bool stored;
    };
    // Order matters: the mimetype goes first and uncompressed.
    const Entry entries[] = {{"mimetype", &kOdsMimeType, true},
                             {"META-INF/manifest.xml", &kOdsManifest, false},
                             {"content.xml", nullptr, false},
                             {"styles.xml", &styles, false}};
    for (const Entry &e : entries) {
        // Buffer sources are not freed by libzip (freep 0), so their bytes must last until
        // zip_close; the content source reads the whole file (0, -1) at close.
        zip_source_t *part = e.bytes ? zip_source_buffer(za, e.bytes->constData(), zip_uint64_t(e.bytes->size()), 0)
                                     : zip_source_file(za, QFile::encodeName(contentPath).constData(), 0, -1);
        const zip_int64_t index = part ? zip_file_add(za, e.name, part, ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
            // A source that zip_file_add did not take is freed here.
            if (part)
                zip_source_free(part);
            return failed();
        }
        // The fastest deflate: a register's content is large and compresses well at any level.
        zip_set_file_compression(za, zip_uint64_t(index), e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 1);
    }
    // The callback runs at each change of at least 1%.
    zip_register_progress_callback_with_state(za, 0.01, ZipProgress, nullptr, &watch);
    zip_register_cancel_callback_with_state(za, ZipCancel, nullptr, &watch);
    // zip_close reads, compresses and writes everything, so progress and cancellation happen
    // during this call.
    if (zip_close(za) != 0)
        return failed();
    return true;
}

// ---- CSV ----

const QByteArray kByteOrderMark = "\xEF\xBB\xBF";

// An empty value is written as a quoted empty field. A Money cell uses its two-decimal form, and a
// Date stays yyyy-mm-dd.
void CsvCell(QByteArray &out, const Cell &cell)
{
    switch (cell.kind) {
    case Cell::Kind::Empty: out += "\"\""; return;
    case Cell::Kind::Text:
        // A text a spreadsheet would run as a formula is written after a quote mark, which it shows
        // as text; the ' is the usual sign of such a cell.
        if (!cell.text.isEmpty() &&
            (cell.text[0] == '=' || cell.text[0] == '+' || cell.text[0] == '-' || cell.text[0] == '@')) {
            CsvWriter::AppendField(out, QByteArray("'").append(cell.text));
            return;
        }
        CsvWriter::AppendField(out, cell.text);
        return;
    case Cell::Kind::Number:
    case Cell::Kind::Date: CsvWriter::AppendField(out, cell.text); return;
    case Cell::Kind::Money: CsvWriter::AppendField(out, cell.shown); return;
    }
}

} // namespace

// Donors first and Donations second, then the rest by name ignoring case; the stable sort keeps
// db.tables() order among names that differ only in case.
QStringList RegisterTables(Database &db)
{
    QStringList names = db.tables();
    const auto rank = [](const QString &n) {
        if (n.compare(QLatin1String("Donors"), Qt::CaseInsensitive) == 0)
            return 0;
        if (n.compare(QLatin1String("Donations"), Qt::CaseInsensitive) == 0)
            return 1;
        return 2;
    };
    std::stable_sort(names.begin(), names.end(), [&](const QString &a, const QString &b) {
        const int ra = rank(a), rb = rank(b);
        if (ra != rb)
            return ra < rb;
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

QString RegisterSheetName(const QString &table)
{
    QString name = table;
    for (QChar &c : name)
        if (QStringLiteral("[]*?:/\\").contains(c))
            c = u'_';
    return name;
}

RegisterExport WriteRegisterOds(Database &db, const QString &path, const ExportProgress &progress)
{
    // The total counts each row twice: once to write it, once for packing (see the comment below).
    const std::vector<Table> tables = ReadTables(db);
    qint64 rows = 0;
    for (const Table &t : tables)
        rows += t.rows;
    // The rows are the first half of the work, packing them the second.
    Steps steps(progress, 2 * rows);
    // The first report of zero lets the caller stop before any file is made.
    if (!steps.tell(0))
        return Stopped();
    Staging staging;
    QString contentPath;
    {
        // Unstaged: the content file is never renamed into place. It lies beside the target as
        // ".<name>.content.XXXXXX" and is removed by discard or by the destructor.
        const std::unique_ptr<QFile> content = staging.open(path + QStringLiteral(".content"), false);
        if (!content)
            return Failed(staging.error());
        contentPath = content->fileName();
        QString why;
        // A false result is a stop when the steps say so, otherwise a write failure with its
        // reason.
        if (!WriteContent(db, tables, *content, steps, &why))
            return steps.stopped() ? Stopped() : Failed(why);
        // No fsync: the content file is read back at once and never kept.
        if (!staging.finish(*content, false))
            return Failed(staging.error());
    }
    QString packagePath;
    {
        // Opened only to claim a temporary name beside `path`; the QFile closes at the end of the
        // block, before libzip writes the package there.
        const std::unique_ptr<QFile> package = staging.open(path);
        if (!package)
            return Failed(staging.error());
        packagePath = package->fileName();
    }
    ZipWatch watch{&steps, rows, rows};
    QString why;
    if (!WritePackage(packagePath, contentPath, watch, &why))
        return steps.stopped() ? Stopped() : Failed(why);
    // Once packed, the content file is no longer needed.
    staging.discard(contentPath);
    if (!steps.tell(2 * rows))
        return Stopped();
    {
        QFile package(packagePath);
        errno = 0;
        // Reopens the finished package so its bytes are synced to disk before commit renames it
        // over `path`.
        if (!package.open(QIODevice::ReadWrite) || !staging.finish(package))
            return Failed(staging.error().isEmpty() ? FileFailureReason(package, errno) : staging.error());
    }
    if (!staging.commit())
        return Failed(staging.error());
    RegisterExport r;
    r.outcome = RegisterExport::Outcome::Written;
    r.files << path;
    r.rows = rows;
    return r;
}

RegisterExport WriteRegisterCsv(Database &db, const QString &folder, const ExportProgress &progress)
{
    const std::vector<Table> tables = ReadTables(db);
    qint64 rows = 0;
    for (const Table &t : tables)
        rows += t.rows;
    // CSV has no packing step, so the total is the row count alone.
    Steps steps(progress, rows);
    if (!steps.tell(0))
        return Stopped();
    Staging staging;
    const QFileInfo where(folder);
    if (where.exists() && !where.isDir())
        return Failed(QStringLiteral("a file of that name is already there, and it is not a folder"));
    if (!where.exists()) {
        // mkpath also makes missing parents; only the folder itself is recorded, for the
        // destructor's rmdir on failure.
        if (!QDir().mkpath(folder))
            return Failed(QStringLiteral("the folder could not be made"));
        staging.madeFolder(folder);
    }
    const QDir dir(folder);
    QStringList files;
    for (const Table &t : tables) {
        // One file per table named by its sheet name; a file already there with that name is
        // replaced at commit.
        const QString name = dir.filePath(RegisterSheetName(t.name) + QStringLiteral(".csv"));
        const std::unique_ptr<QFile> f = staging.open(name);
        if (!f)
            return Failed(staging.error());
        Output out(*f);
        // The byte order mark lets spreadsheet programs read the file as UTF-8.
        out << kByteOrderMark;
        const int n = int(t.columns.size());
        for (int c = 0; c < n; ++c)
            out << CsvWriter::Field(t.columns[size_t(c)].name) << (c + 1 < n ? "," : "\r\n");
        RowStream r(db, SelectAll(t));
        Cell cell;
        while (r.next()) {
            for (int c = 0; c < n; ++c) {
                ReadCell(r, c, t.columns[size_t(c)].type, cell);
                CsvCell(out.buffer(), cell);
                out.buffer() += c + 1 < n ? QByteArrayView(",") : QByteArrayView("\r\n");
            }
            if (!out.spill())
                return Failed(FileFailureReason(*f, out.systemError()));
            if (!steps.step())
                return Stopped();
        }
        if (!out.flush())
            return Failed(FileFailureReason(*f, out.systemError()));
        // Each file is synced before the next table is started.
        if (!staging.finish(*f))
            return Failed(staging.error());
        files << name;
    }
    // The final report of the full total still gives the caller a last chance to stop before
    // anything is renamed into place.
    if (!steps.tell(rows))
        return Stopped();
    if (!staging.commit())
        return Failed(staging.error());
    RegisterExport r;
    r.outcome = RegisterExport::Outcome::Written;
    r.files = files;
    r.rows = rows;
    return r;
}

RegisterExport ExportRegister(Session &s, const ExportProgress &progress)
{
    // Yes chooses the spreadsheet, No a folder of CSV files, and Cancel stops.
    const Prompter::Answer kind =
        s.prompter->ask(ExportRegisterText::AskKind, Prompter::Buttons::YesNoCancel, Prompter::Icon::Question);
    if (kind == Prompter::Answer::Cancel)
        return Stopped();
    const bool ods = kind == Prompter::Answer::Yes;
    SaveFileRequest request;
    request.title = ods ? ExportRegisterText::OdsDialogTitle : ExportRegisterText::FolderDialogTitle;
    request.filter = ods ? ExportRegisterText::OdsFilter : ExportRegisterText::FolderFilter;
    request.defaultExtension = ods ? QStringLiteral("ods") : QString();
    request.proposedName = ods ? ExportRegisterText::ProposedOds : ExportRegisterText::ProposedFolder;
    // Only the spreadsheet asks before replacing; CSV files in an existing folder are replaced at
    // commit without a question.
    request.askBeforeReplace = ods;
    // With no file chooser, or a dialog cancelled, the export ends as Cancelled.
    const std::optional<QString> chosen = s.fileChooser ? s.fileChooser->chooseSaveFile(request) : std::nullopt;
    if (!chosen)
        return Stopped();

    RegisterExport r;
    try {
        // A QuillError from the database becomes Failed, with its details on a new line; any other
        // exception propagates.
        r = ods ? WriteRegisterOds(s.Db, *chosen, progress) : WriteRegisterCsv(s.Db, *chosen, progress);
    } catch (const QuillError &e) {
        r = Failed(e.userText() + (e.details().isEmpty() ? QString() : QStringLiteral("\n") + e.details()));
    }
    // Said through the session's prompter as it is now: a window may have put its own in place
    // while the rows were written.
    Prompter &p = *s.prompter;
    // The path is shown with the platform's own separators.
    const QString shown = QDir::toNativeSeparators(*chosen);
    switch (r.outcome) {
    case RegisterExport::Outcome::Written:
        p.message((ods ? QStringLiteral("The register was written to ") + shown
                       : QStringLiteral("The register was written to ") + QString::number(r.files.size()) +
                             QStringLiteral(" CSV files in ") + shown) +
                      QStringLiteral(": ") + Plural(r.rows, QStringLiteral("row"), QStringLiteral("rows")) +
                      QStringLiteral("."),
                  Prompter::Icon::Information);
        break;
    case RegisterExport::Outcome::Cancelled:
        p.message(ExportRegisterText::Cancelled, Prompter::Icon::Information);
        break;
    case RegisterExport::Outcome::Failed:
        p.detailedMessage(QStringLiteral("The register could not be written to ") + shown +
                              QStringLiteral(". Nothing was written there. Check that the folder exists, that you "
                                             "may save files in it and that the disk has room, then try again."),
                          r.error);
        break;
    }
    return r;
}

} // namespace quill
