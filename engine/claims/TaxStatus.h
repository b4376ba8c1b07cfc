#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace quill {

class Database;
class Prompter;
struct Session;

// The charity's claim periods: period i runs from PeriodStart[i] to PeriodEnd[i], both days
// included, in ascending order and without gaps.
struct ClaimPeriods {
    std::vector<QDate> PeriodStart;
    std::vector<QDate> PeriodEnd;
    int PeriodCount() const { return int(PeriodStart.size()); }
    void append(const QDate &start, const QDate &end)
    {
        PeriodStart.push_back(start);
        PeriodEnd.push_back(end);
    }
};

namespace TaxStatusText {
inline const QString Trust = QStringLiteral("Trust");
inline const QString Company = QStringLiteral("Company");
inline const QString Caption = QStringLiteral("Tax Status");
inline const QString Explanation = QStringLiteral(
    "You must set the tax status of your charity. If it is a trust, then tick the Trust box. If your charity is an "
    "association or a company then leave the Trust box blank and select the month in which your charity's year end "
    "lies.");
inline const QString ToTrust =
    QStringLiteral("Are you sure you wish to change the status of your charity from Company to Trust?");
inline const QString ToCompany =
    QStringLiteral("Are you sure you wish to change the status of your charity from Trust to Company?");
inline const QString ChooseYearEnd = QStringLiteral("You must choose a year end");
inline const QString Unexpected = QStringLiteral("Unexpected error - tax status incorrectly set");
} // namespace TaxStatusText

// January to December, in the order of the year-end list.
QStringList MonthNames();

// What the tax status window shows when it opens: the box ticked for a trust; for a company
// the stored month's list position (0 = January), or -1 when none is stored or it is no month.
struct TaxStatusForm {
    bool trust = false;
    int monthIndex = -1;
};
TaxStatusForm ReadTaxStatusForm(Database &db);

// The tax status window's OK: asks before a change of status, insists on a month for a
// company, and writes the settings. True when the window should close.
bool SaveTaxStatus(Session &s, bool trust, int monthIndex);

// The claim periods for this status and accounting year end on the day `today`: the last five
// tax years for a trust; the last five accounting years for a company, split where they
// straddle 6 April 2008 or 6 April 2011. Any other status, or a year end that is no month,
// reports "Unexpected error - tax status incorrectly set" and gives no period.
ClaimPeriods ClaimPeriodsFor(const QString &status, const QString &accountingPeriodEnd, const QDate &today,
                             Prompter &prompter);

// As the claim window builds them when it opens: with no status stored, askStatus (the tax
// status window) runs first and the status is read again.
ClaimPeriods BuildClaimPeriods(Session &s, const std::function<void()> &askStatus);

} // namespace quill
