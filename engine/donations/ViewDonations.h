#pragma once
#include "engine/core/Money.h"
#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

namespace quill {

class Database;

namespace ViewText {
inline const QString Caption = QStringLiteral("View/Amend Donations");
inline const QString InvalidStart = QStringLiteral("Invalid start date specified");
inline const QString InvalidEnd = QStringLiteral("Invalid end date specified");
// The sort keys, in the order the sort boxes offer them.
inline const QStringList SortKeys = {QStringLiteral("Donor name"), QStringLiteral("Donor reference"),
                                     QStringLiteral("Date"), QStringLiteral("Reference"), QStringLiteral("Fund")};
} // namespace ViewText

enum class ClaimFilter { All, Claimed, Unclaimed };

// What the donation view's controls select.
struct DonationSelection {
    ClaimFilter claim = ClaimFilter::Unclaimed;
    bool allDonors = true;
    std::vector<qint32> donors; // the selected donor lines' numbers, in list order
    QDate start, end;           // both inclusive
    QString order = InitialOrderClause();

    static QString InitialOrderClause();
};

// The claim part of the statement ("TRUE ", claimed or unclaimed), ending in a space.
QString ClaimCondition(ClaimFilter claim);
// The donor part: "AND TRUE " for all donors; "AND [Donor Number] IN (12,7) " for the selected
// lines; "AND FALSE " when "Selected" is chosen and no line is.
QString DonorCondition(const DonationSelection &sel);
// The ORDER BY clause of the four sort boxes' texts, in order. A text that names no sort key
// (boxes 0 and 3 take typed text) adds no key.
QString OrderClause(const QStringList &boxes);
// The statement of the selection over [Donors and Donations]. Only the program's own fragments,
// donor numbers and dates it has written itself go into its text.
QString SelectionSql(const DonationSelection &sel);

// The donations of a selection in list order, with their totals.
struct DonationKeys {
    std::vector<qint32> numbers;
    Money total, tax;
};

// Stores sql as the statement of [Selected Donations] and reads it: the donation numbers in
// order and the two totals, in one pass.
DonationKeys SelectDonations(Database &db, const QString &sql);

// One line of the donation list, built from the donation's row. Empty when it is gone.
QString DonationLineText(Database &db, qint32 donation, const QString &dateFormat);

enum class SummaryKind { Fund, Donor };
struct SummaryLine {
    QString label; // the fund, or the donor's formatted name
    Money total, tax;
};
// The summary of [Selected Donations] by fund or by donor: one grouped query, lines in the
// order it gives them.
std::vector<SummaryLine> SummaryLines(Database &db, SummaryKind kind);
QString SummaryLineText(const SummaryLine &line);
// "Summary by: Fund" / "Summary by: Donor".
QString SummaryCaption(SummaryKind kind);

struct Session;

// The date boxes losing the focus: an empty start is 6 April 2000 and an empty end today; a
// text that is no date gives its message and that same date; a date is shown in
// DefaultDateFormat.
QString StartDateText(Session &s, const QString &text);
QString EndDateText(Session &s, const QString &text);

// The donors whose lines "Declaration Received" selects: a declaration, or a one-off donor.
std::vector<qint32> DonorsWithDeclaration(Database &db);

} // namespace quill
