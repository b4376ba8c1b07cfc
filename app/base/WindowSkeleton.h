#pragma once
// The skeleton every window starts from. A window owns its controls and their texts; the
// skeleton holds what each one would otherwise write by hand: the session, the lost-focus
// handlers of its boxes, its commands (each run after the lost-focus check of the box that
// holds the focus, and each ending with a message, never a crash, when the database fails),
// its activation and its help topic.
//
//   frmThing::frmThing(Session &s, QWidget *parent)
//       : QDialog(parent), m_s(s), m_window(new WindowSkeleton(s, this, kHelpTopic))
//   {
//       m_window->frame("frmThing", "Thing", WindowSkeleton::TitleAndClose);
//       txtName = NamedBox(this, "txtName", "&Name");      // controls from app/base/Controls.h
//       m_window->lostFocus(txtName, [this] { nameLostFocus(); });
//       m_window->command(cmdOK, [this] { okClicked(); });
//       m_window->helpCommand(cmdHelp);
//       m_window->activated([this] { load(); });
//   }
#include "app/base/Activation.h"
#include "app/base/FocusOut.h"
#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QAction;

namespace quill {

struct Session;

class WindowSkeleton : public QObject {
    Q_OBJECT
public:
    WindowSkeleton(Session &s, QWidget *window, QString helpTopic = {});

    Session &session() const { return m_s; }
    QWidget *window() const { return m_window; }
    const QString &helpTopic() const { return m_helpTopic; }
    FocusOut *focusOut() const { return m_focus; }

    // The frame of a dialog without minimise or maximise buttons: a title and a close button.
    static constexpr Qt::WindowFlags TitleAndClose = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

    // The window's name (its objectName, by which tests and later code find it), its caption
    // (none for a window that sets it when it knows what it shows) and its frame's flags
    // (none: the toolkit's own).
    void frame(const QString &name, const QString &title, Qt::WindowFlags flags = {});

    // The skeleton of a window, or nothing for a window made without one.
    static WindowSkeleton *of(const QWidget *window);

    // A box's "lost the focus" handler: every time the box gives the focus to another control
    // of its window, changed or not.
    void lostFocus(QWidget *box, std::function<void()> handler);

    // A button's or menu item's command.
    void command(QAbstractButton *button, std::function<void()> work);
    void command(QAction *action, std::function<void()> work);
    // Any other event that acts as a command (a double click on a list): the lost-focus check
    // first, then work, errors reported.
    void runCommand(const std::function<void()> &work);

    // The window's Help button: its topic, in the help window beside it.
    void helpCommand(QAbstractButton *button);
    void showHelp() const;

    // The window's activation: its first showing (each showing, for a window kept between
    // showings: Showings::Every), and each return from a window it opened.
    void activated(std::function<void()> handler, Showings showings = Showings::First);

    // Runs work; an error no check foresaw is shown and ends it. True when it ran to its end.
    bool run(const std::function<void()> &work) const;

private:
    Session &m_s;
    QWidget *m_window;
    QString m_helpTopic;
    FocusOut *m_focus;
};

// A window that is hidden, not closed, keeps what it holds between showings: its owner
// keeps one, made on first use. Without an owner the window lives for one showing only.
//
//   OwnedWindow<frmFunds> w(s, owner);
//   w->setWindowTitle(...);
//   w->exec();
template <class W>
class OwnedWindow {
public:
    OwnedWindow(Session &s, QWidget *owner) : m_owned(!owner)
    {
        m_w = owner ? owner->findChild<W *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
        if (m_w) {
            // Made for another session's database (a test, a reopened program): not this one.
            const WindowSkeleton *k = WindowSkeleton::of(m_w);
            if (!k || &k->session() != &s) {
                delete m_w;
                m_w = nullptr;
            }
        }
        if (!m_w)
            m_w = new W(s, owner);
    }
    ~OwnedWindow()
    {
        if (m_owned)
            delete m_w;
    }
    OwnedWindow(const OwnedWindow &) = delete;
    OwnedWindow &operator=(const OwnedWindow &) = delete;

    W *get() const { return m_w; }
    W *operator->() const { return m_w; }

private:
    W *m_w = nullptr;
    bool m_owned;
};

} // namespace quill
