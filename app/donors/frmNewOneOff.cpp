/*
 * Builds the one-off donation dialog. It holds the donor's name and address rows, a duplicate
 * check box and a Find button beside them, then boxes for date, donation reference, fund and
 * amount. When the date, amount or fund box loses focus, its text is replaced by what the engine
 * helpers return. gather reads every box into a OneOffForm and showForm writes one back. Find,
 * Save and Clear each build or change a form and then show it.
 */
#include "app/donors/frmNewOneOff.h"
#include "app/admin/CheckFund.h"
#include "app/base/Controls.h"
#include "app/base/WindowSkeleton.h"
#include "app/donors/NameAddressRows.h"
#include "app/donors/frmFindDonor.h"
#include "engine/core/Session.h"
#include "engine/core/TypedEntry.h"
#include <QLineEdit>
#include <QPushButton>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quill {

namespace {
const QString kHelpTopic = QStringLiteral("/Donations/Entering_one-off_donations");
} // namespace

frmNewOneOff::frmNewOneOff(Session &s, QWidget *parent)
    : QDialog(parent), m_s(s), m_window(new WindowSkeleton(s, this, kHelpTopic))
{
    m_window->frame(QStringLiteral("frmNewOneOff"), kOneOffCaption, WindowSkeleton::TitleAndClose);

    QFont larger = font();
    larger.setPointSizeF(9.75);
    auto *intro =
        new QLabel(QStringLiteral("Enter full donor details, or enter surname and / or postcode and press Find"), this);
    intro->setFont(larger);

    auto *grid = new QGridLayout;
    FormRows rows(this, grid);
    m_names = AddNameAddressRows(s, rows, QStringLiteral("Reference"));
    // The reference box is written only through showForm, from a found donor or from the form
    // after saving; the user cannot type in it.
    m_names.txtReference->setEnabled(false);
    m_names.txtTitle->setMaxLength(10);
    m_names.txtFirstNames->setMaxLength(32);
    // Beside the town and the postcode, and reached by Tab after each.
    chkDuplicate = new QCheckBox(QStringLiteral("Check for &duplicate donor"), this);
    chkDuplicate->setObjectName(QStringLiteral("chkDuplicate"));
    chkDuplicate->setAccessibleName(QStringLiteral("Check for duplicate donor"));
    chkDuplicate->setChecked(true);
    grid->addWidget(chkDuplicate, m_names.townRow, 2);
    cmdFind = NamedButton(this, QStringLiteral("cmdFind"), QStringLiteral("Find"));
    cmdFind->setText(QStringLiteral("&Find"));
    grid->addWidget(cmdFind, m_names.postCodeRow, 2);
    // These calls put the check box right after the town box and Find right after the postcode box
    // in the Tab chain; otherwise both would follow the order in which the widgets were created.
    setTabOrder(m_names.txtTown, chkDuplicate);
    setTabOrder(m_names.txtPostCode, cmdFind);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    // rows.skip() gives a grid row of its own to the rule and to the heading, each spanning all
    // three columns; the rows.box calls that follow continue below them.
    grid->addWidget(line, rows.skip(), 0, 1, 3);
    auto *donationLabel = new QLabel(QStringLiteral("Enter date, amount etc. of donation"), this);
    donationLabel->setFont(larger);
    grid->addWidget(donationLabel, rows.skip(), 0, 1, 3);
    txtDate = rows.box(QStringLiteral("txtDate"), QStringLiteral("Date &of donation"));
    txtDonationReference = rows.box(QStringLiteral("txtDonationReference"), QStringLiteral("Donation &Reference"));
    txtFund = rows.box(QStringLiteral("txtFund"), QStringLiteral("Fu&nd"), {.maxLength = 32});
    txtAmount = rows.box(QStringLiteral("txtAmount"), QStringLiteral("A&mount"));

    cmdSave = NamedButton(this, QStringLiteral("cmdSave"), QStringLiteral("Save"));
    cmdSave->setText(QStringLiteral("&Save"));
    cmdCancel = NamedButton(this, QStringLiteral("cmdCancel"), QStringLiteral("Clear"));
    cmdCancel->setText(QStringLiteral("&Clear"));
    cmdExit = NamedButton(this, QStringLiteral("cmdExit"), QStringLiteral("Exit"));
    cmdExit->setText(QStringLiteral("E&xit"));
    cmdHelp = NamedButton(this, QStringLiteral("cmdHelp"), QStringLiteral("Help"));
    cmdHelp->setText(QStringLiteral("&Help"));
    // No button becomes the default when it has the focus, so Enter in a box does not press Find
    // or Save.
    for (QPushButton *b : {cmdFind, cmdSave, cmdCancel, cmdExit, cmdHelp})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {cmdSave, cmdCancel, cmdExit, cmdHelp})
        buttons->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    WatchNames(m_window, m_names, {m_names.txtTitle, m_names.txtFirstNames, m_names.txtSalutation, m_names.txtTown});
    m_window->lostFocus(txtDate, [this] { dateLostFocus(); });
    m_window->lostFocus(txtAmount, [this] { amountLostFocus(); });
    m_window->lostFocus(txtFund, [this] { fundLostFocus(); });
    m_window->command(cmdFind, [this] { findClicked(); });
    m_window->command(cmdSave, [this] { saveClicked(); });
    m_window->command(cmdCancel, [this] { clearClicked(); });
    // Exit only accepts the dialog; ShowNewOneOff does not look at the result.
    m_window->command(cmdExit, [this] { accept(); });
    m_window->helpCommand(cmdHelp);
}

