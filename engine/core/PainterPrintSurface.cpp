#include "engine/core/PainterPrintSurface.h"
#include "engine/core/PdfFile.h"
#include "engine/core/ShownPath.h"
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QPen>
#include <QFile>
#include <cmath>

namespace quill {

namespace {
constexpr double kTwipsPerInch = 1440.0;
constexpr double kTwipsPerMillimetre = kTwipsPerInch / 25.4;
} // namespace

PainterPrintSurface::PainterPrintSurface(std::unique_ptr<PrintTarget> target) : m_target(std::move(target))
{
    fontChanged();
}

PainterPrintSurface::~PainterPrintSurface()
{
    Abort();
}

QString PainterPrintSurface::ResolvedFontFamily() const
{
    return QFontInfo(m_font).family();
}

// In millimetres: exact for the ISO sizes and for the inch sizes alike (points are rounded).
QRectF PainterPrintSurface::pageRectMillimetres() const
{
    return m_target->device().pageLayout().fullRect(QPageLayout::Millimeter);
}

// Callers use the page size as whole twips (right margins, page-break limits).
double PainterPrintSurface::pageWidth() const
{
    return std::floor(pageRectMillimetres().width() * kTwipsPerMillimetre);
}

double PainterPrintSurface::pageHeight() const
{
    return std::floor(pageRectMillimetres().height() * kTwipsPerMillimetre);
}

double PainterPrintSurface::measureWidth(const QString &line) const
{
    QPagedPaintDevice &d = m_target->device();
    return QFontMetricsF(m_font, &d).horizontalAdvance(line) * kTwipsPerInch / d.logicalDpiX();
}

double PainterPrintSurface::lineHeight() const
{
    QPagedPaintDevice &d = m_target->device();
    return QFontMetricsF(m_font, &d).lineSpacing() * kTwipsPerInch / d.logicalDpiY();
}

void PainterPrintSurface::fontChanged()
{
    QFont f(FontName());
    f.setPointSizeF(FontSize() > 0 ? FontSize() : 10);
    f.setBold(FontBold());
    // Widths must be the sums of the faces' advances, the same at every resolution, as the
    // layouts were measured: no hinting, no kerning.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    m_font = f;
    if (m_painter.isActive())
        m_painter.setFont(m_font);
}

// The painter's origin is the device's paint rectangle, which starts at the margins unless
// the device paints the full page; twips count from the page's corner.
QPointF PainterPrintSurface::toDevice(double x, double y) const
{
    QPagedPaintDevice &d = m_target->device();
    const int dpiX = d.logicalDpiX(), dpiY = d.logicalDpiY();
    const QPageLayout layout = d.pageLayout();
    const QRect full = layout.fullRectPixels(dpiX);
    const QRect paint = layout.paintRectPixels(dpiX);
    const QPointF origin = paint.topLeft() - full.topLeft();
    return QPointF(x * dpiX / kTwipsPerInch - origin.x(), y * dpiY / kTwipsPerInch - origin.y());
}

void PainterPrintSurface::beginDocument()
{
    m_target->beginDocument(m_painter);
    m_painter.setFont(m_font);
}

void PainterPrintSurface::drawText(double x, double y, const QString &text)
{
    // Text is placed by its top-left corner; QPainter places it by its baseline.
    QPagedPaintDevice &d = m_target->device();
    const double ascent = QFontMetricsF(m_font, &d).ascent();
    m_painter.setFont(m_font);
    m_painter.setPen(QPen(Qt::black));
    m_painter.drawText(toDevice(x, y) + QPointF(0, ascent), text);
}

void PainterPrintSurface::drawLine(double x1, double y1, double x2, double y2)
{
    QPen pen(Qt::black);
    pen.setWidthF(DrawWidth());
    pen.setCapStyle(Qt::FlatCap);
    m_painter.setPen(pen);
    m_painter.drawLine(toDevice(x1, y1), toDevice(x2, y2));
}

void PainterPrintSurface::breakPage()
{
    if (!m_target->device().newPage()) {
        const QString why = m_target->refusal();
        throw PrintError(why.isEmpty() ? QStringLiteral("The printer could not start a new page.") : why);
    }
    m_painter.setFont(m_font);
}

void PainterPrintSurface::finishDocument()
{
    m_target->finishDocument(m_painter);
}

void PainterPrintSurface::abortDocument()
{
    m_target->abortDocument(m_painter);
}

namespace {

class PdfFileTarget : public PrintTarget {
public:
    PdfFileTarget(const QString &path, const QPageLayout &layout) : m_path(path), m_layout(layout)
    {
        // Measuring before the first output needs a device; this one never writes a file.
        m_measure = std::make_unique<QPdfWriter>(QString());
        configure(*m_measure);
    }

    QPagedPaintDevice &device() override { return m_writer ? static_cast<QPagedPaintDevice &>(*m_writer) : *m_measure; }

    void beginDocument(QPainter &painter) override
    {
        m_making = std::make_unique<PdfFileInMaking>(m_path); // throws PrintError
        m_file = std::make_unique<QFile>(m_making->tempPath());
        // Unbuffered: the first write the disk refuses leaves its error on the file.
        if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            const QString why = m_file->errorString();
            discard();
            throw PrintError(QStringLiteral("The file %1 cannot be written: %2").arg(ShownPath(m_path), why));
        }
        m_writer = std::make_unique<QPdfWriter>(m_file.get());
        configure(*m_writer);
        if (!painter.begin(m_writer.get())) {
            discard();
            throw PrintError(QStringLiteral("The file %1 cannot be written.").arg(ShownPath(m_path)));
        }
    }

    void finishDocument(QPainter &painter) override
    {
        // The PDF writer does not say when a write fails: the file does.
        const bool ended = painter.end();
        m_writer.reset();
        const QString why = !ended ? QStringLiteral("the document could not be finished")
                            : m_file->error() != QFileDevice::NoError ? m_file->errorString()
                                                                      : QString();
        const qint64 written = m_file->pos();
        m_file->close();
        m_file.reset();
        std::unique_ptr<PdfFileInMaking> making = std::move(m_making);
        making->place(why, written); // throws PrintError, the temporary file gone
    }

    void abortDocument(QPainter &painter) override
    {
        if (painter.isActive())
            painter.end();
        discard();
    }

    QString refusal() const override
    {
        if (!m_making)
            return {};
        return m_making->failureText(m_file && m_file->error() != QFileDevice::NoError
                                         ? m_file->errorString()
                                         : QStringLiteral("the PDF writer could not start a new page"));
    }

private:
    void configure(QPdfWriter &w)
    {
        w.setResolution(600);
        w.setPageLayout(m_layout);
        w.setCreator(QStringLiteral("Quillmere"));
    }

    // The temporary file goes; the target path keeps whatever it held.
    void discard()
    {
        m_writer.reset();
        m_file.reset();
        m_making.reset();
    }

    QString m_path;
    QPageLayout m_layout;
    std::unique_ptr<QPdfWriter> m_measure;
    std::unique_ptr<PdfFileInMaking> m_making;
    std::unique_ptr<QFile> m_file;
    std::unique_ptr<QPdfWriter> m_writer;
};

} // namespace

std::unique_ptr<PainterPrintSurface> CreatePdfPrintSurface(const QString &path, const QPageSize &pageSize,
                                                           QPageLayout::Orientation orientation)
{
    const QPageLayout layout(pageSize, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    return std::make_unique<PainterPrintSurface>(std::make_unique<PdfFileTarget>(path, layout));
}

} // namespace quill
