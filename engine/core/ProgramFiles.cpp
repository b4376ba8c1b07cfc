/*
 * Finds files shipped with the program from the executable's folder: a data folder reached by a
 * relative path fixed at build time, and the template, looked for first beside the executable and
 * then in that data folder.
 */
#include "engine/core/ProgramFiles.h"
#include "engine/core/Session.h"
#include <QDir>
#include <QFileInfo>

#ifndef QUILL_DATA_FROM_BIN
#define QUILL_DATA_FROM_BIN "../share/quillmere" // the build passes the layout it installs
#endif

namespace quill {

QString InstalledDataDirectory(const QString &executableDirectory)
{
    // cleanPath folds the "..", so with the default path "/opt/q/bin" gives
    // "/opt/q/share/quillmere".
    return QDir::cleanPath(executableDirectory + QLatin1Char('/') + QStringLiteral(QUILL_DATA_FROM_BIN));
}

QString TemplatePath(const QString &executableDirectory)
{
    const QString beside = executableDirectory + QLatin1Char('/') + Session::kTemplateName;
    if (QFileInfo::exists(beside))
        return beside;
    const QString installed = InstalledDataDirectory(executableDirectory) + QLatin1Char('/') + Session::kTemplateName;
    if (QFileInfo::exists(installed))
        return installed;
    return beside;
}

} // namespace quill
