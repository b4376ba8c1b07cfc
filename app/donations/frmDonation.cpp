/*
 * Enters up to kBatchRows donations at once, one row of six boxes each, beside a list of donors to
 * pick from. A pick in the list fills the donor boxes of the row whose donor-reference box last
 * had focus, which the event filter records. Leaving a donor-reference, date, fund or amount box
 * rewrites that row through the engine's batch checks. Save hands all rows to SaveBatch and shows
 * them back as it left them. Cancel clears every row, and Exit, Esc and the close box are refused
 * while any box holds text.
 */
#include "app/donations/frmDonation.h"
#include "app/admin/CheckFund.h"
#include "app/base/Controls.h"
#include "app/base/DonorList.h"
#include "app/base/LineList.h"
#include "app/base/WindowSkeleton.h"
#include "engine/core/Session.h"
#include "engine/donations/OneOff.h"
#include "engine/donors/DonorList.h"
#include "engine/donors/SortOrder.h"
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace quill {

namespace {
const QString kHelpTopic = QStringLiteral("/Donations/Donations_Form");
const QString kListTip = QStringLiteral("Select the donor from this list");
} // namespace

frmDonation::frmDonation(Session &s, QWidget *parent)
    : QDialog(parent), m_s(s), m_window(new WindowSkeleton(s, this, kHelpTopic))
{
    m_window->frame(QStringLiteral("frmDonation"), BatchText::Caption, WindowSkeleton::TitleAndClose);

    lstDonors =
        NamedLineList(this, QStringLiteral("lstDonors"), QStringLiteral("Donors"), QAbstractItemView::SingleSelection);
    SetTip(lstDonors, kListTip);
    // The context menu offers the two sort orders. The request position is in viewport
    // coordinates, hence the mapping from the viewport.
    lstDonors->setContextMenuPolicy(Qt::CustomContextMenu);
    lstDonors->setMinimumHeight(160);
    DonorListModelOf(lstDonors);
    PopupFromKeyboard(lstDonors);

    mnuPopup = new QMenu(QStringLiteral("Popup"), this);
    mnuPopup->setObjectName(QStringLiteral("mnuPopup"));
    QAction *byReference = mnuPopup->addAction(QStringLiteral("Sort by &Reference"));
    byReference->setObjectName(QStringLiteral("mnuSortReference"));
    QAction *bySurname = mnuPopup->addAction(QStringLiteral("Sort by &Surname"));
    bySurname->setObjectName(QStringLiteral("mnuSortSurname"));
    connect(lstDonors, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { mnuPopup->exec(lstDonors->viewport()->mapToGlobal(at)); });
    // Each sort choice stores the order through SetSortOrder, then refills the list so the new
    // order shows at once.
    m_window->command(byReference, [this] {
        SetSortOrder(m_s, SortOrderName::Reference);
        fillList();
    });
    m_window->command(bySurname, [this] {
        SetSortOrder(m_s, SortOrderName::Surname);
        fillList();
    });

    // The column headings; each names its column's boxes, and its access key goes to the top row.
    struct Column {
        std::array<QLineEdit *, kBatchRows> *boxes;
        const char *name;
        QString heading;
        int width; // in characters
    };
    const Column columns[] = {
        {&txtDonorRef, "txtDonorRef", QStringLiteral("D&onor Ref."), 8},
        {&txtDonorName, "txtDonorName", QStringLiteral("Donor &Name"), 24},
        {&txtDate, "txtDate", QStringLiteral("&Date of Donation"), 12},
        {&txtDonationRef, "txtDonationRef", QStringLiteral("Refe&rence"), 12},
        {&txtDetails, "txtDetails", QStringLiteral("F&und"), 16},
        {&txtAmount, "txtAmount", QStringLiteral("&Amount of donation"), 12},
    };
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    // Widths count in widths of the digit 0: a column of width 24 gives each of its boxes a
    // minimum of 26 of them.
    const int charWidth = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    for (int c = 0; c < 6; ++c) {
        const Column &col = columns[c];
        for (int r = 0; r < kBatchRows; ++r) {
            // Boxes are named by column and zero-based row, for example txtDate(3), while the
            // accessible description counts rows from 1.
            QLineEdit *box =
                NamedBox(this, QStringLiteral("%1(%2)").arg(QLatin1String(col.name)).arg(r), PlainText(col.heading));
            box->setAccessibleDescription(QStringLiteral("Row %1").arg(r + 1));
            box->setMinimumWidth(charWidth * (col.width + 2));
            (*col.boxes)[size_t(r)] = box;
            grid->addWidget(box, r + 1, c);
        }
        // The heading's buddy is the row-0 box, so its access key moves focus to the top row.
        auto *label = NamedLabel(this, QStringLiteral("lblHeading%1").arg(c), col.heading, (*col.boxes)[0]);
        grid->addWidget(label, 0, c);
    }

    for (int r = 0; r < kBatchRows; ++r) {
        // The donor name is filled only from a found donor reference or a pick in the list, and is
        // never typed.
        txtDonorName[size_t(r)]->setReadOnly(true);
        txtDonationRef[size_t(r)]->setMaxLength(12);
        txtDetails[size_t(r)]->setMaxLength(32);
        txtAmount[size_t(r)]->setAlignment(Qt::AlignRight);
        // Only the donor-reference boxes are filtered; their FocusIn sets m_currentRow for
        // donorPicked.
        txtDonorRef[size_t(r)]->installEventFilter(this);
        m_window->lostFocus(txtDonorRef[size_t(r)], [this, r] { donorRefLostFocus(r); });
        m_window->lostFocus(txtDate[size_t(r)], [this, r] { dateLostFocus(r); });
        m_window->lostFocus(txtDetails[size_t(r)], [this, r] { fundLostFocus(r); });
        m_window->lostFocus(txtAmount[size_t(r)], [this, r] { amountLostFocus(r); });
    }
    // Tab goes along a row, then to the start of the next.
    QWidget *previous = lstDonors;
    for (int r = 0; r < kBatchRows; ++r)
        for (auto *col : {&txtDonorRef, &txtDonorName, &txtDate, &txtDonationRef, &txtDetails, &txtAmount}) {
            setTabOrder(previous, (*col)[size_t(r)]);
            previous = (*col)[size_t(r)];
        }

    cmdSave = NamedButton(this, QStringLiteral("cmdSave"), QStringLiteral("&Save"));
    cmdCancel = NamedButton(this, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"));
    cmdExit = NamedButton(this, QStringLiteral("cmdExit"), QStringLiteral("E&xit"));
    cmdHelp = NamedButton(this, QStringLiteral("cmdHelp"), QStringLiteral("&Help"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {cmdSave, cmdCancel, cmdExit, cmdHelp}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
        setTabOrder(previous, b);
        previous = b;
    }

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lstDonors);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize); // a fixed border

    m_window->command(cmdSave, [this] { saveClicked(); });
    m_window->command(cmdCancel, [this] { ClearRows(); });
    m_window->command(cmdExit, [this] { exitClicked(); });
    m_window->helpCommand(cmdHelp);

    // Selection changes caused by fillList are ignored through m_filling, so only a user's pick
    // reaches donorPicked.
    connect(lstDonors->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_filling)
            m_window->run([this] { donorPicked(); });
    });

    // The list is filled and all rows are cleared once at construction, with m_currentRow starting
    // at the top row.
    m_window->run([this] { fillList(); });
    m_currentRow = 0;
    ClearRows();
}

