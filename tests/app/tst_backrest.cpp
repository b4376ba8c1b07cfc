// The backup window's wiring (its controls, the backup path on each showing, Setup, and the
// two buttons reaching the engine with the path shown) and the Update / Compress command.
#include "tests/support/ModalDriver.h"
#include "tests/support/ScriptedSeams.h"
#include "tests/support/TestSession.h"
#include "tests/support/WindowTest.h"
#include "engine/admin/BackupRestore.h"
#include "engine/admin/DatabaseFiles.h"
#include "app/admin/UpdateCommand.h"
#include "engine/admin/UpdateDatabase.h"
#include "app/admin/frmBackRest.h"
#include "engine/core/Settings.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

using namespace quill;
using namespace quill::test;
using Answer = Prompter::Answer;
using Buttons = Prompter::Buttons;
using Icon = Prompter::Icon;

namespace {

// Looks for a visible progress dialog among the top-level windows. The prompter calls it at the
// moment each message is asked, and the tests call it after the work to see that the dialog has
// closed.
bool ProgressWindowShowing()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QProgressDialog *>(w) && w->isVisible())
            return true;
    return false;
}

// Remembers, for every message, whether the busy cursor or the progress window was showing
// over it, and the stages the progress window showed.
class CursorWatchingPrompter : public ScriptedPrompter, public QObject {
public:
    // The filter is installed on the whole application so that it sees the Show event of every
    // progress dialog, including ones the engine creates. The destructor removes it, so it is not
    // left on the application once the fixture is gone.
    CursorWatchingPrompter() { qApp->installEventFilter(this); }
    ~CursorWatchingPrompter() override { qApp->removeEventFilter(this); }
    // The check runs before the scripted answer is given, so it reflects what was on screen as the
    // message appeared. The tests expect busyOver to stay empty.
    Answer ask(const QString &text, Buttons buttons, Icon icon, const QString &title) override
    {
        if (QApplication::overrideCursor() || ProgressWindowShowing())
            busyOver << text;
        return ScriptedPrompter::ask(text, buttons, icon, title);
    }
    // Only the label a dialog has when it is shown is recorded; a label changed while the dialog
    // stays up is not seen. Returning false lets every event reach its target unchanged.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show)
            if (auto *d = qobject_cast<QProgressDialog *>(o))
                stagesShown << d->labelText();
        return false;
    }
    QStringList busyOver;
    QStringList stagesShown;
};

// The constructor points the session's prompter, file chooser and help viewer at these fakes.
// Because owner is declared last, it is destroyed first, taking the windows parented to it before
// the prompter removes its filter.
struct Fixture {
    TestSession t;
    CursorWatchingPrompter prompter;
    ScriptedFileChooser chooser;
    RecordingHelpViewer help;
    QWidget owner;
    Fixture()
    {
        t.s.prompter = &prompter;
        t.s.fileChooser = &chooser;
        t.s.helpViewer = &help;
    }
    // The path the window proposes: the register's folder plus quillbook.bak, with native
    // separators as the box shows it.
    QString defaultBackup() const { return QDir::toNativeSeparators(t.dir() + QStringLiteral("/quillbook.bak")); }
    // The register starts with one fund, so a count of 2 means a fund added in the test is still
    // there.
    int funds() { return t.s.Db.scalar(QStringLiteral("SELECT count(*) FROM [Funds]")).toInt(); }
};

} // namespace

class TestBackRestWindow : public QObject {
    Q_OBJECT
private slots:
    void controls();
    void setupAndActivation();
    void backupAndRestoreUseTheChosenFile();
    void restoreRefusedAtTheFirstQuestion();
    void updateCommand();
};

