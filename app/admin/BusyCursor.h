#pragma once
#include "core/Prompter.h"

namespace quill {

struct Session;

// Shows the busy cursor while a long operation (a copy of the whole database) runs on the
// program's one thread. The operation asks its questions through the session's prompter;
// while one of them is on screen the ordinary cursor comes back, so the user is never shown
// a busy cursor over a question waiting for an answer. Restores the session's prompter and
// the cursor when it goes out of scope, however the operation ends.
class BusyCursor : private Prompter {
public:
    explicit BusyCursor(Session &s);
    ~BusyCursor() override;
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    Answer ask(const QString &text, Buttons buttons, Icon icon, const QString &title) override;

    Session &m_s;
    Prompter *m_inner;
};

} // namespace quill
