#pragma once
#include "engine/core/Database.h"
#include "engine/core/Session.h"
#include <exception>

namespace quill {

// Runs one command of a window. A database error that no check foresaw ends the command with
// a message in plain words (the engine's own words and the statement in the box's details)
// rather than taking the program down. True when the work ran to its end.
template <class Work>
bool RunReportingErrors(Session &s, Work &&work)
{
    try {
        work();
        return true;
    } catch (const DbError &e) {
        s.prompter->detailedMessage(e.userText(), e.details(), Prompter::Icon::Exclamation);
    } catch (const OpenError &e) {
        s.prompter->detailedMessage(e.message(), e.details(), Prompter::Icon::Exclamation);
    } catch (const std::exception &e) {
        // Any other failure (a file operation, say) still ends the command with its words.
        s.prompter->message(QString::fromUtf8(e.what()), Prompter::Icon::Exclamation);
    }
    return false;
}

} // namespace quill
