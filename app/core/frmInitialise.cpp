/*
 * Edits the charity's name and tax reference, and the details a claim sent online needs: the
 * official, the regulator and the keyring credentials. load fills the boxes from the database each
 * time the window is activated; the sender ID and password boxes are never filled. OK gathers
 * every box into one store call, which either keeps the window open on the field it names or gives
 * an outcome. Stored closes the window by accept; any other outcome closes it by reject. Cancel,
 * Esc and the close box all go through cancelClicked, and the outcome kept in m_outcome says how
 * the window ended.
 */
#include "app/core/frmInitialise.h"
#include "app/base/Controls.h"
#include "app/base/WindowSkeleton.h"
#include "engine/core/Session.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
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
    // The box is wide enough for kCharityDetailLength average characters plus 4.
    txtCharityName->setMinimumWidth(txtCharityName->fontMetrics().averageCharWidth() * (kCharityDetailLength + 4));
    auto *nameLabel =
        NamedLabel(this, QStringLiteral("lblCharityName"), QStringLiteral("Charity &name"), txtCharityName);
    auto *referenceLabel =
        NamedLabel(this, QStringLiteral("lblTaxReference"), QStringLiteral("Tax &reference"), txtTaxReference);

    // What a claim sent online needs; the boxes may stay blank until the charity sends one.
    fraOnline = new QGroupBox(QStringLiteral("For claims sent online"), this);
    fraOnline->setObjectName(QStringLiteral("fraOnline"));
    auto *grid = new QGridLayout(fraOnline);
    FormRows rows(this, grid);
    txtOfficialTitle =
        rows.box(QStringLiteral("txtOfficialTitle"), QStringLiteral("Official's &title"), {.maxLength = 4});
    txtOfficialFirstName =
        rows.box(QStringLiteral("txtOfficialFirstName"), QStringLiteral("F&irst name"), {.maxLength = 35});
    txtOfficialLastName =
        rows.box(QStringLiteral("txtOfficialLastName"), QStringLiteral("&Last name"), {.maxLength = 35});
    txtOfficialPostcode =
        rows.box(QStringLiteral("txtOfficialPostcode"), QStringLiteral("&Postcode"), {.maxLength = 8});
    // CapitalsAsTyped is applied to the postcode as it is entered.
    CapitalsAsTyped(txtOfficialPostcode);
    chkOfficialOverseas =
        NamedCheckBox(this, QStringLiteral("chkOfficialOverseas"), QStringLiteral("Lives outside the &UK"));
    // rows.skip takes the next row for the check box, which sits in column 1 with no label of its
    // own.
    grid->addWidget(chkOfficialOverseas, rows.skip(), 1);
    txtOfficialPhone = rows.box(QStringLiteral("txtOfficialPhone"), QStringLiteral("Phon&e"), {.maxLength = 30});

    cmbRegulator = NamedChoice(this, QStringLiteral("cmbRegulator"), QStringLiteral("Re&gulator"));
    // The order of these items must match RegulatorChoice: the index is cast to the enum in
    // okClicked and back to an index in load.
    cmbRegulator->addItems({OnlineText::NoRegulator, OnlineText::EnglandWales, OnlineText::NorthernIreland,
                            OnlineText::Scotland, OnlineText::AnotherRegulator});
    const int regulatorRow = rows.skip();
    grid->addWidget(NamedLabel(this, QStringLiteral("lblRegulator"), QStringLiteral("Re&gulator"), cmbRegulator),
                    regulatorRow, 0);
    grid->addWidget(cmbRegulator, regulatorRow, 1);
    txtOtherRegulator =
        rows.box(QStringLiteral("txtOtherRegulator"), QStringLiteral("Name of &another regulator"), {.maxLength = 160});
    txtRegulatorNumber =
        rows.box(QStringLiteral("txtRegulatorNumber"), QStringLiteral("Regulator nu&mber"), {.maxLength = 20});

    const QString keptTip = QStringLiteral("Kept in the desktop's keyring. Left blank, the sender ID and password "
                                           "kept already stay as they are.");
    txtSenderId = rows.box(QStringLiteral("txtSenderId"), QStringLiteral("&Sender ID"));
    SetTip(txtSenderId, keptTip);
    txtPassword = rows.box(QStringLiteral("txtPassword"), QStringLiteral("Pass&word"));
    SetTip(txtPassword, keptTip);
    // The password is masked as it is typed.
    txtPassword->setEchoMode(QLineEdit::Password);
    cmdForget = NamedButton(this, QStringLiteral("cmdForget"), QStringLiteral("&Forget"));
    SetTip(cmdForget, QStringLiteral("Removes the sender ID and password from the desktop's keyring"));
    auto *forgetRow = new QHBoxLayout;
    forgetRow->addWidget(cmdForget);
    forgetRow->addStretch();
    grid->addLayout(forgetRow, rows.skip(), 1);

    cmdOK = NamedButton(this, QStringLiteral("cmdOK"), QStringLiteral("&OK"));
    cmdCancel = NamedButton(this, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"));
    cmdHelp = NamedButton(this, QStringLiteral("cmdHelp"), QStringLiteral("&Help"));
    // OK is the default button, so Enter submits the form.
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
    layout->addWidget(fraOnline);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    // SetFixedSize keeps the dialog at the layout's size hint; the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_window->command(cmdOK, [this] { okClicked(); });
    m_window->command(cmdCancel, [this] { cancelClicked(); });
    m_window->command(cmdForget, [this] { forgetClicked(); });
    m_window->helpCommand(cmdHelp);
    connect(cmbRegulator, &QComboBox::currentIndexChanged, this, [this] { regulatorChosen(); });
    // The call sets the other-regulator box's state at once, before any load and before any index
    // change.
    regulatorChosen();
    m_window->activated([this] { load(); });
}

