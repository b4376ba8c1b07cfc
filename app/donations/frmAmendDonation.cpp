/*
 * Shows one donation in five boxes for correction and saves the edits through the engine's
 * amendment functions. The owner passes the donation with setRS, which keeps a copy in m_rs and
 * fills the boxes. gather reads the boxes back, and DonationChanged compares that with m_rs.
 * Leaving the date, fund or amount box rewrites its text into checked form, and Cancel restores
 * the boxes from m_rs. Exit, Esc and the close box all refuse to close while the boxes differ from
 * the stored donation.
 */
#include "app/donations/frmAmendDonation.h"
#include "app/admin/CheckFund.h"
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

namespace {
const QString kHelpTopic = QStringLiteral("/Donations/Amend Donation Form");
} // namespace

frmAmendDonation::frmAmendDonation(Session &s, QWidget *parent)
    : QDialog(parent), m_s(s), m_window(new WindowSkeleton(s, this, kHelpTopic))
{
    m_window->frame(QStringLiteral("frmAmendDonation"), AmendText::Caption, WindowSkeleton::TitleAndClose);

    auto *form = new QFormLayout;
    // Builds a box and its label. The label's name swaps the first three letters of the box's name
    // for lbl, so txtFund gives lblFund.
    const auto row = [&](QLineEdit *&box, const char *name, const QString &label) {
        box = NamedBox(this, QLatin1String(name), PlainText(label));
        form->addRow(NamedLabel(this, QStringLiteral("lbl") + QLatin1String(name).mid(3), label, box), box);
    };
    row(txtDonorName, "txtDonorName", QStringLiteral("Donor"));
    row(txtDonationDate, "txtDonationDate", QStringLiteral("Da&te"));
    row(txtReference, "txtReference", QStringLiteral("&Reference"));
    row(txtFund, "txtFund", QStringLiteral("&Fund"));
    row(txtAmount, "txtAmount", QStringLiteral("&Amount"));
    // The donor cannot be changed here: the box is disabled and only shows the name. Its minimum
    // width is half the width of 30 'M' characters, which is 15 of them.
    txtDonorName->setEnabled(false);
    txtDonorName->setMinimumWidth(fontMetrics().horizontalAdvance(QString(30, u'M')) / 2);
    txtReference->setMaxLength(12);
    txtFund->setMaxLength(32);

    cmdSave = NamedButton(this, QStringLiteral("cmdSave"), QStringLiteral("&Save"));
    cndCancel = NamedButton(this, QStringLiteral("cndCancel"), QStringLiteral("&Cancel"));
    cmdExit = NamedButton(this, QStringLiteral("cmdExit"), QStringLiteral("E&xit"));
    Command1 = NamedButton(this, QStringLiteral("Command1"), QStringLiteral("&Help"));
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {cmdSave, cndCancel, cmdExit, Command1}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Each handler replaces the box's text with the checked form when focus leaves it; the date
    // check is also given m_rs.
    m_window->lostFocus(txtDonationDate,
                        [this] { txtDonationDate->setText(AmendDateText(m_s, m_rs, txtDonationDate->text())); });
    m_window->lostFocus(txtFund, [this] { txtFund->setText(CheckFund(m_s, this, txtFund->text())); });
    m_window->lostFocus(txtAmount, [this] { txtAmount->setText(AmendAmountText(m_s, txtAmount->text())); });
    m_window->command(cmdSave, [this] { saveClicked(); });
    // Cancel discards the edits by redrawing every box from m_rs.
    m_window->command(cndCancel, [this] { ShowDonation(); });
    m_window->command(cmdExit, [this] { exitClicked(); });
    m_window->helpCommand(Command1);
}

void frmAmendDonation::setRS(const DonationRecord &rs)
{
    m_rs = rs;
    m_window->run([this] { ShowDonation(); });
}

AmendDonationForm frmAmendDonation::gather() const
{
    return {txtDonorName->text(), txtDonationDate->text(), txtReference->text(), txtFund->text(), txtAmount->text()};
}

void frmAmendDonation::ShowDonation()
{
    const AmendDonationForm f = quill::ShowDonation(m_s, m_rs);
    txtDonorName->setText(f.donor);
    txtDonationDate->setText(f.date);
    txtReference->setText(f.reference);
    txtFund->setText(f.fund);
    txtAmount->setText(f.amount);
}

bool frmAmendDonation::DonationChanged() const
{
    return quill::DonationChanged(m_rs, gather());
}

void frmAmendDonation::saveClicked()
{
    // The window stays open on what was saved, ready for another correction.
    if (SaveAmendment(m_s, m_rs, gather()))
        ShowDonation();
}

void frmAmendDonation::exitClicked()
{
    // Any difference between the boxes and m_rs keeps the window open with a message, so the user
    // must save or cancel first.
    if (DonationChanged()) {
        m_s.prompter->message(AmendText::Changed);
        return;
    }
    done(QDialog::Accepted); // hidden, not destroyed
}

void frmAmendDonation::reject()
{
    // QDialog::reject is never called here, so the dialog closes only through exitClicked's done,
    // and with unsaved edits it stays open.
    m_window->runCommand([this] { exitClicked(); });
}

} // namespace quill
