// The help window: each topic opens its page, a topic without a page opens the contents with
// a note, the contents reach every page, and every link leads somewhere.
#include "tests/support/TestSession.h"
#include "app/base/HelpTopics.h"
#include "app/base/HelpWindow.h"
#include "app/base/QtHelpViewer.h"
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

using namespace quill;
using namespace quill::test;

namespace {

// Reduces a URL to its last path segment, so a page is compared by file name only: a URL ending in
// /help/funds.html compares as funds.html, whatever its scheme or folder.
QString FileOf(const QUrl &url)
{
    return url.fileName();
}

// One anchor found in a page: the href exactly as the page writes it, and the document position of
// the fragment that carries it.
struct Link {
    QString href;
    int position = 0;
};

// The links of a page, in reading order.
QList<Link> Links(QTextDocument *doc)
{
    QList<Link> links;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QString href = f.charFormat().anchorHref();
            // Only fragments whose character format carries an anchor href are kept. Plain text is
            // skipped, so a page without links gives an empty list.
            if (!href.isEmpty() && (links.isEmpty() || links.last().position != f.position()))
                links.append({href, f.position()});
        }
    }
    return links;
}

// The pages a document links to, reduced to file names, with order and repeats dropped. A relative
// href such as "funds.html" parses to that same file name.
QSet<QString> LinkedFiles(QTextDocument *doc)
{
    QSet<QString> files;
    for (const Link &l : Links(doc))
        files.insert(QUrl(l.href).fileName());
    return files;
}

} // namespace

// Qt Test runs these slots in the order they are declared, and feeds each row of
// topicOpensItsPage_data to topicOpensItsPage.
class TestHelp : public QObject {
    Q_OBJECT
private slots:
    void topicOpensItsPage_data();
    void topicOpensItsPage();
    void oneWindowWithBackAndHome();
    void contentsReachEveryPageAndEveryLinkLeadsToOne();
    void clickingALinkFollowsIt();
    void linksAreListedForScreenReaders();
};

// Each row gives a topic as a caller would pass it, the file expected in the window, and whether
// the "no page" note must show.
void TestHelp::topicOpensItsPage_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("note");
    QTest::newRow("charity details") << "/Admin/Charity_Details"
                                     << "charity_details.html" << false;
    QTest::newRow("funds") << "/Admin/Funds"
                           << "funds.html" << false;
    QTest::newRow("backup and restore") << "/Admin/Backup_and_restore"
                                        << "backup_restore.html" << false;
    // An empty topic asks for the contents page itself, so the note stays hidden.
    QTest::newRow("contents") << ""
                              << "index.html" << false;
    // There is no leading slash, the case differs and the suffix is .htm, yet the row still
    // expects funds.html.
    QTest::newRow("case and .htm ignored") << "admin/FUNDS.htm"
                                           << "funds.html" << false;
    QTest::newRow("donor form") << "/Donors/Donor_Form"
                                << "donor_form.html" << false;
    QTest::newRow("one-off donations") << "/Donations/Entering_one-off_donations"
                                       << "one_off.html" << false;
    QTest::newRow("tax claim") << "/Admin/Tax_Reclaim_Form"
                               << "tax_claim.html" << false;
    QTest::newRow("claim online") << "/Admin/Sending_a_claim_online"
                                  << "claim_online.html" << false;
    QTest::newRow("claim sent online") << "/Admin/Online_Claim"
                                       << "online_claim.html" << false;
    QTest::newRow("aggregated donation") << "/Donations/Aggregated_Small_Donations"
                                         << "small_donations.html" << false;
    QTest::newRow("aggregated donations list") << "/Donations/View_Aggregated_Donations"
                                               << "view_small_donations.html" << false;
    QTest::newRow("acknowledgements") << "/Donations/Acknowledge_Donations"
                                      << "acknowledge.html" << false;
    QTest::newRow("annual statements") << "/Admin/Annual_Statements"
                                       << "statements.html" << false;
    QTest::newRow("regular donations") << "/Donations/Regular_donations_form"
                                       << "regular_donations.html" << false;
    QTest::newRow("regular donation set-up") << "/Donations/Setup_Regular_Donations"
                                             << "regular_setup.html" << false;
    QTest::newRow("amend regular donation") << "/Donations/Amend_Regular_Donation_Form"
                                            << "amend_regular.html" << false;
    QTest::newRow("clean up tax") << "/Admin/CleanUp_Tax"
                                  << "cleanup_tax.html" << false;
    // This topic has no page of its own, so it falls back to index.html and the note must be
    // shown.
    QTest::newRow("no page yet") << "/Regular/Regular_Donations"
                                 << "index.html" << true;
    QTest::newRow("batch entry") << "/Donations/Donations_Form"
                                 << "donations_form.html" << false;
    QTest::newRow("blanks in a topic") << "/Donations/Amend Donation Form"
                                       << "amend_donation.html" << false;
    QTest::newRow("collections") << "/Donations/Collections"
                                 << "collections.html" << false;
    QTest::newRow("top-up settings") << "/Admin/Top-up_Settings"
                                     << "topup_settings.html" << false;
}

