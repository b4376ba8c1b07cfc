// The print surface: the rules of Print and the pages on the recording surface, and the
// painting surface on real fonts, read back from the PDF it writes.
#include "engine/core/PainterPrintSurface.h"
#include "engine/core/RecordingPrintSurface.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include "tests/support/RecordedPrint.h"
#include "tests/support/Files.h"
#include "tests/support/SmallDisk.h"
#include <sys/stat.h>

using namespace quill;
using namespace quill::test;

// Registers QList<double> as a metatype so that printItems can use it as a QTest data column (xs)
// and read it with QFETCH.
Q_DECLARE_METATYPE(QList<double>)

namespace {

std::vector<PrintItem> toItems(const QVariantList &values)
{
    std::vector<PrintItem> items;
    for (const QVariant &v : values) {
        switch (v.typeId()) {
        case QMetaType::QString: items.emplace_back(v.toString()); break;
        case QMetaType::Int: items.emplace_back(v.toInt()); break;
        case QMetaType::LongLong: items.emplace_back(v.toLongLong()); break;
        default: items.emplace_back(v.toDouble()); break;
        }
    }
    return items;
}

// Runs a poppler tool; fails the test loudly when it is missing.
} // namespace

// Each slot ending in _data fills rows that QTest feeds, one run per row, to the slot of the same
// name without the suffix.
class TestPrintSurface : public QObject {
    Q_OBJECT
private slots:
    void printItems_data();
    void printItems();
    void pagesAndPositions();
    void fontsResolveToLiberation_data();
    void fontsResolveToLiberation();
    void pdfReadsBack();
    void abortedJobLeavesNoFile_data();
    void abortedJobLeavesNoFile();
    void unwritableTargetIsReported();
    void fullDiskKeepsTheEarlierFile_data();
    void fullDiskKeepsTheEarlierFile();
};

void TestPrintSurface::printItems_data()
{
    // From (1000, 500) on the recording surface: 10 twips per character per point, lines of
    // round(size x 23) twips.
    QTest::addColumn<double>("size");
    QTest::addColumn<QVariantList>("items");
    QTest::addColumn<bool>("endLine");
    QTest::addColumn<QStringList>("drawn");
    QTest::addColumn<QList<double>>("xs");
    QTest::addColumn<double>("endX");
    QTest::addColumn<double>("endY");

    // At 10 point a character is 100 twips, so "Ab" spans 1000 to 1200 and "cde" starts at 1200;
    // ending the line sets X to 0 and adds round(10 × 23) = 230 to Y, giving 730.
    QTest::newRow("texts follow with no gap") << 10.0 << QVariantList{"Ab", "cde"} << true << QStringList{"Ab", "cde"}
                                              << QList<double>{1000, 1200} << 0.0 << 730.0;
    // "Total" is 500 twips wide, so the number starts at 1500, drawn as " 12 " with a blank on
    // each side.
    QTest::newRow("a number gets blanks") << 10.0 << QVariantList{"Total", 12} << true << QStringList{"Total", " 12 "}
                                          << QList<double>{1000, 1500} << 0.0 << 730.0;
    // A negative number has its minus sign where the leading blank would be: "-5 " is 3
    // characters, so X moves 300 to 1300, and with the line kept Y stays 500.
    QTest::newRow("negative: blank after only")
        << 10.0 << QVariantList{-5} << false << QStringList{"-5 "} << QList<double>{1000} << 1300.0 << 500.0;
    QTest::newRow("zero") << 10.0 << QVariantList{0} << false << QStringList{" 0 "} << QList<double>{1000} << 1300.0
                          << 500.0;
    QTest::newRow("fraction") << 10.0 << QVariantList{2.5} << false << QStringList{" 2.5 "} << QList<double>{1000}
                              << 1500.0 << 500.0;
    QTest::newRow("negative fraction") << 10.0 << QVariantList{-0.25} << false << QStringList{"-0.25 "}
                                       << QList<double>{1000} << 1600.0 << 500.0;
    // A double with no fraction is written with no decimal point: " 1234567 " is 9 characters,
    // ending at 1900.
    QTest::newRow("whole double") << 10.0 << QVariantList{1234567.0} << false << QStringList{" 1234567 "}
                                  << QList<double>{1000} << 1900.0 << 500.0;
    QTest::newRow("number then text, line kept") << 10.0 << QVariantList{3, "x"} << false << QStringList{" 3 ", "x"}
                                                 << QList<double>{1000, 1300} << 1400.0 << 500.0;
    // The empty text adds nothing and moves nothing, so "a" is drawn at 1000 and X ends at 1100.
    QTest::newRow("empty text draws nothing")
        << 10.0 << QVariantList{"", "a"} << false << QStringList{"a"} << QList<double>{1000} << 1100.0 << 500.0;
    QTest::newRow("no items: next line") << 10.0 << QVariantList{} << true << QStringList{} << QList<double>{} << 0.0
                                         << 730.0;
    QTest::newRow("no items, line kept: nothing")
        << 10.0 << QVariantList{} << false << QStringList{} << QList<double>{} << 1000.0 << 500.0;
    // At 12 point a character is 120 twips, so " 7 " starts at 1240; the line is round(12 × 23) =
    // 276 twips, giving 776.
    QTest::newRow("12 point") << 12.0 << QVariantList{"Ab", 7} << true << QStringList{"Ab", " 7 "}
                              << QList<double>{1000, 1240} << 0.0 << 776.0;
    // round(14 × 23) = 322, so Y ends at 822.
    QTest::newRow("14 point") << 14.0 << QVariantList{} << true << QStringList{} << QList<double>{} << 0.0 << 822.0;
}

