/*
 * Helpers for text typed into date and name fields. ValidateDate parses a date and checks it
 * against SchemeStart() and the session's current date, showing a message through the session's
 * prompter for each failure. FormatDateText and CapitaliseWords rewrite text for display.
 */
#include "engine/core/TypedEntry.h"
#include "engine/core/Dates.h"
#include "engine/core/Session.h"

namespace quill {

bool ValidateDate(Session &s, const QString &text, const QString &title)
{
    if (text.isEmpty())
        return false;
    const auto d = ParseDate(text);
    if (!d) {
        s.prompter->message(text + QStringLiteral(" is not a valid date"), Prompter::Icon::Exclamation, title);
        return false;
    }
    // The checks run in order, so only the first failure is reported.
    if (*d < SchemeStart()) {
        s.prompter->message(QStringLiteral("Date (") + FormatDate(*d, s.DefaultDateFormat) +
                                QStringLiteral(") is before ") + FormatDate(SchemeStart(), s.DefaultDateFormat),
                            Prompter::Icon::Exclamation, title);
        return false;
    }
    if (*d > s.currentDate()) {
        s.prompter->message(FormatDate(*d, s.DefaultDateFormat) + QStringLiteral(" is in the future"),
                            Prompter::Icon::Exclamation, title);
        return false;
    }
    return true;
}

QString FormatDateText(const Session &s, const QString &text)
{
    const auto d = ParseDate(text);
    return d ? FormatDate(*d, s.DefaultDateFormat) : text;
}

QString CapitaliseWords(const QString &text)
{
    QString t = text.trimmed();
    bool start = true;
    for (qsizetype i = 0; i < t.size(); ++i) {
        // A low surrogate is the second half of a character already handled, so it is skipped. A
        // surrogate pair is uppercased together and kept only when the result is still two units
        // long.
        if (start && !t[i].isLowSurrogate()) {
            if (t[i].isHighSurrogate() && i + 1 < t.size()) {
                const QString up = t.mid(i, 2).toUpper();
                if (up.size() == 2)
                    t.replace(i, 2, up);
            } else {
                const QString up = QString(t[i]).toUpper();
                if (up.size() == 1) // a letter whose capital is two letters stays as typed
                    t[i] = up[0];
            }
        }
        // start is set only after a plain space, so a letter after a tab or hyphen stays as typed:
        // "anne-marie smith" becomes "Anne-marie Smith".
        start = t[i] == u' ';
    }
    return t;
}

} // namespace quill