void TestHelp::topicOpensItsPage()
{
    QFETCH(QString, topic);
    QFETCH(QString, page);
    QFETCH(bool, note);
    // Each row builds a fresh viewer and caller, so no page or history carries over from the row
    // before.
    QtHelpViewer viewer;
    QWidget caller;
    caller.show();
    viewer.showHelpTopic(&caller, topic);
    HelpWindow *w = viewer.window();
    QVERIFY(w && w->isVisible());
    QCOMPARE(FileOf(w->currentPage()), page);
    // Never a blank window: the page has its heading and text.
    QVERIFY(w->browser()->toPlainText().size() > 200);
    // documentTitle comes from the page's HTML title element. An empty title means the page lacks
    // one.
    QVERIFY(!w->browser()->documentTitle().isEmpty());
    QLabel *lblNote = w->findChild<QLabel *>(QStringLiteral("lblNote"));
    QVERIFY(lblNote);
    // The visibility is compared both ways: a topic that found its page must also keep the note
    // hidden.
    QCOMPARE(lblNote->isVisible(), note);
    if (note)
        QVERIFY(lblNote->text().contains(topic));
}

void TestHelp::oneWindowWithBackAndHome()
{
    TestSession t;
    QtHelpViewer viewer;
    // ShowHelpTopic goes through the session's viewer. Pointing t.s.helpViewer here routes every
    // call below to this viewer.
    t.s.helpViewer = &viewer;
    QWidget caller;
    caller.show();

    ShowHelpTopic(t.s, &caller, QStringLiteral("/Admin/Funds"));
    HelpWindow *w = viewer.window();
    QVERIFY(w);
    ShowHelpTopic(t.s, &caller, QStringLiteral("/Admin/Backup_and_restore"));
    QCOMPARE(viewer.window(), w);
    // findChildren searches recursively, so exactly one HelpWindow anywhere under the caller
    // proves that the second topic reused the first window.
    QCOMPARE(caller.findChildren<HelpWindow *>().size(), 1);
    QCOMPARE(FileOf(w->currentPage()), QStringLiteral("backup_restore.html"));

    auto *back = w->findChild<QPushButton *>(QStringLiteral("cmdBack"));
    auto *home = w->findChild<QPushButton *>(QStringLiteral("cmdHome"));
    QVERIFY(back && home);
    // After two pages the history has one step, so Back must be enabled. It returns to funds.html,
    // and Home then goes to the contents.
    QVERIFY(back->isEnabled());
    back->click();
    QCOMPARE(FileOf(w->currentPage()), QStringLiteral("funds.html"));
    home->click();
    QCOMPARE(FileOf(w->currentPage()), QStringLiteral("index.html"));

    // Closed by the user, it comes back when help is asked for again.
    w->close();
    // After the user closes the window, the next request must show it again with the new topic,
    // not the page left before closing.
    ShowHelpTopic(t.s, &caller, QStringLiteral("/Admin/Charity_Details"));
    QVERIFY(viewer.window()->isVisible());
    QCOMPARE(FileOf(viewer.window()->currentPage()), QStringLiteral("charity_details.html"));
}

