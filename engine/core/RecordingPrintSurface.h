#pragma once
#include "engine/core/PrintSurface.h"
#include <QStringList>
#include <optional>
#include <vector>

namespace quill {

// A print surface that draws nothing and records everything, with fixed metrics that do not
// depend on fonts or devices, so tests can assert positions and page breaks exactly:
//   - every character is 10 twips wide per point of the font size (100 twips at 10 pt,
//     120 at 12 pt), bold or not, whatever the font name;
//   - one line is round(size x 20 x 1.15) twips high (230 at 10 pt, 276 at 12 pt,
//     322 at 14 pt);
//   - the page is A4 portrait, 11906 x 16838 twips, unless told otherwise.
class RecordingPrintSurface : public PrintSurface {
public:
    struct Text {
        int document = 0; // 1 for the first document begun on this surface
        int page = 0;     // 1 for the first page of its document
        double x = 0, y = 0;
        QString text;
        QString fontName;
        double fontSize = 0;
        bool bold = false;
    };
    struct Rule {
        int document = 0;
        int page = 0;
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        int width = 1;
    };

    explicit RecordingPrintSurface(double widthTwips = 11906, double heightTwips = 16838);
    ~RecordingPrintSurface() override;

    static double CharWidth(double points) { return 10.0 * points; }
    static double LineHeightFor(double points);

    const std::vector<Text> &texts() const { return m_texts; }
    const std::vector<Rule> &rules() const { return m_rules; }
    // Pages of each document that EndDoc finished, in order.
    const std::vector<int> &finishedDocuments() const { return m_finished; }
    int abortedDocuments() const { return m_aborted; }
    // Pages of the document begun last (finished, aborted or still open); 0 when none.
    int pageCount() const { return m_lastPages; }

    // The texts of one page of the document begun last, in the order drawn.
    QStringList textsOnPage(int page) const;
    // The first recorded text equal to text, in the document begun last.
    std::optional<Text> find(const QString &text) const;
    // The text as a whole: every item of the document begun last, joined, with a line break
    // wherever y changes and a form feed between pages. For quick checks of content.
    QString plainText() const;

protected:
    double pageWidth() const override { return m_width; }
    double pageHeight() const override { return m_height; }
    double measureWidth(const QString &line) const override;
    double lineHeight() const override { return LineHeightFor(FontSize()); }
    void beginDocument() override;
    void drawText(double x, double y, const QString &text) override;
    void drawLine(double x1, double y1, double x2, double y2) override;
    void breakPage() override;
    void finishDocument() override;
    void abortDocument() override;

private:
    double m_width, m_height;
    std::vector<Text> m_texts;
    std::vector<Rule> m_rules;
    std::vector<int> m_finished;
    int m_aborted = 0;
    int m_documents = 0;
    int m_lastPages = 0;
};

} // namespace quill
