/*
 * Builds the annual-statement data file for the donors picked in a multi-selection list and the
 * tax year typed in. The donor list is refilled at every showing, and its pop-up menu selects or
 * inverts all lines. Generating collects the selected donors' numbers in list order and passes
 * them, the tax year text and m_lastFile to WriteStatements. That call drives the status label and
 * the busy indicator through a callback, and the outcome it returns decides what the label shows
 * afterwards.
 */
#include "app/donations/frmStatements.h"
#include "app/base/Controls.h"
#include "app/base/DonorList.h"
#include "app/base/LineList.h"
#include "app/base/LongOperation.h"
#include "app/base/WindowSkeleton.h"
#include "engine/core/Session.h"
#include "engine/donations/Statements.h"
#include "engine/donors/DonorList.h"
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

namespace quill {

frmStatements::frmStatements(Session &s, QWidget *parent)
    : QDialog(parent), m_s(s), m_window(new WindowSkeleton(s, this, QStringLiteral("/Admin/Annual_Statements")))
{
    m_window->frame(QStringLiteral("frmStatements"), kCaption);

    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    // Read as what it says ("Complete"); what it is, as its description.
    lblStatus->setAccessibleDescription(QStringLiteral("Status"));

    // A click selects or deselects one line; Space does the same from the keyboard.
    lstDonors = NamedLineList(this, QStringLiteral("lstDonors"), QString(), QAbstractItemView::MultiSelection);
    DonorListModelOf(lstDonors);
    lstDonors->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupFromKeyboard(lstDonors);
    auto *donorsLabel = NamedLabel(this, QStringLiteral("lblDonors"), QStringLiteral("&Donors"), lstDonors);

    txtTaxYearEnded = NamedBox(this, QStringLiteral("txtTaxYearEnded"), QStringLiteral("Tax year ended"));
    auto *yearLabel =
        NamedLabel(this, QStringLiteral("lblTaxYearEnded"), QStringLiteral("Tax &year ended"), txtTaxYearEnded);
    // Limits the box to about 16 average characters.
    txtTaxYearEnded->setMaximumWidth(fontMetrics().averageCharWidth() * 16);

    cmdMailMerge = NamedButton(this, QStringLiteral("cmdMailMerge"), QStringLiteral("&Generate Data File"));
    SetTip(cmdMailMerge, QStringLiteral("Generates Data File for MailMerge"));
    cmdExit = NamedButton(this, QStringLiteral("cmdExit"), QStringLiteral("E&xit"));

    auto *yearRow = new QHBoxLayout;
    yearRow->addWidget(yearLabel);
    yearRow->addWidget(txtTaxYearEnded);
    yearRow->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdMailMerge);
    buttons->addWidget(cmdExit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblStatus);
    layout->addWidget(donorsLabel);
    layout->addWidget(lstDonors, 1);
    layout->addLayout(yearRow);
    layout->addLayout(buttons);
    // Opening size only; the donor list takes any extra height.
    resize(640, 460);

    mnuDonorPopup = new QMenu(QStringLiteral("Donor Popup"), this);
    mnuDonorPopup->setObjectName(QStringLiteral("mnuDonorPopup"));
    QAction *all = mnuDonorPopup->addAction(QStringLiteral("Select &All"));
    all->setObjectName(QStringLiteral("mnuSelectAll"));
    QAction *invert = mnuDonorPopup->addAction(QStringLiteral("&Invert Selection"));
    invert->setObjectName(QStringLiteral("mnuInvertSelection"));
    m_window->command(all, [this] { selectAll(); });
    m_window->command(invert, [this] { invertSelection(); });
    // The menu opens at the point of the right-click or keyboard request.
    connect(lstDonors, &QWidget::customContextMenuRequested, this, &frmStatements::showPopup);

    m_window->lostFocus(txtTaxYearEnded,
                        [this] { txtTaxYearEnded->setText(TaxYearEndedLeft(m_s, txtTaxYearEnded->text())); });
    m_window->command(cmdMailMerge, [this] { mailMergeClicked(); });
    // Hiding also ends a running exec().
    m_window->command(cmdExit, [this] { hide(); });
    setTabOrder(lstDonors, txtTaxYearEnded);
    setTabOrder(txtTaxYearEnded, cmdMailMerge);
    setTabOrder(cmdMailMerge, cmdExit);
    // Each showing refills the donor list (any selection goes); message boxes and the file
    // dialog do not count.
    m_window->activated([this] { fillList(); }, Showings::Every);
}

void frmStatements::fillList()
{
    // Refilling replaces the lines, so any earlier selection is lost.
    FillDonorList(lstDonors, m_s, AllDonors);
}

void frmStatements::showPopup(const QPoint &at)
{
    // A list view reports the request in its viewport's coordinates, so the point is mapped from
    // the viewport, not the list, to place the menu correctly.
    mnuDonorPopup->exec(lstDonors->viewport()->mapToGlobal(at));
}

void frmStatements::selectAll()
{
    lstDonors->selectAll();
}

void frmStatements::invertSelection()
{
    QAbstractItemModel *model = lstDonors->model();
    const int rows = model->rowCount();
    // With no rows, index(-1, 0) would be invalid, so there is nothing to toggle.
    if (rows == 0)
        return;
    // One range toggled at once: a register of 100,000 donors inverts in a moment.
    const QItemSelection all(model->index(0, 0), model->index(rows - 1, 0));
    lstDonors->selectionModel()->select(all, QItemSelectionModel::Toggle);
}

void frmStatements::mailMergeClicked()
{
    QModelIndexList rows = lstDonors->selectionModel()->selectedRows();
    // selectedRows comes in the order lines were picked; sorting by row passes the donors in list
    // order, e.g. picks 5, 2, 9 go as rows 2, 5, 9.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QList<qint32> donors;
    donors.reserve(rows.size());
    for (const QModelIndex &i : rows)
        donors << i.data(Qt::UserRole).toInt();

    // From "Running" to the end the hourglass shows, stepping aside for each message.
    std::optional<LongOperation> busy;
    // Stays Failed only if the call throws.
    StatementOutcome outcome = StatementOutcome::Failed;
    try {
        outcome = WriteStatements(m_s, txtTaxYearEnded->text(), donors, m_lastFile, [&] {
            lblStatus->setText(StatementText::Running);
            busy.emplace(m_s, this);
            // Paints the "Running" text now, since no events are handled while the file is being
            // written.
            lblStatus->repaint();
        });
    } catch (...) {
        // Ended by an error (shown by the caller): the file was not put in place.
        busy.reset();
        lblStatus->clear();
        // The error goes on to the caller with the busy indicator ended and the status blank.
        throw;
    }
    busy.reset();
    // Any other outcome leaves the label's text as it stands.
    if (outcome == StatementOutcome::Complete)
        lblStatus->setText(StatementText::Complete);
    else if (outcome == StatementOutcome::Failed)
        lblStatus->clear();
}

void ShowStatements(Session &s, QWidget *parent)
{
    OwnedWindow<frmStatements> w(s, parent);
    w->exec();
}

} // namespace quill
