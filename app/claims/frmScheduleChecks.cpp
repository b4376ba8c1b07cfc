/*
 * Shows the result of checking a claim schedule before it is written: a summary of failing,
 * passing and noted rows, a reminder about aggregated gifts, and a list of the problem rows. The
 * summary's sentences and the Write button's text are chosen from the review's counts. The print,
 * preview and save buttons pass m_review to the engine's report functions. Write sets m_write and
 * accepts, and ReviewScheduleChecks returns writeWithout() once the modal showing ends.
 */
#include "app/claims/frmScheduleChecks.h"
#include "app/base/Controls.h"
#include "app/base/WindowSkeleton.h"
#include "engine/core/Dates.h"
#include "engine/core/Session.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quill {

namespace {
const QString kHelpTopic = QStringLiteral("/Admin/Sending_a_claim_online");
}

frmScheduleChecks::frmScheduleChecks(Session &s, const ScheduleReview &review, QWidget *parent)
    : QDialog(parent), m_s(s), m_window(new WindowSkeleton(s, this, kHelpTopic)), m_review(review)
{
    m_window->frame(QStringLiteral("frmScheduleChecks"), QStringLiteral("Claim Schedule Checks"),
                    WindowSkeleton::TitleAndClose);

    // rows(1) gives "1 row" and rows(3) gives "3 rows".
    const auto rows = [](int n) {
        return QString::number(n) + (n == 1 ? QStringLiteral(" row") : QStringLiteral(" rows"));
    };
    // The sentence about notes is added only when some rows carry one. With mendedRows 2 it ends
    // "2 rows are written with a note."
    const QString mended =
        review.mendedRows == 0
            ? QString()
            : QStringLiteral(" The notes say what the schedule writes differently from the register, as the "
                             "authority's service would read it: ") +
                  rows(review.mendedRows) + QStringLiteral(" are written with a note.");
    // The verbs agree with each count. With failingRows 1 and goodRows 4 the text begins "1 row of
    // the claim fails the tax authority's checks (4 rows pass)."
    lblSummary =
        NamedLabel(this, QStringLiteral("lblSummary"),
                   review.failingRows == 0
                       ? QStringLiteral("Every row of the claim passes the tax authority's checks.") + mended
                       : rows(review.failingRows) +
                             (review.failingRows == 1 ? QStringLiteral(" of the claim fails")
                                                      : QStringLiteral(" of the claim fail")) +
                             QStringLiteral(" the tax authority's checks (") + rows(review.goodRows) +
                             (review.goodRows == 1 ? QStringLiteral(" passes") : QStringLiteral(" pass")) +
                             QStringLiteral(
                                 "). Its online service refuses a whole schedule for one such row. Correct them and "
                                 "try again, or write the schedule without them and send them in a later claim.") +
                             mended);
    lblSummary->setWordWrap(true);
    // The limit comes from the review, so the text always matches the figure the checks used.
    lblAggregatedLimit =
        NamedLabel(this, QStringLiteral("lblAggregatedLimit"),
                   QStringLiteral("An aggregated donation may only hold gifts of under ") +
                       review.aggregatedGiftLimit.format() +
                       QStringLiteral(" each; the program keeps only their totals, so check that yourself."));
    lblAggregatedLimit->setWordWrap(true);

    lstProblems = new QTreeWidget(this);
    lstProblems->setObjectName(QStringLiteral("lstProblems"));
    lstProblems->setRootIsDecorated(false);
    lstProblems->setUniformRowHeights(true);
    lstProblems->setAllColumnsShowFocus(true);
    // The column headings are read out with each line; Tab never stops on them.
    lstProblems->header()->setFocusPolicy(Qt::NoFocus);
    lstProblems->header()->setAccessibleName(QStringLiteral("Columns"));
    // The headings are in the same order as the four texts given to each item below.
    lstProblems->setHeaderLabels({QStringLiteral("Donor or donation"), QStringLiteral("Date"), QStringLiteral("Amount"),
                                  QStringLiteral("Check failed, or note")});
    QList<QTreeWidgetItem *> items;
    for (const ScheduleProblem &p : review.problems) {
        auto *item = new QTreeWidgetItem(
            QStringList{p.who, FormatDate(p.date, m_s.DefaultDateFormat), p.amount.format(), p.rule});
        // Column 2 holds the amount, right-aligned so that figures line up.
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        // The rule can be longer than its column, so it is repeated as the tooltip.
        item->setToolTip(3, p.rule);
        items << item;
    }
    lstProblems->addTopLevelItems(items);
    // Only the first three columns are fitted to their contents. The last, holding the rule, takes
    // what width is left.
    for (int c = 0; c < 3; ++c)
        lstProblems->resizeColumnToContents(c);
    // With no problem rows, the list has no current item.
    if (!items.isEmpty())
        lstProblems->setCurrentItem(items.first());
    auto *listLabel =
        NamedLabel(this, QStringLiteral("lblProblems"), QStringLiteral("Rows that &fail the checks"), lstProblems);

    cmdPrint = NamedButton(this, QStringLiteral("cmdPrint"), QStringLiteral("&Print list"));
    cmdPreview = NamedButton(this, QStringLiteral("cmdPreview"), QStringLiteral("Pre&view list"));
    cmdSave = NamedButton(this, QStringLiteral("cmdSave"), QStringLiteral("&Save list..."));
    // With no failing rows, writing is the plain action. Otherwise the text says that the failing
    // rows will be left out.
    cmdWrite = NamedButton(this, QStringLiteral("cmdWrite"),
                           review.failingRows == 0 ? QStringLiteral("&Write the schedule")
                                                   : QStringLiteral("&Write without them"));
    cmdCancel = NamedButton(this, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"));
    cmdHelp = NamedButton(this, QStringLiteral("cmdHelp"), QStringLiteral("&Help"));
    for (QPushButton *b : {cmdPrint, cmdPreview, cmdSave, cmdWrite, cmdCancel, cmdHelp})
        b->setAutoDefault(false);
    // Going back to correct the rows is the safe answer, so Enter and Escape give it.
    cmdCancel->setDefault(true);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {cmdPrint, cmdPreview, cmdSave, cmdWrite, cmdCancel, cmdHelp})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblSummary);
    layout->addWidget(lblAggregatedLimit);
    layout->addWidget(listLabel);
    layout->addWidget(lstProblems, 1);
    layout->addLayout(buttons);
    resize(900, 420);

    setTabOrder(lstProblems, cmdPrint);
    setTabOrder(cmdPrint, cmdPreview);
    setTabOrder(cmdPreview, cmdSave);
    setTabOrder(cmdSave, cmdWrite);
    setTabOrder(cmdWrite, cmdCancel);
    setTabOrder(cmdCancel, cmdHelp);
    // Focus starts in the list, on the first problem row when there is one.
    lstProblems->setFocus();

    m_window->command(cmdPrint, [this] { PrintScheduleReview(m_s, this, m_review); });
    m_window->command(cmdPreview, [this] { PreviewScheduleReview(m_s, this, m_review); });
    m_window->command(cmdSave, [this] { SaveScheduleReview(m_s, m_review); });
    // m_write is set before accept, so it tells the caller that Write was chosen rather than
    // Cancel or closing the window.
    m_window->command(cmdWrite, [this] {
        m_write = true;
        accept();
    });
    m_window->command(cmdCancel, [this] { reject(); });
    m_window->helpCommand(cmdHelp);
}

bool ReviewScheduleChecks(Session &s, QWidget *parent, const ScheduleReview &review)
{
    // A fresh window for each review. The caller gets only whether to write, through
    // writeWithout() read after exec returns.
    frmScheduleChecks w(s, review, parent);
    w.exec();
    return w.writeWithout();
}

} // namespace quill
