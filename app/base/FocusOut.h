#pragma once
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QAbstractButton;
class QAction;
class QWidget;

namespace quill {

// A box's "lost the focus" handler, run every time the box gives the focus to another
// control of its window, whether its text changed or not (Qt's editingFinished fires only
// after a change, which would skip a check the user expects on every exit).
//
// Commands reached without moving the focus (the default button on Enter, an access key, a
// menu item) must not skip that check either: connect them through command(), which runs
// the handler of the watched box that holds the focus first, then the command.
//
// The focus going to another window (a message box, a file dialog, another program) or to a
// menu is not a lost focus: a handler that shows a message would otherwise run again as its
// own message box takes the focus.
class FocusOut : public QObject {
    Q_OBJECT
public:
    explicit FocusOut(QObject *parent = nullptr);

    // Runs handler whenever box loses the focus within its window.
    void watch(QWidget *box, std::function<void()> handler);

    // Runs the handler of the watched box that holds the focus now, if any, as if it had
    // lost it. Commands call this before their own work.
    void flush();

    // Connects a button or menu command so that flush() runs before it.
    void command(QAbstractButton *button, std::function<void()> work);
    void command(QAction *action, std::function<void()> work);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry {
        QPointer<QWidget> box;
        std::function<void()> handler;
    };
    void run(Entry &entry);
    std::vector<Entry> m_entries;
    bool m_running = false;
};

} // namespace quill
