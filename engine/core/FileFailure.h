#pragma once
#include <QString>

class QFileDevice;

namespace quill {

// Why a file could not be opened or written, in the system's words ("Permission denied",
// "Read-only file system"), never "Unknown error" nor an error number: the file's own error
// when it has words for it, else what the system said (`systemError`, an errno), else a plain
// guess. A full disk is said as such.
QString FileFailureReason(const QFileDevice &file, int systemError);

} // namespace quill