void TestPrintSurface::printItems()
{
    QFETCH(double, size);
    QFETCH(QVariantList, items);
    QFETCH(bool, endLine);
    QFETCH(QStringList, drawn);
    QFETCH(QList<double>, xs);
    QFETCH(double, endX);
    QFETCH(double, endY);

    // The recording surface keeps each drawn text with its position, font and page, so results are
    // read back from it rather than rendered.
    RecordingPrintSurface p;
    p.SetFontSize(size);
    p.SetCurrentX(1000);
    p.SetCurrentY(500);
    p.Print(toItems(items), endLine);

    QStringList texts;
    QList<double> positions;
    for (const auto &t : p.texts()) {
        texts << t.text;
        positions << t.x;
        // Every text of one Print call stays on the starting line, even when endLine is true; only
        // the current position moves afterwards.
        QCOMPARE(t.y, 500.0);
        QCOMPARE(t.fontSize, size);
    }
    QCOMPARE(texts, drawn);
    QCOMPARE(positions, xs);
    QCOMPARE(p.CurrentX(), endX);
    QCOMPARE(p.CurrentY(), endY);
}

void TestPrintSurface::pagesAndPositions()
{
    RecordingPrintSurface p;
    // With no font size set, these measures follow the 10 point rule: three characters are 300
    // twips and a line is 230, and each further line of the text adds another 230.
    QCOMPARE(p.TextWidth("XXX"), 300.0);
    QCOMPARE(p.TextHeight("xxx"), 230.0);
    QCOMPARE(p.TextHeight("two\nlines"), 460.0);

    // Before anything is drawn there is no document and no page to end.
    p.NewPage();
    QVERIFY(!p.DocumentOpen());

    p.SetFontName("Arial");
    p.SetFontSize(14);
    p.SetFontBold(true);
    p.SetCurrentX(2000);
    p.SetCurrentY(1440);
    // Print with no endLine argument ends the line, which is why CurrentY below is 1440 plus
    // round(14 × 23) = 322.
    p.Print({"Heading"});
    p.SetDrawWidth(10);
    p.Line(1000, p.CurrentY(), p.Width() - 1000, p.CurrentY());
    // Both checks read the position after Line: X is 10906, while Y is still the line below the
    // heading.
    QCOMPARE(p.CurrentX(), 10906.0);
    QCOMPARE(p.CurrentY(), 1440.0 + 322);

    p.NewPage();
    QCOMPARE(p.CurrentX(), 0.0);
    QCOMPARE(p.CurrentY(), 0.0);
    p.Print({"Second"});
    // A NewPage with nothing drawn after it adds no page, so the document closes with two pages,
    // not three.
    p.NewPage(); // as a report ends each section
    p.EndDoc();

    // finishedDocuments holds the page count of each document closed by EndDoc, in order.
    QCOMPARE(p.finishedDocuments(), std::vector<int>{2});
    QCOMPARE(p.textsOnPage(1), QStringList{"Heading"});
    QCOMPARE(p.textsOnPage(2), QStringList{"Second"});
    const auto second = p.find("Second");
    QVERIFY(second);
    // The font survives NewPage.
    QCOMPARE(second->fontName, QString("Arial"));
    QCOMPARE(second->fontSize, 14.0);
    QVERIFY(second->bold);
    QCOMPARE(second->x, 0.0);
    QCOMPARE(second->y, 0.0);
    QCOMPARE(p.rules().size(), size_t(1));
    QCOMPARE(p.rules()[0].page, 1);
    QCOMPARE(p.rules()[0].width, 10);

    // Two breaks in a row leave a blank page between; the next job starts a new document.
    p.Print({"One"});
    p.NewPage();
    // The second NewPage in a row adds an empty page 2, so "Three" lands on page 3 of the second
    // document.
    p.NewPage();
    p.Print({"Three"});
    p.EndDoc();
    QCOMPARE(p.finishedDocuments(), (std::vector<int>{2, 3}));
    QCOMPARE(p.find("Three")->page, 3);
    QCOMPARE(p.find("Three")->document, 2);

    // A job given up is not finished, and the one after it starts afresh.
    p.Print({"Half"});
    // An aborted job still takes a document number: "Half" was document 3, so "Fresh" is document
    // 4, on page 1.
    p.Abort();
    QCOMPARE(p.abortedDocuments(), 1);
    QVERIFY(!p.DocumentOpen());
    p.Print({"Fresh"});
    QCOMPARE(p.find("Fresh")->page, 1);
    QCOMPARE(p.find("Fresh")->document, 4);
}

