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
    // A failure told in plain words, with the technical detail (the engine's own words, the
    // statement) kept for the box's details section. Without such a section, the text alone.
    virtual void detailedMessage(const QString &text, const QString &details, Icon icon = Icon::Exclamation)
    {
        (void)details;
        ask(text, Buttons::Ok, icon);
    }
    bool yes(const QString &text, Icon icon = Icon::None, const QString &title = {})
    {
        return ask(text, Buttons::YesNo, icon, title) == Answer::Yes;
    }
};

} // namespace quill
