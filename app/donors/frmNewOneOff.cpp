#include "app/donors/frmNewOneOff.h"
#include "app/admin/CheckFund.h"
#include "app/base/Controls.h"
#include "app/base/WindowSkeleton.h"
#include "app/donors/frmFindDonor.h"
#include "engine/core/Session.h"
#include "engine/core/TypedEntry.h"
#include <QLineEdit>
#include <QPushButton>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace quill {

namespace {
const QString kHelpTopic = QStringLiteral("/Donations/Entering_one-off_donations");

// Turns a to z typed into the post code box into capitals as they are typed.
class UpperCaseKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *box = qobject_cast<QLineEdit *>(watched);
        const QString text = static_cast<QKeyEvent *>(event)->text();
        if (!box || text.size() != 1 || text[0] < u'a' || text[0] > u'z')
            return false;
        if (box->text().size() < box->maxLength() || box->hasSelectedText())
            box->insert(text.toUpper());
        return true;
    }
};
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
    int row = 0;
    auto addRow = [&](const QString &label, QLineEdit *box) {
        auto *l = new QLabel(label, this);
        l->setBuddy(box);
        grid->addWidget(l, row, 0);
        grid->addWidget(box, row++, 1);
    };
    txtReference = NamedBox(this, QStringLiteral("txtReference"), QStringLiteral("Reference"));
    txtReference->setEnabled(false);
    addRow(QStringLiteral("Reference"), txtReference);
    txtTitle = NamedBox(this, QStringLiteral("txtTitle"), QStringLiteral("Title"));
    addRow(QStringLiteral("&Title"), txtTitle);
    txtSurname = NamedBox(this, QStringLiteral("txtSurname"), QStringLiteral("Surname"));
    addRow(QStringLiteral("S&urname"), txtSurname);
    txtFirstNames = NamedBox(this, QStringLiteral("txtFirstNames"), QStringLiteral("First Name(s)"));
    addRow(QStringLiteral("F&irst Name(s)"), txtFirstNames);
    txtSalutation = NamedBox(this, QStringLiteral("txtSalutation"), QStringLiteral("Salutation"));
    addRow(QStringLiteral("Sa&lutation"), txtSalutation);
    txtAddress1 = NamedBox(this, QStringLiteral("txtAddress1"), QStringLiteral("Address"));
    addRow(QStringLiteral("&Address"), txtAddress1);
    txtAddress2 = NamedBox(this, QStringLiteral("txtAddress2"), QStringLiteral("Address line 2"));
    grid->addWidget(txtAddress2, row++, 1);
    txtAddress3 = NamedBox(this, QStringLiteral("txtAddress3"), QStringLiteral("Address line 3"));
    grid->addWidget(txtAddress3, row++, 1);
    txtTown = NamedBox(this, QStringLiteral("txtTown"), QStringLiteral("Town / County"));
    addRow(QStringLiteral("Town / Count&y"), txtTown);
    chkDuplicate = new QCheckBox(QStringLiteral("Check for &duplicate donor"), this);
    chkDuplicate->setObjectName(QStringLiteral("chkDuplicate"));
    chkDuplicate->setAccessibleName(QStringLiteral("Check for duplicate donor"));
    chkDuplicate->setChecked(true);
    grid->addWidget(chkDuplicate, row - 1, 2);
    txtPostCode = NamedBox(this, QStringLiteral("txtPostCode"), QStringLiteral("PostCode"));
    txtPostCode->setToolTip(QStringLiteral("The Inland Revenue require a postcode to be recorded for all donors"));
    addRow(QStringLiteral("&PostCode"), txtPostCode);
    cmdFind = NamedButton(this, QStringLiteral("cmdFind"), QStringLiteral("Find"));
    cmdFind->setText(QStringLiteral("&Find"));
    grid->addWidget(cmdFind, row - 1, 2);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    grid->addWidget(line, row++, 0, 1, 3);
    auto *donationLabel = new QLabel(QStringLiteral("Enter date, amount etc. of donation"), this);
    donationLabel->setFont(larger);
    grid->addWidget(donationLabel, row++, 0, 1, 3);
    txtDate = NamedBox(this, QStringLiteral("txtDate"), QStringLiteral("Date of donation"));
    addRow(QStringLiteral("Date &of donation"), txtDate);
    txtDonationReference = NamedBox(this, QStringLiteral("txtDonationReference"), QStringLiteral("Donation Reference"));
    addRow(QStringLiteral("Donation &Reference"), txtDonationReference);
    txtFund = NamedBox(this, QStringLiteral("txtFund"), QStringLiteral("Fund"));
    addRow(QStringLiteral("Fu&nd"), txtFund);
    txtAmount = NamedBox(this, QStringLiteral("txtAmount"), QStringLiteral("Amount"));
    addRow(QStringLiteral("A&mount"), txtAmount);

    cmdSave = NamedButton(this, QStringLiteral("cmdSave"), QStringLiteral("Save"));
    cmdSave->setText(QStringLiteral("&Save"));
    cmdCancel = NamedButton(this, QStringLiteral("cmdCancel"), QStringLiteral("Clear"));
    cmdCancel->setText(QStringLiteral("&Clear"));
    cmdExit = NamedButton(this, QStringLiteral("cmdExit"), QStringLiteral("Exit"));
    cmdExit->setText(QStringLiteral("E&xit"));
    cmdHelp = NamedButton(this, QStringLiteral("cmdHelp"), QStringLiteral("Help"));
    cmdHelp->setText(QStringLiteral("&Help"));
    for (QPushButton *b : {cmdFind, cmdSave, cmdCancel, cmdExit, cmdHelp})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {cmdSave, cmdCancel, cmdExit, cmdHelp})
        buttons->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    txtPostCode->setMaxLength(10);
    txtPostCode->installEventFilter(new UpperCaseKeys(this));
    txtTown->setMaxLength(m_s.TownWidth);
    txtFund->setMaxLength(32);
    txtSalutation->setMaxLength(255); // the [Salutation] column's width
    txtTitle->setMaxLength(10);
    txtSurname->setMaxLength(35);
    txtFirstNames->setMaxLength(32);

    for (QLineEdit *box : {txtTitle, txtFirstNames, txtSalutation, txtTown})
        m_window->lostFocus(box, [this, box] { capitalise(box); });
    m_window->lostFocus(txtSurname, [this] {
        capitalise(txtSurname);
        if (txtSalutation->text().isEmpty())
            txtSalutation->setText(txtTitle->text() + u' ' + txtSurname->text());
    });
    m_window->lostFocus(txtDate, [this] { dateLostFocus(); });
    m_window->lostFocus(txtAmount, [this] { amountLostFocus(); });
    m_window->lostFocus(txtFund, [this] { fundLostFocus(); });
    m_window->command(cmdFind, [this] { findClicked(); });
    m_window->command(cmdSave, [this] { saveClicked(); });
    m_window->command(cmdCancel, [this] { clearClicked(); });
    m_window->command(cmdExit, [this] { accept(); });
    m_window->helpCommand(cmdHelp);
}

