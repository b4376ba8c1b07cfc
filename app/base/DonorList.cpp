#include "app/base/DonorList.h"
#include "engine/core/Database.h"
#include "engine/core/Session.h"
#include <QItemSelectionModel>
#include <QListView>

namespace quill {

int DonorListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_numbers.size());
}

void DonorListModel::loadPage(size_t page) const
{
    const size_t first = page * kPageSize;
    const size_t count = std::min<size_t>(kPageSize, m_numbers.size() - first);
    // The database is closed for a moment around a file copy, and a message box shown then
    // may repaint the list: the page is read when it is next asked for.
    if (!m_db || !m_db->isOpen())
        return;
    try {
        std::vector<QString> texts = DonorListTexts(*m_db, m_numbers.data() + first, count);
        for (size_t i = 0; i < count; ++i)
            m_texts[first + i] = std::move(texts[i]);
        m_pageRead[page] = true;
    } catch (const DbError &) {
        // Painting cannot report a failure; the line stays empty and is read again next time.
    }
}

QVariant DonorListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || size_t(index.row()) >= m_numbers.size())
        return {};
    const size_t row = size_t(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (const size_t page = row / kPageSize; !m_pageRead[page])
            loadPage(page);
        return m_texts[row];
    case Qt::UserRole: return m_numbers[row];
    default: return {};
    }
}

void DonorListModel::setLines(std::vector<DonorListLine> lines)
{
    beginResetModel();
    filling.reset();
    m_db = nullptr;
    m_numbers.clear();
    m_numbers.reserve(lines.size());
    m_texts.clear();
    m_texts.reserve(lines.size());
    for (DonorListLine &l : lines) {
        m_numbers.push_back(l.donorNumber);
        m_texts.push_back(std::move(l.text));
    }
    m_pageRead.assign((m_numbers.size() + kPageSize - 1) / kPageSize, true);
    endResetModel();
}

void DonorListModel::setDonors(Database &db, std::vector<qint32> numbers)
{
    beginResetModel();
    filling.reset();
    m_db = &db;
    m_numbers = std::move(numbers);
    m_texts.assign(m_numbers.size(), QString());
    m_pageRead.assign((m_numbers.size() + kPageSize - 1) / kPageSize, false);
    endResetModel();
}

qint32 DonorListModel::donorAt(int row) const
{
    return row >= 0 && size_t(row) < m_numbers.size() ? m_numbers[size_t(row)] : 0;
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
    DonorListModel *model = DonorListModelOf(list);
    // Marked before the numbers are read: a change made in between shows as a change next time.
    const std::optional<QString> mark = DonorChangeMark(s.Db);
    model->setDonors(s.Db, DonorListNumbers(s.Db, mode, s.SortOrder));
    if (mark)
        model->filling = DonorListModel::Filling{mode, s.SortOrder, *mark};
}

bool RefreshDonorList(QListView *list, Session &s, int mode)
{
    DonorListModel *model = DonorListModelOf(list);
    if (model->filling) {
        const std::optional<QString> mark = DonorChangeMark(s.Db);
        if (mark && *model->filling == DonorListModel::Filling{mode, s.SortOrder, *mark})
            return false;
    }
    FillDonorList(list, s, mode);
    return true;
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
