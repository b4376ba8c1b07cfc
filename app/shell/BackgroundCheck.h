#pragma once
#include "engine/core/StoredKinds.h"
#include <QObject>
#include <QStringList>
#include <atomic>
#include <vector>

class QThread;

namespace quill {

struct Session;

// Once the main window is up, the whole database file is checked on a worker thread (a
// read-only connection of its own, so the window stays responsive and the file is never
// changed); if it is damaged, the user is told plainly what that means and what to do.
// Otherwise, amounts and dates stored as something else (looked for first, on the same
// thread) are told of, with the list of them offered.
// The check stops when this object goes (with the main window that owns it).
class BackgroundCheck : public QObject {
    Q_OBJECT
public:
    static BackgroundCheck *Start(Session &s, QObject *owner);
    ~BackgroundCheck() override;

    bool isRunning() const;

    // True once a check in this run of the program has read the whole file at path and found
    // nothing wrong: only then may the program write what is not the user's (the planner's
    // statistics) into it.
    static bool FoundSound(const QString &path);

signals:
    // After the user has been told (when there was anything to tell).
    void finished(bool damaged);

private:
    BackgroundCheck(Session &s, QObject *owner);
    void done();

    Session &m_s;
    QString m_path;
    QThread *m_thread = nullptr;
    std::atomic_bool m_cancel{false};
    // Written by the worker, read once its thread has finished.
    bool m_completed = false;
    QStringList m_problems;
    std::vector<WrongKind> m_wrongKinds;
};

} // namespace quill
