#pragma once
#include <QString>

namespace quill {

// Every message box of the system goes through a Prompter: the program shows a Qt
// message box, tests script the answers.
class Prompter {
public:
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum class Icon { None, Question, Exclamation, Information };
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~Prompter() = default;
    // An empty title means the application's name.
    virtual Answer ask(const QString &text, Buttons buttons, Icon icon = Icon::None, const QString &title = {}) = 0;

    void message(const QString &text, Icon icon = Icon::None, const QString &title = {})
    {
        ask(text, Buttons::Ok, icon, title);
    }
    bool yes(const QString &text, Icon icon = Icon::None, const QString &title = {})
    {
        return ask(text, Buttons::YesNo, icon, title) == Answer::Yes;
    }
};

} // namespace quill
