#include "tests/support/ScriptedSeams.h"
#include "engine/core/QuillError.h"
#include <QTest>

namespace quill::test {

ScriptedFileChooser &ScriptedFileChooser::answer(const QString &path)
{
    m_answers.append(path);
    return *this;
}

ScriptedFileChooser &ScriptedFileChooser::cancel()
{
    // An empty answer is returned as if the user had cancelled the dialog.
    m_answers.append(std::nullopt);
    return *this;
}

std::optional<QString> ScriptedFileChooser::chooseSaveFile(const SaveFileRequest &request)
{
    requests.append(request);
    // An unscripted call is still recorded in `requests`, then fails the test and behaves as
    // Cancel.
    if (m_answers.isEmpty()) {
        QTest::qFail(qPrintable(QStringLiteral("unexpected save dialog \"%1\"").arg(request.title)), __FILE__,
                     __LINE__);
        return std::nullopt;
    }
    return m_answers.takeFirst();
}

void RecordingHelpViewer::showHelpTopic(QObject *window, const QString &topic)
{
    topics.append(topic);
    windows.append(window);
}

std::optional<Credentials> MemoryCredentials::read()
{
    // Reading also throws when `unreachable` is set, not only writing.
    if (unreachable)
        throw QuillError(QStringLiteral("The desktop's keyring could not be reached (test)"));
    return kept;
}

void MemoryCredentials::write(const Credentials &credentials)
{
    if (unreachable)
        throw QuillError(QStringLiteral("The desktop's keyring could not be reached (test)"));
    kept = credentials;
}

} // namespace quill::test
