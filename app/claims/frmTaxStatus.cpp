#include "app/claims/frmTaxStatus.h"
#include "app/base/Controls.h"
#include "app/base/WindowSkeleton.h"
#include "engine/claims/TaxStatus.h"
#include "engine/core/Session.h"
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quill {

frmTaxStatus::frmTaxStatus(Session &s, QWidget *parent) : QDialog(parent), m_s(s), m_window(new WindowSkeleton(s, this))
{
    m_window->frame(QStringLiteral("frmTaxStatus"), TaxStatusText::Caption, WindowSkeleton::TitleAndClose);

    lblExplanation = NamedLabel(this, QStringLiteral("lblExplanation"), TaxStatusText::Explanation);
    lblExplanation->setWordWrap(true);
    chkTrust = NamedCheckBox(this, QStringLiteral("chkTrust"), QStringLiteral("&Trust"));
    cmbYearEnd = NamedChoice(this, QStringLiteral("cmbYearEnd"), QString());
    cmbYearEnd->addItems(MonthNames());
    lblYearEnd =
        NamedLabel(this, QStringLiteral("lblYearEnd"), QStringLiteral("Charity &accounting period end"), cmbYearEnd);
    cmdOK = NamedButton(this, QStringLiteral("cmdOK"), QStringLiteral("&OK"));
    cmdOK->setDefault(true);

    auto *yearEnd = new QHBoxLayout;
    yearEnd->addWidget(lblYearEnd);
    yearEnd->addWidget(cmbYearEnd);
    yearEnd->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblExplanation);
    layout->addWidget(chkTrust);
    layout->addLayout(yearEnd);
    layout->addStretch(1);
    layout->addLayout(buttons);
    resize(420, 200);

    setTabOrder(chkTrust, cmbYearEnd);
    setTabOrder(cmbYearEnd, cmdOK);

    connect(chkTrust, &QCheckBox::toggled, this, [this] { trustClicked(); });
    m_window->command(cmdOK, [this] { okClicked(); });
    m_window->run([this] { load(); });
}

void frmTaxStatus::load()
{
    const TaxStatusForm form = ReadTaxStatusForm(m_s.Db);
    chkTrust->setChecked(form.trust);
    // No month stored (or none that is a month): nothing chosen, so OK asks for one.
    cmbYearEnd->setCurrentIndex(form.trust ? -1 : form.monthIndex);
    trustClicked();
}

void frmTaxStatus::trustClicked()
{
    // A trust claims by tax years: the month of a year end means nothing to it. The label
    // goes with its list, so nothing on the window speaks of a list that is not there.
    const bool company = !chkTrust->isChecked();
    cmbYearEnd->setVisible(company);
    lblYearEnd->setVisible(company);
}

void frmTaxStatus::okClicked()
{
    if (SaveTaxStatus(m_s, chkTrust->isChecked(), cmbYearEnd->currentIndex()))
        accept();
}

void ShowTaxStatus(Session &s, QWidget *parent)
{
    frmTaxStatus(s, parent).exec();
}

} // namespace quill
