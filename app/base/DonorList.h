#pragma once
#include "app/base/LineList.h"
#include "engine/donors/DonorList.h"
#include <optional>
#include <vector>

class QListView;

namespace quill {

class Database;
struct Session;

// The donor lines of a donor list, with each line's donor number as its item data
// (Qt::UserRole): the keyed line model over the donor numbers in the list's order, each page of
// lines read in one statement when the view first shows it. A register of 100,000 donors shows
// at once.
class DonorListModel : public KeyedLineModel {
    Q_OBJECT
public:
    using KeyedLineModel::KeyedLineModel;

    // Lines made beforehand (a short list, such as the find window's).
    void setLines(std::vector<DonorListLine> lines);
    // The donors of db in this order, their lines read from db when first shown.
    void setDonors(Database &db, std::vector<qint32> numbers);
    qint32 donorAt(int row) const { return keyAt(row); }

    // What the list was last filled with, so that a refill can be left out when nothing
    // it shows can have changed.
    struct Filling {
        int mode = 0;
        QString sortOrder;
        QString donorChanges;
        bool operator==(const Filling &) const = default;
    };
    std::optional<Filling> filling;
};

// The list's DonorListModel, given to it on first use.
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
