// The one runner of printed reports and exported files: how each end of a job is told, what
// reaches the printer, and that an export puts a file in place only when it is whole.
#include "tests/support/Files.h"
#include "tests/support/RecordedPrint.h"
#include "tests/support/ScriptedSeams.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestSession.h"
#include "engine/admin/DatabaseFiles.h"
#include "engine/core/Database.h"
#include "engine/core/Money.h"
#include "engine/core/Numbering.h"
#include "engine/core/ReportRunner.h"
#include <QDir>
#include <QTest>

using namespace quill;
using namespace quill::test;
using Answer = Prompter::Answer;
using Buttons = Prompter::Buttons;
using Icon = Prompter::Icon;

namespace {

// The texts every report here runs with. The rows in printEnds_data and previewEnds_data show that
// the second, third and fourth fields make up the "nothing to print" prompt: its message, no icon
// and the title "Report". The first field is the message shown, with an exclamation icon and no
// title, when a job is cancelled or abandoned.
const ReportTexts kTexts{QStringLiteral("Operation abandoned"), QStringLiteral("Nothing to print"), Icon::None,
                         QStringLiteral("Report")};

// A recording printer that tells how its documents ended.
class CountingSurface : public RecordingPrintSurface {
public:
    // The counters are taken by reference because the chooser hands the surface over as a
    // unique_ptr. The test must still read the counts after PrintReport has taken the surface.
    CountingSurface(int &finished, int &aborted) : m_finished(finished), m_aborted(aborted) {}

protected:
    // Each hook bumps only its own counter, so a test can tell a document that was sent from one
    // that was thrown away. Every test here expects at most one of the two per job.
    void finishDocument() override { ++m_finished; }
    void abortDocument() override { ++m_aborted; }

private:
    int &m_finished;
    int &m_aborted;
};

// Draws two pages, then fails with the error of the given kind.
void FailOnSecondPage(PrintSurface &p, const QString &kind)
{
    // Content goes onto two pages before any throw, so each failure lands part-way through a job
    // that already has output to lose.
    p.Print({QStringLiteral("first page")});
    p.NewPage();
    p.Print({QStringLiteral("second page")});
    // Each kind builds its error differently; failurePartWayIsAbandoned_data shows which part of
    // each one ends up in the prompt's details. For a file error, for example, only the second
    // argument does.
    if (kind == QLatin1String("printer"))
        throw PrintError(QStringLiteral("The printer Office reported an error"));
    if (kind == QLatin1String("database"))
        throw DbError(QStringLiteral("Cannot read the donations"), QStringLiteral("SELECT 1"),
                      QStringLiteral("disk I/O error"), 10);
    if (kind == QLatin1String("stored value"))
        throw StoredValueError(QStringLiteral("Donation 7 holds an amount Quillmere cannot handle"));
    if (kind == QLatin1String("file"))
        throw FileOpError(QStringLiteral("The copy could not be made."), QStringLiteral("database or disk is full"));
    // Any kind not matched above, such as "other", falls through to a plain std::runtime_error,
    // and its what() text becomes the details.
    throw std::runtime_error("out of memory");
}

} // namespace

class TestReportRunner : public QObject {
    Q_OBJECT
private slots:
    void printEnds_data();
    void printEnds();
    void failurePartWayIsAbandoned_data();
    void failurePartWayIsAbandoned();
    void previewEnds_data();
    void previewEnds();
    void exportWritesWholeFile();
    void cancelledExport_data();
    void cancelledExport();
    void failedExportLeavesEarlierFile_data();
    void failedExportLeavesEarlierFile();
    void fullDiskLeavesEarlierFile();
};

void TestReportRunner::printEnds_data()
{
    QTest::addColumn<QString>("job");
    QTest::addColumn<QString>("message");
    QTest::addColumn<Icon>("icon");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("finished");
    // A normal print finishes one document. A cancelled dialog and a job that draws nothing finish
    // none, and each gets its own prompt and outcome. An empty message means no prompt is
    // expected.
    QTest::newRow("printed") << "print"
                             << "" << Icon::None << "" << int(ReportOutcome::Done) << 1;
    QTest::newRow("dialog cancelled") << "cancel"
                                      << "Operation abandoned" << Icon::Exclamation << ""
                                      << int(ReportOutcome::Cancelled) << 0;
    QTest::newRow("nothing drawn") << "empty"
                                   << "Nothing to print" << Icon::None << "Report" << int(ReportOutcome::NothingToPrint)
                                   << 0;
}