void TestPrintSurface::fontsResolveToLiberation_data()
{
    // Widths of "XXX" at 10 point from the Liberation faces' advances (X: 1366/2048 em in
    // Sans, every glyph 1229/2048 em in Mono), the same as Arial's and Courier New's.
    QTest::addColumn<QString>("requested");
    QTest::addColumn<QString>("resolved");
    QTest::addColumn<double>("width");
    // 10 point is 200 twips per em. One X in Liberation Sans is 1366/2048 × 200 ≈ 133.4 twips, so
    // "XXX" is about 400.2. In Mono each glyph is 1229/2048 × 200 ≈ 120.0, so "XXX" is about
    // 360.1. The check below allows 2 twips either way.
    QTest::newRow("Arial") << "Arial"
                           << "Liberation Sans" << 3 * 1366.0 / 2048 * 200;
    QTest::newRow("Courier New") << "Courier New"
                                 << "Liberation Mono" << 3 * 1229.0 / 2048 * 200;
}

void TestPrintSurface::fontsResolveToLiberation()
{
    QFETCH(QString, requested);
    QFETCH(QString, resolved);
    QFETCH(double, width);
    QTemporaryDir dir;
    auto p = CreatePdfPrintSurface(dir.filePath("fonts.pdf"));
    p->SetFontName(requested);
    p->SetFontSize(10);
    QVERIFY2(p->ResolvedFontFamily() == resolved,
             qPrintable(QString("\"%1\" resolves to \"%2\", not \"%3\": the printed layouts depend on "
                                "metric-compatible fonts; install fonts-liberation (scripts/deps.sh does)")
                            .arg(requested, p->ResolvedFontFamily(), resolved)));
    QVERIFY2(qAbs(p->TextWidth("XXX") - width) < 2, qPrintable(QString::number(p->TextWidth("XXX"))));
    const double line = p->TextHeight("XXX");
    // The line height is only bracketed around the recording surface's 230 twips at 10 point,
    // because a real font's line spacing comes from its own metrics.
    QVERIFY2(line > 215 && line < 250, qPrintable(QString::number(line)));
    // Measuring opens nothing.
    QVERIFY(!QFile::exists(dir.filePath("fonts.pdf")));
}