void TestHelp::contentsReachEveryPageAndEveryLinkLeadsToOne()
{
    // A bare QTextBrowser is enough here, because links are read from the loaded document and no
    // viewer is involved.
    QTextBrowser browser;
    browser.setSource(HelpStartPage());
    QSet<QString> all;
    for (const QUrl &page : HelpPages())
        all.insert(page.fileName());
    // A lower bound on the page count keeps an empty or short page list from passing the checks
    // below without testing anything.
    QVERIFY(all.size() >= 7);
    QSet<QString> others = all;
    others.remove(QStringLiteral("index.html"));
    // The intersection equals the other pages only when the contents link to every one of them.
    // Extra links on the contents do not fail this check.
    QCOMPARE(LinkedFiles(browser.document()) & others, others);

    for (const QUrl &page : HelpPages()) {
        browser.setSource(page);
        QVERIFY2(!browser.documentTitle().isEmpty(), qPrintable(page.toString()));
        const QSet<QString> linked = LinkedFiles(browser.document());
        // Each linked file name must exist under the :/help/ resource folder, so a link only
        // counts as resolving when it names a file there.
        for (const QString &file : linked)
            QVERIFY2(QFile::exists(QStringLiteral(":/help/") + file),
                     qPrintable(page.fileName() + QStringLiteral(" links to a missing page ") + file));
        // Every page except the start page must link back to index.html.
        if (page != HelpStartPage())
            QVERIFY2(linked.contains(QStringLiteral("index.html")), qPrintable(page.fileName()));
    }
}

void TestHelp::clickingALinkFollowsIt()
{
    QtHelpViewer viewer;
    QWidget caller;
    caller.show();
    viewer.showHelpTopic(&caller, QString());
    HelpWindow *w = viewer.window();
    // The test waits for the window to be exposed so that the click below lands on a laid-out,
    // visible viewport.
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QTextBrowser *b = w->browser();

    // If funds.html is linked more than once, the last occurrence is the one clicked.
    Link funds;
    for (const Link &l : Links(b->document()))
        if (l.href == QLatin1String("funds.html"))
            funds = l;
    QVERIFY(!funds.href.isEmpty());
    QTextCursor c(b->document());
    // One past the anchor's start puts the cursor inside the link text rather than at its left
    // edge. For a link starting at 120, the cursor sits at 121, between its first and second
    // characters.
    c.setPosition(funds.position + 1);
    b->setTextCursor(c);
    // Scrolling first keeps the click point inside the viewport. cursorRect is given in viewport
    // coordinates, which are the ones mouseClick expects.
    b->ensureCursorVisible();
    const QPoint at = b->cursorRect(c).center();
    QTest::mouseClick(b->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(FileOf(w->currentPage()), QStringLiteral("funds.html"));
}

// The page's links stand in a named list, in reading order, and Enter on one follows it.
void TestHelp::linksAreListedForScreenReaders()
{
    QtHelpViewer viewer;
    QWidget caller;
    caller.show();
    viewer.showHelpTopic(&caller, QString());
    HelpWindow *w = viewer.window();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QListWidget *list = w->links();
    QCOMPARE(list->accessibleName(), QStringLiteral("Links on this page"));

    auto listed = [&] {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->data(Qt::UserRole).toUrl().toString();
        return out;
    };
    auto inPage = [&] {
        QStringList out;
        for (const Link &l : Links(w->browser()->document()))
            out << l.href;
        return out;
    };
    QCOMPARE(listed(), inPage());
    // The README's picture of the window: QUILL_SCREENSHOTS=<folder> writes it there.
    if (const QString dir = qEnvironmentVariable("QUILL_SCREENSHOTS"); !dir.isEmpty())
        QVERIFY(w->grab().save(dir + QStringLiteral("/help-window.png")));
    // The list item's text is expected to start with "Funds", the visible text of the funds link.
    const auto funds = list->findItems(QStringLiteral("Funds"), Qt::MatchStartsWith);
    QVERIFY(!funds.isEmpty());

    list->setFocus();
    list->setCurrentItem(funds.first());
    // Return on the current item must follow its link, just as a mouse click on that link in the
    // page does.
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(FileOf(w->currentPage()), QStringLiteral("funds.html"));
    QCOMPARE(listed(), inPage()); // the list follows the page shown
    // The contents page has no link to itself, so index.html can only appear in the list once it
    // has been rebuilt for the new page.
    QVERIFY(listed().contains(QStringLiteral("index.html")));
}

// QTEST_MAIN creates a full QApplication, which the widgets and real mouse and key events in these
// tests need.
QTEST_MAIN(TestHelp)
#include "tst_help.moc"
