#include "app/admin/frmFunds.h"
#include "engine/admin/Funds.h"
#include "app/base/ReportErrors.h"
#include "app/base/FocusOut.h"
#include "engine/core/Format.h"
#include "engine/core/Session.h"
#include "app/base/QtHelpViewer.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "app/base/Controls.h"

namespace quill {

namespace {
const QString kHelpTopic = QStringLiteral("/Admin/Funds");

} // namespace

frmFunds::frmFunds(Session &s, QWidget *parent) : QDialog(parent), m_s(&s)
{
    setObjectName(QStringLiteral("frmFunds"));
    setWindowTitle(QStringLiteral("Funds"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_label = new QLabel(QStringLiteral("Funds"), this);
    m_label->setAccessibleName(m_label->text());

    lstFunds = new QListWidget(this);
    lstFunds->setObjectName(QStringLiteral("lstFunds"));
    lstFunds->setAccessibleName(QStringLiteral("Funds"));
    lstFunds->setSelectionMode(QAbstractItemView::SingleSelection);
    m_label->setBuddy(lstFunds);

    auto *fundLabel = new QLabel(QStringLiteral("Fund"), this);
    fundLabel->setAccessibleName(fundLabel->text());
    txtFund = new QLineEdit(this);
    txtFund->setObjectName(QStringLiteral("txtFund"));
    txtFund->setAccessibleName(QStringLiteral("Fund"));
    fundLabel->setBuddy(txtFund);

    cmdAddFund = NamedButton(this, QStringLiteral("cmdAddFund"), QStringLiteral("Add Fund"));
    cmdOK = NamedButton(this, QStringLiteral("cmdOK"), QStringLiteral("OK"));
    cmdCancel = NamedButton(this, QStringLiteral("cmdCancel"), QStringLiteral("Cancel"));
    Command2 = NamedButton(this, QStringLiteral("Command2"), QStringLiteral("Help"));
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
    layout->addWidget(m_label);
    layout->addWidget(lstFunds, 1);
    layout->addLayout(fundRow);
    layout->addLayout(buttons);
    resize(340, 320);

    m_focus = new FocusOut(this);
    m_focus->watch(txtFund, [this] { fundLostFocus(); });
    m_focus->command(cmdAddFund, [this] { RunReportingErrors(*m_s, [this] { addFundClicked(); }); });
    m_focus->command(cmdOK, [this] { RunReportingErrors(*m_s, [this] { okClicked(); }); });
    m_focus->command(cmdCancel, [this] { cancelClicked(); });
    m_focus->command(Command2, [this] { helpClicked(); });

    connect(lstFunds, &QListWidget::itemClicked, this, [this] { listClicked(); });
    connect(lstFunds, &QListWidget::currentItemChanged, this, [this] { listClicked(); });
    connect(lstFunds, &QListWidget::itemDoubleClicked, this, [this] {
        listClicked();
        m_focus->flush();
        RunReportingErrors(*m_s, [this] { okClicked(); });
    });

    setTabOrder(lstFunds, txtFund);
    setTabOrder(txtFund, cmdAddFund);
    setTabOrder(cmdAddFund, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    setTabOrder(cmdCancel, Command2);
}

frmFunds *frmFunds::ForOwner(Session &s, QWidget *owner)
{
    frmFunds *w = owner ? owner->findChild<frmFunds *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (w && w->m_s != &s) {
        delete w; // made for another session's database
        w = nullptr;
    }
    if (!w)
        w = new frmFunds(s, owner);
    return w;
}

QString frmFunds::fund() const { return txtFund->text(); }

void frmFunds::setFund(const QString &text) { txtFund->setText(text); }

void frmFunds::FillFundList()
{
    m_filling = true;
    lstFunds->clear();
    RunReportingErrors(*m_s, [this] { lstFunds->addItems(FundNames(m_s->Db)); });
    m_filling = false;
}

void frmFunds::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // Every showing is an activation: the list is read afresh, since another window may
    // have added a fund since.
    FillFundList();
    txtFund->setFocus(Qt::OtherFocusReason);
    txtFund->selectAll();
}

void frmFunds::fundLostFocus()
{
    if (txtFund->text().size() > kFundBoxWidth)
        txtFund->setText(CutTo(txtFund->text(), kFundBoxWidth));
}

void frmFunds::listClicked()
{
    if (m_filling)
        return;
    if (QListWidgetItem *item = lstFunds->currentItem(); item && item->isSelected())
        txtFund->setText(item->text());
}

void frmFunds::addFundClicked()
{
    const auto stored = AddFund(*m_s, txtFund->text());
    if (!stored)
        return;
    // The box keeps the new name as stored, so OK then accepts it.
    txtFund->setText(*stored);
    FillFundList();
}

void frmFunds::okClicked()
{
    if (AcceptFund(*m_s, txtFund->text()))
        accept();
}

void frmFunds::cancelClicked()
{
    txtFund->clear();
    QDialog::reject();
}

void frmFunds::reject() { cancelClicked(); }

void frmFunds::helpClicked() { ShowHelpTopic(*m_s, this, kHelpTopic); }

void ShowFunds(Session &s, QWidget *parent)
{
    frmFunds *w = frmFunds::ForOwner(s, parent);
    w->setWindowTitle(QStringLiteral("Funds"));
    w->exec();
    if (!parent)
        delete w; // no owner to keep it for
}

} // namespace quill
