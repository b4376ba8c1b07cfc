#pragma once
#include <QDir>
#include <QFileInfo>
#include <QString>

namespace quill {

// A path as the user reads it in a message: whole, with the system's separators.
inline QString ShownPath(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

} // namespace quill
