#include "app/core/frmInitialise.h"
#include "app/base/Controls.h"
#include "app/base/ReportErrors.h"
#include "app/base/Activation.h"
#include "app/base/FocusOut.h"
#include "engine/core/Session.h"
#include "app/base/QtHelpViewer.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quill {

frmInitialise::frmInitialise(Session &s, QWidget *parent) : QDialog(parent), m_s(s)
{
    setObjectName(QStringLiteral("frmInitialise"));
    setWindowTitle(kCaption);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    Label1 = new QLabel(QStringLiteral("Please enter details of the charity"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    txtCharityName = NamedBox(this, QStringLiteral("txtCharityName"), QStringLiteral("Charity name"));
    txtTaxReference = NamedBox(this, QStringLiteral("txtTaxReference"), QStringLiteral("Tax reference"));
    txtCharityName->setMinimumWidth(txtCharityName->fontMetrics().averageCharWidth() * (kCharityDetailLength + 4));
    cmdOK = NamedButton(this, QStringLiteral("cmdOK"), QStringLiteral("OK"));
    cmdCancel = NamedButton(this, QStringLiteral("cmdCancel"), QStringLiteral("Cancel"));
    cmdHelp = NamedButton(this, QStringLiteral("cmdHelp"), QStringLiteral("Help"));
    cmdOK->setDefault(true);

    auto *form = new QFormLayout;
    auto *nameLabel = new QLabel(QStringLiteral("Charity name"), this);
    nameLabel->setObjectName(QStringLiteral("lblCharityName"));
    nameLabel->setBuddy(txtCharityName);
    auto *referenceLabel = new QLabel(QStringLiteral("Tax reference"), this);
    referenceLabel->setObjectName(QStringLiteral("lblTaxReference"));
    referenceLabel->setBuddy(txtTaxReference);
    form->addRow(nameLabel, txtCharityName);
    form->addRow(referenceLabel, txtTaxReference);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdHelp);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(form);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_focus = new FocusOut(this);
    m_focus->command(cmdOK, [this] { RunReportingErrors(m_s, [this] { okClicked(); }); });
    m_focus->command(cmdCancel, [this] { cancelClicked(); });
    m_focus->command(cmdHelp, [this] { helpClicked(); });
    OnActivated(this, [this] { RunReportingErrors(m_s, [this] { load(); }); });
}

void frmInitialise::load()
{
    const CharityDetails stored = StoredCharityDetails(m_s.Db);
    txtCharityName->setText(stored.name);
    txtTaxReference->setText(stored.reference);
}

void frmInitialise::okClicked()
{
    const Outcome outcome = StoreCharityDetails(m_s, {txtCharityName->text(), txtTaxReference->text()});
    if (outcome == Outcome::KeepOpen)
        return;
    m_outcome = outcome;
    if (outcome == Outcome::Stored)
        accept();
    else
        QDialog::reject();
}

void frmInitialise::cancelClicked()
{
    // The window always closes, even when the database cannot be read.
    m_outcome = Outcome::Closed;
    RunReportingErrors(m_s, [&] { m_outcome = CancelCharityDetails(m_s); });
    QDialog::reject();
}

void frmInitialise::reject()
{
    // The close box and Esc come here; they are the Cancel button.
    cancelClicked();
}

void frmInitialise::helpClicked()
{
    ShowHelpTopic(m_s, this, kHelpTopic);
}

} // namespace quill
