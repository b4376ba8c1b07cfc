/*
 * Builds the backup and restore dialog: two read-only path boxes, for the database file and the
 * backup file, and buttons that call the engine's Backup or Restore with the backup path under a
 * LongOperation. Every showing refills both boxes from the session, so a path chosen through Setup
 * lasts only until the window is hidden. Setup asks the session's file chooser for a save path and
 * does nothing when the session has none. ShowBackRest shows the owner's kept window modally.
 */
#include "app/admin/frmBackRest.h"
#include "app/base/Controls.h"
#include "app/base/LongOperation.h"
#include "app/base/WindowSkeleton.h"
#include "engine/admin/BackupRestore.h"
#include "engine/core/Session.h"
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quill {

namespace {

// A read-only path box at least 380 pixels wide; it gets its accessible name from the buddy label
// created after it.
QLineEdit *PathBox(QWidget *parent, const QString &name)
{
    QLineEdit *box = NamedBox(parent, name, QString());
    box->setReadOnly(true);
    box->setMinimumWidth(380);
    // Shown on the window's own colour, so nobody expects to type a path here.
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    box->setPalette(palette);
    return box;
}

} // namespace

frmBackRest::frmBackRest(Session &s, QWidget *parent)
    : QDialog(parent), m_s(s), m_window(new WindowSkeleton(s, this, QStringLiteral("/Admin/Backup_and_restore")))
{
    m_window->frame(QStringLiteral("frmBackRest"), QStringLiteral("Backup / Restore"));

    txtDatabase = PathBox(this, QStringLiteral("txtDatabase"));
    txtBackup = PathBox(this, QStringLiteral("txtBackup"));
    // Making the box the label's buddy turns "&" into an access key and names the box after the
    // label for screen readers.
    auto *databaseLabel =
        NamedLabel(this, QStringLiteral("lblDatabase"), QStringLiteral("&Database file"), txtDatabase);
    auto *backupLabel = NamedLabel(this, QStringLiteral("lblBackup"), QStringLiteral("Backup &file"), txtBackup);

    cmdChangeFile = NamedButton(this, QStringLiteral("cmdChangeFile"), QStringLiteral("&Setup"));
    SetTip(cmdChangeFile, QStringLiteral("Change location of backup file"));
    cmdBackup = NamedButton(this, QStringLiteral("cmdBackup"), QStringLiteral("&Backup"));
    cmdRestore = NamedButton(this, QStringLiteral("cmdRestore"), QStringLiteral("&Restore"));
    cmdExit = NamedButton(this, QStringLiteral("cmdExit"), QStringLiteral("E&xit"));
    cmdhelp = NamedButton(this, QStringLiteral("cmdhelp"), QStringLiteral("&Help"));
    // Enter must never start a restore (or a backup) by accident.
    for (QPushButton *b : {cmdChangeFile, cmdBackup, cmdRestore, cmdExit, cmdhelp})
        b->setAutoDefault(false);

    auto *files = new QGridLayout;
    files->addWidget(databaseLabel, 0, 0);
    files->addWidget(txtDatabase, 0, 1);
    files->addWidget(backupLabel, 1, 0);
    files->addWidget(txtBackup, 1, 1);
    files->addWidget(cmdChangeFile, 1, 2);
    files->setColumnStretch(1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdBackup);
    buttons->addWidget(cmdRestore);
    buttons->addStretch(1);
    buttons->addWidget(cmdExit);
    buttons->addWidget(cmdhelp);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(files);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    setFixedHeight(sizeHint().height()); // wider for long paths, never taller

    m_window->command(cmdChangeFile, [this] { changeFileClicked(); });
    m_window->command(cmdBackup, [this] { backupClicked(); });
    m_window->command(cmdRestore, [this] { restoreClicked(); });
    // Hiding a modal dialog ends its exec, so Exit returns control to ShowBackRest.
    m_window->command(cmdExit, [this] { hide(); });
    m_window->helpCommand(cmdhelp);
    // With Every, each exec of the kept window refills the boxes, not only the first one.
    m_window->activated([this] { activate(); }, Showings::Every);
}

void frmBackRest::activate()
{
    // The backup location is not kept: each showing proposes the default again.
    txtDatabase->setText(QDir::toNativeSeparators(m_s.DatabasePath));
    txtBackup->setText(QDir::toNativeSeparators(DefaultBackupPath(m_s)));
}

void frmBackRest::changeFileClicked()
{
    // With no file chooser in the session, Setup does nothing.
    if (!m_s.fileChooser)
        return;
    SaveFileRequest request;
    request.title = QStringLiteral("Backup file");
    request.filter = QStringLiteral("Backup Files (*.bak)|*.bak|All Files (*.*)|*.*|");
    request.defaultExtension = QStringLiteral("bak");
    request.proposedName = QStringLiteral("quillbook.bak");
    request.askBeforeReplace = false; // Backup asks before it replaces a file
    // A cancelled chooser (no value) or an empty path leaves the box as it was.
    if (const auto chosen = m_s.fileChooser->chooseSaveFile(request); chosen && !chosen->isEmpty())
        txtBackup->setText(QDir::toNativeSeparators(*chosen));
}

void frmBackRest::backupClicked()
{
    // The LongOperation spans the whole Backup call and ends when the method returns or unwinds.
    LongOperation busy(m_s, this);
    // The box shows native separators; they are turned back to forward slashes before the path
    // goes to the engine.
    Backup(m_s, QDir::fromNativeSeparators(txtBackup->text()));
}

void frmBackRest::restoreClicked()
{
    LongOperation busy(m_s, this);
    // Restore reads the same box, so it uses the default path unless Setup changed it during this
    // showing.
    Restore(m_s, QDir::fromNativeSeparators(txtBackup->text()));
}

void ShowBackRest(Session &s, QWidget *parent)
{
    // OwnedWindow supplies the owner's kept window; exec shows it modally until Exit or the close
    // box hides it.
    OwnedWindow<frmBackRest>(s, parent)->exec();
}

} // namespace quill
