#pragma once
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

namespace quill::test {

// The kill tests' one way of running an operation in a child and stopping it with SIGKILL. The
// child is the test program itself, told its job by environment variables the test reads in its
// own main(); it says `readyLine` on its standard output when the operation begins.
struct ChildRun {
    QString output;        // all it said
    bool finished = false; // it ended by itself
    bool killed = false;   // SIGKILL ended it
    int exitCode = -1;     // when it finished
};

class KillHarness {
public:
    // `job`: the variables that tell the child what to do, beside the test's own environment.
    explicit KillHarness(const QProcessEnvironment &job, QByteArray readyLine = "ready\n");

    // Runs the operation to its end.
    ChildRun toEnd() const;
    // Runs it and kills it `delayUs` microseconds after it said it was ready.
    ChildRun killedAfter(qint64 delayUs) const;
    // Runs it with QUILL_KILL_POINT set: the child stops itself at that named step (the engine's
    // KillPoint). Whether it reached the step is the caller's check: output says "kill point NAME".
    ChildRun killedAt(const QString &point) const;

private:
    QProcessEnvironment m_env;
    QByteArray m_ready;
};

// The seed of a test's random kill moments: QUILL_KILL_SEED when set (to replay a failing run),
// otherwise a new one. Printed either way.
quint32 KillSeed(const QString &what);

// Where a test's kills fell. A kill that came after the operation had ended tested nothing; a
// test none of whose kills landed inside the operation has not tested it and must fail.
struct KillTally {
    int leftAsItWas = 0;  // killed, nothing of the operation kept
    int leftAsMade = 0;   // killed, all of it kept
    int cameAfterEnd = 0; // it had finished
    void add(const ChildRun &run, bool madeIt);
    int landed() const { return leftAsItWas + leftAsMade; }
    QString summary() const;
};

} // namespace quill::test
