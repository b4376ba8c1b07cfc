/*
 * Puts in place the rules that every print surface shares: the text of numbers for Print items,
 * font settings that tell the device, the current position, and the life of a document. Output
 * goes through ensurePage, which begins the document and then carries out any page breaks that
 * NewPage held back. EndDoc and Abort both go through closeDocument, so a document is finished or
 * discarded only once each time it is opened.
 */
#include "engine/core/PrintSurface.h"
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace quill {

QString PrintItem::NumberText(qint64 n)
{
    const QString digits = QString::number(n);
    return n < 0 ? digits + u' ' : u' ' + digits + u' ';
}

QString PrintItem::NumberText(double n)
{
    if (n == 0)
        n = 0; // no "-0"
    const QString digits = QString::number(n, 'g', 15);
    return n < 0 ? digits + u' ' : u' ' + digits + u' ';
}

void PrintSurface::SetFontName(const QString &name)
{
    m_fontName = name;
    fontChanged();
}

void PrintSurface::SetFontSize(double points)
{
    m_fontSize = points;
    fontChanged();
}

void PrintSurface::SetFontBold(bool bold)
{
    m_fontBold = bold;
    fontChanged();
}

double PrintSurface::TextWidth(const QString &text) const
{
    double widest = 0;
    for (const QString &line : text.split(u'\n'))
        widest = std::max(widest, measureWidth(line));
    return widest;
}

double PrintSurface::TextHeight(const QString &text) const
{
    // This counts line ends: "a\nb\n" gives three line heights.
    return lineHeight() * double(text.count(u'\n') + 1);
}

void PrintSurface::ensurePage()
{
    if (!m_open) {
        beginDocument();
        m_open = true;
        m_page = 1;
        m_pendingBreaks = 0;
    }
    while (m_pendingBreaks > 0) {
        --m_pendingBreaks;
        // A failed break discards the whole document before rethrowing, so no half-made job stays
        // open.
        try {
            breakPage();
        } catch (...) {
            Abort();
            throw;
        }
        ++m_page;
    }
}

void PrintSurface::Print(const std::vector<PrintItem> &items, bool endLine)
{
    for (const PrintItem &item : items) {
        const QString &text = item.text();
        // Empty items neither begin a document nor move the position.
        if (text.isEmpty())
            continue;
        ensurePage();
        drawText(m_x, m_y, text);
        m_x += measureWidth(text);
    }
    if (endLine) {
        m_x = 0;
        m_y += lineHeight();
    }
}

void PrintSurface::Line(double x1, double y1, double x2, double y2)
{
    ensurePage();
    drawLine(x1, y1, x2, y2);
    m_x = x2;
    m_y = y2;
}

void PrintSurface::NewPage()
{
    // The break is held until something is drawn: a report that ends every section with
    // NewPage must not leave an empty last page.
    if (m_open)
        ++m_pendingBreaks;
    m_x = 0;
    m_y = 0;
}

bool PrintSurface::closeDocument()
{
    m_x = 0;
    m_y = 0;
    if (!m_open)
        return false;
    m_open = false;
    m_pendingBreaks = 0;
    m_page = 0;
    return true;
}

void PrintSurface::EndDoc()
{
    // finishDocument runs after the surface is marked closed, so if it throws, nothing is left
    // open for Abort to discard again; only a success adds to the count of ended documents.
    if (closeDocument()) {
        finishDocument();
        ++m_ended;
    }
}

void PrintSurface::Abort()
{
    if (closeDocument())
        abortDocument();
}

} // namespace quill
