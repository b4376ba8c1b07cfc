#pragma once
#include "engine/core/QuillError.h"
#include <QString>
#include <concepts>
#include <stdexcept>
#include <vector>

namespace quill {

// A print job that could not be started, continued or finished. The surface has already
// discarded the document when this is thrown.
class PrintError : public QuillError {
public:
    explicit PrintError(const QString &message) : QuillError(message) {}
    QString message() const { return userText(); }
};

// One item of a Print call: a text, drawn as it is, or a number, which gets one blank
// before it when not negative and one after it (" 12 ", "-5 ").
class PrintItem {
public:
    PrintItem(const QString &text) : m_text(text) {}
    PrintItem(const char *text) : m_text(QString::fromUtf8(text)) {}
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) PrintItem(T number)
        : m_text(NumberText(qint64(number))), m_number(true)
    {
    }
    template <std::floating_point T>
    PrintItem(T number) : m_text(NumberText(double(number))), m_number(true)
    {
    }

    bool isNumber() const { return m_number; }
    // What is drawn.
    const QString &text() const { return m_text; }

    static QString NumberText(qint64 n);
    // Up to 15 significant digits, no trailing zeros ("2.5", "0.1", "1234567").
    static QString NumberText(double n);

private:
    QString m_text;
    bool m_number = false;
};

// The page surface every printed report is drawn on. Positions and sizes are in twips
// (1440 to the inch) from the top-left corner of the page, y growing downwards.
//
// One document at a time: the first output (text or line) begins it, NewPage separates its
// pages, EndDoc ends it and releases it; the next output begins another. A job that fails
// part-way is given up with Abort(), which discards what was drawn; a surface destroyed
// with a document still open discards it the same way, so an error thrown out of a report
// never leaves half a job behind, nor lets the next job append to it.
//
// The public operations hold the rules every surface shares (the current position, the
// items of Print, the pages); a surface supplies the device operations below them.
class PrintSurface {
public:
    virtual ~PrintSurface() = default;

    // Font of later text. It survives NewPage and EndDoc.
    QString FontName() const { return m_fontName; }
    void SetFontName(const QString &name);
    double FontSize() const { return m_fontSize; } // points
    void SetFontSize(double points);
    bool FontBold() const { return m_fontBold; }
    void SetFontBold(bool bold);

    // Where the next text (its top-left corner) or line starts.
    double CurrentX() const { return m_x; }
    void SetCurrentX(double twips) { m_x = twips; }
    double CurrentY() const { return m_y; }
    void SetCurrentY(double twips) { m_y = twips; }

    // The page, in whole twips.
    double Width() const { return pageWidth(); }
    double Height() const { return pageHeight(); }

    // In the current font: the widest line of the text, and one line height per line
    // (an empty text is one line).
    double TextWidth(const QString &text) const;
    double TextHeight(const QString &text) const;

    // Draws the items one after the other from the current position, with no gap between
    // them. endLine (a call that does not end with ";" in the old notation) then moves to the
    // start of the next line: CurrentX = 0, CurrentY down one line of the current font.
    // With no items only that move happens.
    void Print(const std::vector<PrintItem> &items = {}, bool endLine = true);

    // Thickness of later lines, in device pixels.
    int DrawWidth() const { return m_drawWidth; }
    void SetDrawWidth(int pixels) { m_drawWidth = pixels < 1 ? 1 : pixels; }
    // A straight black line; the current position is then its end point.
    void Line(double x1, double y1, double x2, double y2);

    // Ends the page: the next output goes to a new page, from (0, 0) at once. A page is only
    // started when something is drawn on it, so NewPage then EndDoc adds no empty page.
    // Before the document has begun there is no page to end: only the position is reset.
    void NewPage();
    // Ends the document and releases it (prints it, or writes the file). Throws PrintError
    // when that fails; the document is then discarded. Nothing drawn: nothing happens.
    void EndDoc();
    // Gives up the document: nothing of it is printed or kept.
    void Abort();

    bool DocumentOpen() const { return m_open; }
    // How many documents EndDoc has finished on this surface: a report that drew nothing has
    // finished none.
    int DocumentsEnded() const { return m_ended; }
    // The page being drawn on (1 for the first); 0 when no document is open.
    int Page() const { return m_open ? m_page : 0; }

protected:
    PrintSurface() = default;

    // Device operations, in twips and the current font.
    virtual double pageWidth() const = 0;
    virtual double pageHeight() const = 0;
    virtual double measureWidth(const QString &line) const = 0;
    virtual double lineHeight() const = 0;
    virtual void fontChanged() {}
    // Throw PrintError when the device cannot go on; begin leaves nothing behind when it fails.
    virtual void beginDocument() = 0;
    virtual void drawText(double x, double y, const QString &text) = 0;
    virtual void drawLine(double x1, double y1, double x2, double y2) = 0;
    virtual void breakPage() = 0;
    // Must discard the document when it throws.
    virtual void finishDocument() = 0;
    // Must not throw.
    virtual void abortDocument() = 0;

private:
    void ensurePage();
    // Forgets the open document (and the position); false when none was open.
    bool closeDocument();

    QString m_fontName = QStringLiteral("Arial");
    double m_fontSize = 10;
    bool m_fontBold = false;
    double m_x = 0, m_y = 0;
    int m_drawWidth = 1;
    bool m_open = false;
    int m_page = 0;
    int m_pendingBreaks = 0;
    int m_ended = 0;
};

} // namespace quill
