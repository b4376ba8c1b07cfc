/*
 * Implements activation with an event filter object parented to the window and found again by its
 * object name. OnActivated replaces any earlier filter, so a window has at most one handler.
 * NotifyActivated runs that handler directly. OpenChildWindow runs the opener, then the owner's
 * handler, and skips the owner if it was destroyed in the meantime.
 */
#include "app/base/Activation.h"
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace quill {

namespace {

const QString kName = QStringLiteral("quillActivation");

class ActivationFilter : public QObject {
public:
    ActivationFilter(QWidget *window, std::function<void()> handler, Showings showings)
        : QObject(window), m_handler(std::move(handler)), m_every(showings == Showings::Every)
    {
        setObjectName(kName);
        window->installEventFilter(this);
    }
    void run()
    {
        if (m_handler)
            m_handler();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The first showing, and with Every each later one by the program: a window shown
        // again after being minimised is not activated.
        const bool again = m_every && !event->spontaneous();
        // Show events of other watched objects are ignored; m_shown alone limits First to a single
        // call.
        if (event->type() == QEvent::Show && (!m_shown || again) && watched == parent()) {
            m_shown = true;
            run();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_handler;
    bool m_every;
    bool m_shown = false;
};

ActivationFilter *filterOf(QWidget *window)
{
    return window ? window->findChild<ActivationFilter *>(kName, Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

void OnActivated(QWidget *window, std::function<void()> handler, Showings showings)
{
    // Deleting the old filter first leaves one filter per window, so findChild finds the new one.
    delete filterOf(window);
    new ActivationFilter(window, std::move(handler), showings);
}

void NotifyActivated(QWidget *window)
{
    if (ActivationFilter *f = filterOf(window))
        f->run();
}

void OpenChildWindow(QWidget *owner, const std::function<void()> &open)
{
    // The QPointer becomes null if the owner is destroyed during open, so a deleted window is
    // never notified.
    QPointer<QWidget> guard(owner);
    try {
        open();
    } catch (...) {
        if (guard)
            NotifyActivated(guard);
        // The owner is activated before the error passes on to the caller.
        throw;
    }
    if (guard)
        NotifyActivated(guard);
}

} // namespace quill
