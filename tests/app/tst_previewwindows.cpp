// Each report's window: its Preview shows the very pages its Print prints, with the window's
// own choices (selection, order, dates).
#include "tests/support/RecordedPrint.h"
#include "tests/support/TestSession.h"
#include "tests/support/WindowTest.h"
#include "app/claims/frmViewTaxNew.h"
#include "app/donations/frmViewDonations.h"
#include "app/regular/frmDoRegularDonations.h"
#include "engine/claims/Reconcile.h"
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

using namespace quill;
using namespace quill::test;
using Answer = Prompter::Answer;

namespace {

using MakeWindow = std::function<QWidget *(Session &)>;

} // namespace

class TestPreviewWindows : public QObject {
    Q_OBJECT
private slots:
    void previewShowsWhatPrints_data();
    void previewShowsWhatPrints();
};

void TestPreviewWindows::previewShowsWhatPrints_data()
{
    QTest::addColumn<MakeWindow>("make");
    QTest::addColumn<QString>("print");   // the button that prints the report
    QTest::addColumn<QString>("preview"); // the button that previews it
    QTest::addColumn<QString>("caption"); // the preview button's text
    const MakeWindow donations = [](Session &s) { return new frmViewDonations(s); };
    const MakeWindow claim = [](Session &s) { return new frmViewTaxNew(s); };
    QTest::newRow("donation listing") << donations << "cmdPrint"
                                      << "cmdPreview"
                                      << "Pre&view";
    QTest::newRow("claim schedule") << claim << "cmdPrint"
                                    << "cmdPreview"
                                    << "Pre&view";
    QTest::newRow("detailed listing") << claim << "cmdReconcile"
                                      << "cmdPreviewListing"
                                      << "Preview &listing";
    QTest::newRow("regular donations list")
        << MakeWindow([](Session &s) { return new frmDoRegularDonations(s); }) << "cmdPrint"
        << "cmdPreview"
        << "Pre&view";
}

void TestPreviewWindows::previewShowsWhatPrints()
{
    QFETCH(MakeWindow, make);
    QFETCH(QString, print);
    QFETCH(QString, preview);
    QFETCH(QString, caption);
    TestSession t(QDate(2010, 6, 1));
    FillForReports(t);
    RecordingPrintChooser chooser;
    RecordingPreviewer previewer;
    t.s.printChooser = &chooser;
    t.s.printPreviewer = &previewer;
    std::unique_ptr<QWidget> w(make(t.s));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // The donation view prints in the order of its sort boxes: one changed, and not yet
    // applied to the list, must reach the preview as it reaches the print.
    if (auto *sort = w->findChild<QComboBox *>(QStringLiteral("cmbsort(0)")))
        sort->setCurrentText(QStringLiteral("Donor reference"));
    QCOMPARE(Child<QPushButton>(w.get(), preview)->text(), caption);
    QCOMPARE(Child<QPushButton>(w.get(), preview)->accessibleName(), QString(caption).remove(u'&'));

    if (print == QLatin1String("cmdReconcile")) // the listing prints on the way to reconciling
        t.prompter.expect(ReconcileText::Printed, Answer::Yes)
            .expect(ReconcileText::FullList, Answer::Yes)
            .expect(ReconcileText::Question(std::nullopt, t.s.DefaultDateFormat), Answer::No);
    Click(w.get(), print);
    Click(w.get(), preview);
    QVERIFY(t.prompter.done());
    QCOMPARE(int(chooser.jobs.size()), 1);
    QCOMPARE(previewer.previews, 1);
    QCOMPARE(previewer.paints.size(), 1);
    QVERIFY(previewer.paints[0].size() > 10);
    QCOMPARE(previewer.paints[0], chooser.jobs.front());
}

QTEST_MAIN(TestPreviewWindows)
#include "tst_previewwindows.moc"
