#pragma once

class QWidget;

namespace quill {

struct Session;

// The main window's "Export register" command: asks which kind and where, then writes the whole
// register, with a bar and Cancel once it has taken more than half a second.
void RunExportRegister(Session &s, QWidget *parent);

} // namespace quill