void TestReportRunner::printEnds()
{
    QFETCH(QString, job);
    QFETCH(QString, message);
    QFETCH(Icon, icon);
    QFETCH(QString, title);
    QFETCH(int, outcome);
    QFETCH(int, finished);
    TestSession t;
    int ended = 0, aborted = 0;
    OnePrintChooser chooser;
    // Leaving chooser.next empty is what makes the "cancel" row's print dialog come back without a
    // printer.
    if (job != QLatin1String("cancel"))
        chooser.next = std::make_unique<CountingSurface>(ended, aborted);
    t.s.printChooser = &chooser;
    // Expectations are set before the run, and prompter.done() afterwards checks that each
    // expected prompt was shown.
    if (!message.isEmpty())
        t.prompter.expect(message, Answer::Ok, Buttons::Ok, icon, title);
    const ReportOutcome got = PrintReport(t.s, nullptr, kTexts, [&](PrintSurface &p) {
        // The "empty" row still calls EndDoc, so NothingToPrint comes from nothing having been
        // drawn, not from a document left open.
        if (job == QLatin1String("empty")) {
            p.Print(); // a move only
            p.EndDoc();
            return;
        }
        p.Print({QStringLiteral("a line")});
        p.EndDoc();
    });
    QCOMPARE(int(got), outcome);
    QVERIFY(t.prompter.done());
    QCOMPARE(ended, finished);
    // Neither a cancelled nor an empty job counts as an abort; only a failure does, as
    // failurePartWayIsAbandoned checks.
    QCOMPARE(aborted, 0);
}

void TestReportRunner::failurePartWayIsAbandoned_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("details");
    QTest::newRow("printer") << "printer"
                             << "The printer Office reported an error";
    // The details of a DbError are laid out as its message, the driver's error, an empty line and
    // then the SQL, separated by CRLF.
    QTest::newRow("database") << "database"
                              << "Cannot read the donations\r\ndisk I/O error\r\n\r\nSELECT 1";
    QTest::newRow("stored value") << "stored value"
                                  << "Donation 7 holds an amount Quillmere cannot handle";
    QTest::newRow("file operation") << "file"
                                    << "database or disk is full";
    QTest::newRow("any other") << "other"
                               << "out of memory";
}

void TestReportRunner::failurePartWayIsAbandoned()
{
    // Whatever stops the report, the job is given up whole (nothing reaches the printer, the
    // next job starts clean) and the report says "abandoned" with the cause in the details.
    QFETCH(QString, kind);
    QFETCH(QString, details);
    TestSession t;
    int ended = 0, aborted = 0;
    OnePrintChooser chooser;
    chooser.next = std::make_unique<CountingSurface>(ended, aborted);
    t.s.printChooser = &chooser;
    t.prompter.expect(QStringLiteral("Operation abandoned"), Answer::Ok, Buttons::Ok, Icon::Exclamation);
    // PrintReport turns each of the five kinds into Failed instead of letting it escape, and the
    // prompter records the details it was given.
    QCOMPARE(PrintReport(t.s, nullptr, kTexts, [&](PrintSurface &p) { FailOnSecondPage(p, kind); }),
             ReportOutcome::Failed);
    QVERIFY(t.prompter.done());
    QCOMPARE(t.prompter.details(), QStringList{details});
    QCOMPARE(ended, 0);
    // "Given up whole" means here that the surface's abort hook ran once and its finish hook never
    // did.
    QCOMPARE(aborted, 1);

    // The preview tells it the same way.
    RecordingPreviewer previewer;
    t.s.printPreviewer = &previewer;
    // The prompter is cleared and its expectation set again, so the details compared below come
    // from the preview run alone.
    t.prompter.clear();
    t.prompter.expect(QStringLiteral("Operation abandoned"), Answer::Ok, Buttons::Ok, Icon::Exclamation);
    // The same failing job goes through the previewer installed just above. Only the outcome and
    // the prompt are checked, not the previewer's count.
    QCOMPARE(PreviewReport(t.s, nullptr, kTexts, [&](PrintSurface &p) { FailOnSecondPage(p, kind); }),
             ReportOutcome::Failed);
    QVERIFY(t.prompter.done());
    QCOMPARE(t.prompter.details(), QStringList{details});
}

