/*
 * Swaps itself in as the session's prompter and progress reporter for one operation, keeping the
 * ones it replaced so questions and stages pass on to them and both are put back on destruction.
 * The busy cursor is pushed here and popped there, and stepAside pops and pushes it again around
 * each message, so the override stack stays balanced.
 */
#include "app/base/LongOperation.h"
#include "engine/core/Session.h"
#include "engine/core/Version.h"
#include <QApplication>
#include <QCursor>
#include <QProgressDialog>

namespace quill {

LongOperation::LongOperation(Session &s, QWidget *parent)
    : m_s(s), m_parent(parent), m_innerPrompter(s.prompter), m_innerProgress(s.progress)
{
    m_s.prompter = this;
    m_s.progress = this;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    m_started.start();
}

LongOperation::~LongOperation()
{
    // Both are QPointers, so a dialog already deleted with its parent is null here and the delete
    // does nothing.
    delete m_bar;
    delete m_window;
    QApplication::restoreOverrideCursor();
    m_s.prompter = m_innerPrompter;
    m_s.progress = m_innerProgress;
}

Prompter::Answer LongOperation::ask(const QString &text, Buttons buttons, Icon icon, const QString &title)
{
    // Overwritten by the inner prompter's answer; the wrapping only moves the windows and the
    // cursor aside.
    Answer answer = Answer::Ok;
    stepAside([&] { answer = m_innerPrompter->ask(text, buttons, icon, title); });
    return answer;
}

void LongOperation::detailedMessage(const QString &text, const QString &details, Icon icon)
{
    stepAside([&] { m_innerPrompter->detailedMessage(text, details, icon); });
}

void LongOperation::stepAside(const std::function<void()> &show)
{
    const bool shown = m_window && m_window->isVisible();
    const bool barShown = m_bar && m_bar->isVisible();
    if (shown)
        m_window->hide();
    if (barShown)
        m_bar->hide();
    // Only the windows that were visible are hidden and shown again, and the cursor pop and push
    // pair up, so a message leaves the screen as it found it.
    QApplication::restoreOverrideCursor();
    show();
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    if (shown)
        m_window->show();
    if (barShown)
        m_bar->show();
}

bool LongOperation::advance(const QString &what, qint64 done, qint64 total)
{
    // Cancel is sticky: once pressed, every later call returns false at once without touching the
    // bar.
    if (m_cancelled)
        return false;
    if (!m_bar) {
        // A quick operation never shows a bar: for its first 500 ms each call just reports that it
        // may go on.
        if (m_started.elapsed() < 500)
            return true;
        m_bar = new QProgressDialog(m_parent);
        m_bar->setObjectName(QStringLiteral("dlgProgress"));
        m_bar->setWindowTitle(Version::Title);
        m_bar->setCancelButtonText(QStringLiteral("Cancel"));
        m_bar->setRange(0, 1000);
        m_bar->setMinimumDuration(0);
        m_bar->setAutoReset(false);
        m_bar->setAutoClose(false);
        m_bar->setWindowModality(Qt::ApplicationModal);
        m_bar->setMinimumWidth(360);
        m_bar->setLabelText(what);
        m_bar->show();
    }
    if (m_bar->labelText() != what)
        m_bar->setLabelText(what);
    // Scaled to the bar's 0..1000 range: 3 done of 8 gives 375; a done past total is capped at
    // 1000, and a total of 0 or less shows 0.
    m_bar->setValue(total > 0 ? int(qMin<qint64>(1000, done * 1000 / total)) : 0);
    // Let the bar paint and its Cancel be pressed.
    QApplication::processEvents();
    m_cancelled = m_bar->wasCanceled();
    return !m_cancelled;
}

void LongOperation::stage(const QString &what)
{
    if (!m_window) {
        m_window = new QProgressDialog(m_parent);
        m_window->setObjectName(QStringLiteral("dlgProgress"));
        m_window->setWindowTitle(Version::Title);
        m_window->setCancelButton(nullptr); // a copy half made is no use: it runs to its end
        m_window->setRange(0, 0);           // no measure of how far: a busy bar
        m_window->setMinimumDuration(0);
        m_window->setWindowModality(Qt::ApplicationModal);
        m_window->setMinimumWidth(360);
    }
    // The window is made once, shown with no delay, and reused, so later stages change only its
    // label.
    m_window->setLabelText(what);
    m_window->show();
    // Passed on so an outer reporter sees the same stages.
    if (m_innerProgress)
        m_innerProgress->stage(what);
    // Paint it now: the next stage is one long engine call with no events in between.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace quill