void TestBackRestWindow::controls()
{
    Fixture f;
    // The checks are registered before ShowBackRest is called and run on the window that
    // ShowBackRest shows.
    WhenModal<frmBackRest>([&](frmBackRest *w) {
        QCOMPARE(w->windowTitle(), QStringLiteral("Backup / Restore"));
        const QList<std::pair<const char *, QString>> buttons = {{"cmdChangeFile", "&Setup"},
                                                                 {"cmdBackup", "&Backup"},
                                                                 {"cmdRestore", "&Restore"},
                                                                 {"cmdExit", "E&xit"},
                                                                 {"cmdhelp", "&Help"}};
        for (const auto &[name, text] : buttons) {
            QVERIFY2(Button(w, name), name);
            QCOMPARE(Button(w, name)->text(), text);
            // The accessible name is the caption without its mnemonic ampersand, so "E&xit" is
            // read as "Exit".
            QCOMPARE(Button(w, name)->accessibleName(), QString(text).remove(u'&'));
        }
        QCOMPARE(Button(w, "cmdChangeFile")->toolTip(), QStringLiteral("Change location of backup file"));
        for (const auto &[name, label] :
             {std::pair{"txtDatabase", "Database file"}, std::pair{"txtBackup", "Backup file"}}) {
            QVERIFY2(Box(w, name), name);
            QVERIFY(Box(w, name)->isReadOnly());
            QCOMPARE(Box(w, name)->accessibleName(), QLatin1String(label));
        }
        QCOMPARE(Box(w, "txtDatabase")->text(), QDir::toNativeSeparators(f.t.s.DatabasePath));
        QCOMPARE(Box(w, "txtBackup")->text(), f.defaultBackup());
        Button(w, "cmdhelp")->click();
        QCOMPARE(f.help.topics, QStringList{QStringLiteral("/Admin/Backup_and_restore")});
        Button(w, "cmdExit")->click();
        QVERIFY(!w->isVisible());
    });
    ShowBackRest(f.t.s, &f.owner);
    QVERIFY(f.prompter.done());
}

void TestBackRestWindow::setupAndActivation()
{
    Fixture f;
    const QString chosen = f.t.dir() + QStringLiteral("/stick/weekly.bak");
    // The first Setup click gets the chosen path; the second click's dialog is cancelled.
    f.chooser.answer(chosen).cancel();
    frmBackRest *first = nullptr;

    WhenModal<frmBackRest>([&](frmBackRest *w) {
        first = w;
        Button(w, "cmdChangeFile")->click();
        QCOMPARE(Box(w, "txtBackup")->text(), QDir::toNativeSeparators(chosen));
        // Cancel in the dialog: nothing changes and nothing is said.
        Button(w, "cmdChangeFile")->click();
        QCOMPARE(Box(w, "txtBackup")->text(), QDir::toNativeSeparators(chosen));
        Button(w, "cmdExit")->click();
    });
    ShowBackRest(f.t.s, &f.owner);
    // Both Setup clicks asked the chooser. The first request proposes only the default file name,
    // not a full path.
    QCOMPARE(f.chooser.requests.size(), 2);
    const SaveFileRequest &r = f.chooser.requests.first();
    QCOMPARE(r.title, QStringLiteral("Backup file"));
    QCOMPARE(r.filter, QStringLiteral("Backup Files (*.bak)|*.bak|All Files (*.*)|*.*|"));
    QCOMPARE(r.defaultExtension, QStringLiteral("bak"));
    QCOMPARE(r.proposedName, QStringLiteral("quillbook.bak"));

    // Shown again (the same hidden window): the path is the default once more.
    WhenModal<frmBackRest>([&](frmBackRest *w) {
        // The second showing reuses the same hidden window, and showing it resets the backup box
        // to the default, dropping the path chosen earlier.
        QCOMPARE(w, first);
        QCOMPARE(Box(w, "txtBackup")->text(), f.defaultBackup());
        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(!w->isVisible());
    });
    ShowBackRest(f.t.s, &f.owner);
    // Two showings leave exactly one backup window under the owner.
    QCOMPARE(f.owner.findChildren<frmBackRest *>().size(), 1);
    QVERIFY(f.prompter.done());
}

