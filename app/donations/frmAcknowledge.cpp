/*
 * Shows the unacknowledged donations as a multi-selection list and hands the chosen ones to
 * AcknowledgeDonations. The list is re-read from the database each time the window is activated
 * and after each successful acknowledgement, so lines already handled drop out.
 */
#include "app/donations/frmAcknowledge.h"
#include "app/base/Controls.h"
#include "app/base/LineList.h"
#include "app/base/WindowSkeleton.h"
#include "engine/core/Session.h"
#include "engine/donations/Acknowledge.h"
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace quill {

frmAcknowledge::frmAcknowledge(Session &s, QWidget *parent)
    : QDialog(parent), m_s(s), m_window(new WindowSkeleton(s, this, QStringLiteral("/Donations/Acknowledge_Donations")))
{
    m_window->frame(QStringLiteral("frmAcknowledge"), kCaption);

    // Each click selects or deselects one line; Space does the same from the keyboard.
    lstDonations = NamedLineList(this, QStringLiteral("lstDonations"), QStringLiteral("Donations"),
                                 QAbstractItemView::MultiSelection);
    m_model = new KeyedLineModel(lstDonations);
    lstDonations->setModel(m_model);
    SetTip(lstDonations, AcknowledgeText::ListTip);

    cmdOK = NamedButton(this, QStringLiteral("cmdOK"), QStringLiteral("&OK"));
    cmdExit = NamedButton(this, QStringLiteral("cmdExit"), QStringLiteral("E&xit"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdExit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lstDonations, 1);
    layout->addLayout(buttons);
    // The width is 98 'M' characters of the list font (20+5+12+14+30+12+5), plus 60 pixels; the
    // height is 420 pixels.
    const int lineWidth = QFontMetrics(ListFont()).horizontalAdvance(QString(20 + 5 + 12 + 14 + 30 + 12 + 5, u'M'));
    resize(lineWidth + 60, 420);

    m_window->command(cmdOK, [this] { okClicked(); });
    m_window->command(cmdExit, [this] { hide(); });
    setTabOrder(lstDonations, cmdOK);
    setTabOrder(cmdOK, cmdExit);
    // Each showing is an activation: the list is read afresh (donations come and go between
    // showings). Message boxes and the file dialog do not count.
    m_window->activated([this] { RefreshUnacknowledged(); }, Showings::Every);
}

void frmAcknowledge::RefreshUnacknowledged()
{
    // Each key from UnacknowledgedDonations becomes one line, with its text built by
    // AcknowledgeLine for that donation number.
    m_model->setKeys(m_s.Db, UnacknowledgedDonations(m_s.Db), KeyedLineModel::ByLine([this](qint32 donation, size_t) {
                         return AcknowledgeLine(m_s, donation);
                     }));
}

void frmAcknowledge::okClicked()
{
    QModelIndexList rows = lstDonations->selectionModel()->selectedRows();
    // Sorting by row hands the donation numbers over in list order, whatever order the selection
    // model reports them in.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QList<qint32> chosen;
    chosen.reserve(rows.size());
    for (const QModelIndex &i : rows)
        chosen << i.data(Qt::UserRole).toInt();
    // An empty selection still passes an empty list. The list is re-read only when
    // AcknowledgeDonations returns true.
    if (AcknowledgeDonations(m_s, chosen))
        RefreshUnacknowledged();
}

void ShowAcknowledge(Session &s, QWidget *parent)
{
    OwnedWindow<frmAcknowledge> w(s, parent);
    // exec runs the window modally, and Exit's hide ends the modal loop.
    w->exec();
}

} // namespace quill
