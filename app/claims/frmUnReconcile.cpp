/*
 * Shows the claims returned by LoadClaims as fixed-pitch lines beneath column heads whose widths
 * are measured in characters of the list font. Each line carries its claim's date and number as
 * item data. OK reads that data from the selected line, passes it to UnReconcileClaim and reloads
 * the list when the call succeeds. Exit accepts the dialog and does nothing else. A claim with no
 * valid date is listed but cannot be selected.
 */
#include "app/claims/frmUnReconcile.h"
#include "app/base/Controls.h"
#include "app/base/WindowSkeleton.h"
#include "app/base/LineList.h"
#include "engine/claims/ClaimHistory.h"
#include "engine/core/Session.h"
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quill {

namespace {

// A column head over `chars` characters of the list.
QLabel *Head(QWidget *parent, const QString &name, const QString &text, int chars, Qt::Alignment align)
{
    auto *l = NamedLabel(parent, name, text);
    // The width is that of `chars` zeros in the list font, so a head of 10 covers as much as
    // "0000000000" does in the list below it.
    l->setFixedWidth(QFontMetrics(ListFont()).horizontalAdvance(QString(chars, u'0')));
    l->setAlignment(align | Qt::AlignBottom);
    l->setWordWrap(true);
    return l;
}

} // namespace

frmUnReconcile::frmUnReconcile(Session &s, QWidget *parent)
    : QDialog(parent), m_s(s), m_window(new WindowSkeleton(s, this))
{
    m_window->frame(QStringLiteral("frmUnReconcile"), QStringLiteral("UnReconcile"), WindowSkeleton::TitleAndClose);

    auto *notice = NamedLabel(this, QStringLiteral("lblNotice"), HistoryText::UnReconcileNotice);
    notice->setWordWrap(true);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    lstClaims = NamedList(this, QStringLiteral("lstClaims"), QString());
    lstClaims->setFont(ListFont());
    lstClaims->setSelectionMode(QAbstractItemView::SingleSelection);
    // The first head takes the access key that leads to the list.
    auto *headDay = Head(this, QStringLiteral("lblDateOfClaim"), QStringLiteral("&Date of claim"), 10, Qt::AlignLeft);
    headDay->setBuddy(lstClaims);
    lstClaims->setAccessibleName(QStringLiteral("Date of claim"));
    auto *headTotal = Head(this, QStringLiteral("lblTotal"), QStringLiteral("Total donations"), 12, Qt::AlignRight);
    auto *headFirst =
        Head(this, QStringLiteral("lblEarliest"), QStringLiteral("Earliest donation date"), 16, Qt::AlignRight);
    auto *headLast =
        Head(this, QStringLiteral("lblLatest"), QStringLiteral("Latest donation date"), 16, Qt::AlignRight);

    cmdOK = NamedButton(this, QStringLiteral("cmdOK"), QStringLiteral("&OK"));
    cmdExit = NamedButton(this, QStringLiteral("cmdExit"), QStringLiteral("E&xit"));

    auto *heads = new QHBoxLayout;
    heads->setSpacing(0);
    // The heads are indented by the list's frame width, plus a small pad, so that each one starts
    // above the text of its column rather than above the frame.
    heads->setContentsMargins(lstClaims->frameWidth() + 2, 0, 0, 0);
    for (QLabel *h : {headDay, headTotal, headFirst, headLast})
        heads->addWidget(h);
    heads->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdExit);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(notice);
    layout->addWidget(line);
    layout->addLayout(heads);
    layout->addWidget(lstClaims, 1);
    layout->addLayout(buttons);
    // The width covers the four columns, 10 + 12 + 16 + 16 characters, plus 4 more, which makes 58
    // zeros in the list font. Another 40 pixels are added for the window's margins.
    const int lineWidth = QFontMetrics(ListFont()).horizontalAdvance(QString(10 + 12 + 16 + 16 + 4, u'0'));
    resize(lineWidth + 40, 380);

    setTabOrder(lstClaims, cmdOK);
    setTabOrder(cmdOK, cmdExit);
    m_window->command(cmdOK, [this] { okClicked(); });
    m_window->command(cmdExit, [this] { accept(); });
    m_window->run([this] { LoadClaims(); });
}

void frmUnReconcile::LoadClaims()
{
    lstClaims->clear();
    // The name is qualified because the member function LoadClaims would otherwise hide the free
    // function of the same name.
    for (const Claim &c : quill::LoadClaims(m_s.Db)) {
        auto *item = new QListWidgetItem(c.AsString(m_s.DefaultDateFormat), lstClaims);
        // These two roles are what okClicked reads back: the date at UserRole and the claim number
        // at UserRole + 1.
        item->setData(Qt::UserRole, c.DateClaimed);
        item->setData(Qt::UserRole + 1, c.Number);
        // Claimed rows of an older file carry no day: there is no reconciliation to undo.
        if (!c.DateClaimed.isValid())
            item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
    }
}

void frmUnReconcile::okClicked()
{
    // With nothing selected, day stays empty and claim stays 0. UnReconcileClaim is still called
    // and is left to deal with the empty choice.
    std::optional<QDate> day;
    qint32 claim = 0;
    if (const QList<QListWidgetItem *> chosen = lstClaims->selectedItems(); !chosen.isEmpty()) {
        day = chosen.first()->data(Qt::UserRole).toDate();
        claim = chosen.first()->data(Qt::UserRole + 1).toInt();
    }
    // The list is reloaded only after a success, so after a failure the same line stays selected.
    if (UnReconcileClaim(m_s, day, claim))
        LoadClaims();
}

void ShowUnReconcile(Session &s, QWidget *parent)
{
    frmUnReconcile(s, parent).exec();
}

} // namespace quill
