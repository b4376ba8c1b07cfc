/*
 * Swaps itself in as the session's prompter for its lifetime, then hands each question to the
 * prompter it replaced, lifting the wait cursor while that question is on screen.
 */
#include "admin/BusyCursor.h"
#include "core/Session.h"
#include <QApplication>
#include <QCursor>

namespace quill {

BusyCursor::BusyCursor(Session &s) : m_s(s), m_inner(s.prompter)
{
    m_s.prompter = this;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

BusyCursor::~BusyCursor()
{
    QApplication::restoreOverrideCursor();
    m_s.prompter = m_inner;
}

Prompter::Answer BusyCursor::ask(const QString &text, Buttons buttons, Icon icon, const QString &title)
{
    // Override cursors stack in Qt, so this pop and the push after the answer keep exactly one
    // wait cursor on the stack.
    QApplication::restoreOverrideCursor();
    const Answer answer = m_inner->ask(text, buttons, icon, title);
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    return answer;
}

} // namespace quill
