// The printed list of regular donation plans: the title block, the columns and their edges,
// the page-break rule, and a job that is cancelled, has nothing to print or fails part-way.
#include "tests/support/RecordedPrint.h"
#include "tests/support/TestSession.h"
#include "engine/core/Money.h"
#include "engine/core/PainterPrintSurface.h"
#include "engine/core/RecordingPrintSurface.h"
#include "engine/regular/RegularList.h"
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;
using quill::test::OnePrintChooser;
using quill::test::TestSession;
using Answer = Prompter::Answer;
using Text = RecordingPrintSurface::Text;

namespace {

void AddPlan(TestSession &t, int donor, const char *next, const char *interval, qint64 pence, const char *last,
             const char *reference = "SO")
{
    t.s.Db.exec(QStringLiteral("INSERT INTO [Regular Donations] ([Donor Number], [Next Payment], [Number of Payments], "
                               "[Interval], [Reference], [Fund], [Amount], [Last Payment]) VALUES (?,?,?,?,?,?,?,?)"),
                {donor, QString::fromLatin1(next), last ? 5 : 0, QString::fromLatin1(interval),
                 QString::fromLatin1(reference), QStringLiteral("Building Fund"), Money::fromPence(pence).toDb(),
                 last ? QVariant(QString::fromLatin1(last)) : QVariant()});
}

void SetUp(TestSession &t)
{
    t.s.CharityName = QStringLiteral("St Aldhelm's Trust");
    t.addDonor(1, QStringLiteral("Smith"), QStringLiteral("John"), QStringLiteral("Mr"));
    t.addDonor(2, QStringLiteral("Jones"), QStringLiteral("Mary Ann"), QStringLiteral("Mrs"));
}

// Reports what became of its document to counters that outlive it (the job owns and
// destroys the surface the print dialog gave it); fails at its n-th text when told to.
class WatchedSurface : public RecordingPrintSurface {
public:
    WatchedSurface(int &finished, int &aborted, int failAt = 0)
        : m_finished(finished), m_aborted(aborted), m_failAt(failAt)
    {
    }

protected:
    void drawText(double x, double y, const QString &text) override
    {
        if (++m_count == m_failAt)
            throw PrintError(QStringLiteral("The printer went away"));
        RecordingPrintSurface::drawText(x, y, text);
    }
    void finishDocument() override
    {
        RecordingPrintSurface::finishDocument();
        ++m_finished;
    }
    void abortDocument() override
    {
        RecordingPrintSurface::abortDocument();
        ++m_aborted;
    }

private:
    int &m_finished, &m_aborted;
    int m_failAt, m_count = 0;
};

} // namespace

class TestRegularList : public QObject {
    Q_OBJECT
private slots:
    void titleHeadingsAndColumns();
    void pageBreaks();
    void jobsThatPrintNothing_data();
    void jobsThatPrintNothing();
    void pdfReadsBack();
};

