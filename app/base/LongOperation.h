#pragma once
#include "engine/core/Prompter.h"
#include "engine/core/Seams.h"
#include <QPointer>

class QProgressDialog;
class QWidget;

namespace quill {

struct Session;

// While a long operation (a copy of the whole database) runs on the program's one thread:
// the busy cursor, and a small window naming the stage the operation has reached, so a
// treasurer with a large register is never left wondering whether the program has hung.
// The operation asks its questions through the session's prompter; while one of them is on
// screen the window and the busy cursor step aside. Everything is put back when this goes
// out of scope, however the operation ends.
class LongOperation : private Prompter, private ProgressReporter {
public:
    LongOperation(Session &s, QWidget *parent);
    ~LongOperation() override;
    LongOperation(const LongOperation &) = delete;
    LongOperation &operator=(const LongOperation &) = delete;

private:
    Answer ask(const QString &text, Buttons buttons, Icon icon, const QString &title) override;
    void stage(const QString &what) override;

    Session &m_s;
    QWidget *m_parent;
    Prompter *m_innerPrompter;
    ProgressReporter *m_innerProgress;
    QPointer<QProgressDialog> m_window;
};

} // namespace quill
