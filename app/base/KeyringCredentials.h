#pragma once
#include "engine/core/Seams.h"
#include <QString>

namespace quill {

// The sender ID and password in the desktop's keyring (the Secret Service on Linux), under the
// program's name and a key made from the data folder, so that two registers on one desktop keep
// two sets. Both are one secret, so they are never half written. Each call waits for the keyring
// (which may ask the user to unlock it); one that cannot be reached throws a QuillError.
class KeyringCredentials : public CredentialStore {
public:
    explicit KeyringCredentials(const QString &dataFolder);

    std::optional<Credentials> read() override;
    void write(const Credentials &credentials) override;
    void forget() override;

    static inline const QString kService = QStringLiteral("Quillmere");
    QString key() const { return m_key; }

private:
    QString m_key;
};

} // namespace quill
