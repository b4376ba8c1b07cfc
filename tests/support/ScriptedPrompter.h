#pragma once
#include "engine/core/Prompter.h"
#include <QList>
#include <QString>
#include <QStringList>

namespace quill::test {

// A prompter that expects exact messages in order and answers them. Any message it
// was not told to expect fails the running test.
class ScriptedPrompter : public Prompter {
public:
    struct Expected {
        QString text;
        Answer answer = Answer::Ok;
        Buttons buttons = Buttons::Ok;
        Icon icon = Icon::None;
        QString title;
        bool checkStyle = false;
        bool opening = false; // the text is only the message's opening words
    };

    // Expect a text; answer it. Buttons, icon and title are checked when given.
    ScriptedPrompter &expect(const QString &text, Answer answer = Answer::Ok);
    ScriptedPrompter &expect(const QString &text, Answer answer, Buttons buttons, Icon icon, const QString &title = {});
    // Expect a message that opens with these words (the rest holds what changes from run to run).
    ScriptedPrompter &expectOpening(const QString &opening, Answer answer, Buttons buttons, Icon icon);

    Answer ask(const QString &text, Buttons buttons, Icon icon, const QString &title) override;
    // Checked like any message; the details are kept, one entry per detailed message.
    void detailedMessage(const QString &text, const QString &details, Icon icon) override;
    QStringList details() const { return m_details; }

    // True when every expected message was shown; reports what was left over.
    bool done() const;
    QStringList shown() const { return m_shown; }
    void clear()
    {
        m_queue.clear();
        m_shown.clear();
        m_details.clear();
    }

private:
    QList<Expected> m_queue;
    QStringList m_shown;
    QStringList m_details;
};

} // namespace quill::test
