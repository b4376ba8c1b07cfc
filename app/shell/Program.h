#pragma once

class QApplication;

namespace quill {

// The whole program: the Qt seams, the start, the welcome window, then the event loop until
// the main window closes. Returns the process's exit code.
int RunProgram(QApplication &app);

} // namespace quill
