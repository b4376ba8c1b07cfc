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
}

LongOperation::~LongOperation()
{
    delete m_window;
    QApplication::restoreOverrideCursor();
    m_s.prompter = m_innerPrompter;
    m_s.progress = m_innerProgress;
}

Prompter::Answer LongOperation::ask(const QString &text, Buttons buttons, Icon icon, const QString &title)
{
    const bool shown = m_window && m_window->isVisible();
    if (shown)
        m_window->hide();
    QApplication::restoreOverrideCursor();
    const Answer answer = m_innerPrompter->ask(text, buttons, icon, title);
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    if (shown)
        m_window->show();
    return answer;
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
    m_window->setLabelText(what);
    m_window->show();
    if (m_innerProgress)
        m_innerProgress->stage(what);
    // Paint it now: the next stage is one long engine call with no events in between.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace quill
