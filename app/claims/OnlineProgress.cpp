/*
 * Shows a busy, cancellable window while a claim exchange waits between polls, and stands in as
 * the session's prompter for as long as it lives. The constructor puts itself in place of the
 * session's prompter, and the destructor puts the earlier one back, so nested instances must end
 * in the reverse order of their making. wait runs a local event loop that ticks every 200 ms until
 * the delay runs out or Cancel is pressed. ask hides the window around each question, which it
 * passes on to the earlier prompter.
 */
#include "app/claims/OnlineProgress.h"
#include "engine/core/Session.h"
#include "engine/core/Version.h"
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

namespace quill {

OnlineProgress::OnlineProgress(Session &s, QWidget *parent) : m_s(s), m_innerPrompter(s.prompter)
{
    m_s.prompter = this;
    m_window = new QProgressDialog(parent);
    m_window->setObjectName(QStringLiteral("dlgOnlineProgress"));
    m_window->setWindowTitle(Version::Title);
    m_window->setLabelText(QStringLiteral("Sending the claim to the tax authority..."));
    m_window->setCancelButtonText(QStringLiteral("&Cancel"));
    // A range of 0 to 0 shows a moving busy bar with no percentage.
    m_window->setRange(0, 0);
    m_window->setMinimumDuration(0);
    m_window->setAutoClose(false);
    m_window->setAutoReset(false);
    m_window->setWindowModality(Qt::ApplicationModal);
    m_window->setMinimumWidth(420);
    QObject::connect(m_window, &QProgressDialog::canceled, m_window, [this] { m_cancelled = true; });
    m_window->show();
}

OnlineProgress::~OnlineProgress()
{
    delete m_window;
    m_s.prompter = m_innerPrompter;
}

bool OnlineProgress::wait(int seconds, const QString &what)
{
    if (!m_window)
        return false;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(200);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        // Whole seconds left, with elapsed time rounded down: for seconds 30 and 12.7 s gone, left
        // is 30 - 12 = 18.
        const qint64 left = seconds - clock.elapsed() / 1000;
        if (m_cancelled || left <= 0) {
            loop.quit();
            return;
        }
        m_window->setLabelText(what + QStringLiteral("\nAsking again in %1 s.").arg(left));
    });
    tick.start();
    m_window->setLabelText(what);
    loop.exec();
    // m_cancelled is never cleared, so after one Cancel every later wait returns false at its
    // first tick.
    if (m_cancelled)
        return false;
    m_window->setLabelText(QStringLiteral("Asking the tax authority's service..."));
    return true;
}

Prompter::Answer OnlineProgress::ask(const QString &text, Buttons buttons, Icon icon, const QString &title)
{
    const bool shown = m_window && m_window->isVisible();
    if (shown)
        m_window->hide();
    const Answer answer = m_innerPrompter->ask(text, buttons, icon, title);
    if (shown && m_window)
        m_window->show();
    return answer;
}

} // namespace quill