void frmNewOneOff::capitalise(QLineEdit *box)
{
    if (m_s.Capitalisation != 0)
        box->setText(CapitaliseWords(box->text()));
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
    f.reference = txtReference->text();
    const QLineEdit *boxes[] = {txtTitle,    txtSurname,  txtFirstNames, txtSalutation, txtAddress1,
                                txtAddress2, txtAddress3, txtTown,       txtPostCode};
    for (int i = 0; i < DonorRecord::TextCount; ++i)
        f.text[i] = boxes[i]->text();
    f.checkDuplicate = chkDuplicate->isChecked();
    f.date = txtDate->text();
    f.donationReference = txtDonationReference->text();
    f.fund = txtFund->text();
    f.amount = txtAmount->text();
    return f;
}

void frmNewOneOff::showForm(const OneOffForm &f)
{
    txtReference->setText(f.reference);
    QLineEdit *boxes[] = {txtTitle,    txtSurname,  txtFirstNames, txtSalutation, txtAddress1,
                          txtAddress2, txtAddress3, txtTown,       txtPostCode};
    for (int i = 0; i < DonorRecord::TextCount; ++i)
        boxes[i]->setText(f.text[i]);
    txtDate->setText(f.date);
    txtDonationReference->setText(f.donationReference);
    txtFund->setText(f.fund);
    txtAmount->setText(f.amount);
}

void frmNewOneOff::findClicked()
{
    const QString surname = txtSurname->text();
    const QString postcode = txtPostCode->text();
    const qint32 chosen = FindDonorFor(m_s, this, &surname, &postcode);
    if (chosen < 0)
        return;
    const auto donor = LoadDonor(m_s.Db, chosen);
    if (!donor) {
        m_s.prompter->message(QStringLiteral("Unexpected error"), Prompter::Icon::Exclamation);
        return;
    }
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
    showForm(f);
}

void frmNewOneOff::clearClicked()
{
    OneOffForm f;
    showForm(f);
}

void ShowNewOneOff(Session &s, QWidget *parent)
{
    frmNewOneOff w(s, parent);
    w.exec();
}

} // namespace quill
