/*
 * A Prompter double that scripts a test's messages. The test queues expected texts with answers;
 * each ask records the text shown, takes the next expected entry, checks the message against it,
 * and returns its answer. A mismatch fails the test but still returns the scripted answer, so the
 * code under test keeps running. done reports any entries left unused.
 */
#include "tests/support/ScriptedPrompter.h"
#include <QTest>

namespace quill::test {

ScriptedPrompter &ScriptedPrompter::expect(const QString &text, Answer answer)
{
    m_queue.append({text, answer, Buttons::Ok, Icon::None, {}, false});
    return *this;
}

ScriptedPrompter &ScriptedPrompter::expect(const QString &text, Answer answer, Buttons buttons, Icon icon,
                                           const QString &title)
{
    m_queue.append({text, answer, buttons, icon, title, true});
    return *this;
}

static const char *name(Prompter::Buttons b)
{
    switch (b) {
    case Prompter::Buttons::Ok: return "OK";
    case Prompter::Buttons::OkCancel: return "OK/Cancel";
    case Prompter::Buttons::YesNo: return "Yes/No";
    case Prompter::Buttons::YesNoCancel: return "Yes/No/Cancel";
    }
    return "?";
}

ScriptedPrompter &ScriptedPrompter::expectOpening(const QString &opening, Answer answer, Buttons buttons, Icon icon)
{
    // Style is checked here with no title given, so the message's title must be empty.
    m_queue.append({opening, answer, buttons, icon, {}, true, true});
    return *this;
}

Prompter::Answer ScriptedPrompter::ask(const QString &text, Buttons buttons, Icon icon, const QString &title)
{
    m_shown << text;
    if (m_queue.isEmpty()) {
        QTest::qFail(qPrintable(QStringLiteral("unexpected message: \"%1\"").arg(text)), __FILE__, __LINE__);
        // An unexpected message is answered No when there are Yes/No buttons, and Cancel
        // otherwise, even for a lone OK button.
        return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::No : Answer::Cancel;
    }
    // The entry is taken off the queue whether or not the message matches it.
    const Expected e = m_queue.takeFirst();
    // An opening matches by prefix, e.g. "Could not save" matches "Could not save /tmp/a: disk
    // full".
    if (e.opening ? !text.startsWith(e.text) : e.text != text) {
        QTest::qFail(qPrintable(QStringLiteral("message \"%1\" shown where \"%2\" was expected").arg(text, e.text)),
                     __FILE__, __LINE__);
    } else if (e.checkStyle && (e.buttons != buttons || e.icon != icon || e.title != title)) {
        // Icons appear as their integer values, since only buttons have names here.
        QTest::qFail(qPrintable(QStringLiteral("message \"%1\": buttons %2 icon %3 title \"%4\", expected %5 icon %6 "
                                               "title \"%7\"")
                                    .arg(text, QLatin1String(name(buttons)))
                                    .arg(int(icon))
                                    .arg(title)
                                    .arg(QLatin1String(name(e.buttons)))
                                    .arg(int(e.icon))
                                    .arg(e.title)),
                     __FILE__, __LINE__);
    }
    return e.answer;
}

void ScriptedPrompter::detailedMessage(const QString &text, const QString &details, Icon icon)
{
    m_details << details;
    // A detailed message is checked as one with an OK button and an empty title.
    ask(text, Buttons::Ok, icon, {});
}

bool ScriptedPrompter::done() const
{
    if (m_queue.isEmpty())
        return true;
    QStringList left;
    for (const Expected &e : m_queue)
        left << e.text;
    // This is only a warning, so the caller has to check the result, e.g. with QVERIFY.
    qWarning("messages expected but never shown: %s", qPrintable(left.join(QStringLiteral(" | "))));
    return false;
}

} // namespace quill::test
