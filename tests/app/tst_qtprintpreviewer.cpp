// Qt's preview window behind the reports' Preview: it shows the pages the report paints, through
// the same painting surface as Print; printing from it paints them again on the printer chosen;
// an error while painting closes it and reaches the report.
#include "tests/support/Files.h"
#include "tests/support/RecordedPrint.h"
#include "tests/support/TestSession.h"
#include "app/base/QtPrintPreviewer.h"
#include "engine/claims/ClaimSchedule.h"
#include "engine/claims/TaxStatus.h"
#include "engine/core/PainterPrintSurface.h"
#include <QApplication>
#include <QDir>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace quill;

namespace {

// Runs `check` on the preview window once it is on screen, then closes it (if check has not);
// a preview that never appears is closed after a while so the test fails rather than hangs.
void WhenShown(const std::function<void(QPrintPreviewDialog *)> &check)
{
    auto *poll = new QTimer;
    int tries = 0;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, check, tries]() mutable {
        auto *dialog = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            poll->deleteLater();
            poll->stop();
            check(dialog);
            if (dialog->isVisible())
                dialog->reject();
        } else if (++tries > 250) {
            poll->deleteLater();
            poll->stop();
            if (QWidget *w = QApplication::activeModalWidget())
                w->close();
        }
    });
    poll->start(20);
}

// Two pages, as a report draws them; the surfaces it was given are noted.
struct TwoPages {
    int calls = 0;
    bool painterSurface = true;
    void operator()(PrintSurface &p)
    {
        ++calls;
        painterSurface = painterSurface && dynamic_cast<PainterPrintSurface *>(&p) != nullptr;
        p.SetFontName(QStringLiteral("Arial"));
        p.SetCurrentX(1440);
        p.SetCurrentY(1440);
        p.Print({QStringLiteral("First page of the listing")});
        p.NewPage();
        p.Print({QStringLiteral("Second page of the listing")});
        p.EndDoc();
    }
};

} // namespace

class TestQtPrintPreviewer : public QObject {
    Q_OBJECT
private slots:
    void showsThePagesPainted();
    void showsAReport();
    void printsFromThePreviewToTheChosenFile();
    void errorClosesThePreviewAndIsThrownOn();
};

void TestQtPrintPreviewer::showsThePagesPainted()
{
    QtPrintPreviewer previewer;
    TwoPages pages;
    int shownPages = -1, callsWhenShown = -1;
    WhenShown([&](QPrintPreviewDialog *dialog) {
        shownPages = dialog->findChild<QPrintPreviewWidget *>()->pageCount();
        callsWhenShown = pages.calls;
        QVERIFY(dialog->printer()->fullPage()); // positions from the page's corner, as Print's
    });
    previewer.preview(nullptr, std::ref(pages));
    QCOMPARE(shownPages, 2);
    QCOMPARE(callsWhenShown, 1);
    QVERIFY(pages.painterSurface);
}

void TestQtPrintPreviewer::showsAReport()
{
    // A real report in the real window, to look at: QUILL_SCREENSHOTS=<folder> writes a
    // picture of it there (under Xvfb, with the platform's own window).
    quill::test::TestSession t(QDate(2010, 6, 1));
    quill::test::FillForReports(t);
    ClaimPeriods periods;
    periods.append(QDate(2007, 4, 6), QDate(2008, 4, 5));
    periods.append(QDate(2008, 4, 6), QDate(2009, 4, 5));
    QtPrintPreviewer previewer;
    int shownPages = 0;
    WhenShown([&](QPrintPreviewDialog *dialog) {
        auto *pages = dialog->findChild<QPrintPreviewWidget *>();
        shownPages = pages->pageCount();
        if (const QString dir = qEnvironmentVariable("QUILL_SCREENSHOTS"); !dir.isEmpty()) {
            dialog->resize(900, 760);
            pages->fitToWidth();
            QTest::qWait(300);
            QVERIFY(dialog->grab().save(dir + QStringLiteral("/print-preview.png")));
        }
    });
    previewer.preview(nullptr,
                      [&](PrintSurface &p) { PrintClaimPages(t.s, p, periods, QDate(2000, 4, 6), QDate(2010, 6, 1)); });
    // A section for each period, each on its own pages.
    QVERIFY2(shownPages >= 2, qPrintable(QString::number(shownPages)));
}

void TestQtPrintPreviewer::printsFromThePreviewToTheChosenFile()
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("listing.pdf"));
    QtPrintPreviewer previewer;
    TwoPages pages;
    // A file the printer names while the preview lays its pages out again (after Page Setup)
    // is not touched: only printing writes it.
    const QString other = dir.filePath(QStringLiteral("kept.pdf"));
    quill::test::WriteFile(other, "kept as it was");
    WhenShown([&](QPrintPreviewDialog *dialog) {
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(other);
        dialog->findChild<QPrintPreviewWidget *>()->updatePreview();
        // What the preview's Print does once the user has chosen where the pages go.
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(path);
        dialog->findChild<QPrintPreviewWidget *>()->print();
        dialog->accept();
    });
    previewer.preview(nullptr, std::ref(pages));
    QCOMPARE(pages.calls, 3); // laid out, laid out again, then printed
    QCOMPARE(quill::test::ReadFile(other), QByteArray("kept as it was"));
    QProcess p;
    p.start(pdftotext, {QStringLiteral("-layout"), path, QStringLiteral("-")});
    QVERIFY(p.waitForFinished());
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QCOMPARE(text.count(u'\f'), 2);
    QVERIFY2(text.section(u'\f', 0, 0).contains(QStringLiteral("First page of the listing")), qPrintable(text));
    QVERIFY2(text.section(u'\f', 1, 1).contains(QStringLiteral("Second page of the listing")), qPrintable(text));
    // Written beside under a temporary name and put in place whole: nothing else is left.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("kept.pdf"), QStringLiteral("listing.pdf")}));
}

void TestQtPrintPreviewer::errorClosesThePreviewAndIsThrownOn()
{
    QtPrintPreviewer previewer;
    // Only a fail-safe: the preview must close itself.
    bool hadToClose = false;
    QTimer failSafe;
    failSafe.setSingleShot(true);
    connect(&failSafe, &QTimer::timeout, this, [&] {
        hadToClose = true;
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    failSafe.start(10000);
    QVERIFY_THROWS_EXCEPTION(PrintError, previewer.preview(nullptr, [](PrintSurface &p) {
        p.Print({QStringLiteral("A line")});
        throw PrintError(QStringLiteral("The listing could not be read"));
    }));
    QVERIFY(!hadToClose);
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(TestQtPrintPreviewer)
#include "tst_qtprintpreviewer.moc"
