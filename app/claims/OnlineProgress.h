#pragma once
#include "engine/core/Prompter.h"
#include "engine/online/GovTalkExchange.h"
#include <QPointer>

class QProgressDialog;
class QWidget;

namespace quill {

struct Session;

// While a claim is sent and its answer awaited: a small window saying what is happening, with
// Cancel, which stops the waiting between polls (the claim stays with the service, and the
// program asks after it again at its next start). The session's questions push the window
// aside while they are on screen.
class OnlineProgress : public ExchangeWaiter, private Prompter {
public:
    OnlineProgress(Session &s, QWidget *parent);
    ~OnlineProgress() override;
    OnlineProgress(const OnlineProgress &) = delete;
    OnlineProgress &operator=(const OnlineProgress &) = delete;

    bool wait(int seconds, const QString &what) override;

private:
    Answer ask(const QString &text, Buttons buttons, Icon icon, const QString &title) override;

    Session &m_s;
    Prompter *m_innerPrompter;
    QPointer<QProgressDialog> m_window;
    bool m_cancelled = false;
};

} // namespace quill
