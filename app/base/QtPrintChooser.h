#pragma once
#include "engine/core/Seams.h"

class QPrinter;

namespace quill {

// The print dialog behind the engine's PrintChooser: the user picks a printer (or PDF
// output); the reports get a painting surface on it, or nothing when the dialog is cancelled.
// Whole documents only: the selection and page-range choices are off.
class QtPrintChooser : public PrintChooser {
public:
    std::unique_ptr<PrintSurface> choosePrinter(QObject *window) override;
};

// A painting surface on a printer chosen elsewhere. A job that fails part-way is aborted;
// when the printer writes a PDF file, each document goes to a temporary file beside it and
// replaces the file only when the document is finished, so an aborted job leaves the file as
// it was (or absent).
std::unique_ptr<PrintSurface> PrinterSurface(std::unique_ptr<QPrinter> printer);
// The same on a printer that stays its owner's and outlives the surface.
std::unique_ptr<PrintSurface> PrinterSurface(QPrinter &printer);

} // namespace quill
