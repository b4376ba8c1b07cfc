/*
 * Runs the test program itself as a child, with the job's variables added to its environment, and
 * ends it in one of three ways: letting it finish, sending SIGKILL a set delay after it prints the
 * ready line, or having it stop at a named kill point passed through the environment. Each way
 * builds the child with Child and gathers the result with Ended, so output and exit facts are
 * collected the same way every time. KillSeed makes random kill moments replayable, and KillTally
 * counts where the kills landed.
 */
#include "tests/support/KillHarness.h"
#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <memory>

namespace quill::test {

namespace {

std::unique_ptr<QProcess> Child(const QProcessEnvironment &job, const QString &point = {})
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The inherited QUILL_KILL_POINT is removed first, so the kill point is set only when killedAt
    // asks for it. The job's variables are inserted after the system ones, so they take
    // precedence.
    env.remove(QStringLiteral("QUILL_KILL_POINT"));
    env.insert(job);
    if (!point.isEmpty())
        env.insert(QStringLiteral("QUILL_KILL_POINT"), point);
    p->setProcessEnvironment(env);
    p->setProgram(QCoreApplication::applicationFilePath());
    // Standard output and standard error go to one channel, so `output` holds both.
    p->setProcessChannelMode(QProcess::MergedChannels);
    return p;
}

// `said` is what was already read while waiting for the ready line. Any exit that is not normal,
// including a crash the child caused itself, is reported as killed, and its exit code as -1.
ChildRun Ended(QProcess &p, QByteArray said)
{
    p.waitForFinished(120000);
    said += p.readAll();
    ChildRun r;
    r.output = QString::fromUtf8(said);
    r.finished = p.exitStatus() == QProcess::NormalExit;
    r.killed = !r.finished;
    r.exitCode = r.finished ? p.exitCode() : -1;
    return r;
}

} // namespace

KillHarness::KillHarness(const QProcessEnvironment &job, QByteArray readyLine)
    : m_env(job), m_ready(std::move(readyLine))
{
}

ChildRun KillHarness::toEnd() const
{
    auto p = Child(m_env);
    p->start();
    return Ended(*p, {});
}

ChildRun KillHarness::killedAfter(qint64 delayUs) const
{
    auto p = Child(m_env);
    p->start();
    QByteArray said;
    // Output is gathered until the ready line appears, the child ends, or 30 seconds pass with no
    // output. Gathering it all handles a ready line split across reads.
    while (!said.contains(m_ready) && p->state() != QProcess::NotRunning && p->waitForReadyRead(30000))
        said += p->readAll();
    // When the ready line never came, no kill is sent and the run is reported however it ended.
    if (said.contains(m_ready)) {
        // A negative delay is treated as 0.
        QThread::usleep(quint64(std::max<qint64>(delayUs, 0)));
        // SIGKILL, and only while it runs: a process id of 0 (ended) would be this process's group.
        if (p->state() != QProcess::NotRunning)
            p->kill();
    }
    return Ended(*p, said);
}

ChildRun KillHarness::killedAt(const QString &point) const
{
    auto p = Child(m_env, point);
    p->start();
    return Ended(*p, {});
}

quint32 KillSeed(const QString &what)
{
    bool given = false;
    // `given` is false both when the variable is unset and when it is not a number; either way a
    // random seed is used.
    quint32 seed = quint32(qEnvironmentVariable("QUILL_KILL_SEED").toULong(&given));
    if (!given)
        seed = QRandomGenerator::global()->generate();
    qInfo("%s: random kills seeded with %u (replay with QUILL_KILL_SEED=%u)", qPrintable(what), seed, seed);
    return seed;
}

// A run that finished counts as after the end whatever `madeIt` says; only killed runs are split
// by whether the operation's result was kept.
void KillTally::add(const ChildRun &run, bool madeIt)
{
    if (run.finished)
        ++cameAfterEnd;
    else if (madeIt)
        ++leftAsMade;
    else
        ++leftAsItWas;
}

QString KillTally::summary() const
{
    return QStringLiteral("%1 kills left it as it was, %2 as the operation made it, %3 came after the end")
        .arg(leftAsItWas)
        .arg(leftAsMade)
        .arg(cameAfterEnd);
}

} // namespace quill::test
