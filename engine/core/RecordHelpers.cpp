/*
 * Builds the texts shown and written for donor records: names as surname, title and initials,
 * one-line addresses and fixed-width donor list lines. It also finds donors by typed prefixes,
 * looks up funds, checks dates (reporting through the session's prompter), capitalises words and
 * quotes CSV fields. The QSqlRecord overloads read columns by name and pass them to the text
 * forms. DonorListLines streams the Donors table through RowStream and builds each line in place,
 * to the same layout as DonorListText.
 */
#include "RecordHelpers.h"
#include "Database.h"
#include "Dates.h"
#include "Format.h"
#include "Session.h"
#include <QIODevice>

namespace quill {

QString Initials(const QString &text)
{
    QString out;
    bool atWordStart = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Only the space character splits words; a tab stays inside a word. Example: "john  paul"
        // gives "J P", because a run of spaces is one break.
        if (c == u' ') {
            atWordStart = true;
            continue;
        }
        if (!atWordStart)
            continue;
        atWordStart = false;
        if (!out.isEmpty())
            out += u' ';
        // A letter may be two UTF-16 units; keep it whole.
        const qsizetype len = (c.isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        out += text.mid(i, len).toUpper();
    }
    return out;
}

QString FormatDonorName(const QString &title, const QString &surname, const QString &firstNames)
{
    // Example: "Mrs", "Smith", "anne marie" give "Smith, Mrs A M". An empty title still keeps its
    // space: "Smith,  A M".
    return surname + QStringLiteral(", ") + title + u' ' + Initials(firstNames);
}

static QString text(const QSqlRecord &row, const char *name)
{
    const QVariant v = row.value(QLatin1String(name));
    // A NULL column, or a name the record lacks, reads as the empty text.
    return v.isNull() ? QString() : v.toString();
}

QString FormatDonorName(const QSqlRecord &row)
{
    return FormatDonorName(text(row, "Title"), text(row, "Surname"), text(row, "First Names"));
}

QString FormatAddress(const QString &line1, const QString &line2, const QString &line3, const QString &town,
                      const QString &postcode)
{
    QString out;
    for (const QString *line : {&line1, &line2, &line3})
        if (!line->isEmpty())
            out += *line + QStringLiteral(", ");
    // Example: "1 High St", "", "", "Leeds", "LS1 1AA" give "1 High St, Leeds  LS1 1AA"; empty
    // lines leave no stray comma.
    return out + town + QStringLiteral("  ") + postcode;
}

QString FormatAddress(const QSqlRecord &row)
{
    return FormatAddress(text(row, "Address Line 1"), text(row, "Address Line 2"), text(row, "Address Line 3"),
                         text(row, "Town or County"), text(row, "PostCode"));
}

QString DonorDisplayName(Database &db, qint32 donor)
{
    // The cached query is shared, so it is finished before returning, which leaves it ready for
    // the next caller.
    QSqlQuery &q =
        db.cached(QStringLiteral("SELECT [Surname],[First Names],[Title] FROM [Donors] WHERE [Donor Number] = ?"));
    db.run(q, {donor});
    QString out;
    if (q.next())
        out = FormatDonorName(q.value(2).toString(), q.value(0).toString(), q.value(1).toString());
    q.finish();
    return out;
}

QString DonorListText(qint32 number, bool oneOff, bool declaration, const QString &name, const QString &address)
{
    constexpr int kNameColumn = 32;
    QString line;
    line.reserve(16 + kNameColumn + address.size());
    line += FormatFixed(number, QStringLiteral("00000"));
    // One-off takes precedence: a one-off donor shows 1 whatever the declaration flag holds.
    line += oneOff ? QLatin1String(" 1 ") : declaration ? QLatin1String(" Y ") : QLatin1String(" N ");
    line += QLatin1String("   ");
    const QString cut = CutTo(name, kNameColumn);
    line += cut;
    // Pads the cut name to the 32-column field so that every address starts at the same column.
    line += QString(kNameColumn - cut.size(), u' ');
    line += address;
    return line;
}

std::vector<DonorListLine> DonorListLines(Database &db, int mode, const QString &sortOrder)
{
    QString sql = QStringLiteral(
        "SELECT [Donor Number], [One Off?], [Declaration?], [Title], [Surname], [First Names], "
        "[Address Line 1], [Address Line 2], [Address Line 3], [Town or County], [PostCode] FROM [Donors] ");
    // Any mode other than these two, AllDonors included, selects every donor.
    if (mode == OneOffDonorsOnly)
        sql += QStringLiteral("WHERE [One Off?] ");
    else if (mode == AllButOneOffDonors)
        sql += QStringLiteral("WHERE NOT [One Off?] ");
    // Any sortOrder other than exactly "Surname" sorts by donor number.
    sql += sortOrder == QLatin1String("Surname") ? QStringLiteral("ORDER BY [Surname],[First Names]")
                                                 : QStringLiteral("ORDER BY [Donor Number]");
    std::vector<DonorListLine> lines;
    // Reserves room for every donor, whatever the mode filters out, so the vector does not regrow
    // while the rows come in.
    lines.reserve(size_t(db.scalar(QStringLiteral("SELECT count(*) FROM [Donors]")).toLongLong()));
    RowStream q(db, sql);
    // The main window refills this list on every return to it, so each line is built in
    // one string, in place, rather than through the general helpers (the layout is
    // DonorListText's; the tests hold the two to the same text).
    constexpr qsizetype kNameColumn = 32;
    while (q.next()) {
        const qint32 number = qint32(q.integer(0));
        QString line;
        line.reserve(128);
        line += FormatFixed(number, QStringLiteral("00000"));
        // Each literal holds both the flag text and DonorListText's three-space gap, so one append
        // covers both.
        line += q.integer(1) != 0 ? QLatin1String(" 1    ") : q.integer(2) != 0 ? QLatin1String(" Y    ")
                                                                                 : QLatin1String(" N    ");
        const qsizetype nameStart = line.size();
        // The name is built in FormatDonorName's order (surname, title, initials) from columns 4,
        // 3 and 5.
        line += q.text(4);
        line += QLatin1String(", ");
        line += q.text(3);
        line += u' ';
        line += Initials(q.text(5));
        // The name field is 32 UTF-16 units: resize cuts a longer name or pads a shorter one with
        // spaces. When a long name's 32nd unit is a high surrogate, the cut stops one unit short.
        // A space is then added back, so the address still starts 32 units after the name.
        qsizetype nameEnd = nameStart + kNameColumn;
        if (line.size() > nameEnd && line[nameEnd - 1].isHighSurrogate())
            --nameEnd; // never cut a character in half
        line.resize(nameEnd, u' ');
        if (nameEnd < nameStart + kNameColumn)
            line += u' ';
        // Columns 6 to 8 are the address lines, each followed by ", " only when it is not empty,
        // as FormatAddress does.
        for (int i = 6; i <= 8; ++i) {
            const QString part = q.text(i);
            if (!part.isEmpty()) {
                line += part;
                line += QLatin1String(", ");
            }
        }
        line += q.text(9);
        line += QLatin1String("  ");
        line += q.text(10);
        lines.push_back({std::move(line), number});
    }
    return lines;
}

// Escapes the LIKE wildcards and the escape character, then appends %, so the typed text matches
// as a literal prefix. Backslashes are doubled first; doing that later would double the escapes
// just added. Example: "5%_" becomes "5\%\_%".
static QString likePrefix(const QString &typed)
{
    QString t = typed;
    t.replace(u'\\', QStringLiteral("\\\\"));
    t.replace(u'%', QStringLiteral("\\%"));
    t.replace(u'_', QStringLiteral("\\_"));
    return t + u'%';
}

qint32 FindDonors(Database &db, const QString &surname, const QString &postcode)
{
    // With both texts empty the patterns would be "%" and "%", which match every donor, so this
    // case is answered as no search.
    if (surname.isEmpty() && postcode.isEmpty())
        return -1;
    const QVariant v = db.scalar(
        QStringLiteral("SELECT MIN([Donor Number]) FROM [Donors] WHERE [Surname] LIKE ? ESCAPE '\\' "
                       "AND [PostCode] LIKE ? ESCAPE '\\'"),
        {likePrefix(surname), likePrefix(postcode)});
    // MIN over no rows is NULL, which gives -1; several matches give the lowest number.
    return v.isNull() ? -1 : qint32(v.toLongLong());
}

std::optional<QString> LookupFund(Database &db, const QString &fund)
{
    // COLLATE NOCASE lets any casing match, and the name comes back in its stored spelling.
    const QVariant v = db.scalar(QStringLiteral("SELECT [Fund Name] FROM [Funds] WHERE [Fund Name] = ? COLLATE NOCASE"),
                                 {fund});
    if (v.isNull())
        return std::nullopt;
    return v.toString();
}

bool ValidateDate(Session &s, const QString &text, const QString &title)
{
    // Checks run in order (empty, unreadable, before SchemeStart, after the session's current
    // date), and the first failure returns with at most one message.
    if (text.isEmpty())
        return false;
    const auto d = ParseDate(text);
    if (!d) {
        s.prompter->message(text + QStringLiteral(" is not a valid date"), Prompter::Icon::Exclamation, title);
        return false;
    }
    if (*d < SchemeStart()) {
        s.prompter->message(QStringLiteral("Date (") + FormatDate(*d, s.DefaultDateFormat) + QStringLiteral(") is before ")
                                + FormatDate(SchemeStart(), s.DefaultDateFormat),
                            Prompter::Icon::Exclamation, title);
        return false;
    }
    // The current date itself passes; only a later date is refused.
    if (*d > s.currentDate()) {
        s.prompter->message(FormatDate(*d, s.DefaultDateFormat) + QStringLiteral(" is in the future"),
                            Prompter::Icon::Exclamation, title);
        return false;
    }
    return true;
}

QString FormatDateText(const Session &s, const QString &text)
{
    const auto d = ParseDate(text);
    return d ? FormatDate(*d, s.DefaultDateFormat) : text;
}

QString CapitaliseWords(const QString &text)
{
    QString t = text.trimmed();
    bool start = true;
    for (qsizetype i = 0; i < t.size(); ++i) {
        // start is true for the first character and after each space. A high surrogate is
        // capitalised together with its pair; the low half that follows is then skipped, because
        // start is false after it.
        if (start && !t[i].isLowSurrogate()) {
            if (t[i].isHighSurrogate() && i + 1 < t.size()) {
                const QString up = t.mid(i, 2).toUpper();
                // A capital is put in only when its length is unchanged, so the indices of the
                // loop stay valid.
                if (up.size() == 2)
                    t.replace(i, 2, up);
            } else {
                const QString up = QString(t[i]).toUpper();
                if (up.size() == 1) // a letter whose capital is two letters stays as typed
                    t[i] = up[0];
            }
        }
        // Example: "  mary ann  " becomes "Mary Ann" after trimming.
        start = t[i] == u' ';
    }
    return t;
}

QByteArray CsvWriter::Field(const QVariant &value)
{
    // Null and invalid values both give an empty quoted field.
    if (value.isNull() || !value.isValid())
        return QByteArrayLiteral("\"\"");
    QString t;
    // Dates are written in kShortDateFormat rather than through QVariant's own conversion.
    if (value.typeId() == QMetaType::QDate)
        t = FormatDate(value.toDate(), kShortDateFormat);
    else
        t = value.toString();
    // Example: say "hi" becomes "say ""hi""" once quoted.
    t.replace(u'"', QStringLiteral("\"\""));
    return '"' + t.toUtf8() + '"';
}

void CsvWriter::WriteCsvField(const QVariant &value, bool more)
{
    QByteArray bytes = Field(value);
    bytes += more ? QByteArrayLiteral(",") : QByteArrayLiteral("\r\n");
    // A short write marks the writer failed for good. Later fields are still written, so the
    // caller checks ok() once at the end.
    if (m_device->write(bytes) != bytes.size())
        m_ok = false;
}

} // namespace quill