void TestBackRestWindow::backupAndRestoreUseTheChosenFile()
{
    Fixture f;
    // The stick folder has to exist before the backup is written into it. setupAndActivation never
    // creates it because it makes no backup.
    QVERIFY(QDir(f.t.dir()).mkdir(QStringLiteral("stick")));
    const QString chosen = f.t.dir() + QStringLiteral("/stick/weekly.bak");
    f.chooser.answer(chosen);
    // The expected messages come in order: the backup's completion, then the restore warning and
    // the overwrite question (both answered yes), then the restore's completion naming the copy
    // made before restoring.
    f.prompter.expect(BackupText::Completed, Answer::Ok, Buttons::Ok, Icon::None);
    f.prompter.expect(BackupText::RestoreWarning, Answer::Yes, Buttons::YesNo, Icon::Question);
    f.prompter.expect(BackupText::OverwriteDatabase(f.t.s.DatabasePath, chosen), Answer::Yes, Buttons::YesNo,
                      Icon::None);
    f.prompter.expect(BackupText::RestoreCompleted(BeforeRestorePath(f.t.s)), Answer::Ok, Buttons::Ok, Icon::None);

    WhenModal<frmBackRest>([&](frmBackRest *w) {
        Button(w, "cmdChangeFile")->click();
        Button(w, "cmdBackup")->click();
        QVERIFY(QFile::exists(chosen));
        QVERIFY(!QFile::exists(f.t.dir() + QStringLiteral("/quillbook.bak")));
        // The parameter holds the backup's date as text, day first.
        QCOMPARE(GetParameter(f.t.s.Db, Param::LastBackup), QStringLiteral("07/03/2005"));

        // A fund added after the backup is gone once the backup is restored.
        f.t.s.Db.exec(QStringLiteral("INSERT INTO [Funds] ([Fund Name]) VALUES ('After Backup')"));
        QCOMPARE(f.funds(), 2);
        Button(w, "cmdRestore")->click();
        QVERIFY(f.t.s.Db.isOpen());
        QCOMPARE(f.funds(), 1);
        QVERIFY(w->isVisible()); // the window stays for the next command
        Button(w, "cmdExit")->click();
    });
    ShowBackRest(f.t.s, &f.owner);
    QVERIFY(f.prompter.done());
    // The progress window named the work while it ran; it and the busy cursor are gone by
    // the time each message is shown, and after the work.
    QVERIFY2(f.prompter.stagesShown.contains(Stage::Copying), qPrintable(f.prompter.stagesShown.join('|')));
    QVERIFY(f.prompter.stagesShown.contains(Stage::CheckingBackup));
    // An empty list means every message came after both the busy cursor and the progress window
    // had gone.
    QCOMPARE(f.prompter.busyOver, QStringList{});
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!ProgressWindowShowing());
    // The session's progress pointer is cleared once the work is done.
    QVERIFY(!f.t.s.progress);
}

void TestBackRestWindow::restoreRefusedAtTheFirstQuestion()
{
    Fixture f;
    // Answering No to the first question gives only the Abandoned notice; the restore's later
    // questions are never asked, and the database stays open.
    f.prompter.expect(BackupText::RestoreWarning, Answer::No, Buttons::YesNo, Icon::Question);
    f.prompter.expect(BackupText::Abandoned, Answer::Ok, Buttons::Ok, Icon::Information);
    WhenModal<frmBackRest>([&](frmBackRest *w) {
        Button(w, "cmdRestore")->click();
        Button(w, "cmdExit")->click();
    });
    ShowBackRest(f.t.s, &f.owner);
    QVERIFY(f.prompter.done());
    QVERIFY(f.t.s.Db.isOpen());
    QVERIFY(!QApplication::overrideCursor());
}

void TestBackRestWindow::updateCommand()
{
    Fixture f;
    // The fund added before the update must survive it; a count of 2 afterwards shows the rows
    // were carried into the new file.
    f.t.s.Db.exec(QStringLiteral("INSERT INTO [Funds] ([Fund Name]) VALUES ('Roof Appeal')"));
    f.prompter.expect(UpdateText::TakenBackup, Answer::Yes, Buttons::YesNo, Icon::None);
    f.prompter.expect(UpdateText::Copied, Answer::Yes, Buttons::YesNo, Icon::None);
    f.prompter.expect(UpdateText::Completed, Answer::Ok, Buttons::Ok, Icon::None);
    RunUpdateAndCompact(f.t.s, &f.owner);
    QVERIFY(f.prompter.done());
    // The update leaves the previous file beside the register as quillbook.old.
    QVERIFY(QFile::exists(f.t.dir() + QStringLiteral("/quillbook.old")));
    QVERIFY(f.t.s.Db.isOpen());
    QCOMPARE(f.funds(), 2);
    QVERIFY(f.prompter.stagesShown.contains(Stage::CopyingIntoNew));
    QCOMPARE(f.prompter.busyOver, QStringList{});
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!ProgressWindowShowing());
}

QTEST_MAIN(TestBackRestWindow)
#include "tst_backrest.moc"
