#include "app/shell/Startup.h"
#include "app/shell/BackgroundCheck.h"
#include "engine/admin/DatabaseFiles.h"
#include "engine/core/DatabaseLock.h"
#include "engine/core/Schema.h"
#include "engine/core/Session.h"
#include "engine/core/Settings.h"
#include "engine/core/ValidateDatabase.h"
#include "app/core/frmInitialise.h"
#include "app/base/HelpTopics.h"
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace quill {

namespace {

// Copies of the template in the making beside the database; a crash may leave one, the next
// first start removes it.
const QString kFirstCopyTemp = QStringLiteral("creating");

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

} // namespace

Startup::Startup(Session &s, QString workingDirectory, QString executableDirectory)
    : m_s(s), m_workingDirectory(std::move(workingDirectory)), m_executableDirectory(std::move(executableDirectory))
{
}

Startup::~Startup()
{
    // Statistics for the planner, from what this run used, written only into a file that has
    // been read whole and found sound. They only help, so a failure here must not keep the
    // program from closing.
    if (m_s.Db.isOpen() && BackgroundCheck::FoundSound(m_s.DatabasePath)) {
        try {
            Schema::RefreshStatistics(m_s.Db);
        } catch (const DbError &) {
        }
    }
    // The database closes before its lock goes.
    m_s.Db.close();
    m_lock.reset();
}

QString Startup::LockPath(const QString &databasePath)
{
    return DatabaseLock::LockPath(databasePath);
}

Startup::Result Startup::refuse(const QString &why, const QString &details)
{
    m_s.Db.close();
    m_lock.reset();
    m_s.prompter->detailedMessage(why + QStringLiteral("\r\n\r\nQuillmere cannot start."), details,
                                  Prompter::Icon::Exclamation);
    return Result::Refused;
}

// Nothing when the database is locked for this program; otherwise the refusal, already told.
std::optional<Startup::Result> Startup::lockDatabase()
{
    // One copy of the program per database: a second one would overwrite the first one's work.
    if (!m_lock)
        m_lock = std::make_unique<DatabaseLock>(m_s.DatabasePath);
    switch (m_lock->tryLock()) {
    case DatabaseLock::Outcome::Locked: return std::nullopt;
    case DatabaseLock::Outcome::HeldByOther: return refuse(m_lock->heldText());
    case DatabaseLock::Outcome::NoPermission:
        return refuse(QStringLiteral("Quillmere cannot write in the folder %1; it needs to, to keep its database "
                                     "there. Nothing has been changed.\r\nAsk whoever looks after this computer to "
                                     "let you change that folder, or start Quillmere in a folder of your own.")
                          .arg(shown(QFileInfo(m_s.DatabasePath).absolutePath())));
    case DatabaseLock::Outcome::Failed: break;
    }
    return refuse(QStringLiteral("Quillmere could not mark the database %1 as in use (to keep a second copy of "
                                 "the program away from it). Nothing has been changed.")
                      .arg(shown(m_s.DatabasePath)));
}

void Startup::copyTemplate()
{
    // Made the way every other copy of a database is made: the engine writes it to a
    // temporary file beside the database, it is checked and saved to disk, and only then does
    // it take the name quillbook.mdb. A full disk or a crash leaves no quillbook.mdb at all,
    // never one cut short that every later start would call damaged.
    const QString templatePath = m_s.templatePath();
    const QString target = m_s.DatabasePath;
    const QString folder = QFileInfo(target).absolutePath();

    // The template must be ours and whole before a copy of it becomes the charity's database.
    Database source;
    source.open(templatePath, Database::Mode::ReadOnly); // throws OpenError
    DatabaseFiles::RowCounts counts;
    try {
        counts = DatabaseFiles::CountRows(source);
    } catch (const DbError &e) {
        throw OpenError(OpenError::Kind::Damaged,
                        QStringLiteral("The template %1 cannot be read.").arg(shown(templatePath)), e.details());
    }

    DatabaseFiles::RemoveStaleTemps(target, kFirstCopyTemp);
    const QString tmp = DatabaseFiles::TempPathBeside(target, kFirstCopyTemp);
    try {
        DatabaseFiles::VacuumInto(source, tmp);
        source.close();
        DatabaseFiles::CheckDatabaseFile(tmp, &counts);
        DatabaseFiles::SyncFile(tmp);
        DatabaseFiles::Replace(tmp, target);
        DatabaseFiles::SyncFolderOf(target);
    } catch (const FileOpError &e) {
        source.close();
        DatabaseFiles::RemoveCopy(tmp);
        const qint64 needed = QFileInfo(templatePath).size();
        QStorageInfo disk(folder);
        disk.refresh();
        if (disk.isValid() && disk.bytesAvailable() < needed)
            throw OpenError(OpenError::Kind::Other,
                            QStringLiteral("quillbook.mdb could not be made in %1: there is not enough space on the "
                                           "disk (%2 KB free, %3 KB needed). Nothing has been written.\r\n"
                                           "Free some space on the disk, then start Quillmere again.")
                                .arg(shown(folder))
                                .arg(disk.bytesAvailable() / 1024)
                                .arg((needed + 1023) / 1024),
                            e.message());
        throw OpenError(OpenError::Kind::Other,
                        QStringLiteral("quillbook.mdb could not be made in %1. Nothing has been written.\r\n"
                                       "Make sure you may write in that folder and that the disk has room, then "
                                       "start Quillmere again.")
                            .arg(shown(folder)),
                        e.message());
    }
}

Startup::Result Startup::run(QWidget *dialogParent)
{
    Prompter &p = *m_s.prompter;

    // Today, and where the files are. The working directory is the one of this moment; a file
    // dialog that changes the current directory later moves nothing. A quillbook.mdb that is a
    // symbolic link is followed to the real file once, here, so that everything done beside
    // the database later (the lock, copies in the making, the safety copy of a restore, the
    // rename that puts a copy in place) happens beside that file, and the link stays a link.
    m_s.Today = m_s.currentDate();
    m_s.WorkingDirectory = QDir(m_workingDirectory).absolutePath();
    m_s.ExecutableDirectory = QDir(m_executableDirectory).absolutePath();
    m_s.HelpFilePath = HelpStartPage().toString(); // the help pages are built into the program
    m_s.DatabasePath = ResolveDatabasePath(m_s.workingFile(Session::kDatabaseName));

    if (auto refused = lockDatabase())
        return *refused;

    // What a backup, restore or rebuild killed part-way left beside the database goes, now
    // that this copy of the program holds the lock and before the database is opened.
    DatabaseFiles::RemoveLeftovers(m_s);

    // A first start: the database made from the empty template.
    if (!QFileInfo::exists(m_s.DatabasePath) && !QFileInfo(m_s.DatabasePath).isSymLink()) {
        if (p.ask(kCopyTemplate, Prompter::Buttons::OkCancel, Prompter::Icon::Question) != Prompter::Answer::Ok) {
            m_lock.reset();
            return Result::Ended;
        }
        try {
            copyTemplate();
        } catch (const OpenError &e) {
            return refuse(QStringLiteral("The database could not be made from the empty template.\r\n") + e.message(),
                          e.details());
        }
        // The file exists now: the lock keyed to it can be taken too.
        if (auto refused = lockDatabase())
            return *refused;
    }

    // Donor lists in donor number order.
    m_s.SortOrder.clear();

    // Open, check and bring up to date.
    try {
        m_s.Db.open(m_s.DatabasePath);
        CheckDatabase(m_s);
    } catch (const OpenError &e) {
        return refuse(e.message(), e.details());
    } catch (const DbError &e) {
        return refuse(e.userText(), e.details());
    }

    try {
        // The charity's details on first use.
        if (GetParameter(m_s.Db, QStringLiteral("Charity name")).isEmpty()) {
            p.message(kNotInitialised);
            frmInitialise details(m_s, dialogParent);
            details.exec();
        }
        // Without a charity name the program goes no further; the welcome window (shown by
        // the caller without waiting) comes after the name and options are read, which is the
        // same to the user and never flashes a window for a program that ends.
        m_s.CharityName = GetParameter(m_s.Db, Param::CharityName);
        if (m_s.CharityName.isEmpty())
            return Result::Ended;
        LoadOptions(m_s);
    } catch (const DbError &e) {
        return refuse(e.userText(), e.details());
    }
    return Result::Run;
}

} // namespace quill
