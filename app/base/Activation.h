#pragma once
// "Activated", as the users of this program have always known it: a window is activated
// when it is shown for the first time, and again each time a window it opened has closed.
// It is NOT Qt's WindowActivate, which also fires after every message box, file dialog or
// switch between programs; a form reloaded then would lose what the user was typing in the
// middle of a Save.
//
//   OnActivated(this, [this] { refill(); });             // in the constructor
//   OpenChildWindow(this, [&] { frmOptions(s, this).exec(); });  // in a command
#include <functional>

class QWidget;

namespace quill {

// Which showings of a window activate it. A window kept between showings (hidden, not closed)
// takes Every: each time the program shows it again it is activated, as on its first showing.
// A window shown again after being minimised is never activated: that is the window system's
// showing, not the program's.
enum class Showings { First, Every };

// Calls handler when window is activated: on its first showing (or each, with Every), and
// after each OpenChildWindow of that window.
void OnActivated(QWidget *window, std::function<void()> handler, Showings showings = Showings::First);

// Runs the activation handler of window now.
void NotifyActivated(QWidget *window);

// Opens a child window of owner (open shows it modally and returns when it has closed);
// then owner is activated, also when open ended with an error.
void OpenChildWindow(QWidget *owner, const std::function<void()> &open);

} // namespace quill
