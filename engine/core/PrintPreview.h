#pragma once
#include <functional>

class QObject;

namespace quill {

class PrintSurface;
struct Session;

// Draws a whole report on the surface it is given and ends it with EndDoc: the one painting
// code behind both Print and Preview, so what the preview shows is what prints.
using PaintPages = std::function<void(PrintSurface &)>;

// Whether paint would draw anything at all. It runs on a surface that stops it at its first
// output, so the answer costs no more than finding the report's first line, and a report
// decides what "nothing to print" means in one place, its painting code.
bool DrawsAnything(const PaintPages &paint);

enum class PreviewOutcome { Shown, NothingToShow, Unavailable };

// The preview of a report: NothingToShow, with no window opened, when paint draws nothing;
// otherwise the previewer's window with the pages (Shown). An error of paint, while the pages
// are laid out or printed from the preview, closes the preview and is thrown on.
PreviewOutcome PreviewPages(Session &s, QObject *window, const PaintPages &paint);

} // namespace quill
