#pragma once
#include "engine/donors/DonorRecord.h"
#include <QString>
#include <array>
#include <initializer_list>

class QLineEdit;

namespace quill {

class FormRows;
struct Session;
class WindowSkeleton;

// The donor's reference, name and address as the donor form and the one-off donation window
// both lay them out: one box to a row, reference first, then DonorRecord's texts in their
// order (title, surname, first names, salutation, three address lines, town, postcode). Both
// windows cut the surname at 35 characters, the salutation at 255 (its column's width), the
// town at the register's width and the postcode at 10, whose letters become capitals as they
// are typed; each window adds its own limits and tips.
struct NameAddressBoxes {
    QLineEdit *txtReference = nullptr;
    QLineEdit *txtTitle = nullptr, *txtSurname = nullptr, *txtFirstNames = nullptr, *txtSalutation = nullptr;
    QLineEdit *txtAddress1 = nullptr, *txtAddress2 = nullptr, *txtAddress3 = nullptr, *txtTown = nullptr;
    QLineEdit *txtPostCode = nullptr;
    int townRow = 0, postCodeRow = 0; // where a window puts something beside them

    using Texts = std::array<QString, DonorRecord::TextCount>;
    // The text boxes in DonorRecord's order.
    std::array<QLineEdit *, DonorRecord::TextCount> boxes() const;
    Texts texts() const;
    void show(const Texts &texts) const;
};

// Makes the rows on `rows`; referenceLabel is the reference box's label.
NameAddressBoxes AddNameAddressRows(Session &s, FormRows &rows, const QString &referenceLabel);

// The names' lost-focus rules: each box of `capitalised` is capitalised when left (when the
// Capitalisation option is on), and so is the surname, which also fills an empty salutation
// with the title and the surname.
void WatchNames(WindowSkeleton *window, const NameAddressBoxes &names, std::initializer_list<QLineEdit *> capitalised);

// A box's text in capitals at each word's start, when the Capitalisation option is on.
void CapitaliseBox(const Session &s, QLineEdit *box);

} // namespace quill
