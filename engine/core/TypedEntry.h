#pragma once
#include <QString>

namespace quill {

struct Session;

// Checks a typed date: empty is false without a message; unreadable, before 6 April 2000,
// or after the current date each give their message (OK, exclamation icon, the title).
bool ValidateDate(Session &s, const QString &text, const QString &title);

// A readable date rewritten in DefaultDateFormat; anything else unchanged.
QString FormatDateText(const Session &s, const QString &text);

// Trimmed; the first character and every character after a space in capitals.
QString CapitaliseWords(const QString &text);

} // namespace quill