void TestReportRunner::previewEnds_data()
{
    QTest::addColumn<QString>("job");
    QTest::addColumn<QString>("message");
    QTest::addColumn<Icon>("icon");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("previews");
    // A missing previewer gets the same "abandoned" message as a failure. A preview that draws
    // nothing gets the "nothing to print" prompt. In neither case is anything shown.
    QTest::newRow("shown") << "print"
                           << "" << Icon::None << "" << 1;
    QTest::newRow("no previewer") << "unavailable"
                                  << "Operation abandoned" << Icon::Exclamation << "" << 0;
    QTest::newRow("nothing drawn") << "empty"
                                   << "Nothing to print" << Icon::None << "Report" << 0;
}

void TestReportRunner::previewEnds()
{
    QFETCH(QString, job);
    QFETCH(QString, message);
    QFETCH(Icon, icon);
    QFETCH(QString, title);
    QFETCH(int, previews);
    TestSession t;
    RecordingPreviewer previewer;
    // Leaving printPreviewer unset is what makes the "unavailable" row.
    if (job != QLatin1String("unavailable"))
        t.s.printPreviewer = &previewer;
    if (!message.isEmpty())
        t.prompter.expect(message, Answer::Ok, Buttons::Ok, icon, title);
    // The outcome is not compared here; the run is judged by the prompts and by
    // previewer.previews.
    PreviewReport(t.s, nullptr, kTexts, [&](PrintSurface &p) {
        if (job != QLatin1String("empty"))
            p.Print({QStringLiteral("a line")});
        // EndDoc is called in every row, so only whether a line was drawn decides the "empty"
        // case.
        p.EndDoc();
    });
    QVERIFY(t.prompter.done());
    QCOMPARE(previewer.previews, previews);
}

void TestReportRunner::exportWritesWholeFile()
{
    TestSession t;
    const QString path = QDir(t.dir()).filePath("list.csv");
    // The earlier file at the chosen path must be replaced, not appended to or left beside the new
    // one.
    WriteFile(path, "last week's list");
    ScriptedFileChooser files;
    files.answer(path);
    t.s.fileChooser = &files;
    ExportJob job;
    job.request.title = QStringLiteral("File name for the list");
    job.cancelled = QStringLiteral("Operation cancelled");
    QString chosen;
    job.chosen = [&](const QString &p) { chosen = p; };
    // The writer hands over two pieces and returns true only if both writes succeed. The file read
    // back below must be exactly the two joined.
    job.write = [](WholeFile &f) { return f.write("one,") && f.write("two\r\n"); };
    // Any call to failed marks the test as failed, since this run must end in Written.
    job.failed = [](const WholeFile &) { QFAIL("the export did not fail"); };
    QCOMPARE(RunExport(t.s, job), ExportOutcome::Written);
    QVERIFY(t.prompter.done());
    QCOMPARE(files.requests.size(), 1);
    QCOMPARE(files.requests.front().title, QStringLiteral("File name for the list"));
    QCOMPARE(chosen, path);
    QCOMPARE(ReadFile(path), QByteArray("one,two\r\n"));
    // Only one file whose name contains "list" is in the folder once RunExport returns, so nothing
    // else written on the way is left beside it.
    QCOMPARE(FilesIn(t.dir()).filter(QStringLiteral("list")), QStringList{"list.csv"});
}

void TestReportRunner::cancelledExport_data()
{
    QTest::addColumn<QString>("cancelled");
    QTest::addColumn<Icon>("icon");
    // The cancel message and its icon come from the job itself. An empty message means the run
    // must show no prompt.
    QTest::newRow("said") << "Operation cancelled" << Icon::Exclamation;
    QTest::newRow("said without an icon") << "Abandoned" << Icon::None;
    QTest::newRow("nothing said") << "" << Icon::Exclamation;
}

void TestReportRunner::cancelledExport()
{
    QFETCH(QString, cancelled);
    QFETCH(Icon, icon);
    TestSession t;
    ScriptedFileChooser files;
    // The scripted chooser cancels, so RunExport must return before it calls chosen or write.
    files.cancel();
    t.s.fileChooser = &files;
    ExportJob job;
    job.cancelled = cancelled;
    job.cancelledIcon = icon;
    job.chosen = [](const QString &) { QFAIL("no file was chosen"); };
    job.write = [](WholeFile &) {
        // QTest::qFail is called directly because QFAIL expands to a bare return, which cannot
        // compile in a lambda that must return bool.
        QTest::qFail("nothing is written", __FILE__, __LINE__);
        return false;
    };
    // No expectation is set for an empty message, so done() below checks only what was asked for.
    if (!cancelled.isEmpty())
        t.prompter.expect(cancelled, Answer::Ok, Buttons::Ok, icon);
    QCOMPARE(RunExport(t.s, job), ExportOutcome::Cancelled);
    QVERIFY(t.prompter.done());
}