void TestPrintSurface::pdfReadsBack()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("report.pdf");
    auto p = CreatePdfPrintSurface(path);
    p->SetFontName("Arial");
    p->SetFontSize(12);
    // A4 is 210 by 297 mm, which is 595.28 by 841.89 points, or 11905.5 by 16837.8 twips; the
    // surface reports the whole part of each.
    QCOMPARE(p->Width(), 11905.0); // A4, whole twips
    QCOMPARE(p->Height(), 16837.0);
    p->SetCurrentX(1440);
    p->SetCurrentY(1440);
    // The two texts are drawn with no gap between them, so pdftotext reads them as one word,
    // "QuillmereDonations".
    p->Print({"Quillmere", "Donations"});
    p->SetCurrentX(1440);
    p->Print({"Total", 12});
    p->Line(1000, p->CurrentY(), p->Width() - 1000, p->CurrentY());
    p->NewPage();
    p->SetCurrentX(2880);
    p->SetCurrentY(2880);
    p->Print({"Second page"});
    p->NewPage();
    QVERIFY(!QFile::exists(path)); // nothing is released before EndDoc
    p->EndDoc();
    QVERIFY(QFile::exists(path));

    QVERIFY(RunTool("pdfinfo", {path}).contains(QRegularExpression("Pages:\\s+2\\n")));
    // pdftotext ends each page with a form feed, so splitting on it gives the pages in order;
    // there may also be an empty piece after the last page.
    const QStringList pages = RunTool("pdftotext", {"-layout", path, "-"}).split(u'\f');
    QVERIFY(pages.size() >= 2);
    QVERIFY2(pages[0].contains("QuillmereDonations"), qPrintable(pages[0]));
    QVERIFY2(pages[0].contains("Total 12"), qPrintable(pages[0]));
    QVERIFY2(pages[1].contains("Second page"), qPrintable(pages[1]));
    QVERIFY(RunTool("pdffonts", {path}).contains("LiberationSans"));

    // Positions: a twip is 1/20 point from the page's top-left corner.
    const QString bbox = RunTool("pdftotext", {"-bbox", path, "-"});
    // Finds a word's top-left corner, in points, in pdftotext's bbox output. A missing word yields
    // (-1, -1), which fails both position checks below.
    auto wordBox = [&](const QString &word) {
        const QRegularExpression re(
            QString("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"[0-9.]+\">%1</word>")
                .arg(QRegularExpression::escape(word)));
        const auto m = re.match(bbox);
        return m.hasMatch() ? QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QPointF(-1, -1);
    };
    const QPointF first = wordBox("QuillmereDonations");
    // 1440 twips is 72 points, so the first word's box starts one inch from the left and top
    // edges, within 1 point across and 3 points down.
    QVERIFY2(qAbs(first.x() - 72) < 1 && qAbs(first.y() - 72) < 3,
             qPrintable(QString("%1,%2").arg(first.x()).arg(first.y())));
    const QPointF second = wordBox("Second");
    // 2880 twips is 144 points.
    QVERIFY2(qAbs(second.x() - 144) < 1 && qAbs(second.y() - 144) < 3,
             qPrintable(QString("%1,%2").arg(second.x()).arg(second.y())));
}

void TestPrintSurface::abortedJobLeavesNoFile_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("destroyOnly");
    QTest::newRow("Abort") << false << false;
    // In this row the surface goes out of scope with the job still open and no Abort call, and
    // must leave the same result as Abort.
    QTest::newRow("surface destroyed mid-job") << false << true;
    QTest::newRow("Abort over an earlier file") << true << false;
}

void TestPrintSurface::abortedJobLeavesNoFile()
{
    QFETCH(bool, existing);
    QFETCH(bool, destroyOnly);
    QTemporaryDir dir;
    const QString path = dir.filePath("claim.pdf");
    if (existing) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("the claim printed yesterday");
    }
    // The file is read before the job so that the comparison below shows any earlier file
    // unchanged, byte for byte.
    const QByteArray before = ReadFile(path);
    {
        auto p = CreatePdfPrintSurface(path);
        p->Print({"Period 1"});
        p->NewPage();
        p->Print({"Period 2"});
        if (!destroyOnly) {
            p->Abort();
            QVERIFY(!p->DocumentOpen());
            p->EndDoc(); // nothing left to release
        }
    }
    // "existing" also says whether the file should still be there afterwards: the job neither
    // replaces nor creates it.
    QCOMPARE(QFile::exists(path), existing);
    QCOMPARE(ReadFile(path), before);
    // No temporary file left beside it either.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), existing ? 1 : 0);
}

