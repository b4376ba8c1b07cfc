#include "app/base/Activation.h"
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace quill {

namespace {

const QString kName = QStringLiteral("quillActivation");

class ActivationFilter : public QObject {
public:
    ActivationFilter(QWidget *window, std::function<void()> handler) : QObject(window), m_handler(std::move(handler))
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
        // The first showing only: a window shown again after being minimised is not activated.
        if (event->type() == QEvent::Show && !m_shown && watched == parent()) {
            m_shown = true;
            run();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_handler;
    bool m_shown = false;
};

ActivationFilter *filterOf(QWidget *window)
{
    return window ? window->findChild<ActivationFilter *>(kName, Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

void OnActivated(QWidget *window, std::function<void()> handler)
{
    delete filterOf(window);
    new ActivationFilter(window, std::move(handler));
}

void NotifyActivated(QWidget *window)
{
    if (ActivationFilter *f = filterOf(window))
        f->run();
}

void OpenChildWindow(QWidget *owner, const std::function<void()> &open)
{
    QPointer<QWidget> guard(owner);
    try {
        open();
    } catch (...) {
        if (guard)
            NotifyActivated(guard);
        throw;
    }
    if (guard)
        NotifyActivated(guard);
}

} // namespace quill
