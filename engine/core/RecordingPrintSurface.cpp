/*
 * Records each drawn text and line with its document and page numbers, using fixed metrics. The
 * queries read only the document begun last, by matching the record's document to m_documents.
 * Earlier documents stay in the vectors but drop out of textsOnPage, find and plainText.
 */
#include "engine/core/RecordingPrintSurface.h"
#include <cmath>

namespace quill {

RecordingPrintSurface::RecordingPrintSurface(double widthTwips, double heightTwips)
    : m_width(widthTwips), m_height(heightTwips)
{
}

RecordingPrintSurface::~RecordingPrintSurface()
{
    Abort();
}

double RecordingPrintSurface::LineHeightFor(double points)
{
    // Example: 12 pt gives round(276.0) = 276 twips.
    return std::round(points * 20.0 * 1.15);
}

double RecordingPrintSurface::measureWidth(const QString &line) const
{
    // Width counts UTF-16 units, so a surrogate pair counts as two characters.
    return CharWidth(FontSize()) * double(line.size());
}

void RecordingPrintSurface::beginDocument()
{
    ++m_documents;
    // A begun document already has its first page, so the count starts at 1.
    m_lastPages = 1;
}

void RecordingPrintSurface::drawText(double x, double y, const QString &text)
{
    m_texts.push_back({m_documents, Page(), x, y, text, FontName(), FontSize(), FontBold()});
}

void RecordingPrintSurface::drawLine(double x1, double y1, double x2, double y2)
{
    m_rules.push_back({m_documents, Page(), x1, y1, x2, y2, DrawWidth()});
}

void RecordingPrintSurface::breakPage()
{
    ++m_lastPages;
}

void RecordingPrintSurface::finishDocument()
{
    // Only finished documents add their page count; an aborted one leaves finishedDocuments
    // unchanged.
    m_finished.push_back(m_lastPages);
}

void RecordingPrintSurface::abortDocument()
{
    ++m_aborted;
}

QStringList RecordingPrintSurface::textsOnPage(int page) const
{
    QStringList out;
    for (const Text &t : m_texts)
        if (t.document == m_documents && t.page == page)
            out << t.text;
    return out;
}

std::optional<RecordingPrintSurface::Text> RecordingPrintSurface::find(const QString &text) const
{
    for (const Text &t : m_texts)
        if (t.document == m_documents && t.text == text)
            return t;
    return std::nullopt;
}

QString RecordingPrintSurface::plainText() const
{
    QString out;
    const Text *previous = nullptr;
    for (const Text &t : m_texts) {
        if (t.document != m_documents)
            continue;
        // A page change takes precedence: texts on a new page are separated by a form feed alone,
        // never a newline as well.
        if (previous && previous->page != t.page)
            out += u'\f';
        else if (previous && previous->y != t.y)
            out += u'\n';
        out += t.text;
        previous = &t;
    }
    return out;
}

} // namespace quill
