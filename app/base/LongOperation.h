#pragma once
#include "engine/core/Prompter.h"
#include "engine/core/Seams.h"
#include <QElapsedTimer>
#include <QPointer>
#include <functional>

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

    // For an operation that can be stopped and knows how far it has got (`done` of `total`):
    // once it has run half a second, a bar with Cancel. False once the user has pressed Cancel.
    bool advance(const QString &what, qint64 done, qint64 total);

private:
    Answer ask(const QString &text, Buttons buttons, Icon icon, const QString &title) override;
    void detailedMessage(const QString &text, const QString &details, Icon icon) override;
    void stage(const QString &what) override;
    // Hides the windows and the busy cursor while a message is on screen.
    void stepAside(const std::function<void()> &show);

    Session &m_s;
    QWidget *m_parent;
    Prompter *m_innerPrompter;
    ProgressReporter *m_innerProgress;
    QPointer<QProgressDialog> m_window;
    QPointer<QProgressDialog> m_bar;
    QElapsedTimer m_started;
    bool m_cancelled = false;
};

} // namespace quill
