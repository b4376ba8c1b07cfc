/*
 * Builds the fund dialog: the list of stored funds, a fund box, and the Add Fund, OK and Cancel
 * buttons. Picking an entry in the list copies it into the box. Add Fund stores the box's name
 * through AddFund and refills the list. OK accepts only when AcceptFund approves the text. Cancel,
 * Esc and the close box empty the box before hiding, which is how callers such as CheckFund see a
 * cancel. The list is refilled on every showing, and m_filling keeps the list's own signals during
 * a refill from touching the box.
 */
#include "app/admin/frmFunds.h"
#include "app/base/Controls.h"
#include "app/base/WindowSkeleton.h"
#include "engine/admin/Funds.h"
#include "engine/core/Format.h"
#include "engine/core/Session.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quill {

frmFunds::frmFunds(Session &s, QWidget *parent)
    : QDialog(parent), m_s(s), m_window(new WindowSkeleton(s, this, QStringLiteral("/Admin/Funds")))
{
    m_window->frame(QStringLiteral("frmFunds"), QStringLiteral("Funds"));

    lstFunds = NamedList(this, QStringLiteral("lstFunds"), QString());
    lstFunds->setSelectionMode(QAbstractItemView::SingleSelection);
    Label1 = NamedLabel(this, QStringLiteral("Label1"), QStringLiteral("F&unds"), lstFunds);
    txtFund = NamedBox(this, QStringLiteral("txtFund"), QString());
    auto *fundLabel = NamedLabel(this, QStringLiteral("lblFund"), QStringLiteral("Fu&nd"), txtFund);

    cmdAddFund = NamedButton(this, QStringLiteral("cmdAddFund"), QStringLiteral("&Add Fund"));
    cmdOK = NamedButton(this, QStringLiteral("cmdOK"), QStringLiteral("&OK"));
    cmdCancel = NamedButton(this, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"));
    Command2 = NamedButton(this, QStringLiteral("Command2"), QStringLiteral("&Help"));
    // As the default, OK runs when Enter is pressed in the fund box.
    cmdOK->setDefault(true);

    auto *fundRow = new QHBoxLayout;
    fundRow->addWidget(fundLabel);
    fundRow->addWidget(txtFund, 1);
    fundRow->addWidget(cmdAddFund);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(Command2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(lstFunds, 1);
    layout->addLayout(fundRow);
    layout->addLayout(buttons);
    resize(340, 320);

    // A name that is too long is cut when focus leaves the box.
    m_window->lostFocus(txtFund, [this] { fundLostFocus(); });
    m_window->command(cmdAddFund, [this] { addFundClicked(); });
    m_window->command(cmdOK, [this] { okClicked(); });
    m_window->command(cmdCancel, [this] { cancelClicked(); });
    m_window->helpCommand(Command2);

    // Mouse clicks and keyboard movement through the list both copy the entry into the box.
    connect(lstFunds, &QListWidget::itemClicked, this, [this] { listClicked(); });
    connect(lstFunds, &QListWidget::currentItemChanged, this, [this] { listClicked(); });
    connect(lstFunds, &QListWidget::itemDoubleClicked, this, [this] {
        listClicked();
        // A double-click picks the entry and then runs OK as a window command, so the same checks
        // apply as for the button.
        m_window->runCommand([this] { okClicked(); });
    });

    // Tab as laid out: the list first, then the fund row, then the buttons.
    setTabOrder(lstFunds, txtFund);
    setTabOrder(txtFund, cmdAddFund);
    setTabOrder(cmdAddFund, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    setTabOrder(cmdCancel, Command2);
    // Every showing is an activation: the list is read afresh, since another window may
    // have added a fund since.
    m_window->activated([this] { activated(); }, Showings::Every);
}

QString frmFunds::fund() const
{
    return txtFund->text();
}

void frmFunds::setFund(const QString &text)
{
    txtFund->setText(text);
}

void frmFunds::FillFundList()
{
    // The flag stays set while clear and addItems fire currentItemChanged, so the refill never
    // overwrites the box.
    m_filling = true;
    lstFunds->clear();
    m_window->run([this] { lstFunds->addItems(FundNames(m_s.Db)); });
    m_filling = false;
}

void frmFunds::activated()
{
    FillFundList();
    // The focus lands in the box with its text selected, so typing replaces a name placed there by
    // setFund.
    txtFund->setFocus(Qt::OtherFocusReason);
    txtFund->selectAll();
}

void frmFunds::fundLostFocus()
{
    // setFund or a pick from the list can put a longer name in the box; it is cut only here, when
    // focus leaves.
    if (txtFund->text().size() > kFundBoxWidth)
        txtFund->setText(CutTo(txtFund->text(), kFundBoxWidth));
}

void frmFunds::listClicked()
{
    if (m_filling)
        return;
    // currentItemChanged also fires with no item, or with one that is not selected; neither
    // changes the box.
    if (QListWidgetItem *item = lstFunds->currentItem(); item && item->isSelected())
        txtFund->setText(item->text());
}

void frmFunds::addFundClicked()
{
    const auto stored = AddFund(m_s, txtFund->text());
    // When AddFund stores nothing, the box keeps what the user typed.
    if (!stored)
        return;
    // The box keeps the new name as stored, so OK then accepts it.
    txtFund->setText(*stored);
    // The refill shows the new fund in the list; m_filling keeps the refill from replacing the
    // stored spelling in the box.
    FillFundList();
}

void frmFunds::okClicked()
{
    // When AcceptFund refuses, the dialog stays open and the text is unchanged.
    if (AcceptFund(m_s, txtFund->text()))
        accept();
}

void frmFunds::cancelClicked()
{
    // Callers read an empty fund() as Cancel.
    txtFund->clear();
    // This is the base class's reject, not the override, so the call does not recurse.
    QDialog::reject();
}

void frmFunds::reject()
{
    // Esc and the close box go through cancelClicked, so they empty the box too.
    cancelClicked();
}

void ShowFunds(Session &s, QWidget *parent)
{
    OwnedWindow<frmFunds> w(s, parent);
    // The caption is set on every showing because CheckFund gives the same kind of window another
    // caption.
    w->setWindowTitle(QStringLiteral("Funds"));
    w->exec();
}

} // namespace quill
