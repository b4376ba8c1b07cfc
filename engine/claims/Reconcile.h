#pragma once
#include "engine/claims/ClaimRecord.h"
#include "engine/claims/ClaimSelection.h"
#include "engine/core/Money.h"
#include <QDate>
#include <QString>
#include <optional>
#include <vector>

class QObject;

namespace quill {

class Database;
class PrintSurface;
struct ClaimPeriods;
struct Session;

namespace ReconcileText {
inline const QString Printed = QStringLiteral("Have you printed out the schedule and / or generated the spreadsheet?");
inline const QString FullList = QStringLiteral("Would you like a full list of donations for this claim?");
inline const QString Reconcile = QStringLiteral("Do you wish to reconcile?");
inline const QString CarriedForward = QStringLiteral("Carried Forward");
inline const QString BroughtForward = QStringLiteral("Brought Forward");
inline const QString TotalReceived = QStringLiteral("Total donations received (A)");
inline const QString TotalTax = QStringLiteral("Total tax claimed");
inline const QString NothingToPrint = QStringLiteral("No information to print");
inline const QString Abandoned = QStringLiteral("Operation abandoned");
// The last question, with what it will mark: the recorded claim of these dates, or (none
// recorded) everything between them.
QString Question(const std::optional<ClaimRecord> &claim, const QString &dateFormat);
// After a claim is marked: what stays unclaimed between its dates and why; empty when nothing.
QString LeftOut(const ClaimMarked &leftOut, const ClaimMarked &pastLimit);
} // namespace ReconcileText

// One donation of the detailed listing, individual or aggregated.
struct ListingLine {
    QString name; // the donor's formatted name, or an aggregated donation's details
    QDate date;   // [Date], or an aggregated donation's [Date to]
    QString reference;
    QString fund;
    Money amount, tax;
};

// A period's individual donations, one line each, by surname, first names and date; with a
// claim, only those it holds.
std::vector<ListingLine> ListingDonations(Session &s, const ClaimSpan &span, std::optional<qint32> claim = {});
// A period's aggregated donations by their last day.
std::vector<ListingLine> ListingSmallDonations(Database &db, const ClaimSpan &span, std::optional<qint32> claim = {});

void PrintListingHeader(Session &s, PrintSurface &p, const QDate &periodStart, const QDate &periodEnd,
                        const QDate &claimDate);
void PrintListingFooter(PrintSurface &p, int page);
// One period's section: every donation with its date, reference, fund and amount, totals
// carried to the next page when a page is full, numbered pages, the total (A) and the tax.
void PrintClaimListing(Session &s, PrintSurface &p, const QDate &periodStart, const QDate &periodEnd,
                       const QDate &claimDate, const std::vector<ListingLine> &individual,
                       const std::vector<ListingLine> &aggregated);
// Every period that holds a donation, ended by EndDoc; abandoned (and thrown on) when anything
// fails, so no half listing is printed.
void PrintClaimListingPages(Session &s, PrintSurface &surface, const ClaimPeriods &periods, const QDate &start,
                            const QDate &end, std::optional<qint32> claim = {});

// The claim window's Preview of the detailed listing: the same pages in the print preview, from
// where they can be printed; the claim is not marked. No period with a donation: "No
// information to print", and no preview opens. An error part-way closes the preview and says
// "Operation abandoned", the cause in the details.
void PreviewClaimListing(Session &s, QObject *window, const ClaimPeriods &periods, const QDate &start,
                         const QDate &end);

// The claim window's Reconcile button: the three questions, the optional listing, then the
// marking: of the claim recorded for these dates when its schedule was written (the rows it
// left out stay unclaimed, and the user is told how many), or, with none recorded, of
// everything between the dates. True when the claim was marked (the window then shows the
// claim again).
bool ReconcileClaim(Session &s, QObject *window, const ClaimPeriods &periods, const QDate &start, const QDate &end);

struct MarkedCounts {
    qint64 donations = 0;
    qint64 aggregated = 0;
};
// Marks as claimed on `today` every unclaimed donation dated from start to end whose donor's
// declaration covers it, and every unclaimed aggregated donation whose last day lies from start
// to end: the date boxes only, not the claim periods. All of it or none of it. For dates
// without a recorded claim (files and claims of earlier versions).
MarkedCounts MarkClaimed(Database &db, const QDate &start, const QDate &end, const QDate &today);

} // namespace quill
