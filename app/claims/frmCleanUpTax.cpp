/*
 * Builds the clean-up dialog with two check boxes, and runs the chosen engine scans when OK is
 * pressed. The skeleton gives each button its command and the Help button its topic. OK runs the
 * tax-clearing scan before the tax-calculating one, each through run, so that a failure is
 * reported instead of leaving the dialog through an exception. OK then accepts. Cancel rejects
 * without running either scan.
 */
#include "app/claims/frmCleanUpTax.h"
#include "app/base/Controls.h"
#include "app/base/WindowSkeleton.h"
#include "engine/claims/CleanUpTax.h"
#include "engine/core/Session.h"
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quill {

frmCleanUpTax::frmCleanUpTax(Session &s, QWidget *parent)
    : QDialog(parent), m_s(s), m_window(new WindowSkeleton(s, this, QStringLiteral("/Admin/CleanUp_Tax")))
{
    m_window->frame(QStringLiteral("frmCleanUpTax"), CleanUpText::Caption, WindowSkeleton::TitleAndClose);

    auto *notice = NamedLabel(this, QStringLiteral("lblNotice"), CleanUpText::Notice);
    notice->setWordWrap(true);
    auto *choose = NamedLabel(this, QStringLiteral("lblChoose"), CleanUpText::Choose);
    choose->setWordWrap(true);
    chkClearTax =
        NamedCheckBox(this, QStringLiteral("chkClearTax"), QStringLiteral("Set tax to &zero where appropriate"));
    chkSetTax = NamedCheckBox(this, QStringLiteral("chkSetTax"), QStringLiteral("Ca&lculate tax where necessary"));
    cmdOK = NamedButton(this, QStringLiteral("cmdOK"), QStringLiteral("&OK"));
    cmdCancel = NamedButton(this, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"));
    cmdHelp = NamedButton(this, QStringLiteral("cmdHelp"), QStringLiteral("&Help"));
    // OK is the default button, so Enter anywhere in the dialog runs the chosen scans.
    cmdOK->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdHelp);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(notice);
    layout->addWidget(choose);
    layout->addWidget(chkClearTax);
    layout->addWidget(chkSetTax);
    layout->addStretch(1);
    layout->addLayout(buttons);
    resize(460, 300);

    // The chain starts at chkClearTax, so Tab visits both check boxes before the buttons, in the
    // order they are laid out.
    setTabOrder(chkClearTax, chkSetTax);
    setTabOrder(chkSetTax, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    setTabOrder(cmdCancel, cmdHelp);
    m_window->command(cmdOK, [this] { okClicked(); });
    m_window->command(cmdCancel, [this] { reject(); });
    m_window->helpCommand(cmdHelp);
}

void frmCleanUpTax::okClicked()
{
    // The second scan runs even when the first was cancelled part-way. The window closes
    // whatever happened; an error has been reported on the way.
    if (chkClearTax->isChecked())
        m_window->run([this] { ClearUnwarrantedTax(m_s); });
    if (chkSetTax->isChecked())
        m_window->run([this] { CalculateMissingTax(m_s); });
    // This is reached even after a scan reported an error, because run returns false instead of
    // throwing.
    accept();
}

void ShowCleanUpTax(Session &s, QWidget *parent)
{
    // A fresh dialog for each call. Nothing ticked is kept for the next showing.
    frmCleanUpTax(s, parent).exec();
}

} // namespace quill
