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
#include "tests/support/RecordedPrint.h"
#include "tests/support/Files.h"
#include "tests/support/SmallDisk.h"
#include <QFileInfo>
#include <sys/stat.h>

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

mode_t ModeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(0);
}

} // namespace

class TestQtPrintChooser : public QObject {
    Q_OBJECT
private slots:
    void printsWholePagesFromTheCorner_data();
    void printsWholePagesFromTheCorner();
    void abortedJobLeavesTheFileAsItWas();
    void fullDiskKeepsTheEarlierFile_data();
    void fullDiskKeepsTheEarlierFile();
    void printedFileHasTheUsersFileMode_data();
    void printedFileHasTheUsersFileMode();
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

void TestQtPrintChooser::fullDiskKeepsTheEarlierFile_data()
{
    // How much of the new PDF the disk has room for, beside the earlier file.
    QTest::addColumn<double>("room");
    for (double room : {0.05, 0.25, 0.5, 0.75, 0.9, 0.97})
        QTest::newRow(qPrintable(QStringLiteral("room for %1% of it").arg(room * 100))) << room;
}

// "Print to File (PDF)" on a disk that fills during the write: the job is reported as failed in
// plain words, and the earlier file of that name is left as it was, with nothing beside it.
void TestQtPrintChooser::fullDiskKeepsTheEarlierFile()
{
    QFETCH(double, room);
    qint64 size = 0;
    {
        QTemporaryDir dir;
        auto p = PrinterSurface(pdfPrinter(dir.filePath("measure.pdf"), true));
        PrintLongReport(*p);
        p->EndDoc();
        size = QFileInfo(dir.filePath("measure.pdf")).size();
    }
    QVERIFY2(size > 8 * 4096, qPrintable(QString::number(size)));
    SmallDisk disk(4096 + qint64(size * room) / 4096 * 4096);
    QUILL_REQUIRE_SMALL_DISK(disk);
    const QString path = disk.path() + "/schedule.pdf";
    WriteFile(path, "last month's schedule");

    auto p = PrinterSurface(pdfPrinter(path, true));
    QString error;
    try {
        PrintLongReport(*p); // the disk may fill at a new page
        p->EndDoc();
    } catch (const PrintError &e) {
        error = e.message();
    }
    QVERIFY2(error.startsWith("The PDF file " + QDir::toNativeSeparators(path) + " could not be written whole"),
             qPrintable(error));
    QVERIFY2(error.contains("not enough space on the disk"), qPrintable(error));
    QCOMPARE(ReadFile(path), QByteArray("last month's schedule"));
    QCOMPARE(FilesIn(disk.path()), QStringList{"schedule.pdf"});
}

void TestQtPrintChooser::printedFileHasTheUsersFileMode_data()
{
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("mode");
    QTest::newRow("umask 022") << 022 << 0644;
    QTest::newRow("umask 002") << 002 << 0664;
    QTest::newRow("umask 077") << 077 << 0600;
}

// A printed PDF is made as any other file the user saves: the umask decides who may read it.
void TestQtPrintChooser::printedFileHasTheUsersFileMode()
{
    QFETCH(int, umask);
    QFETCH(int, mode);
    QTemporaryDir dir;
    const QString path = dir.filePath("statement.pdf");
    const mode_t oldMask = ::umask(mode_t(umask));
    auto p = PrinterSurface(pdfPrinter(path, true));
    p->Print({"Statement"});
    p->EndDoc();
    ::umask(oldMask);
    QCOMPARE(ModeOf(path), mode_t(mode));
}

QTEST_MAIN(TestQtPrintChooser)
#include "tst_qtprintchooser.moc"
