/*
 * Test doubles for printing that turn what a report draws into lines of text a test can compare.
 * DrawnPages does the turning; the chooser and the previewer both use it, the chooser through
 * KeptSurface, whose destructor writes the lines into a slot in `jobs` when the report lets go of
 * the surface. FailingSurface throws partway through a document so tests can check abandoned jobs.
 * FillForReports and PrintLongReport supply enough data, or enough pages, to run over several
 * pages.
 */
#include "tests/support/RecordedPrint.h"
#include "tests/support/TestSession.h"
#include "engine/core/Dates.h"
#include "engine/core/Money.h"
#include "engine/core/Settings.h"
#include "engine/core/TaxRules.h"

namespace quill::test {

namespace {

QString Number(double v)
{
    // Two decimals, so rounding noise does not make equal layouts differ; e.g. 12.3 gives "12.30".
    return QString::number(v, 'f', 2);
}

class KeptSurface : public RecordingPrintSurface {
public:
    explicit KeptSurface(QStringList &out) : m_out(out) {}
    // The lines are taken when the surface is destroyed, after the job has drawn everything. m_out
    // refers to an element of the chooser's deque.
    ~KeptSurface() override { m_out = DrawnPages(*this); }

private:
    QStringList &m_out;
};

} // namespace

QStringList DrawnPages(const RecordingPrintSurface &r)
{
    QStringList out;
    // The last document is the highest document number among texts and rules; when nothing was
    // drawn, only the closing "finished" line is written.
    int last = 0;
    for (const auto &t : r.texts())
        last = std::max(last, t.document);
    for (const auto &rule : r.rules())
        last = std::max(last, rule.document);
    // All texts come first, then all rules, each in recorded order. A text line looks like p1
    // 72.00,100.00 Sans 10.00 bold "Total".
    for (const auto &t : r.texts())
        if (t.document == last)
            out << QStringLiteral("p%1 %2,%3 %4 %5%6 \"%7\"")
                       .arg(t.page)
                       .arg(Number(t.x), Number(t.y), t.fontName, Number(t.fontSize),
                            t.bold ? QStringLiteral(" bold") : QString(), t.text);
    for (const auto &l : r.rules())
        if (l.document == last)
            out << QStringLiteral("p%1 rule %2,%3-%4,%5 w%6")
                       .arg(l.page)
                       .arg(Number(l.x1), Number(l.y1), Number(l.x2), Number(l.y2))
                       .arg(l.width);
    QStringList finished;
    for (int pages : r.finishedDocuments())
        finished << QString::number(pages);
    // Gives the page count of each finished document, e.g. "finished 3,2, aborted 0".
    out << QStringLiteral("finished %1, aborted %2").arg(finished.join(u','), QString::number(r.abortedDocuments()));
    return out;
}

void FailingSurface::drawText(double x, double y, const QString &text)
{
    // Counting starts at 1, so failAt 3 throws on the third text, before it is recorded. A failAt
    // of 0 or less never throws.
    if (++m_count == m_failAt)
        throw PrintError("The printer went away");
    RecordingPrintSurface::drawText(x, y, text);
}

void FailingSurface::abortDocument()
{
    // The base records the abort first, then the flag is set, so a caller reading the flag sees
    // the abort already recorded.
    RecordingPrintSurface::abortDocument();
    if (m_aborted)
        *m_aborted = true;
}

std::unique_ptr<PrintSurface> RecordingPrintChooser::choosePrinter(QObject *)
{
    // The slot is added before the surface that refers to it. Adding at the back of a deque keeps
    // earlier elements where they are, which a vector would not.
    jobs.emplace_back();
    return std::make_unique<KeptSurface>(jobs.back());
}

void RecordingPreviewer::preview(QObject *, const std::function<void(PrintSurface &)> &paint)
{
    ++previews;
    // Each painting gets a fresh surface, so each entry in `paints` holds exactly one painting.
    for (int i = 0; i < paintsPerPreview; ++i) {
        RecordingPrintSurface r;
        paint(r);
        paints.append(DrawnPages(r));
    }
}

void FillForReports(TestSession &t)
{
    t.s.CharityName = QStringLiteral("St Aldhelm's Trust");
    SetParameter(t.s.Db, Param::TaxStatus, QStringLiteral("Trust"));
    SetParameter(t.s.Db, Param::TaxReference, QStringLiteral("XR12345"));
    t.setRate(2008, 22);
    t.setRate(2009, 20);
    Transaction tr(t.s.Db);
    for (int i = 1; i <= 70; ++i) {
        // Surnames are zero-padded to three digits, e.g. 7 gives "Donor007", so alphabetical order
        // matches donor number.
        t.addDonor(i, QStringLiteral("Donor%1").arg(i, 3, 10, QChar(u'0')), QStringLiteral("Ann"), QStringLiteral("Ms"),
                   false, {}, {}, true);
        // Each donor gets two donations, on 1 June 2007 plus i days and 1 June 2008 plus i days.
        // With i from 1 to 70, every date falls between 2 June and 10 August of its year.
        for (const QDate &date : {QDate(2007, 6, 1).addDays(i), QDate(2008, 6, 1).addDays(i)})
            t.s.Db.exec(QStringLiteral(
                            "INSERT INTO [Donations] ([Donor Number], [Date], [Tax Year], [Fund], [Amount], "
                            "[Tax Recoverable], [Claimed?], [Acknowledged?]) VALUES (?,?,?,'General',?,?,0,0)"),
                        {i, DateToDb(date), TaxYearOf(date), Money::parse(QStringLiteral("10.00"))->toDb(),
                         Money::parse(QStringLiteral("2.50"))->toDb()});
        t.s.Db.exec(QStringLiteral("INSERT INTO [Regular Donations] ([Donor Number], [Next Payment], "
                                   "[Number of Payments], [Interval], [Reference], [Fund], [Amount]) "
                                   "VALUES (?, '2009-05-01', 0, 'm', 'SO', 'General', ?)"),
                    {i, Money::parse(QStringLiteral("5.00"))->toDb()});
    }
    tr.commit();
}

void PrintLongReport(PrintSurface &p)
{
    // That is 12 pages of 50 lines, 600 lines in all, at y from 0 to 61.25 in steps of 1.25, with
    // a new page after every page including the last.
    for (int page = 1; page <= 12; ++page) {
        for (int line = 0; line < 50; ++line)
            p.Print({QStringLiteral("Page %1 line %2: Smith, Mr J R  01/06/2005  General Fund").arg(page).arg(line),
                     line * 1.25});
        p.NewPage();
    }
}

} // namespace quill::test