bool frmDonation::FormDirty() const
{
    return BatchDirty(gather());
}

void frmDonation::ClearRows()
{
    showRows(BatchRows());
}

BatchRows frmDonation::gather() const
{
    BatchRows rows;
    for (size_t r = 0; r < rows.size(); ++r)
        rows[r] = {txtDonorRef[r]->text(),    txtDonorName[r]->text(), txtDate[r]->text(),
                   txtDonationRef[r]->text(), txtDetails[r]->text(),   txtAmount[r]->text()};
    return rows;
}

void frmDonation::showRows(const BatchRows &rows)
{
    for (size_t r = 0; r < rows.size(); ++r) {
        txtDonorRef[r]->setText(rows[r].donorRef);
        txtDonorName[r]->setText(rows[r].donorName);
        txtDate[r]->setText(rows[r].date);
        txtDonationRef[r]->setText(rows[r].reference);
        txtDetails[r]->setText(rows[r].fund);
        txtAmount[r]->setText(rows[r].amount);
    }
}

void frmDonation::fillList()
{
    // Refilling is no pick of a donor.
    m_filling = true;
    FillDonorList(lstDonors, m_s, AllButOneOffDonors);
    m_filling = false;
}

bool frmDonation::eventFilter(QObject *watched, QEvent *event)
{
    // Records the row but passes every event on to the base filter, so focus handling is
    // unchanged.
    if (event->type() == QEvent::FocusIn)
        for (int r = 0; r < kBatchRows; ++r)
            if (watched == txtDonorRef[size_t(r)])
                m_currentRow = r;
    return QDialog::eventFilter(watched, event);
}