void TestRegularList::titleHeadingsAndColumns()
{
    TestSession t;
    SetUp(t);
    t.s.DefaultDateFormat = QStringLiteral("dd-mmm-yyyy");
    AddPlan(t, 2, "2005-04-01", "m", 1250, "2005-09-01", "");
    AddPlan(t, 1, "2005-03-15", "yyyy", 123456789, nullptr);
    AddPlan(t, 2, "2005-03-20", "d", 500, nullptr);
    RecordingPrintSurface r;
    r.SetFontName(QStringLiteral("Courier New")); // the title keeps whatever font the surface has
    QVERIFY(PrintPlanListPages(t.s, r));
    QCOMPARE(r.finishedDocuments(), std::vector<int>{1});

    // The title block: a rule at 1000, a blank line, the charity and the title, a rule.
    const Text charity = *r.find(t.s.CharityName);
    QCOMPARE(charity.x, 900.0);
    QCOMPARE(charity.y, 1000.0 + 276);
    QCOMPARE(charity.fontSize, 12.0);
    QVERIFY(charity.bold);
    QCOMPARE(charity.fontName, QStringLiteral("Courier New"));
    QCOMPARE(r.find(RegularListText::Title)->y, 1000.0 + 2 * 276);
    QCOMPARE(r.rules().size(), size_t(2));
    QCOMPARE(r.rules()[0].y1, 1000.0);
    QCOMPARE(r.rules()[1].y1, 1000.0 + 3 * 276);
    QCOMPARE(r.rules()[1].x1, 900.0);
    QCOMPARE(r.rules()[1].x2, 11906.0 - 1000);

    // Headings a blank line lower, bold Arial 10; "Amount" starts at 8200.
    const double headings = 1000.0 + 3 * 276 + 230;
    const QList<std::pair<QString, double>> heads = {{"Name of donor", 900}, {"Frequency", 2900},
                                                     {"Next payment", 4100}, {"Reference", 5500},
                                                     {"Fund", 6900},         {"Amount", 8200},
                                                     {"Last payment", 9200}};
    for (const auto &[text, x] : heads) {
        const Text h = *r.find(text);
        QCOMPARE(h.x, x);
        QCOMPARE(h.y, headings);
        QVERIFY(h.bold);
        QCOMPARE(h.fontName, QStringLiteral("Arial"));
        QCOMPARE(h.fontSize, 10.0);
    }

    // One line per plan by next payment; unknown codes and unlimited plans as the list shows them.
    const QStringList page = r.textsOnPage(1);
    const QStringList lines = page.mid(page.indexOf("Last payment") + 1);
    // A fund gives way to a long amount rather than run into it.
    QCOMPARE(lines, (QStringList{"Smith, Mr J            ",
                                 "Annual    ",
                                 "15-Mar-2005 ",
                                 "SO          ",
                                 "Building",
                                 "1,234,567.89",
                                 "----------  ",
                                 "Jones, Mrs M A         ",
                                 "????????? ",
                                 "20-Mar-2005 ",
                                 "SO          ",
                                 "Building Fund",
                                 "5.00",
                                 "----------  ",
                                 "Jones, Mrs M A         ",
                                 "Monthly   ",
                                 "01-Apr-2005 ",
                                 "            ",
                                 "Building Fund",
                                 "12.50",
                                 "01-Sep-2005 "}));
    // Line after line below the headings; every amount ends at 9100, whatever its width.
    const auto &all = r.texts();
    const size_t firstLine = all.size() - 21;
    for (size_t i = firstLine; i < all.size(); ++i) {
        const Text &x = all[i];
        QCOMPARE(x.y, headings + 230 * (1 + double((i - firstLine) / 7)));
        QVERIFY(!x.bold);
        if ((i - firstLine) % 7 == 5)
            QCOMPARE(x.x + RecordingPrintSurface::CharWidth(10) * x.text.size(), 9100.0);
    }
}

void TestRegularList::pageBreaks()
{
    TestSession t;
    SetUp(t);
    for (int i = 0; i < 120; ++i)
        AddPlan(t, 1 + i % 2, "2005-03-15", "m", 1000 + i, nullptr,
                qPrintable(QStringLiteral("R%1").arg(i, 3, 10, QChar(u'0'))));
    RecordingPrintSurface r;
    QVERIFY(PrintPlanListPages(t.s, r));
    QCOMPARE(r.finishedDocuments(), std::vector<int>{3});

    // The break is tested before each line: a line starts when the position is no lower than
    // the page height less six "xxx" lines and 1000 twips; the next page starts at 1000 with
    // the headings again, the title block only on the first.
    const double lowest = 16838.0 - 6 * 230 - 1000;
    QList<int> perPage{0, 0, 0};
    QList<double> firstY{0, 0, 0}, lastY{0, 0, 0};
    for (const Text &x : r.texts()) {
        if (!x.text.startsWith(u'R') || !x.text.at(1).isDigit()) // a plan, not the "Reference" heading
            continue;
        const int p = x.page - 1;
        if (perPage[p]++ == 0)
            firstY[p] = x.y;
        lastY[p] = x.y;
    }
    QCOMPARE(perPage, (QList<int>{53, 57, 10}));
    QCOMPARE(firstY, (QList<double>{1000.0 + 3 * 276 + 2 * 230, 1000.0 + 2 * 230, 1000.0 + 2 * 230}));
    QVERIFY(lastY[0] <= lowest && lastY[0] + 230 > lowest);
    QVERIFY(lastY[1] <= lowest && lastY[1] + 230 > lowest);
    for (int page = 1; page <= 3; ++page) {
        QCOMPARE(r.textsOnPage(page).count("Name of donor"), 1);
        QCOMPARE(r.textsOnPage(page).count(RegularListText::Title), page == 1 ? 1 : 0);
    }
    // In order of next payment, then reference.
    QCOMPARE(r.textsOnPage(2).at(r.textsOnPage(2).indexOf("Last payment") + 4), QStringLiteral("R053        "));
}

