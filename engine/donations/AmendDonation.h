#pragma once
#include "engine/core/Money.h"
#include <QDate>
#include <QString>
#include <optional>

namespace quill {

class Database;
struct Session;

namespace AmendText {
inline const QString Caption = QStringLiteral("Amend donation");
inline const QString NoneSelected = QStringLiteral("No donation selected");
inline const QString Changed = QStringLiteral("Changed data - please save or cancel");
} // namespace AmendText

// The stored donation the amend window works on.
struct DonationRecord {
    qint32 number = 0;
    qint32 donor = 0;
    QDate date;
    QString reference;
    bool referenceNull = false;
    QString fund;
    Money amount;
    Money tax;
    int taxYear = 0;
    bool claimed = false;
};

// The donation, or nothing when there is none with that number.
std::optional<DonationRecord> LoadDonation(Database &db, qint32 number);

// The amend window's boxes.
struct AmendDonationForm {
    QString donor, date, reference, fund, amount;
};

// The boxes as the stored donation fills them.
AmendDonationForm ShowDonation(Session &s, const DonationRecord &rs);
// Whether the boxes differ from the stored donation: the date, the reference (blanks around
// it ignored), the fund, the amount as currency.
bool DonationChanged(const DonationRecord &rs, const AmendDonationForm &form);

// Save: "Nothing to save", a blank or refused date stop it; otherwise the donation is rewritten
// with its tax year and tax worked out again from the new date and amount, and rs follows.
// True when it was stored.
bool SaveAmendment(Session &s, DonationRecord &rs, const AmendDonationForm &form);

// The date box losing the focus: a date ValidateDate accepts, in DefaultDateFormat; anything
// else (an empty box too) brings back the stored date.
QString AmendDateText(Session &s, const DonationRecord &rs, const QString &text);
// The amount box losing the focus: a text that is not an amount gives "Not a valid amount"
// and 0.00; the amount with "#,##0.00" (zero and negative amounts accepted).
QString AmendAmountText(Session &s, const QString &text);

// "Amend donation" on the listing: the donation to amend, or nothing after "No donation
// selected" or the refusal of a claimed donation.
std::optional<DonationRecord> DonationToAmend(Session &s, std::optional<qint32> selected);
// "Delete donation" on the listing: the refusals, the question, and the deletion. True when
// the donation was deleted.
bool DeleteDonation(Session &s, std::optional<qint32> selected);

} // namespace quill
