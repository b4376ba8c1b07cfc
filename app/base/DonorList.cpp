/*
 * Puts donor lines into list views through a DonorListModel whose keys are donor numbers.
 * FillDonorList reads the donor change mark, loads the numbers for the mode and sort order through
 * setDonors, then records mode, order and mark as the model's filling. RefreshDonorList compares a
 * fresh filling with the stored one to decide whether to fill again.
 */
#include "app/base/DonorList.h"
#include "engine/core/Database.h"
#include "engine/core/Session.h"
#include <QItemSelectionModel>
#include <QListView>

namespace quill {

void DonorListModel::setLines(std::vector<DonorListLine> lines)
{
    // Lines given outright are tied to no mark, so a later RefreshDonorList always refills.
    filling.reset();
    std::vector<qint32> numbers;
    std::vector<QString> texts;
    numbers.reserve(lines.size());
    texts.reserve(lines.size());
    for (DonorListLine &l : lines) {
        numbers.push_back(l.donorNumber);
        texts.push_back(std::move(l.text));
    }
    KeyedLineModel::setLines(std::move(numbers), std::move(texts));
}

void DonorListModel::setDonors(Database &db, std::vector<qint32> numbers)
{
    // Cleared first; FillDonorList sets it again only after the keys are in place.
    filling.reset();
    // A page of lines in one read; a number no donor has any more gives an empty line.
    setKeys(db, std::move(numbers),
            [&db](std::span<const qint32> page, size_t) { return DonorListTexts(db, page.data(), page.size()); });
}

DonorListModel *DonorListModelOf(QListView *list)
{
    // A view with no model, or with a model of another kind, gets a new DonorListModel made with
    // the list as its parent.
    auto *model = qobject_cast<DonorListModel *>(list->model());
    if (!model) {
        model = new DonorListModel(list);
        list->setModel(model);
    }
    return model;
}

void FillDonorList(QListView *list, Session &s, int mode)
{
    DonorListModel *model = DonorListModelOf(list);
    // Marked before the numbers are read: a change made in between shows as a change next time.
    const std::optional<QString> mark = DonorChangeMark(s.Db);
    model->setDonors(s.Db, DonorListNumbers(s.Db, mode, s.SortOrder));
    // With no mark to compare against, filling stays empty and the next refresh fills again.
    if (mark)
        model->filling = DonorListModel::Filling{mode, s.SortOrder, *mark};
}

bool RefreshDonorList(QListView *list, Session &s, int mode)
{
    DonorListModel *model = DonorListModelOf(list);
    if (model->filling) {
        const std::optional<QString> mark = DonorChangeMark(s.Db);
        // Mode, sort order and mark must all match for the list to be left alone.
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
    // Only the first row in the selection model's list counts, so a list that allows several
    // selections still gives one donor.
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    return model->donorAt(rows.constFirst().row());
}

} // namespace quill
