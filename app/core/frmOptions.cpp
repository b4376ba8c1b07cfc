#include "app/core/frmOptions.h"
#include "app/base/Controls.h"
#include "app/base/ReportErrors.h"
#include "engine/core/Dates.h"
#include "app/base/FocusOut.h"
#include "engine/core/Session.h"
#include "engine/core/Options.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quill {

frmOptions::frmOptions(Session &s, QWidget *parent) : QDialog(parent), m_s(s)
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(kCaption);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    cmbDateFormat = new QComboBox(this);
    cmbDateFormat->setObjectName(QStringLiteral("cmbDateFormat"));
    cmbDateFormat->setAccessibleName(QStringLiteral("Date format"));
    cmbDateFormat->addItems({kShortDateFormat, kLongDateFormat});

    txtDefaultFundName = NamedBox(this, QStringLiteral("txtDefaultFundName"), QStringLiteral("Default Fund"));

    chkCapitalisation = new QCheckBox(QStringLiteral("Capitalisation"), this);
    chkCapitalisation->setObjectName(QStringLiteral("chkCapitalisation"));
    chkCapitalisation->setAccessibleName(QStringLiteral("Capitalisation"));
    chkCapitalisation->setLayoutDirection(Qt::RightToLeft); // its text to the left of the box

    cmdOK = NamedButton(this, QStringLiteral("cmdOK"), QStringLiteral("OK"));
    cmdOK->setDefault(true);
    cmdCancel = NamedButton(this, QStringLiteral("cmdCancel"), QStringLiteral("Cancel"));

    auto *form = new QFormLayout;
    auto *dateLabel = new QLabel(QStringLiteral("Date format"), this);
    dateLabel->setObjectName(QStringLiteral("lblDateFormat"));
    dateLabel->setBuddy(cmbDateFormat);
    auto *fundLabel = new QLabel(QStringLiteral("Default Fund"), this);
    fundLabel->setObjectName(QStringLiteral("lblDefaultFund"));
    fundLabel->setBuddy(txtDefaultFundName);
    form->addRow(dateLabel, cmbDateFormat);
    form->addRow(fundLabel, txtDefaultFundName);
    auto *capitalisationRow = new QHBoxLayout;
    capitalisationRow->addWidget(chkCapitalisation);
    capitalisationRow->addStretch();
    form->addRow(capitalisationRow);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Loading: the options as they stand in the session.
    txtDefaultFundName->setText(m_s.DefaultFundName);
    chkCapitalisation->setChecked(m_s.Capitalisation != 0);
    const int entry = cmbDateFormat->findText(m_s.DefaultDateFormat, Qt::MatchExactly | Qt::MatchCaseSensitive);
    cmbDateFormat->setCurrentIndex(entry >= 0 ? entry : 0);

    m_focus = new FocusOut(this);
    m_focus->command(cmdOK, [this] { RunReportingErrors(m_s, [this] { okClicked(); }); });
    m_focus->command(cmdCancel, [this] { reject(); });
}

void frmOptions::okClicked()
{
    StoreOptions(m_s, {cmbDateFormat->currentText(), txtDefaultFundName->text(), chkCapitalisation->isChecked()});
    accept();
}

} // namespace quill
