#pragma once
#include "engine/core/RecordingPrintSurface.h"
#include "engine/core/Seams.h"
#include <QList>
#include <deque>
#include <QStringList>

namespace quill::test {

// Everything the document begun last on r drew, one line per text or rule with its page,
// position, font and width, then how the document ended: two jobs drew the same pages when
// these lists are equal, and QCOMPARE shows the first line that differs.
QStringList DrawnPages(const RecordingPrintSurface &r);

// Twelve full pages: a report whose PDF takes many blocks of a disk, for the full-disk tests.
void PrintLongReport(PrintSurface &p);

// A print dialog that always chooses a recording printer, and keeps what each job drew (the
// report owns the surface and ends it with the job).
class RecordingPrintChooser : public PrintChooser {
public:
    std::unique_ptr<PrintSurface> choosePrinter(QObject *window) override;

    std::deque<QStringList> jobs; // a deque: each surface keeps its place while others are added
};

// The preview without a window: the pages are painted on a recording surface as often as the
// preview window would ask (it lays them out, and paints them again to print them), and what
// each painting drew is kept.
class RecordingPreviewer : public PrintPreviewer {
public:
    void preview(QObject *window, const std::function<void(PrintSurface &)> &paint) override;

    int paintsPerPreview = 1;
    int previews = 0;
    QList<QStringList> paints;
};

// A surface that fails while drawing its n-th text, as a printer that goes away would; when the
// job abandons the document, *aborted (if given) is set, which outlives a surface the job owns.
class FailingSurface : public RecordingPrintSurface {
public:
    explicit FailingSurface(int failAt, bool *aborted = nullptr) : m_failAt(failAt), m_aborted(aborted) {}

protected:
    void drawText(double x, double y, const QString &text) override;
    void abortDocument() override;

private:
    int m_failAt, m_count = 0;
    bool *m_aborted;
};

// A print dialog that hands out the one surface it was given, then nothing (cancelled).
class OnePrintChooser : public PrintChooser {
public:
    std::unique_ptr<PrintSurface> next;
    std::unique_ptr<PrintSurface> choosePrinter(QObject *) override { return std::move(next); }
};

class TestSession;

// Enough for every printed report to run over more than one page, in a session standing on
// 1 June 2010: a trust's tax reference and rates, 70 donors with one-off declarations, each
// with a donation in the tax years ended 5 April 2008 and 2009 and a monthly regular donation.
void FillForReports(TestSession &t);

} // namespace quill::test
