/*
 * Builds the find-donor dialog and runs its search. Any change to the surname or postcode box
 * calls refresh, which asks FindDonorLines for matching lines and puts them in the list's donor
 * model. OK or a double click goes to okClicked, which stores the picked row's donor in
 * SelectedDonor and accepts; Cancel sets -1 and rejects. Each activation refreshes the list and
 * puts the focus in the surname box. FindDonorFor fills the boxes with their signals blocked, runs
 * the dialog modally and returns SelectedDonor.
 */
#include "app/donors/frmFindDonor.h"
#include "app/base/Controls.h"
#include "app/base/DonorList.h"
#include "app/base/LineList.h"
#include "app/base/WindowSkeleton.h"
#include "engine/core/Session.h"
#include "engine/donors/FindList.h"
#include <QLineEdit>
#include <QPushButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QVBoxLayout>

namespace quill {

frmFindDonor::frmFindDonor(Session &s, QWidget *parent) : QDialog(parent), m_s(s), m_window(new WindowSkeleton(s, this))
{
    m_window->frame(QStringLiteral("frmFindDonor"), QStringLiteral("Find Donor"),
                    WindowSkeleton::TitleAndClose | Qt::MSWindowsFixedSizeDialogHint);

    auto *intro = new QLabel(QStringLiteral("Enter partial or full details below"), this);
    txtSurname = NamedBox(this, QStringLiteral("txtSurname"), QStringLiteral("Surname"));
    txtPostcode = NamedBox(this, QStringLiteral("txtPostcode"), QStringLiteral("Postcode"));
    cmdClear = NamedButton(this, QStringLiteral("cmdClear"), QStringLiteral("Clear"));
    cmdClear->setText(QStringLiteral("C&lear"));
    auto *surnameLabel = new QLabel(QStringLiteral("&Surname"), this);
    surnameLabel->setBuddy(txtSurname);
    auto *postcodeLabel = new QLabel(QStringLiteral("&Postcode"), this);
    postcodeLabel->setBuddy(txtPostcode);

    lstDonors =
        NamedLineList(this, QStringLiteral("lstDonors"), QStringLiteral("Donors"), QAbstractItemView::SingleSelection);
    // The returned model is not kept here; refresh and okClicked fetch it again through
    // DonorListModelOf.
    DonorListModelOf(lstDonors);
    lstDonors->setMinimumSize(640, 240);

    OKButton = NamedButton(this, QStringLiteral("OKButton"), QStringLiteral("&OK"));
    OKButton->setDefault(true);
    CancelButton = NamedButton(this, QStringLiteral("CancelButton"), QStringLiteral("&Cancel"));

    auto *grid = new QGridLayout;
    grid->addWidget(surnameLabel, 0, 0);
    grid->addWidget(txtSurname, 0, 1);
    grid->addWidget(cmdClear, 0, 2);
    grid->addWidget(postcodeLabel, 1, 0);
    grid->addWidget(txtPostcode, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(grid);
    layout->addWidget(lstDonors, 1);
    layout->addLayout(buttons);

    connect(txtSurname, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(txtPostcode, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(cmdClear, &QPushButton::clicked, this, [this] {
        // Both boxes are blocked while they are emptied, so their textChanged signals do not run
        // the query twice; the single refresh below runs it once.
        const QSignalBlocker a(txtSurname), b(txtPostcode);
        txtSurname->clear();
        txtPostcode->clear();
        refresh();
    });
    m_window->command(OKButton, [this] { okClicked(); });
    // A double click on a line runs okClicked through runCommand, the same handler that OK reaches
    // through command.
    connect(lstDonors, &QListView::doubleClicked, this, [this] { m_window->runCommand([this] { okClicked(); }); });
    connect(CancelButton, &QPushButton::clicked, this, [this] {
        // Only Cancel sets -1, so a caller can tell a cancel from a pick; OK and Cancel are the
        // only paths here that set SelectedDonor.
        SelectedDonor = -1;
        QDialog::reject();
    });
    setTabOrder(txtSurname, cmdClear);
    setTabOrder(cmdClear, txtPostcode);
    setTabOrder(txtPostcode, lstDonors);
    setTabOrder(lstDonors, OKButton);
    setTabOrder(OKButton, CancelButton);
    // With Showings::Every the refresh and focus run at each showing, not only the first, so texts
    // that FindDonorFor puts in the boxes before exec are searched.
    m_window->activated([this] { activated(); }, Showings::Every);
}

void frmFindDonor::activated()
{
    refresh();
    txtSurname->setFocus(Qt::OtherFocusReason);
}

void frmFindDonor::refresh()
{
    // The query runs inside m_window->run, and each call replaces the whole line list;
    // SortDonorsBy chooses the order.
    m_window->run([this] {
        DonorListModelOf(lstDonors)->setLines(
            FindDonorLines(m_s.Db, txtSurname->text(), txtPostcode->text(), SortDonorsBy));
    });
}

void frmFindDonor::okClicked()
{
    DonorListModel *model = DonorListModelOf(lstDonors);
    int row = -1;
    // With exactly one line found, OK takes it even if nothing is selected; with several lines,
    // the first selected index is used; with none selected, row stays -1.
    if (model->rowCount() == 1)
        row = 0; // the one line found, selected or not
    else if (const QModelIndexList sel = lstDonors->selectionModel()->selectedIndexes(); !sel.isEmpty())
        row = sel.first().row();
    if (row < 0) {
        // Nothing was chosen, so the dialog stays open and SelectedDonor keeps its previous value.
        m_s.prompter->message(QStringLiteral("No donor selected"));
        return;
    }
    SelectedDonor = model->donorAt(row);
    accept();
}

qint32 FindDonorFor(Session &s, QWidget *owner, const QString *surname, const QString *postcode)
{
    OwnedWindow<frmFindDonor> w(s, owner);
    {
        // The showing refreshes the list once; no refill per box set here.
        const QSignalBlocker a(w->surnameBox()), b(w->postcodeBox());
        // A null pointer leaves that box with whatever text it already holds.
        if (surname)
            w->surnameBox()->setText(*surname);
        if (postcode)
            w->postcodeBox()->setText(*postcode);
    }
    // exec blocks until OK accepts the dialog, or Cancel or the close box ends it.
    w->exec();
    return w->SelectedDonor;
}

} // namespace quill
