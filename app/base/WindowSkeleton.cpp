/*
 * Gives a window one helper object, a child found again by its object name, through which its
 * commands, lost-focus handlers, activation handlers and Help run. Each piece of work goes through
 * run, so a failure ends that command with a message instead of escaping into Qt's event handling.
 */
#include "app/base/WindowSkeleton.h"
#include "app/base/Activation.h"
#include "app/base/QtHelpViewer.h"
#include "app/base/ReportErrors.h"
#include "engine/core/Session.h"
#include <QAbstractButton>
#include <QAction>

namespace quill {

namespace {
const QString kName = QStringLiteral("quillWindowSkeleton");
} // namespace

WindowSkeleton::WindowSkeleton(Session &s, QWidget *window, QString helpTopic)
    : QObject(window), m_s(s), m_window(window), m_helpTopic(std::move(helpTopic)), m_focus(new FocusOut(this))
{
    // The name that of() looks for; as the window's child, it goes with the window.
    setObjectName(kName);
}

void WindowSkeleton::frame(const QString &name, const QString &title, Qt::WindowFlags flags)
{
    m_window->setObjectName(name);
    // A null title keeps the window's own while an empty one clears it; zero flags leave the flags
    // as they were.
    if (!title.isNull())
        m_window->setWindowTitle(title);
    if (flags)
        m_window->setWindowFlags(flags);
}

WindowSkeleton *WindowSkeleton::of(const QWidget *window)
{
    // Only direct children count, so a skeleton of a widget inside the window is not returned; a
    // null window gives null.
    return window ? window->findChild<WindowSkeleton *>(kName, Qt::FindDirectChildrenOnly) : nullptr;
}

void WindowSkeleton::lostFocus(QWidget *box, std::function<void()> handler)
{
    m_focus->watch(box, [this, handler = std::move(handler)] { run(handler); });
}

void WindowSkeleton::command(QAbstractButton *button, std::function<void()> work)
{
    m_focus->command(button, [this, work = std::move(work)] { run(work); });
}

void WindowSkeleton::command(QAction *action, std::function<void()> work)
{
    m_focus->command(action, [this, work = std::move(work)] { run(work); });
}

void WindowSkeleton::runCommand(const std::function<void()> &work)
{
    m_focus->flush();
    run(work);
}

void WindowSkeleton::helpCommand(QAbstractButton *button)
{
    command(button, [this] { showHelp(); });
}

void WindowSkeleton::showHelp() const
{
    ShowHelpTopic(m_s, m_window, m_helpTopic);
}

void WindowSkeleton::activated(std::function<void()> handler, Showings showings)
{
    OnActivated(
        m_window, [this, handler = std::move(handler)] { run(handler); }, showings);
}

bool WindowSkeleton::run(const std::function<void()> &work) const
{
    return RunReportingErrors(m_s, work);
}

} // namespace quill
