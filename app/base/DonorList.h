#pragma once
#include "engine/donors/DonorList.h"
#include <QAbstractListModel>
#include <QFont>
#include <optional>
#include <vector>

class QListView;

namespace quill {

class Database;
struct Session;

// The donor lines of a donor list, with each line's donor number as its item data
// (Qt::UserRole). A model rather than one item per line, and one that holds only the donor
// numbers in the list's order: a line's text is read and built when the view first asks for
// it, a page of lines at a time, and kept. A register of 100,000 donors shows at once.
class DonorListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Lines made beforehand (a short list, such as the find window's).
    void setLines(std::vector<DonorListLine> lines);
    // The donors of db in this order, their lines read from db when first shown.
    void setDonors(Database &db, std::vector<qint32> numbers);
    qint32 donorAt(int row) const;

    // What the list was last filled with, so that a refill can be left out when nothing
    // it shows can have changed.
    struct Filling {
        int mode = 0;
        QString sortOrder;
        QString donorChanges;
        bool operator==(const Filling &) const = default;
    };
    std::optional<Filling> filling;

    static constexpr int kPageSize = 128;

private:
    void loadPage(size_t page) const;

    std::vector<qint32> m_numbers;
    Database *m_db = nullptr;
    // The lines read so far, and which pages of them have been read.
    mutable std::vector<QString> m_texts;
    mutable std::vector<bool> m_pageRead;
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
// The same, but only when the list may show something else now: another mode or order, or a
// donor added, changed or deleted since it was filled. Otherwise the list, its selection and
// its scrolling stay as they are. True when it was filled.
bool RefreshDonorList(QListView *list, Session &s, int mode);

// The donor number of the list's selected line, or nothing when no line is selected.
std::optional<qint32> SelectedDonor(const QListView *list);

} // namespace quill