void TestPrintSurface::unwritableTargetIsReported()
{
    QTemporaryDir dir;
    auto p = CreatePdfPrintSurface(dir.filePath("no such folder/list.pdf"));
    // The missing folder shows up as a PrintError from the first Print, not from
    // CreatePdfPrintSurface, and leaves no document open.
    QVERIFY_THROWS_EXCEPTION(PrintError, p->Print({"Regular donations"}));
    QVERIFY(!p->DocumentOpen());
    // The surface does not create the folder it was given.
    QVERIFY(!QFile::exists(dir.filePath("no such folder")));
}

void TestPrintSurface::fullDiskKeepsTheEarlierFile_data()
{
    // How much of the new PDF the disk has room for, beside the earlier file.
    QTest::addColumn<double>("room");
    // Each room is a fraction of the measured PDF size; the 3.0 below gives three times its size,
    // enough for the whole PDF.
    for (double room : {0.05, 0.25, 0.5, 0.75, 0.9, 0.97})
        QTest::newRow(qPrintable(QStringLiteral("room for %1% of it").arg(room * 100))) << room;
    QTest::newRow("room for all of it") << 3.0;
}

// The disk fills while the PDF is written: the job is reported as failed, in plain words, and
// the earlier file of that name is left as it was, with nothing beside it. With room enough, the
// PDF is put in place whole, with the mode of the file it replaced.
void TestPrintSurface::fullDiskKeepsTheEarlierFile()
{
    QFETCH(double, room);
    // The report is first printed to an ordinary temporary folder to learn the full size of its
    // PDF.
    qint64 size = 0;
    {
        QTemporaryDir dir;
        auto p = CreatePdfPrintSurface(dir.filePath("measure.pdf"));
        PrintLongReport(*p);
        p->EndDoc();
        size = QFileInfo(dir.filePath("measure.pdf")).size();
    }
    QVERIFY2(size > 8 * 4096, qPrintable(QString::number(size)));
    // The disk gets one 4096-byte block for the earlier file plus the room rounded down to whole
    // blocks. For example, a 100000-byte PDF with room 0.5 gives 50000 / 4096 = 12 blocks, so 4096
    // + 49152 = 53248 bytes.
    SmallDisk disk(4096 + qint64(size * room) / 4096 * 4096);
    QUILL_REQUIRE_SMALL_DISK(disk);
    const QString path = disk.path() + "/listing.pdf";
    WriteFile(path, "the listing printed yesterday");
    ::chmod(QFile::encodeName(path).constData(), 0640);

    // The umask is fixed at 022 so that the new file's mode does not depend on the caller's umask,
    // and 0640 afterwards points to the earlier file's mode.
    const mode_t oldMask = ::umask(022);
    auto p = CreatePdfPrintSurface(path);
    QString error;
    try {
        PrintLongReport(*p); // the disk may fill at a new page
        p->EndDoc();
    } catch (const PrintError &e) {
        error = e.message();
    }
    ::umask(oldMask);
    // Room 3.0 is the only row above 1; every other row expects the write to fail.
    if (room > 1) {
        QCOMPARE(error, QString());
        // The long report fills 12 pages.
        QVERIFY(RunTool("pdfinfo", {path}).contains(QRegularExpression("Pages:\\s+12\\n")));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0640)); // the mode of the file it replaced
    } else {
        // The message names the target in native separators, says the PDF could not be written
        // whole, and gives the lack of disk space as the reason.
        QVERIFY2(error.startsWith("The PDF file " + QDir::toNativeSeparators(path) + " could not be written whole"),
                 qPrintable(error));
        QVERIFY2(error.contains("not enough space on the disk"), qPrintable(error));
        QCOMPARE(ReadFile(path), QByteArray("the listing printed yesterday"));
    }
    // Whether the job succeeds or fails, the folder ends with only listing.pdf, and no temporary
    // or partial file is left beside it.
    QCOMPARE(FilesIn(disk.path()), QStringList{"listing.pdf"});
}

QTEST_MAIN(TestPrintSurface)
#include "tst_printsurface.moc"
