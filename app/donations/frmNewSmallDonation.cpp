/*
 * Gathers one aggregated small donation (details, fund, date range, amount) and saves it as a new
 * row or over the row numbered Number, depending on Inserting. The constructor builds the boxes
 * and buttons and wires each box's lost-focus handler to replace the typed text with the engine's
 * normalised form. load runs at every showing: it clears the boxes and, when amending, fills them
 * from the stored row. OK passes the boxes' texts to SaveSmallDonation. Inserting and Number must
 * be set before the dialog is shown, as ShowNewSmallDonation does.
 */
#include "app/donations/frmNewSmallDonation.h"
#include "app/admin/CheckFund.h"
#include "app/base/Controls.h"
#include "app/base/WindowSkeleton.h"
#include "engine/claims/ScheduleChecks.h"
#include "engine/core/Dates.h"
#include "engine/core/Session.h"
#include "engine/donations/SmallDonations.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quill {

namespace {
const QString kHelpTopic = QStringLiteral("/Donations/Aggregated_Small_Donations");
} // namespace

frmNewSmallDonation::frmNewSmallDonation(Session &s, QWidget *parent)
    : QDialog(parent), m_s(s), m_window(new WindowSkeleton(s, this, kHelpTopic))
{
    // No minimise or maximise button.
    m_window->frame(QStringLiteral("frmNewSmallDonation"), kCaption, WindowSkeleton::TitleAndClose);

    auto *grid = new QGridLayout;
    int row = 0;
    // Adds one label and box pair on the next grid row; the label's name swaps the box name's
    // first three letters for "lbl", so "txtFund" gives "lblFund". Because row is incremented
    // after the box is placed, row - 1 is always the row just added.
    auto addRow = [&](const QString &name, const QString &label, QLineEdit *&box) {
        box = NamedBox(this, name, PlainText(label));
        grid->addWidget(NamedLabel(this, QStringLiteral("lbl") + name.mid(3), label, box), row, 0);
        grid->addWidget(box, row++, 1);
    };
    addRow(QStringLiteral("txtDetails"), QStringLiteral("&Details"), txtDetails);
    auto *note = new QLabel(QStringLiteral("(max. 35 characters)"), this);
    note->setObjectName(QStringLiteral("lblDetailsNote"));
    // After the Details row is added, row is 1, so row - 1 puts the note in column 2 of that same
    // row.
    grid->addWidget(note, row - 1, 2);
    addRow(QStringLiteral("txtFund"), QStringLiteral("&Fund"), txtFund);
    addRow(QStringLiteral("txtDateFrom"), QStringLiteral("Date f&rom"), txtDateFrom);
    addRow(QStringLiteral("txtDateTo"), QStringLiteral("Date &to"), txtDateTo);
    addRow(QStringLiteral("txtAmount"), QStringLiteral("&Amount"), txtAmount);
    grid->setColumnStretch(1, 1);

    // Typing stops at the column's width; a pasted text is cut to it as well.
    txtDetails->setMaxLength(kSmallDetailsWidth);
    // Keeps the box about 40 average characters wide, whatever its length limit.
    txtDetails->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
    // A fund is typed and matched by its whole name, as in every other window; the row keeps
    // the part its column holds.
    txtFund->setMaxLength(32);
    txtAmount->setAlignment(Qt::AlignRight);
    SetTip(txtDateFrom, QStringLiteral("Enter the date of the earliest donation in this group"));
    SetTip(txtDateTo, QStringLiteral("Enter the date of the last donation in this group"));

    cmdOK = NamedButton(this, QStringLiteral("cmdOK"), QStringLiteral("&OK"));
    cmdCancel = NamedButton(this, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"));
    cmdExit = NamedButton(this, QStringLiteral("cmdExit"), QStringLiteral("E&xit"));
    cmdHelp = NamedButton(this, QStringLiteral("cmdHelp"), QStringLiteral("&Help"));
    // Enter anywhere in the dialog presses OK.
    cmdOK->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {cmdOK, cmdCancel, cmdExit, cmdHelp})
        buttons->addWidget(b);

    // The per-gift limit, where the gifts are grouped: the schedule's checks cannot see the
    // gifts inside a total.
    auto *lblGiftLimit = NamedLabel(this, QStringLiteral("lblGiftLimit"), QString());
    lblGiftLimit->setWordWrap(true);
    // The limit is read from the database when the window's run executes this, and the note shows
    // the text made from it.
    m_window->run(
        [this, lblGiftLimit] { lblGiftLimit->setText(AggregatedGiftLimitNote(AggregatedGiftLimit(m_s.Db))); });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(lblGiftLimit);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    m_window->lostFocus(txtFund, [this] { fundLostFocus(); });
    // Each date box, on losing focus, shows whatever SmallDonationDateLeft makes of its text; the
    // amount box works the same way with SmallDonationAmountLeft.
    m_window->lostFocus(txtDateFrom, [this] { txtDateFrom->setText(SmallDonationDateLeft(m_s, txtDateFrom->text())); });
    m_window->lostFocus(txtDateTo, [this] { txtDateTo->setText(SmallDonationDateLeft(m_s, txtDateTo->text())); });
    m_window->lostFocus(txtAmount, [this] { txtAmount->setText(SmallDonationAmountLeft(m_s, txtAmount->text())); });
    m_window->command(cmdOK, [this] { okClicked(); });
    m_window->command(cmdCancel, [this] { cancelClicked(); });
    // Exit always rejects, but load shows it only while inserting, where Cancel clears the boxes
    // instead of closing.
    m_window->command(cmdExit, [this] { QDialog::reject(); });
    m_window->helpCommand(cmdHelp);

    // Tab as laid out: the boxes top to bottom, then the buttons.
    setTabOrder(txtDetails, txtFund);
    setTabOrder(txtFund, txtDateFrom);
    setTabOrder(txtDateFrom, txtDateTo);
    setTabOrder(txtDateTo, txtAmount);
    setTabOrder(txtAmount, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    setTabOrder(cmdCancel, cmdExit);
    setTabOrder(cmdExit, cmdHelp);
    // load runs at every showing, so the boxes never carry over text from an earlier showing.
    m_window->activated([this] { load(); }, Showings::Every);
}

void frmNewSmallDonation::load()
{
    cmdExit->setVisible(Inserting);
    // Clearing comes first, so a Number with no stored row leaves all five boxes empty rather than
    // stale.
    ClearAggregateFields();
    if (!Inserting) {
        if (const std::optional<SmallDonation> row = ReadSmallDonation(m_s.Db, Number)) {
            txtDetails->setText(row->details);
            txtFund->setText(SmallDonationFundShown(m_s.Db, row->fund));
            txtDateFrom->setText(FormatDate(row->dateFrom, m_s.DefaultDateFormat));
            txtDateTo->setText(FormatDate(row->dateTo, m_s.DefaultDateFormat));
            txtAmount->setText(row->amount.format());
        }
    }
    txtDetails->setFocus(Qt::OtherFocusReason);
}

void frmNewSmallDonation::ClearAggregateFields()
{
    for (QLineEdit *box : {txtDetails, txtFund, txtDateFrom, txtDateTo, txtAmount})
        box->clear();
}

void frmNewSmallDonation::fundLostFocus()
{
    // An empty fund box falls back to the session's default fund name; the box then shows whatever
    // CheckFund returns for that name.
    const QString fund = txtFund->text().isEmpty() ? m_s.DefaultFundName : txtFund->text();
    txtFund->setText(CheckFund(m_s, this, fund));
}

void frmNewSmallDonation::okClicked()
{
    const SmallDonationEntry entry{txtDetails->text(), txtFund->text(), txtDateFrom->text(), txtDateTo->text(),
                                   txtAmount->text()};
    // A failed save returns at once, leaving every box as typed so the entry can be corrected.
    if (!SaveSmallDonation(m_s, entry, Inserting ? std::nullopt : std::optional<qint32>(Number)))
        return;
    if (Inserting) {
        // Ready for the next group; no message confirms the save.
        ClearAggregateFields();
        txtDetails->setFocus(Qt::OtherFocusReason);
    } else {
        accept();
    }
}

void frmNewSmallDonation::cancelClicked()
{
    // While inserting, Cancel only abandons the current entry; the dialog stays open for the next
    // one.
    if (Inserting) {
        ClearAggregateFields();
        txtDetails->setFocus(Qt::OtherFocusReason);
    } else {
        QDialog::reject();
    }
}

void ShowNewSmallDonation(Session &s, QWidget *parent)
{
    // The dialog lives on the stack for one modal run, set up to create new rows.
    frmNewSmallDonation w(s, parent);
    w.Inserting = true;
    w.Number = -1;
    w.exec();
}

} // namespace quill
