#pragma once
#include "engine/donors/DonorRecord.h"
#include <QString>
#include <array>
#include <optional>

namespace quill {

struct Session;

// What the one-off donation window's boxes hold when Save is pressed. reference is empty for
// a new donor, else the donor number in six digits.
struct OneOffForm {
    QString reference;
    std::array<QString, DonorRecord::TextCount> text;
    bool checkDuplicate = true;
    QString date, donationReference, fund, amount;
};

// A window field differs from the stored donor (exactly; a field without value equals any box).
bool DonorFieldsChanged(const DonorRecord &stored, const OneOffForm &form);
// The stored donor in the donor fields; a field without value leaves its box as it was.
void ShowDonorRecord(const DonorRecord &stored, OneOffForm &form);

// Save of the one-off window: the checks and questions in order, the new one-off donor (or
// the accepted changes to the donor's details) and the donation. An empty fund is asked
// about before anything is written. Returns the donation's
// number, or nothing when a check or the user stopped it. form is updated as the window
// shows it afterwards: the reference of a new donor, the stored details after a refused
// change, the donation fields emptied after a save.
std::optional<qint32> SaveOneOff(Session &s, OneOffForm &form);

// A donation date box losing the focus: empty stays empty; a text that is not a date, a day
// after today or before 6 April 2000 is refused with its message and today's date is put in
// its place; a date is shown in DefaultDateFormat. Returns the box's new text.
QString DonationDateText(Session &s, const QString &text);
// An amount box losing the focus: not a number gives the empty text; zero or less gives
// "Invalid amount" and the empty text; a positive amount is shown with "#,##0.00".
QString DonationAmountText(Session &s, const QString &text);

inline const QString kOneOffCaption = QStringLiteral("One-off donation");
// The fund this window gives an empty fund box (a fixed name, not the default fund option).
inline const QString kOneOffBlankFund = QStringLiteral("General");

} // namespace quill