void frmDonation::donorPicked()
{
    const std::optional<qint32> donor = SelectedDonor(lstDonors);
    // Nothing changes if no donor is selected or PickedDonorName finds no name for it.
    if (!donor)
        return;
    const std::optional<QString> name = PickedDonorName(m_s.Db, *donor);
    if (!name)
        return;
    txtDonorRef[size_t(m_currentRow)]->setText(QString::number(*donor));
    txtDonorName[size_t(m_currentRow)]->setText(*name);
}

void frmDonation::donorRefLostFocus(int row)
{
    const size_t r = size_t(row);
    // The engine returns the new text for both boxes. When it reports the donor found, focus jumps
    // to the same row's date box.
    const DonorRefResult result = DonorRefLostFocus(m_s, txtDonorRef[r]->text(), txtDonorName[r]->text());
    txtDonorRef[r]->setText(result.donorRef);
    txtDonorName[r]->setText(result.donorName);
    if (result.found)
        txtDate[r]->setFocus(Qt::OtherFocusReason);
}

void frmDonation::dateLostFocus(int row)
{
    txtDate[size_t(row)]->setText(DonationDateText(m_s, txtDate[size_t(row)]->text()));
}

void frmDonation::fundLostFocus(int row)
{
    QLineEdit *box = txtDetails[size_t(row)];
    // An empty fund box takes the session's default fund before CheckFund checks it, so a row left
    // blank still gets a fund.
    if (box->text().isEmpty())
        box->setText(m_s.DefaultFundName);
    box->setText(CheckFund(m_s, this, box->text()));
}

void frmDonation::amountLostFocus(int row)
{
    txtAmount[size_t(row)]->setText(BatchAmountText(txtAmount[size_t(row)]->text()));
}

void frmDonation::saveClicked()
{
    // rows goes to SaveBatch and is shown afterwards, so whatever SaveBatch leaves in it is what
    // the boxes show next.
    BatchRows rows = gather();
    try {
        SaveBatch(m_s, rows);
    } catch (...) {
        // Nothing of the batch was stored: the rows stay as they were, to save again.
        showRows(rows);
        // Rethrows after restoring the boxes, so the caller still sees the failure.
        throw;
    }
    showRows(rows);
}

bool frmDonation::refuseClose()
{
    // Closing is allowed at once when no box holds text; otherwise the message is shown and the
    // close is refused.
    if (!FormDirty())
        return false;
    m_s.prompter->message(BatchText::Unsaved);
    return true;
}

void frmDonation::exitClicked()
{
    if (!refuseClose())
        done(QDialog::Accepted);
}

void frmDonation::reject()
{
    bool refused = false;
    // refuseClose runs inside m_window->run, and the base reject ends the dialog only when closing
    // is allowed.
    m_window->run([&] { refused = refuseClose(); });
    if (!refused)
        QDialog::reject();
}

void ShowDonationForm(Session &s, QWidget *parent)
{
    frmDonation w(s, parent);
    // The dialog lives on the stack for one modal run and is destroyed when exec returns.
    w.exec();
}

} // namespace quill
