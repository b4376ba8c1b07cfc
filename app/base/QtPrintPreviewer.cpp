#include "app/base/QtPrintPreviewer.h"
#include "app/base/QtPrintChooser.h"
#include "engine/core/PrintSurface.h"
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QWidget>
#include <exception>

namespace quill {

void QtPrintPreviewer::preview(QObject *window, const std::function<void(PrintSurface &)> &paint)
{
    QPrinter printer(QPrinter::HighResolution);
    // As the print dialog's printer: positions count from the page's corner.
    printer.setFullPage(true);
    QPrintPreviewDialog dialog(&printer, qobject_cast<QWidget *>(window));
    dialog.setObjectName(QStringLiteral("dlgPrintPreview"));
    std::exception_ptr failure;
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter *target) {
        if (failure)
            return;
        // Nothing may be thrown through Qt's event handling: the error closes the preview
        // and goes to the report, which tells the user as it would of a failed print.
        try {
            std::unique_ptr<PrintSurface> surface = PrinterSurface(*target);
            paint(*surface);
        } catch (...) {
            failure = std::current_exception();
            QMetaObject::invokeMethod(&dialog, &QDialog::reject, Qt::QueuedConnection);
        }
    });
    dialog.exec();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace quill
