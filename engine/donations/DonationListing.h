#pragma once
#include "engine/donations/ViewDonations.h"
#include <QDate>
#include <QString>
#include <functional>

class QObject;

namespace quill {

class PrintSurface;
struct Session;

namespace ListingText {
inline const QString Abandoned = QStringLiteral("Operation abandoned");
inline const QString NothingToPrint = QStringLiteral("No information to print");
} // namespace ListingText

// What the title block of the printed listing says about the selection.
struct ListingTitle {
    bool allDonors = true;
    ClaimFilter claim = ClaimFilter::Unclaimed;
    QDate start, end;
};

// The Print button of the donation view: the print dialog, then the donations of sql with
// their totals and, on a new page, the summaries by fund and by donor of [Selected Donations].
// Cancelling the dialog, or any failure part-way, gives "Operation abandoned" and nothing of
// the job is printed. No donations: "No information to print". True when the job was printed.
// statement is asked for once a printer is chosen (the window takes its order from the sort
// boxes only then, so a cancelled dialog changes nothing).
bool PrintDonationListing(Session &s, QObject *window, const std::function<QString()> &statement,
                          const ListingTitle &title);

// The Preview button of the donation view: the same pages in the print preview, from where
// they can be printed. No donations: "No information to print", and no preview opens.
// Failures as for Print.
void PreviewDonationListing(Session &s, QObject *window, const std::function<QString()> &statement,
                            const ListingTitle &title);

// The same on a surface already chosen, ended by EndDoc. False, with nothing drawn, when the
// selection is empty. Throws (with the job discarded) when anything fails part-way.
bool PrintDonationListingPages(Session &s, PrintSurface &p, const QString &sql, const ListingTitle &title);

// The title block: a rule, the charity, the donors, the claim status and the dates.
void PrintListHeader(Session &s, PrintSurface &p, const ListingTitle &title);
// The summaries of [Selected Donations], from the current position on.
void PrintSummaryByFund(Session &s, PrintSurface &p, const ListingTitle &title);
void PrintSummaryByDonor(Session &s, PrintSurface &p, const ListingTitle &title);

} // namespace quill
