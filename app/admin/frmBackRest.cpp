#include "app/admin/frmBackRest.h"
#include "engine/admin/BackupRestore.h"
#include "app/base/LongOperation.h"
#include "app/base/ReportErrors.h"
#include "app/base/FocusOut.h"
#include "engine/core/Session.h"
#include "app/base/QtHelpViewer.h"
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "app/base/Controls.h"

namespace quill {

namespace {
const QString kHelpTopic = QStringLiteral("/Admin/Backup_and_restore");


QLineEdit *MakePathBox(const QString &name, const QString &label, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setAccessibleName(label);
    box->setReadOnly(true);
    box->setMinimumWidth(380);
    // Shown on the window's own colour, so nobody expects to type a path here.
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    box->setPalette(palette);
    return box;
}
} // namespace

frmBackRest::frmBackRest(Session &s, QWidget *parent) : QDialog(parent), m_s(&s)
{
    setObjectName(QStringLiteral("frmBackRest"));
    setWindowTitle(QStringLiteral("Backup / Restore"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *databaseLabel = new QLabel(QStringLiteral("Database file"), this);
    auto *backupLabel = new QLabel(QStringLiteral("Backup file"), this);
    databaseLabel->setAccessibleName(databaseLabel->text());
    backupLabel->setAccessibleName(backupLabel->text());
    txtDatabase = MakePathBox(QStringLiteral("txtDatabase"), databaseLabel->text(), this);
    txtBackup = MakePathBox(QStringLiteral("txtBackup"), backupLabel->text(), this);
    databaseLabel->setBuddy(txtDatabase);
    backupLabel->setBuddy(txtBackup);

    cmdChangeFile = NamedButton(this, QStringLiteral("cmdChangeFile"), QStringLiteral("Setup"));
    cmdChangeFile->setToolTip(QStringLiteral("Change location of backup file"));
    cmdBackup = NamedButton(this, QStringLiteral("cmdBackup"), QStringLiteral("Backup"));
    cmdRestore = NamedButton(this, QStringLiteral("cmdRestore"), QStringLiteral("Restore"));
    cmdExit = NamedButton(this, QStringLiteral("cmdExit"), QStringLiteral("Exit"));
    cmdhelp = NamedButton(this, QStringLiteral("cmdhelp"), QStringLiteral("Help"));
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

    m_focus = new FocusOut(this);
    m_focus->command(cmdChangeFile, [this] { RunReportingErrors(*m_s, [this] { changeFileClicked(); }); });
    m_focus->command(cmdBackup, [this] { RunReportingErrors(*m_s, [this] { backupClicked(); }); });
    m_focus->command(cmdRestore, [this] { RunReportingErrors(*m_s, [this] { restoreClicked(); }); });
    m_focus->command(cmdExit, [this] { hide(); });
    m_focus->command(cmdhelp, [this] { helpClicked(); });
}

frmBackRest *frmBackRest::ForOwner(Session &s, QWidget *owner)
{
    frmBackRest *w = owner ? owner->findChild<frmBackRest *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (w && w->m_s != &s) {
        delete w; // made for another session's database
        w = nullptr;
    }
    if (!w)
        w = new frmBackRest(s, owner);
    return w;
}

void frmBackRest::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        activate();
}

void frmBackRest::activate()
{
    // The backup location is not kept: each showing proposes the default again.
    txtDatabase->setText(QDir::toNativeSeparators(m_s->DatabasePath));
    txtBackup->setText(QDir::toNativeSeparators(DefaultBackupPath(*m_s)));
}

void frmBackRest::changeFileClicked()
{
    if (!m_s->fileChooser)
        return;
    SaveFileRequest request;
    request.title = QStringLiteral("Backup file");
    request.filter = QStringLiteral("Backup Files (*.bak)|*.bak|All Files (*.*)|*.*|");
    request.defaultExtension = QStringLiteral("bak");
    request.proposedName = QStringLiteral("quillbook.bak");
    request.askBeforeReplace = false; // Backup asks before it replaces a file
    if (const auto chosen = m_s->fileChooser->chooseSaveFile(request); chosen && !chosen->isEmpty())
        txtBackup->setText(QDir::toNativeSeparators(*chosen));
}

void frmBackRest::backupClicked()
{
    LongOperation busy(*m_s, this);
    Backup(*m_s, QDir::fromNativeSeparators(txtBackup->text()));
}

void frmBackRest::restoreClicked()
{
    LongOperation busy(*m_s, this);
    Restore(*m_s, QDir::fromNativeSeparators(txtBackup->text()));
}

void frmBackRest::helpClicked() { ShowHelpTopic(*m_s, this, kHelpTopic); }

void ShowBackRest(Session &s, QWidget *parent)
{
    frmBackRest *w = frmBackRest::ForOwner(s, parent);
    w->exec();
    if (!parent)
        delete w; // no owner to keep it for
}

} // namespace quill
