#pragma once
#include <QString>
#include <stdexcept>
#include <string>

namespace quill {

// Every failure the engine throws for a person to read: what happened and what to do, in plain
// words, and apart from it the technical detail (the engine's own words, a statement, a system
// error) for the message box's details section, empty when there is none. So a window shows any
// of them with one handler, and no detail is lost on the way.
class QuillError : public std::runtime_error {
public:
    explicit QuillError(const QString &text, const QString &details = {})
        : QuillError(text, details, text.toStdString())
    {
    }

    // What the user is told.
    QString userText() const { return m_text; }
    // The technical detail for the box's details section; empty when there is none.
    QString details() const { return m_details; }

protected:
    // what() as the error has always given it, where that differs from the plain text.
    QuillError(const QString &text, const QString &details, const std::string &what)
        : std::runtime_error(what), m_text(text), m_details(details)
    {
    }

private:
    QString m_text;
    QString m_details;
};

} // namespace quill