void TestReportRunner::failedExportLeavesEarlierFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("openFailed");
    // There are three ways to fail: the writer reports failure itself, the writer throws, or the
    // path's folder does not exist so the file never opens. Only the last one sets openFailed.
    QTest::newRow("writer gives up part-way") << "gives up"
                                              << "the zip library failed" << false;
    QTest::newRow("writer throws part-way") << "throws"
                                            << "" << false;
    QTest::newRow("folder missing") << "missing"
                                    << "No such file or directory" << true;
}

void TestReportRunner::failedExportLeavesEarlierFile()
{
    QFETCH(QString, how);
    QFETCH(QString, reason);
    QFETCH(bool, openFailed);
    TestSession t;
    // The "missing" row points into a subfolder that is never made, and it has no earlier file to
    // keep.
    const QString path = QDir(t.dir()).filePath(how == QLatin1String("missing") ? "gone/list.csv" : "list.csv");
    if (how != QLatin1String("missing"))
        WriteFile(path, "last week's list");
    // This listing is compared at the end, so any file left over from the failed run shows up as a
    // difference.
    const QStringList before = FilesIn(t.dir());
    ScriptedFileChooser files;
    files.answer(path);
    t.s.fileChooser = &files;
    ExportJob job;
    job.write = [&](WholeFile &f) {
        // 200000 bytes go out before the failure, so there is real partial content that must not
        // reach the path.
        f.write(QByteArray(200000, 'x'));
        if (how == QLatin1String("throws"))
            throw StoredValueError(QStringLiteral("Donation 7 holds an amount Quillmere cannot handle"));
        // fail records the reason that failed() later reads back through f.error(), and the writer
        // also returns false.
        f.fail(QStringLiteral("the zip library failed"));
        return false;
    };
    QStringList told;
    job.failed = [&](const WholeFile &f) {
        told << f.path() << f.error();
        QCOMPARE(f.openFailed(), openFailed);
    };
    if (how == QLatin1String("throws")) {
        // An exception from the writer is not turned into Failed: it propagates out of RunExport,
        // and failed is never called.
        QVERIFY_THROWS_EXCEPTION(StoredValueError, RunExport(t.s, job));
        QVERIFY(told.isEmpty());
    } else {
        QCOMPARE(RunExport(t.s, job), ExportOutcome::Failed);
        // failed receives the chosen path and the reason. For "missing" the reason is the system's
        // own text, not one the writer set.
        QCOMPARE(told, (QStringList{path, reason}));
    }
    // What was there before stays whole, and nothing half-written is left beside it.
    if (how != QLatin1String("missing"))
        QCOMPARE(ReadFile(path), QByteArray("last week's list"));
    QCOMPARE(FilesIn(t.dir()), before);
}

void TestReportRunner::fullDiskLeavesEarlierFile()
{
    // The disk holds 256 KiB, while the writer below offers 16 pieces of 64 KiB each, 1 MiB in
    // all.
    SmallDisk disk(256 * 1024);
    QUILL_REQUIRE_SMALL_DISK(disk);
    TestSession t;
    const QString path = QDir(disk.path()).filePath("list.csv");
    WriteFile(path, "last week's list");
    ScriptedFileChooser files;
    files.answer(path);
    t.s.fileChooser = &files;
    ExportJob job;
    // Four times what the disk holds, in the pieces a writer hands over.
    job.write = [](WholeFile &f) {
        // The loop stops as soon as f.ok() turns false. The writer returns f.ok(), so RunExport
        // sees the failure.
        for (int i = 0; i < 16 && f.ok(); ++i)
            f.write(QByteArray(64 * 1024, 'x'));
        return f.ok();
    };
    QString reason;
    job.failed = [&](const WholeFile &f) { reason = f.error(); };
    QCOMPARE(RunExport(t.s, job), ExportOutcome::Failed);
    QCOMPARE(reason, QStringLiteral("No space left on device"));
    QCOMPARE(ReadFile(path), QByteArray("last week's list"));
    // Only the earlier file is on the small disk afterwards, so no partial export is left beside
    // it.
    QCOMPARE(FilesIn(disk.path()), QStringList{"list.csv"});
}

QTEST_MAIN(TestReportRunner)
#include "tst_reportrunner.moc"
