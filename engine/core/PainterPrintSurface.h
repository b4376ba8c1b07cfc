#pragma once
#include "engine/core/PrintSurface.h"
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <memory>

class QPagedPaintDevice;

namespace quill {

// What a painter surface paints on: a printer, a PDF file. One document at a time; the
// target starts the painter on its device, ends it, and keeps or discards the result.
class PrintTarget {
public:
    virtual ~PrintTarget() = default;
    // The device, for measuring at any time and for painting while a document is open.
    virtual QPagedPaintDevice &device() = 0;
    // Begins the painter on the device. Throws PrintError, leaving nothing behind.
    virtual void beginDocument(QPainter &painter) = 0;
    // Ends the painter and releases the document. Throws PrintError when it could not be
    // made whole; the document is then discarded.
    virtual void finishDocument(QPainter &painter) = 0;
    // Ends the painter and discards the document. Does not throw.
    virtual void abortDocument(QPainter &painter) = 0;
    // Why the device refused to go on (a new page), in words for the user; empty when it
    // does not know.
    virtual QString refusal() const { return {}; }
};

// A print surface that paints with QPainter: twips are mapped to device units over the whole
// page (the device's margins are allowed for), fonts are real ones ("Arial" and "Courier
// New" resolve to their metric-compatible Liberation faces) and TextWidth / TextHeight come
// from their metrics. Needs a QGuiApplication.
class PainterPrintSurface : public PrintSurface {
public:
    explicit PainterPrintSurface(std::unique_ptr<PrintTarget> target);
    ~PainterPrintSurface() override; // an unfinished document is discarded

    // The family the current font really resolves to on this system.
    QString ResolvedFontFamily() const;
    PrintTarget &target() { return *m_target; }

protected:
    double pageWidth() const override;
    double pageHeight() const override;
    double measureWidth(const QString &line) const override;
    double lineHeight() const override;
    void fontChanged() override;
    void beginDocument() override;
    void drawText(double x, double y, const QString &text) override;
    void drawLine(double x1, double y1, double x2, double y2) override;
    void breakPage() override;
    void finishDocument() override;
    void abortDocument() override;

private:
    QPointF toDevice(double x, double y) const;
    QRectF pageRectMillimetres() const;

    std::unique_ptr<PrintTarget> m_target;
    QPainter m_painter;
    QFont m_font;
};

// A surface that writes one PDF file at path (A4 portrait unless told), in the manner of a
// 600 dpi printer. Each document is written under a temporary name beside the target and
// put in place only when EndDoc succeeds and the file has been checked whole (see
// PdfFileInMaking), so an aborted or failed job, or a disk that fills up, leaves whatever was
// at path before (or nothing) and never half a file.
std::unique_ptr<PainterPrintSurface>
CreatePdfPrintSurface(const QString &path, const QPageSize &pageSize = QPageSize(QPageSize::A4),
                      QPageLayout::Orientation orientation = QPageLayout::Portrait);

} // namespace quill