void frmNewOneOff::dateLostFocus()
{
    txtDate->setText(DonationDateText(m_s, txtDate->text()));
}

void frmNewOneOff::amountLostFocus()
{
    txtAmount->setText(DonationAmountText(m_s, txtAmount->text()));
}

void frmNewOneOff::fundLostFocus()
{
    // This window gives an empty fund the fixed name, not the default fund option.
    if (txtFund->text().isEmpty())
        txtFund->setText(kOneOffBlankFund);
    txtFund->setText(CheckFund(m_s, this, txtFund->text()));
}

OneOffForm frmNewOneOff::gather() const
{
    OneOffForm f;
    f.reference = m_names.txtReference->text();
    // f.text holds the name and address texts as one list; findClicked empties each entry before
    // it loads a donor into them.
    f.text = m_names.texts();
    f.checkDuplicate = chkDuplicate->isChecked();
    f.date = txtDate->text();
    f.donationReference = txtDonationReference->text();
    f.fund = txtFund->text();
    f.amount = txtAmount->text();
    return f;
}

void frmNewOneOff::showForm(const OneOffForm &f)
{
    m_names.txtReference->setText(f.reference);
    m_names.show(f.text);
    txtDate->setText(f.date);
    txtDonationReference->setText(f.donationReference);
    txtFund->setText(f.fund);
    txtAmount->setText(f.amount);
}

void frmNewOneOff::findClicked()
{
    const QString surname = m_names.txtSurname->text();
    const QString postcode = m_names.txtPostCode->text();
    const qint32 chosen = FindDonorFor(m_s, this, &surname, &postcode);
    // A negative result means the find window was cancelled, and the form is left untouched.
    if (chosen < 0)
        return;
    const auto donor = LoadDonor(m_s.Db, chosen);
    if (!donor) {
        m_s.prompter->message(QStringLiteral("Unexpected error"), Prompter::Icon::Exclamation);
        return;
    }
    // The form starts from the current boxes, so the date, donation reference, fund and amount
    // typed so far survive. Only the donor reference and the name and address texts are emptied
    // before ShowDonorRecord fills them from the record.
    OneOffForm f = gather();
    f.reference.clear();
    for (QString &t : f.text)
        t.clear();
    ShowDonorRecord(*donor, f);
    showForm(f);
}

void frmNewOneOff::saveClicked()
{
    OneOffForm f = gather();
    SaveOneOff(m_s, f);
    // Whatever SaveOneOff leaves in f is shown again, so the window shows the form as it stands
    // after the save.
    showForm(f);
}

void frmNewOneOff::clearClicked()
{
    // A default-built form empties every box that showForm writes; the duplicate check box is not
    // part of showForm and keeps its state.
    OneOffForm f;
    showForm(f);
}

void ShowNewOneOff(Session &s, QWidget *parent)
{
    // The window is a local object, built anew and destroyed on each call, so nothing typed
    // survives from one opening to the next.
    frmNewOneOff w(s, parent);
    w.exec();
}

} // namespace quill