void frmInitialise::load()
{
    // Runs on each activation, so the boxes always show what is stored now.
    const CharityDetails stored = StoredCharityDetails(m_s.Db);
    txtCharityName->setText(stored.name);
    txtTaxReference->setText(stored.reference);
    const OfficialDetails official = StoredOfficialDetails(m_s.Db);
    txtOfficialTitle->setText(official.title);
    txtOfficialFirstName->setText(official.firstName);
    txtOfficialLastName->setText(official.lastName);
    txtOfficialPostcode->setText(official.postcode);
    chkOfficialOverseas->setChecked(official.overseas);
    txtOfficialPhone->setText(official.phone);
    // The stored regulator becomes the combo index, using the same order as the item list.
    cmbRegulator->setCurrentIndex(int(official.regulator));
    txtOtherRegulator->setText(official.otherRegulator);
    txtRegulatorNumber->setText(official.regulatorNumber);
    // Setting an unchanged index emits no signal, so the other-regulator box is updated here
    // directly.
    regulatorChosen();
}

void frmInitialise::regulatorChosen()
{
    // Only another regulator is named here; the three the claim knows go by their codes.
    txtOtherRegulator->setEnabled(cmbRegulator->currentIndex() == int(RegulatorChoice::Another));
}

QLineEdit *frmInitialise::boxOf(OnlineField field) const
{
    switch (field) {
    case OnlineField::Title: return txtOfficialTitle;
    case OnlineField::FirstName: return txtOfficialFirstName;
    case OnlineField::LastName: return txtOfficialLastName;
    case OnlineField::Postcode: return txtOfficialPostcode;
    case OnlineField::Phone: return txtOfficialPhone;
    case OnlineField::OtherRegulator: return txtOtherRegulator;
    case OnlineField::RegulatorNumber: return txtRegulatorNumber;
    case OnlineField::SenderId: return txtSenderId;
    // Any other field gets nullptr, and okClicked then moves no focus.
    default: return nullptr;
    }
}

void frmInitialise::okClicked()
{
    OfficialDetails official;
    official.title = txtOfficialTitle->text();
    official.firstName = txtOfficialFirstName->text();
    official.lastName = txtOfficialLastName->text();
    official.postcode = txtOfficialPostcode->text();
    official.overseas = chkOfficialOverseas->isChecked();
    official.phone = txtOfficialPhone->text();
    official.regulator = RegulatorChoice(cmbRegulator->currentIndex());
    official.otherRegulator = txtOtherRegulator->text();
    official.regulatorNumber = txtRegulatorNumber->text();
    official.senderId = txtSenderId->text();
    // The sender ID and password go as typed, blank or not.
    official.password = txtPassword->text();
    const CharityDetailsResult result =
        StoreCharityAndOfficialDetails(m_s, {txtCharityName->text(), txtTaxReference->text()}, official);
    const Outcome outcome = result.outcome;
    // KeepOpen leaves the window up. The named field's box gets the focus with its text selected,
    // ready to be typed over.
    if (outcome == Outcome::KeepOpen) {
        if (QLineEdit *box = boxOf(result.field)) {
            box->setFocus();
            box->selectAll();
        }
        return;
    }
    // The outcome is kept before the window closes, so it can be read afterwards.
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
    // Closed is set first, so it is the outcome left when CancelCharityDetails gives none.
    m_window->run([this] { m_outcome = CancelCharityDetails(m_s); });
    QDialog::reject();
}

void frmInitialise::forgetClicked()
{
    // The boxes are cleared only when ForgetCredentials reports success.
    if (ForgetCredentials(m_s)) {
        txtSenderId->clear();
        txtPassword->clear();
    }
}

// cancelClicked closes through QDialog::reject and not through this override, so there is no loop
// back here.
void frmInitialise::reject()
{
    // The close box and Esc come here; they are the Cancel button.
    cancelClicked();
}

} // namespace quill
