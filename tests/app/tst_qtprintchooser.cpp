// The surface on a chosen printer (set to PDF output, as the print dialog can): positions from
// the page's corner whatever the printer's margins, whole pages, and nothing left by a job
// given up part-way.
#include "engine/core/PrintSurface.h"
#include "app/base/QtPrintChooser.h"
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include "tests/support/Files.h"

using namespace quill;
using namespace quill::test;

namespace {

std::unique_ptr<QPrinter> pdfPrinter(const QString &path, bool fullPage)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageMargins(QMarginsF(15, 20, 15, 20), QPageLayout::Millimeter);
    printer->setFullPage(fullPage);
    return printer;
}

} // namespace

class TestQtPrintChooser : public QObject {
    Q_OBJECT
private slots:
    void printsWholePagesFromTheCorner_data();
    void printsWholePagesFromTheCorner();
    void abortedJobLeavesTheFileAsItWas();
};

void TestQtPrintChooser::printsWholePagesFromTheCorner_data()
{
    QTest::addColumn<bool>("fullPage");
    QTest::newRow("full page") << true;
    QTest::newRow("printer margins") << false;
}

void TestQtPrintChooser::printsWholePagesFromTheCorner()
{
    QFETCH(bool, fullPage);
    QTemporaryDir dir;
    const QString path = dir.filePath("schedule.pdf");
    auto p = PrinterSurface(pdfPrinter(path, fullPage));
    p->SetFontName("Arial");
    p->SetFontSize(10);
    QCOMPARE(p->Width(), 11905.0);
    p->SetCurrentX(1440);
    p->SetCurrentY(1440);
    p->Print({"Period", 1});
    p->NewPage();
    p->SetCurrentX(1440);
    p->SetCurrentY(2880);
    p->Print({"Period", 2});
    p->NewPage();
    p->EndDoc();

    QVERIFY(RunTool("pdfinfo", {path}).contains(QRegularExpression("Pages:\\s+2\\n")));
    const QString bbox = RunTool("pdftotext", {"-bbox", path, "-"});
    const QRegularExpression word("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>Period</word>");
    auto it = word.globalMatch(bbox);
    const QList<QPointF> expected{{72, 72}, {72, 144}};
    for (const QPointF &e : expected) {
        QVERIFY(it.hasNext());
        const auto m = it.next();
        const QPointF at(m.captured(1).toDouble(), m.captured(2).toDouble());
        QVERIFY2(qAbs(at.x() - e.x()) < 1 && qAbs(at.y() - e.y()) < 3,
                 qPrintable(QString("%1,%2").arg(at.x()).arg(at.y())));
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"schedule.pdf"});
}

void TestQtPrintChooser::abortedJobLeavesTheFileAsItWas()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("schedule.pdf");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("last month's schedule");
    }
    auto p = PrinterSurface(pdfPrinter(path, true));
    p->Print({"Period 1"});
    p->NewPage();
    p->Print({"Period 2"});
    p->Abort();
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("last month's schedule"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"schedule.pdf"});
}

QTEST_MAIN(TestQtPrintChooser)
#include "tst_qtprintchooser.moc"
