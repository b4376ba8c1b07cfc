#include "app/base/QtPrintChooser.h"
#include "engine/core/PainterPrintSurface.h"
#include "engine/core/PdfFile.h"
#include <QPaintEngine>
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>

namespace quill {

namespace {

class PrinterTarget : public PrintTarget {
public:
    explicit PrinterTarget(std::unique_ptr<QPrinter> printer) : m_owned(std::move(printer)), m_printer(m_owned.get()) {}
    // A printer that another owns (the preview window's) and that outlives the surface.
    explicit PrinterTarget(QPrinter &printer) : m_printer(&printer) {}

    QPagedPaintDevice &device() override { return *m_printer; }

    void beginDocument(QPainter &painter) override
    {
        m_finalPath.clear();
        m_making.reset();
        // A preview paints into pictures of the pages, not into the file the printer names:
        // the file is then left alone.
        m_previewing = m_printer->paintEngine() && m_printer->paintEngine()->type() == QPaintEngine::Picture;
        if (!m_previewing && m_printer->outputFormat() == QPrinter::PdfFormat &&
            !m_printer->outputFileName().isEmpty()) {
            // Qt's PDF output writes straight into the named file, and says nothing when the
            // disk refuses a write: point it at a file in the making, checked before it is put
            // in place.
            m_finalPath = m_printer->outputFileName();
            m_making = std::make_unique<PdfFileInMaking>(m_finalPath); // throws PrintError
            m_printer->setOutputFileName(m_making->tempPath());
        }
        if (!painter.begin(m_printer)) {
            discardTemporary();
            throw PrintError(QStringLiteral("The printer %1 could not be started.").arg(m_printer->printerName()));
        }
    }

    void finishDocument(QPainter &painter) override
    {
        const bool ended = painter.end();
        if (!ended || m_printer->printerState() == QPrinter::Error) {
            discardTemporary();
            throw PrintError(QStringLiteral("The printer %1 reported an error; the document may not have printed.")
                                 .arg(m_printer->printerName()));
        }
        if (!m_making)
            return;
        std::unique_ptr<PdfFileInMaking> making = std::move(m_making);
        m_printer->setOutputFileName(m_finalPath);
        making->place(); // throws PrintError, the file in the making gone
    }

    void abortDocument(QPainter &painter) override
    {
        // Pictures of a preview are the preview's own to throw away; aborting the printer under
        // them leaves it broken.
        if (!m_previewing)
            m_printer->abort();
        if (painter.isActive())
            painter.end();
        discardTemporary();
    }

    QString refusal() const override
    {
        return m_making ? m_making->failureText(QStringLiteral("the PDF writer could not start a new page"))
                        : QString();
    }

private:
    void discardTemporary()
    {
        if (!m_making)
            return;
        m_making.reset();
        m_printer->setOutputFileName(m_finalPath);
    }

    std::unique_ptr<QPrinter> m_owned;
    QPrinter *m_printer;
    bool m_previewing = false;
    QString m_finalPath;
    std::unique_ptr<PdfFileInMaking> m_making;
};

} // namespace

std::unique_ptr<PrintSurface> PrinterSurface(std::unique_ptr<QPrinter> printer)
{
    return std::make_unique<PainterPrintSurface>(std::make_unique<PrinterTarget>(std::move(printer)));
}

std::unique_ptr<PrintSurface> PrinterSurface(QPrinter &printer)
{
    return std::make_unique<PainterPrintSurface>(std::make_unique<PrinterTarget>(printer));
}

std::unique_ptr<PrintSurface> QtPrintChooser::choosePrinter(QObject *window)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Positions count from the page's corner; the surface allows for margins either way.
    printer->setFullPage(true);
    QPrintDialog dialog(printer.get(), qobject_cast<QWidget *>(window));
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    return PrinterSurface(std::move(printer));
}

} // namespace quill
