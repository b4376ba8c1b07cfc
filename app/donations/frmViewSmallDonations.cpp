/*
 * Shows the aggregated small donations in a single-selection list, with a plain-text heading label
 * above it in the same fixed-pitch font. Each line's text comes from SmallDonationLines, and the
 * item carries its donation number in Qt::UserRole, so the selection maps back to a donation
 * without parsing the text. The list's pop-up menu, opened by right click or from the keyboard,
 * sends that number to the engine's amend and delete checks. After a change the list is rebuilt.
 */
#include "app/donations/frmViewSmallDonations.h"
#include "app/base/Controls.h"
#include "app/base/LineList.h"
#include "app/base/WindowSkeleton.h"
#include "app/donations/frmNewSmallDonation.h"
#include "engine/core/Dates.h"
#include "engine/core/Format.h"
#include "engine/core/Session.h"
#include "engine/donations/SmallDonations.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace quill {

namespace {
const QString kHelpTopic = QStringLiteral("/Donations/View_Aggregated_Donations");

// The column headings, over the columns of the list lines in the same fixed-pitch font.
QString Headings(const QString &dateFormat)
{
    // Each date column is as wide as a sample date in the user's format, plus two spaces of gap.
    // For example, a format giving 31/12/2000 is 10 characters, so each date column is 12 wide.
    const int date = int(FormatDate(QDate(2000, 12, 31), dateFormat).size()) + 2;
    // These widths have to stay in step with the layout of the list lines, or the headings drift
    // off their columns.
    return PadTo(QStringLiteral("Details"), 40) + PadTo(QStringLiteral("Fund"), 16) +
           PadTo(QStringLiteral("Date from"), date) + PadTo(QStringLiteral("Date to"), date) +
           QStringLiteral("Amount").rightJustified(12, u' ') + QStringLiteral(" Claimed?");
}
} // namespace

frmViewSmallDonations::frmViewSmallDonations(Session &s, QWidget *parent)
    : QDialog(parent), m_s(s), m_window(new WindowSkeleton(s, this, kHelpTopic))
{
    m_window->frame(QStringLiteral("frmViewSmallDonations"), kCaption);

    lstSmallDonations = NamedList(this, QStringLiteral("lstSmallDonations"), QStringLiteral("Aggregated donations"));
    lstSmallDonations->setFont(ListFont());
    lstSmallDonations->setSelectionMode(QAbstractItemView::SingleSelection);
    lstSmallDonations->setContextMenuPolicy(Qt::CustomContextMenu);
    SetTip(lstSmallDonations, kListTip);
    PopupFromKeyboard(lstSmallDonations);

    lblHeadings = new QLabel(this);
    lblHeadings->setObjectName(QStringLiteral("lblHeadings"));
    lblHeadings->setFont(ListFont());
    // The list's frame and margin, so the headings stand over their columns.
    lblHeadings->setContentsMargins(lstSmallDonations->frameWidth() + 3, 0, 0, 0);
    lblHeadings->setTextFormat(Qt::PlainText);

    cmdExit = NamedButton(this, QStringLiteral("cmdExit"), QStringLiteral("E&xit"));
    cmdHelp = NamedButton(this, QStringLiteral("cmdHelp"), QStringLiteral("&Help"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdExit);
    buttons->addWidget(cmdHelp);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblHeadings);
    layout->addWidget(lstSmallDonations, 1);
    layout->addLayout(buttons);
    // The width is sized for one full line of 40 + 16 + 12 + 12 + 12 + 9 = 101 characters,
    // measured with the wide letter M. That fits 12-character date columns. The extra 60 pixels
    // leave room for the frame and margins.
    const int lineWidth = QFontMetrics(ListFont()).horizontalAdvance(QString(40 + 16 + 12 + 12 + 12 + 9, u'M'));
    resize(lineWidth + 60, 380);

    mnuPopup = new QMenu(QStringLiteral("Popup"), this);
    mnuPopup->setObjectName(QStringLiteral("mnuPopup"));
    QAction *amend = mnuPopup->addAction(QStringLiteral("&Amend"));
    amend->setObjectName(QStringLiteral("mnuPopupAmend"));
    QAction *remove = mnuPopup->addAction(QStringLiteral("&Delete"));
    remove->setObjectName(QStringLiteral("mnuPopupDelete"));
    m_window->command(amend, [this] { amendClicked(); });
    m_window->command(remove, [this] { deleteClicked(); });
    // The list's own context-menu signal carries a position in viewport coordinates, which
    // showPopup maps to the screen.
    connect(lstSmallDonations, &QWidget::customContextMenuRequested, this, &frmViewSmallDonations::showPopup);

    m_window->command(cmdExit, [this] { QDialog::reject(); });
    m_window->helpCommand(cmdHelp);
    setTabOrder(lstSmallDonations, cmdExit);
    setTabOrder(cmdExit, cmdHelp);
    // The list is filled from the activation hook, not from the constructor.
    m_window->activated([this] { RefreshAggregates(); }, Showings::Every);
}

void frmViewSmallDonations::RefreshAggregates()
{
    // The date format is read again on each rebuild, so a changed setting reshapes the headings as
    // well as the lines.
    lblHeadings->setText(Headings(m_s.DefaultDateFormat));
    lstSmallDonations->clear();
    for (const SmallDonationLine &line : SmallDonationLines(m_s)) {
        auto *item = new QListWidgetItem(line.text, lstSmallDonations);
        // The donation number kept here is what selected() reads back.
        item->setData(Qt::UserRole, line.number);
    }
}

std::optional<qint32> frmViewSmallDonations::selected() const
{
    const QList<QListWidgetItem *> items = lstSmallDonations->selectedItems();
    // With nothing selected this gives nullopt, which is passed on as it is to
    // MayAmendSmallDonation or DeleteSmallDonation.
    if (items.isEmpty())
        return std::nullopt;
    // Single selection means the first item is the only one.
    return items.first()->data(Qt::UserRole).toInt();
}

void frmViewSmallDonations::showPopup(const QPoint &at)
{
    // exec blocks until the menu closes, and the chosen action runs through the command registered
    // in the constructor.
    mnuPopup->exec(lstSmallDonations->viewport()->mapToGlobal(at));
}

void frmViewSmallDonations::amendClicked()
{
    const std::optional<qint32> number = selected();
    // The number is dereferenced below only after this check has passed, so the check has to turn
    // down an empty selection.
    if (!MayAmendSmallDonation(m_s, number))
        return;
    frmNewSmallDonation w(m_s, this);
    w.Inserting = false;
    w.Number = *number;
    w.exec();
    // The list is rebuilt whatever the amend window did, since it may have saved a change.
    RefreshAggregates();
}

void frmViewSmallDonations::deleteClicked()
{
    // The list is rebuilt only when the engine reports that it deleted something.
    if (DeleteSmallDonation(m_s, selected()))
        RefreshAggregates();
}

void ShowSmallDonations(Session &s, QWidget *parent)
{
    frmViewSmallDonations w(s, parent);
    w.exec();
}

} // namespace quill
