#pragma once
#include "engine/donors/DonorList.h"
#include <QAbstractListModel>
#include <QFont>
#include <vector>

class QListView;

namespace quill {

struct Session;

// The donor lines of a donor list, with each line's donor number as its item data
// (Qt::UserRole). A model rather than one item per line: a register of 100,000 donors
// refills in a fraction of a second.
class DonorListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void setLines(std::vector<DonorListLine> lines);
    qint32 donorAt(int row) const;

private:
    std::vector<DonorListLine> m_lines;
};

// The fixed-pitch font of the tabular lists ("Courier New" 8.25, which fontconfig gives as
// the metric-compatible Liberation Mono), so the columns line up.
QFont ListFont();

// The list's DonorListModel, given to it (with the list font and uniform line heights) on
// first use.
DonorListModel *DonorListModelOf(QListView *list);

// FillDonorList: empties list and fills it with the donor lines of mode (DonorListMode) in
// the session's SortOrder. The selection goes.
void FillDonorList(QListView *list, Session &s, int mode);

// The donor number of the list's selected line, or nothing when no line is selected.
std::optional<qint32> SelectedDonor(const QListView *list);

} // namespace quill
