#include "app/base/DonorList.h"
#include "engine/core/Session.h"
#include <QItemSelectionModel>
#include <QListView>

namespace quill {

int DonorListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant DonorListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || size_t(index.row()) >= m_lines.size())
        return {};
    const DonorListLine &line = m_lines[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return line.text;
    case Qt::UserRole: return line.donorNumber;
    default: return {};
    }
}

void DonorListModel::setLines(std::vector<DonorListLine> lines)
{
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
}

qint32 DonorListModel::donorAt(int row) const
{
    return row >= 0 && size_t(row) < m_lines.size() ? m_lines[size_t(row)].donorNumber : 0;
}

QFont ListFont()
{
    QFont f(QStringLiteral("Courier New"));
    f.setPointSizeF(8.25);
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    return f;
}

DonorListModel *DonorListModelOf(QListView *list)
{
    auto *model = qobject_cast<DonorListModel *>(list->model());
    if (!model) {
        model = new DonorListModel(list);
        list->setModel(model);
        list->setUniformItemSizes(true);
        list->setFont(ListFont());
    }
    return model;
}

void FillDonorList(QListView *list, Session &s, int mode)
{
    DonorListModelOf(list)->setLines(DonorListLines(s.Db, mode, s.SortOrder));
}

std::optional<qint32> SelectedDonor(const QListView *list)
{
    const auto *model = qobject_cast<const DonorListModel *>(list->model());
    if (!model || !list->selectionModel())
        return std::nullopt;
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    return model->donorAt(rows.constFirst().row());
}

} // namespace quill
