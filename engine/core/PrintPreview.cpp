#include "engine/core/PrintPreview.h"
#include "engine/core/RecordingPrintSurface.h"
#include "engine/core/Session.h"

namespace quill {

namespace {

// Thrown at the first output. Not a std::exception: no handler of a report that catches
// errors to report them may take it for one.
struct FirstOutput {};

class ProbeSurface : public RecordingPrintSurface {
protected:
    void beginDocument() override { throw FirstOutput{}; }
};

} // namespace

bool DrawsAnything(const PaintPages &paint)
{
    ProbeSurface probe;
    try {
        paint(probe);
    } catch (const FirstOutput &) {
        return true;
    }
    return false;
}

PreviewOutcome PreviewPages(Session &s, QObject *window, const PaintPages &paint)
{
    if (!s.printPreviewer)
        return PreviewOutcome::Unavailable;
    if (!DrawsAnything(paint))
        return PreviewOutcome::NothingToShow;
    s.printPreviewer->preview(window, paint);
    return PreviewOutcome::Shown;
}

} // namespace quill
