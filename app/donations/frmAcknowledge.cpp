#include "app/donations/frmAcknowledge.h"
#include "app/base/Controls.h"
#include "app/base/DonorList.h"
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

int UnacknowledgedModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_numbers.size());
}

QVariant UnacknowledgedModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || size_t(index.row()) >= m_numbers.size())
        return {};
    const qint32 number = m_numbers[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
        auto it = m_lines.constFind(number);
        if (it == m_lines.constEnd()) {
            QString line;
            // A row that cannot be read shows empty rather than stopping the painting of the list.
            try {
                line = AcknowledgeLine(m_s, number);
            } catch (const std::exception &) {
            }
            it = m_lines.insert(number, line);
        }
        return *it;
    }
    case Qt::UserRole: return number;
    default: return {};
    }
}

void UnacknowledgedModel::setNumbers(std::vector<qint32> numbers)
{
    beginResetModel();
    m_numbers = std::move(numbers);
    m_lines.clear();
    endResetModel();
}

frmAcknowledge::frmAcknowledge(Session &s, QWidget *parent)
    : QDialog(parent), m_s(s), m_window(new WindowSkeleton(s, this, QStringLiteral("/Donations/Acknowledge_Donations")))
{
    m_window->frame(QStringLiteral("frmAcknowledge"), kCaption);

    lstDonations = new QListView(this);
    lstDonations->setObjectName(QStringLiteral("lstDonations"));
    lstDonations->setAccessibleName(QStringLiteral("Donations"));
    m_model = new UnacknowledgedModel(s, lstDonations);
    lstDonations->setModel(m_model);
    lstDonations->setUniformItemSizes(true);
    lstDonations->setFont(ListFont());
    lstDonations->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Each click selects or deselects one line; Space does the same from the keyboard.
    lstDonations->setSelectionMode(QAbstractItemView::MultiSelection);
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
    m_model->setNumbers(UnacknowledgedDonations(m_s.Db));
}

void frmAcknowledge::okClicked()
{
    QModelIndexList rows = lstDonations->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QList<qint32> chosen;
    chosen.reserve(rows.size());
    for (const QModelIndex &i : rows)
        chosen << i.data(Qt::UserRole).toInt();
    if (AcknowledgeDonations(m_s, chosen))
        RefreshUnacknowledged();
}

void ShowAcknowledge(Session &s, QWidget *parent)
{
    OwnedWindow<frmAcknowledge> w(s, parent);
    w->exec();
}

} // namespace quill
