#pragma once
#include <QString>
#include <array>
#include <optional>

namespace quill {

class Database;
struct Session;

// One row of the batch entry window, as its six boxes hold it.
struct BatchRow {
    QString donorRef, donorName, date, reference, fund, amount;
    bool isEmpty() const;
};

constexpr int kBatchRows = 10;
using BatchRows = std::array<BatchRow, kBatchRows>;

namespace BatchText {
inline const QString Caption = QStringLiteral("Donations form");
inline const QString NotANumber = QStringLiteral("Not a valid number");
inline const QString DonorNotFound = QStringLiteral("Donor not found");
inline const QString Unsaved = QStringLiteral("Unsaved data on form - please Cancel or Save");
inline const QString NothingToSave = QStringLiteral("No donations to save");
} // namespace BatchText

// Whether any box of any row holds text: the window may not close then.
bool BatchDirty(const BatchRows &rows);

// A donor picked from the list: "Surname, First Names", or nothing when there is no such donor.
std::optional<QString> PickedDonorName(Database &db, qint32 donor);

// A donor number box losing the focus. Empty: the name goes. Not a whole number: "Not a valid
// number" and the text stays. No such donor: "Donor not found" and both boxes are emptied.
// Found: the name box shows the donor's formatted name and found is true (the focus moves on
// to the date).
struct DonorRefResult {
    QString donorRef, donorName;
    bool found = false;
};
DonorRefResult DonorRefLostFocus(Session &s, const QString &donorRef, const QString &donorName);

// An amount box losing the focus: a text that is not an amount is emptied; an amount is shown
// with "#,##0.00" (zero and negative ones too: Save refuses those).
QString BatchAmountText(const QString &text);

// Save: every row checked in order (rows without a donor number emptied), each question asked,
// then every row naming a donor stored in one transaction with consecutive donation numbers
// and its tax, and the rows emptied. Returns how many donations were stored; 0 when a check,
// an answer or an empty form stopped it, and then nothing is stored. The rows are updated as
// the window shows them afterwards.
int SaveBatch(Session &s, BatchRows &rows);

} // namespace quill
