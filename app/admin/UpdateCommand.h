#pragma once

class QWidget;

namespace quill {

struct Session;

// The main window's "Update / Compress database" command: rebuilds the database file from the
// empty template with its questions, under a busy cursor while the rows are copied. The
// caller refills what it shows afterwards (the database is a new file).
void RunUpdateAndCompact(Session &s, QWidget *parent);

} // namespace quill
