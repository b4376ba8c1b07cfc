#pragma once
#include "engine/core/Seams.h"

namespace quill {

// The print preview behind the engine's PrintPreviewer: Qt's preview window on a printer of
// its own. Each time the window lays out its pages, and when the user prints from it (with
// the print dialog it opens), the report paints them afresh through a painting surface on
// that printer: the same code and the same surface as Print.
class QtPrintPreviewer : public PrintPreviewer {
public:
    void preview(QObject *window, const std::function<void(PrintSurface &)> &paint) override;
};

} // namespace quill
