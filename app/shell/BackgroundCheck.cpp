#include "app/shell/BackgroundCheck.h"
#include "engine/admin/FileCheck.h"
#include "engine/core/Database.h"
#include "engine/core/Session.h"
#include "engine/core/StoredKinds.h"
#include <QSet>
#include <QThread>

namespace quill {

BackgroundCheck *BackgroundCheck::Start(Session &s, QObject *owner)
{
    return new BackgroundCheck(s, owner);
}

BackgroundCheck::BackgroundCheck(Session &s, QObject *owner) : QObject(owner), m_s(s), m_path(s.DatabasePath)
{
    m_thread = QThread::create([this] {
        // Amounts and dates stored as something else: a scan of the money and date columns,
        // on a connection of this thread's own (under a second on a million donations, too
        // long to hold the window up at the start).
        try {
            Database db;
            db.open(m_path, Database::Mode::ReadOnly);
            m_wrongKinds = FindWrongKinds(db);
        } catch (const std::exception &) {
            // A file that cannot be read so far is the full check's to report.
        }
        const FileCheckResult r = CheckWholeFile(m_path, &m_cancel);
        m_completed = r.completed;
        m_problems = r.problems;
    });
    m_thread->setObjectName(QStringLiteral("database check"));
    // Told on the window's own thread, once the worker is done with the results.
    connect(m_thread, &QThread::finished, this, &BackgroundCheck::done);
    m_thread->start(QThread::LowPriority);
}

BackgroundCheck::~BackgroundCheck()
{
    m_cancel = true;
    m_thread->wait();
    delete m_thread;
}

bool BackgroundCheck::isRunning() const
{
    return m_thread->isRunning();
}

static QSet<QString> &SoundFiles()
{
    static QSet<QString> paths;
    return paths;
}

bool BackgroundCheck::FoundSound(const QString &path)
{
    return SoundFiles().contains(path);
}

void BackgroundCheck::done()
{
    const bool damaged = m_completed && !m_problems.isEmpty();
    if (m_completed && m_problems.isEmpty() && !m_cancel)
        SoundFiles().insert(m_path);
    if (damaged && !m_cancel && m_s.prompter)
        m_s.prompter->detailedMessage(DamagedFileText(m_path), m_problems.join(QLatin1Char('\n')),
                                      Prompter::Icon::Exclamation);
    else if (!m_cancel && m_s.prompter)
        TellOfWrongKinds(*m_s.prompter, m_wrongKinds);
    emit finished(damaged);
}

} // namespace quill
