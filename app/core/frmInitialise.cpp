#include "app/core/frmInitialise.h"
#include "app/base/Controls.h"
#include "app/base/ReportErrors.h"
#include "app/base/Activation.h"
#include "app/base/FocusOut.h"
#include "engine/core/Session.h"
#include "engine/core/Settings.h"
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
    txtCharityName->setMinimumWidth(txtCharityName->fontMetrics().averageCharWidth() * 44);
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
    txtCharityName->setText(GetParameter(m_s.Db, Param::CharityName));
    txtTaxReference->setText(GetParameter(m_s.Db, Param::TaxReference));
}

void frmInitialise::okClicked()
{
    // Checked after trimming: a name of spaces is no name, and would be stored as the empty
    // text that ends the program at its next start.
    const QString name = txtCharityName->text().trimmed();
    const QString reference = txtTaxReference->text().trimmed();
    if (name.isEmpty()) {
        m_s.prompter->message(kNoName);
        return;
    }
    if (name.size() > kMaxLength) {
        m_s.prompter->message(kNameTooLong);
        return;
    }
    if (reference.isEmpty()) {
        if (!m_s.prompter->yes(kBlankReference)) {
            m_outcome = Outcome::Closed;
            QDialog::reject();
            return;
        }
    }
    if (reference.size() > kMaxLength) {
        m_s.prompter->message(kReferenceTooLong);
        return;
    }
    {
        Transaction t(m_s.Db);
        SetParameter(m_s.Db, Param::CharityName, name);
        SetParameter(m_s.Db, Param::TaxReference, reference);
        t.commit();
    }
    m_outcome = Outcome::Stored;
    accept();
}

void frmInitialise::cancelClicked()
{
    // The window always closes, even when the database cannot be read.
    bool named = true;
    RunReportingErrors(m_s, [&] { named = !GetParameter(m_s.Db, Param::CharityName).isEmpty(); });
    if (!named) {
        m_s.prompter->message(kFailed);
        m_outcome = Outcome::FailedToInitialise;
    } else {
        m_outcome = Outcome::Closed;
    }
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
