/*
 * Keeps the sender ID and password as one JSON secret in the desktop keyring through QtKeychain,
 * under the service name and a key made from the data folder. Each of read, write and forget
 * starts a job and waits for it in a local event loop. Any keyring error other than a missing
 * entry becomes a QuillError.
 */
#include "app/base/KeyringCredentials.h"
#include "engine/core/QuillError.h"
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <qt6keychain/keychain.h>

namespace quill {

namespace {

const QString kUnreachable =
    QStringLiteral("The desktop's keyring could not be reached, so the sender ID and password cannot be kept. Check "
                   "that the keyring (such as GNOME Keyring or KWallet) is running and unlocked, then try again.");

// Runs a job to its end: the keyring answers over D-Bus, and may first ask the user to unlock it.
void RunJob(QKeychain::Job &job)
{
    // The job lives on the caller's stack, so it must not delete itself when it finishes.
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    // Other events keep being handled while the user's clicks and keys are held back until the
    // keyring answers.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

[[noreturn]] void Unreachable(const QKeychain::Job &job)
{
    // The first text is for the user; the second carries QtKeychain's message and error number.
    throw QuillError(kUnreachable, QStringLiteral("%1 (keyring error %2)").arg(job.errorString()).arg(job.error()));
}

} // namespace

KeyringCredentials::KeyringCredentials(const QString &dataFolder)
{
    // The canonical path resolves links, so two paths to one folder share a key; a folder that
    // does not exist has none, so its absolute path is used.
    const QFileInfo folder(dataFolder);
    const QString canonical = folder.canonicalFilePath();
    m_key = QStringLiteral("sender:") + QDir::cleanPath(canonical.isEmpty() ? folder.absoluteFilePath() : canonical);
}

std::optional<Credentials> KeyringCredentials::read()
{
    QKeychain::ReadPasswordJob job(kService);
    // No store outside the keyring: without a keyring the job fails and Unreachable throws.
    job.setInsecureFallback(false);
    job.setKey(m_key);
    RunJob(job);
    if (job.error() == QKeychain::EntryNotFound)
        return std::nullopt;
    if (job.error() != QKeychain::NoError)
        Unreachable(job);
    // Text that is not a JSON object reads as an empty object, and so as nothing kept; a missing
    // password reads as empty.
    const QJsonObject o = QJsonDocument::fromJson(job.textData().toUtf8()).object();
    if (!o.contains(QStringLiteral("senderId")))
        return std::nullopt; // not ours, or damaged: as if nothing were kept
    return Credentials{o.value(QStringLiteral("senderId")).toString(), o.value(QStringLiteral("password")).toString()};
}

void KeyringCredentials::write(const Credentials &credentials)
{
    QKeychain::WritePasswordJob job(kService);
    job.setInsecureFallback(false);
    job.setKey(m_key);
    const QJsonObject o{{QStringLiteral("senderId"), credentials.senderId},
                        {QStringLiteral("password"), credentials.password}};
    job.setTextData(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    RunJob(job);
    if (job.error() != QKeychain::NoError)
        Unreachable(job);
}

void KeyringCredentials::forget()
{
    QKeychain::DeletePasswordJob job(kService);
    job.setInsecureFallback(false);
    job.setKey(m_key);
    RunJob(job);
    // An entry that was never there counts as forgotten.
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
        Unreachable(job);
}

} // namespace quill