void TestRegularList::jobsThatPrintNothing_data()
{
    QTest::addColumn<QString>("job");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("aborted");
    QTest::newRow("dialog cancelled") << "cancel"
                                      << "Operation abandoned" << int(Prompter::Icon::Exclamation) << 0;
    QTest::newRow("no plans") << "empty"
                              << "Nothing to print" << int(Prompter::Icon::None) << 0;
    QTest::newRow("printer fails on page 2") << "fail"
                                             << "Operation abandoned" << int(Prompter::Icon::Exclamation) << 1;
}

void TestRegularList::jobsThatPrintNothing()
{
    QFETCH(QString, job);
    QFETCH(QString, message);
    QFETCH(int, icon);
    QFETCH(int, aborted);
    TestSession t;
    SetUp(t);
    if (job != "empty")
        for (int i = 0; i < 80; ++i)
            AddPlan(t, 1, "2005-03-15", "m", 1000, nullptr);
    int finished = 0, abortedDocs = 0;
    OnePrintChooser chooser;
    if (job != "cancel")
        chooser.next = std::make_unique<WatchedSurface>(finished, abortedDocs, job == "fail" ? 500 : 0);
    t.s.printChooser = &chooser;
    t.prompter.expect(message, Answer::Ok, Prompter::Buttons::Ok, Prompter::Icon(icon));
    PrintPlanList(t.s, nullptr);
    QVERIFY(t.prompter.done());
    QCOMPARE(finished, 0);
    QCOMPARE(abortedDocs, aborted);
    if (job == "fail")
        QCOMPARE(t.prompter.details(), QStringList{"The printer went away"});

    // The next job is whole, not added to the one given up.
    chooser.next = std::make_unique<WatchedSurface>(finished, abortedDocs);
    if (job == "empty")
        t.prompter.expect(message);
    PrintPlanList(t.s, nullptr);
    QCOMPARE(finished, job == "empty" ? 0 : 1);
    QVERIFY(t.prompter.done());
}

void TestRegularList::pdfReadsBack()
{
    TestSession t;
    SetUp(t);
    AddPlan(t, 2, "2005-04-01", "q", 2500, "2006-01-01");
    QTemporaryDir dir;
    const QString path = dir.filePath("plans.pdf");
    auto surface = CreatePdfPrintSurface(path);
    QVERIFY(PrintPlanListPages(t.s, *surface));
    if (const QString keep = qEnvironmentVariable("QUILL_SCREENSHOTS"); !keep.isEmpty()) {
        QFile::remove(keep + QStringLiteral("/regular-list.pdf"));
        QFile::copy(path, keep + QStringLiteral("/regular-list.pdf"));
    }
    const QString exe = QStandardPaths::findExecutable("pdftotext");
    QVERIFY2(!exe.isEmpty(), "pdftotext is missing: install poppler-utils (scripts/deps.sh does)");
    QProcess p;
    p.start(exe, {"-layout", path, "-"});
    QVERIFY(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const char *expected : {"St Aldhelm's Trust", "List of regular donations", "Jones, Mrs M A", "Quarterly",
                                 "01/04/2005", "25.00", "01/01/2006"})
        QVERIFY2(text.contains(QLatin1String(expected)), qPrintable(text));
}

QTEST_MAIN(TestRegularList)
#include "tst_regularlist.moc"
