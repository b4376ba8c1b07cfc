#pragma once
#include "engine/core/Prompter.h"
#include <memory>

class QMessageBox;
class QWidget;

namespace quill {

// The program's message boxes: modal over the window in front, plain text (a donor's name
// is never read as markup), CR LF shown as a line break, "Quillmere" when no title is given.
class QtPrompter : public Prompter {
public:
    Answer ask(const QString &text, Buttons buttons, Icon icon = Icon::None, const QString &title = {}) override;
    // The technical detail goes behind the box's "Show Details..." button.
    void detailedMessage(const QString &text, const QString &details, Icon icon = Icon::Exclamation) override;

    // The box ask() shows, built but not shown.
    static std::unique_ptr<QMessageBox> Build(const QString &text, Buttons buttons, Icon icon, const QString &title,
                                              QWidget *parent = nullptr);
    static Answer AnswerOf(int standardButton);
};

} // namespace quill
