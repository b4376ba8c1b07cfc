#pragma once
#include "engine/core/QuillError.h"
#include "engine/core/Session.h"
#include <exception>

namespace quill {

// Runs one command of a window. A failure that no check foresaw ends the command with a
// message in plain words (its technical detail, when it has any, in the box's details) rather
// than taking the program down. True when the work ran to its end.
template <class Work>
bool RunReportingErrors(Session &s, Work &&work)
{
    try {
        work();
        return true;
    } catch (const QuillError &e) {
        if (e.details().isEmpty())
            s.prompter->message(e.userText(), Prompter::Icon::Exclamation);
        else
            s.prompter->detailedMessage(e.userText(), e.details(), Prompter::Icon::Exclamation);
    } catch (const std::exception &e) {
        // Anything else (a library's own exception) still ends the command with its words.
        s.prompter->message(QString::fromUtf8(e.what()), Prompter::Icon::Exclamation);
    }
    return false;
}

} // namespace quill
