#include "app/core/frmInitialise.h"
#include "app/base/Controls.h"
#include "app/base/WindowSkeleton.h"
#include "engine/core/Session.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quill {

frmInitialise::frmInitialise(Session &s, QWidget *parent)
    : QDialog(parent), m_s(s), m_window(new WindowSkeleton(s, this, kHelpTopic))
{
    m_window->frame(QStringLiteral("frmInitialise"), kCaption);

    Label1 = NamedLabel(this, QStringLiteral("Label1"), QStringLiteral("Please enter details of the charity"));
    txtCharityName = NamedBox(this, QStringLiteral("txtCharityName"), QString());
    txtTaxReference = NamedBox(this, QStringLiteral("txtTaxReference"), QString());
    txtCharityName->setMinimumWidth(txtCharityName->fontMetrics().averageCharWidth() * (kCharityDetailLength + 4));
    auto *nameLabel =
        NamedLabel(this, QStringLiteral("lblCharityName"), QStringLiteral("Charity &name"), txtCharityName);
    auto *referenceLabel =
        NamedLabel(this, QStringLiteral("lblTaxReference"), QStringLiteral("Tax &reference"), txtTaxReference);
    cmdOK = NamedButton(this, QStringLiteral("cmdOK"), QStringLiteral("&OK"));
    cmdCancel = NamedButton(this, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"));
    cmdHelp = NamedButton(this, QStringLiteral("cmdHelp"), QStringLiteral("&Help"));
    cmdOK->setDefault(true);

    auto *form = new QFormLayout;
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

    m_window->command(cmdOK, [this] { okClicked(); });
    m_window->command(cmdCancel, [this] { cancelClicked(); });
    m_window->helpCommand(cmdHelp);
    m_window->activated([this] { load(); });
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
    m_window->run([this] { m_outcome = CancelCharityDetails(m_s); });
    QDialog::reject();
}

void frmInitialise::reject()
{
    // The close box and Esc come here; they are the Cancel button.
    cancelClicked();
}

} // namespace quill
