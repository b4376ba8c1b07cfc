#include "app/base/QtHelpViewer.h"
#include "engine/core/Session.h"
#include "app/base/HelpWindow.h"
#include <QWidget>

namespace quill {

QtHelpViewer::~QtHelpViewer()
{
    delete m_window.data();
}

void QtHelpViewer::showHelpTopic(QObject *window, const QString &topic)
{
    QWidget *owner = nullptr;
    if (auto *w = qobject_cast<QWidget *>(window))
        owner = w->window();

    // The windows that ask for help are modal, and a modal window blocks every window that is
    // not its own. The help window is therefore kept as a window of whoever asked last, so it
    // can be read and scrolled while that window waits; it goes with its owner.
    if (!m_window)
        m_window = new HelpWindow(owner);
    else if (m_window->parentWidget() != owner) {
        const QRect geometry = m_window->geometry();
        m_window->setParent(owner, Qt::Window);
        m_window->setGeometry(geometry);
    }
    m_window->showTopic(topic);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void ShowHelpTopic(Session &s, QWidget *window, const QString &topic)
{
    if (s.helpViewer)
        s.helpViewer->showHelpTopic(window, topic);
}

} // namespace quill
