#include "app/shell/Startup.h"
#include "engine/admin/DatabaseFiles.h"
#include "engine/core/Dates.h"
#include "engine/core/Session.h"
#include "engine/core/Settings.h"
#include "engine/core/ValidateDatabase.h"
#include "app/core/frmInitialise.h"
#include "app/base/HelpTopics.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

namespace quill {

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

} // namespace

bool DatesReadDayFirst()
{
    return ParseDate(QStringLiteral("1/2/2003")) == QDate(2003, 2, 1);
}

Startup::Startup(Session &s, QString workingDirectory, QString executableDirectory)
    : m_s(s), m_workingDirectory(std::move(workingDirectory)), m_executableDirectory(std::move(executableDirectory))
{
}

Startup::~Startup()
{
    // The database closes before its lock goes.
    m_s.Db.close();
    if (m_lock)
        m_lock->unlock();
}

QString Startup::LockPath(const QString &databasePath)
{
    return databasePath + QStringLiteral(".lock");
}

Startup::Result Startup::refuse(const QString &why)
{
    m_s.Db.close();
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
    m_s.prompter->message(why + QStringLiteral("\r\n\r\nQuillmere cannot start."), Prompter::Icon::Exclamation);
    return Result::Refused;
}

bool Startup::lockDatabase()
{
    // One copy of the program per database: a second one would overwrite the first one's work.
    m_lock = std::make_unique<QLockFile>(LockPath(m_s.DatabasePath));
    m_lock->setStaleLockTime(0); // only a lock whose process has gone is stale, however old
    if (m_lock->tryLock(0))
        return true;
    return false;
}

bool Startup::copyTemplate()
{
    const QString templatePath = m_s.templatePath();
    // The template must be ours and whole before a copy of it becomes the charity's database.
    Database check;
    check.open(templatePath, Database::Mode::ReadOnly); // throws OpenError
    check.close();

    QFile source(templatePath);
    if (!source.open(QIODevice::ReadOnly))
        throw OpenError(OpenError::Kind::Other, QStringLiteral("The template %1 cannot be read: %2")
                                                     .arg(shown(templatePath), source.errorString()));
    // Written under a temporary name and renamed: a failed copy leaves no half database.
    QSaveFile target(m_s.DatabasePath);
    target.setDirectWriteFallback(false);
    if (!target.open(QIODevice::WriteOnly))
        throw OpenError(OpenError::Kind::ReadOnly, QStringLiteral("quillbook.mdb cannot be made in %1: %2")
                                                        .arg(shown(m_workingDirectory), target.errorString()));
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError)
            break;
        if (target.write(chunk) != chunk.size())
            break;
    }
    const bool readOk = source.error() == QFileDevice::NoError;
    if (!readOk || !target.commit()) {
        target.cancelWriting();
        throw OpenError(OpenError::Kind::Other, QStringLiteral("quillbook.mdb could not be made in %1: %2")
                                                     .arg(shown(m_workingDirectory),
                                                          readOk ? target.errorString() : source.errorString()));
    }
    // A template installed read-only must not give a read-only database.
    QFile::setPermissions(m_s.DatabasePath,
                          QFile::permissions(m_s.DatabasePath) | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

Startup::Result Startup::run(QWidget *dialogParent)
{
    Prompter &p = *m_s.prompter;

    // 1. Typed dates are read day first.
    if (!DatesReadDayFirst()) {
        p.message(kDateFormatWrong);
        p.message(kProgramAbandoned);
        return Result::Ended;
    }

    // 2 to 4. Today, and where the files are. The working directory is the one of this moment;
    // a file dialog that changes the current directory later moves nothing.
    m_s.Today = m_s.currentDate();
    m_s.WorkingDirectory = QDir(m_workingDirectory).absolutePath();
    m_s.ExecutableDirectory = QDir(m_executableDirectory).absolutePath();
    m_s.HelpFilePath = HelpStartPage().toString(); // the help pages are built into the program
    m_s.DatabasePath = m_s.workingFile(Session::kDatabaseName);

    if (!lockDatabase()) {
        qint64 pid = 0;
        QString host, app;
        if (m_lock->error() == QLockFile::LockFailedError && m_lock->getLockInfo(&pid, &host, &app)) {
            m_lock.reset();
            return refuse(QStringLiteral("The database %1 is in use by another copy of Quillmere "
                                         "(process %2, \"%3\", on %4). Close that copy first.")
                              .arg(shown(m_s.DatabasePath)).arg(pid).arg(app, host));
        }
        const bool denied = m_lock->error() == QLockFile::PermissionError;
        m_lock.reset();
        if (denied)
            return refuse(QStringLiteral("Quillmere cannot write in the folder %1; it needs to, to keep its "
                                         "database there.").arg(shown(m_s.WorkingDirectory)));
        return refuse(QStringLiteral("The database %1 is in use by another copy of Quillmere.")
                          .arg(shown(m_s.DatabasePath)));
    }

    // What a backup, restore or rebuild killed part-way left beside the database goes, now
    // that this copy of the program holds the lock and before the database is opened.
    DatabaseFiles::RemoveLeftovers(m_s);

    // 5. A first start: the database made from the empty template.
    if (!QFileInfo::exists(m_s.DatabasePath) && !QFileInfo(m_s.DatabasePath).isSymLink()) {
        if (p.ask(kCopyTemplate, Prompter::Buttons::OkCancel, Prompter::Icon::Question) != Prompter::Answer::Ok) {
            m_lock->unlock();
            m_lock.reset();
            return Result::Ended;
        }
        try {
            copyTemplate();
        } catch (const OpenError &e) {
            return refuse(QStringLiteral("The database could not be made from the empty template.\r\n")
                          + e.message());
        }
    }

    // 6. Donor lists in donor number order.
    m_s.SortOrder.clear();

    // 7. Open, check and bring up to date.
    try {
        m_s.Db.open(m_s.DatabasePath);
        CheckDatabase(m_s);
    } catch (const OpenError &e) {
        return refuse(e.message());
    } catch (const DbError &e) {
        return refuse(e.userText());
    }

    try {
        // 8. The charity's details on first use.
        if (GetParameter(m_s.Db, QStringLiteral("Charity name")).isEmpty()) {
            p.message(kNotInitialised);
            frmInitialise details(m_s, dialogParent);
            details.exec();
        }
        // 9 to 11. Without a charity name the program goes no further; the welcome window
        // (shown by the caller without waiting) comes after the name and options are read,
        // which is the same to the user and never flashes a window for a program that ends.
        m_s.CharityName = GetParameter(m_s.Db, Param::CharityName);
        if (m_s.CharityName.isEmpty())
            return Result::Ended;
        LoadOptions(m_s);
    } catch (const DbError &e) {
        return refuse(e.userText());
    }
    return Result::Run;
}

} // namespace quill
