/*
 * Picks the most useful words for a failed file operation, in order of preference.
 */
#include "engine/core/FileFailure.h"
#include <QFileDevice>
#include <cerrno>
#include <cstring>

namespace quill {

QString FileFailureReason(const QFileDevice &file, int systemError)
{
    // Checked before Qt's text, so a full disk or used-up quota is always named plainly.
    if (systemError == ENOSPC || systemError == EDQUOT)
        return QStringLiteral("there is not enough space on the disk");
    // Qt's words when it has some; its "Unknown error" says nothing.
    const QString said = file.errorString();
    const bool known =
        file.error() != QFileDevice::NoError && !said.isEmpty() && said != QLatin1String("Unknown error");
    if (known)
        return said;
    if (systemError != 0)
        return QString::fromLocal8Bit(std::strerror(systemError));
    // Reached when neither Qt nor the system gave a reason.
    return QStringLiteral("the disk may be full, or the folder may not allow changes");
}

} // namespace quill
