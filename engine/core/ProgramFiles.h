#pragma once
#include <QString>

namespace quill {

// Where the files that come with the program lie. A build, or a copy unpacked into one
// folder, keeps them beside the executable; an installed program keeps them in its data
// folder (<prefix>/share/quillmere beside <prefix>/bin), found from the executable's own
// folder so that any install prefix works.

// The empty template: beside the executable when it is there, else in the data folder when
// it is there. When it is in neither, the path beside the executable, so that the message
// about the missing file names the place a developer expects it.
QString TemplatePath(const QString &executableDirectory);

// The installed data folder that belongs to an executable in executableDirectory.
QString InstalledDataDirectory(const QString &executableDirectory);

} // namespace quill
