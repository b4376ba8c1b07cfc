#pragma once
#include "engine/core/Seams.h"
#include <QList>
#include <QString>
#include <optional>

namespace quill::test {

// A save dialog that answers from a script: each call takes the next answer (a path, or
// nothing for Cancel) and records what it was asked. An unscripted call fails the test.
class ScriptedFileChooser : public FileChooser {
public:
    ScriptedFileChooser &answer(const QString &path);
    ScriptedFileChooser &cancel();
    std::optional<QString> chooseSaveFile(const SaveFileRequest &request) override;

    QList<SaveFileRequest> requests;

private:
    QList<std::optional<QString>> m_answers;
};

// A help viewer that only remembers which topics were asked for, and for which window.
class RecordingHelpViewer : public HelpViewer {
public:
    void showHelpTopic(QObject *window, const QString &topic) override;

    QList<QString> topics;
    QList<QObject *> windows;
};

// A keyring in memory. Set `unreachable` and writing fails as a keyring that cannot be reached
// does.
class MemoryCredentials : public CredentialStore {
public:
    std::optional<Credentials> read() override;
    void write(const Credentials &credentials) override;
    void forget() override { kept.reset(); }

    std::optional<Credentials> kept;
    bool unreachable = false;
};

} // namespace quill::test
