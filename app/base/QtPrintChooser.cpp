#include "app/base/QtPrintChooser.h"
#include "engine/core/PainterPrintSurface.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPaintEngine>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryFile>
#include <QWidget>
#include <filesystem>
#include <system_error>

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
        m_tempPath.clear();
        // A preview paints into pictures of the pages, not into the file the printer names:
        // the file is then left alone.
        m_previewing = m_printer->paintEngine() && m_printer->paintEngine()->type() == QPaintEngine::Picture;
        if (!m_previewing && m_printer->outputFormat() == QPrinter::PdfFormat && !m_printer->outputFileName().isEmpty()) {
            // Qt's PDF output writes straight into the named file: point it at a temporary one.
            m_finalPath = m_printer->outputFileName();
            const QFileInfo info(m_finalPath);
            QTemporaryFile temp(info.absolutePath() + QStringLiteral("/.") + info.completeBaseName()
                                + QStringLiteral(".XXXXXX.pdf"));
            temp.setAutoRemove(false);
            if (!temp.open()) {
                const QString why = temp.errorString();
                m_finalPath.clear();
                throw PrintError(QStringLiteral("The file %1 cannot be written: %2").arg(shown(info), why));
            }
            m_tempPath = temp.fileName();
            temp.close();
            m_printer->setOutputFileName(m_tempPath);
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
        if (m_tempPath.isEmpty())
            return;
        std::error_code error;
        std::filesystem::rename(QFile::encodeName(m_tempPath).toStdString(),
                                QFile::encodeName(m_finalPath).toStdString(), error);
        const QFileInfo info(m_finalPath);
        if (error) {
            discardTemporary();
            throw PrintError(QStringLiteral("The file %1 could not be written: %2")
                                 .arg(shown(info), QString::fromStdString(error.message())));
        }
        m_printer->setOutputFileName(m_finalPath);
        m_tempPath.clear();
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

private:
    static QString shown(const QFileInfo &info) { return QDir::toNativeSeparators(info.absoluteFilePath()); }

    void discardTemporary()
    {
        if (m_tempPath.isEmpty())
            return;
        QFile::remove(m_tempPath);
        m_printer->setOutputFileName(m_finalPath);
        m_tempPath.clear();
    }

    std::unique_ptr<QPrinter> m_owned;
    QPrinter *m_printer;
    bool m_previewing = false;
    QString m_finalPath, m_tempPath;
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
