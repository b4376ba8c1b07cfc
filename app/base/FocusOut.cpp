#include "app/base/FocusOut.h"
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QWidget>

namespace quill {

FocusOut::FocusOut(QObject *parent) : QObject(parent) {}

void FocusOut::watch(QWidget *box, std::function<void()> handler)
{
    m_entries.push_back({box, std::move(handler)});
    box->installEventFilter(this);
}

void FocusOut::flush()
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused)
        return;
    for (auto &e : m_entries) {
        if (e.box && (e.box == focused || e.box->isAncestorOf(focused))) {
            run(e);
            return;
        }
    }
}

void FocusOut::command(QAbstractButton *button, std::function<void()> work)
{
    connect(button, &QAbstractButton::clicked, this, [this, work = std::move(work)] {
        flush();
        work();
    });
}

void FocusOut::command(QAction *action, std::function<void()> work)
{
    connect(action, &QAction::triggered, this, [this, work = std::move(work)] {
        flush();
        work();
    });
}

bool FocusOut::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Another window taking the focus, or a menu opening, leaves the box where it is.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            for (auto &e : m_entries) {
                if (e.box == watched) {
                    // A window being hidden takes the focus from its box as well; that is
                    // the window going away, not the user leaving the box.
                    if (e.box->window()->isVisible())
                        run(e);
                    break;
                }
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void FocusOut::run(Entry &entry)
{
    // A handler that opens a window or moves the focus must not set itself off again.
    if (m_running || !entry.handler)
        return;
    m_running = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_running};
    const auto handler = entry.handler; // the handler may add entries; keep a copy alive
    handler();
}

} // namespace quill
