// The main window's Export register command: its question and file dialog, the files written,
// a failure told with its details, and the bar with Cancel of a long export.
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/ScriptedSeams.h"
#include "tests/support/TestSession.h"
#include "tests/support/WindowTest.h"
#include "engine/admin/ExportRegister.h"
#include "app/base/LongOperation.h"
#include "app/shell/frmMain.h"
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

using namespace quill;
using namespace quill::test;
using Answer = Prompter::Answer;
using Buttons = Prompter::Buttons;
using Icon = Prompter::Icon;

class TestExportRegisterWindow : public QObject {
    Q_OBJECT
private slots:
    void menuCommandWritesTheFiles();
    void failureIsToldWithItsDetails();
    void longExportShowsABarThatCancels();
};

// Runs the command twice: Yes to the kind question writes one .ods file at the chosen path, and No
// writes Donors.csv and Donations.csv into the chosen folder. Each run must end with the
// written-to message.
void TestExportRegisterWindow::menuCommandWritesTheFiles()
{
    TestSession t;
    t.addDonor(1, QStringLiteral("Brontë"), QStringLiteral("Anne"));
    t.addDonation(1, 1, QDate(2004, 5, 6), QStringLiteral("12.50"));
    ScriptedFileChooser files;
    // Pointing the session's fileChooser at files makes each file dialog the command opens return
    // the next path queued with files.answer(), and records each request for the checks below.
    t.s.fileChooser = &files;
    frmMain w(t.s);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QAction *command = Item(&w, "mnuExportRegister");
    QVERIFY(command);
    // The ampersand makes x the access key, and the dots mark that a dialog follows.
    QCOMPARE(command->text(), QStringLiteral("E&xport register..."));

    const QString ods = QDir(t.dir()).filePath(QStringLiteral("register.ods"));
    // The question, the path and the closing message are all queued before trigger(). The export
    // runs to its end inside trigger(), and done() is checked straight after it.
    t.prompter.expect(ExportRegisterText::AskKind, Answer::Yes, Buttons::YesNoCancel, Icon::Question);
    files.answer(ods);
    t.prompter.expectOpening(QStringLiteral("The register was written to ") + QDir::toNativeSeparators(ods), Answer::Ok,
                             Buttons::Ok, Icon::Information);
    command->trigger();
    QVERIFY(t.prompter.done());
    QCOMPARE(files.requests.value(0).filter, ExportRegisterText::OdsFilter);
    QCOMPARE(files.requests.value(0).defaultExtension, QStringLiteral("ods"));
    QVERIFY(QFileInfo(ods).size() > 0);

    const QString folder = QDir(t.dir()).filePath(QStringLiteral("csv"));
    t.prompter.expect(ExportRegisterText::AskKind, Answer::No, Buttons::YesNoCancel, Icon::Question);
    files.answer(folder);
    // Only the opening of the message is given here, so the rest of its text is not compared.
    t.prompter.expectOpening(QStringLiteral("The register was written to "), Answer::Ok, Buttons::Ok,
                             Icon::Information);
    command->trigger();
    QVERIFY(t.prompter.done());
    // requests holds one entry per dialog, in call order: entry 0 came from the .ods save and
    // entry 1 from the folder choice.
    QCOMPARE(files.requests.value(1).title, ExportRegisterText::FolderDialogTitle);
    QVERIFY(QFileInfo(QDir(folder).filePath(QStringLiteral("Donors.csv"))).size() > 0);
    QVERIFY(QFileInfo(QDir(folder).filePath(QStringLiteral("Donations.csv"))).size() > 0);
    // Nothing of the long operation is left behind: no bar, no busy cursor.
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!w.findChild<QProgressDialog *>(QStringLiteral("dlgProgress")));
}

void TestExportRegisterWindow::failureIsToldWithItsDetails()
{
    TestSession t;
    ScriptedFileChooser files;
    t.s.fileChooser = &files;
    frmMain w(t.s);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // An ordinary file named "a file" makes "a file/register.ods" impossible to create, because
    // its parent is a file rather than a folder, so the write fails.
    QFile blocker(QDir(t.dir()).filePath(QStringLiteral("a file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString bad = QDir(t.dir()).filePath(QStringLiteral("a file/register.ods"));
    t.prompter.expect(ExportRegisterText::AskKind, Answer::Yes, Buttons::YesNoCancel, Icon::Question);
    files.answer(bad);
    t.prompter.expectOpening(QStringLiteral("The register could not be written to ") + QDir::toNativeSeparators(bad),
                             Answer::Ok, Buttons::Ok, Icon::Exclamation);
    Item(&w, "mnuExportRegister")->trigger();
    QVERIFY(t.prompter.done());
    // The cause reaches the message box's details through the long operation's prompter.
    QCOMPARE(t.prompter.details().size(), 1);
    QVERIFY(!t.prompter.details().first().isEmpty());
}

void TestExportRegisterWindow::longExportShowsABarThatCancels()
{
    TestSession t;
    QWidget window;
    window.show();
    // The operation is built on a bare window, so the bar can be looked for among that window's
    // children.
    LongOperation op(t.s, &window);
    // Quick work shows nothing.
    QVERIFY(op.advance(QStringLiteral("Writing the register..."), 1, 100));
    QVERIFY(!window.findChild<QProgressDialog *>(QStringLiteral("dlgProgress")));
    // After half a second: a bar with Cancel, which stops the work.
    QTest::qWait(600);
    // The 600 ms wait puts this call past the half-second mark, so this advance is the one that
    // shows the bar.
    QVERIFY(op.advance(QStringLiteral("Writing the register..."), 50, 100));
    auto *bar = window.findChild<QProgressDialog *>(QStringLiteral("dlgProgress"));
    QVERIFY(bar);
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->labelText(), QStringLiteral("Writing the register..."));
    // 50 of 100 reads 500 on the bar, so the caller's count is scaled to the bar's range rather
    // than passed through.
    QCOMPARE(bar->value(), 500);
    auto *cancel = bar->findChild<QPushButton *>();
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    cancel->click();
    // After Cancel, later advances return false, here for 60 and again for 70. That is how a
    // caller's loop learns to stop.
    QVERIFY(!op.advance(QStringLiteral("Writing the register..."), 60, 100));
    QVERIFY(!op.advance(QStringLiteral("Writing the register..."), 70, 100));
}

QTEST_MAIN(TestExportRegisterWindow)
#include "tst_exportregisterwindow.moc"
