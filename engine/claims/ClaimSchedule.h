#pragma once
#include "engine/claims/ClaimSelection.h"
#include <QDate>
#include <vector>

class QObject;

namespace quill {

class PrintSurface;
struct ClaimTopUps;
struct ClaimPeriods;
struct Session;

namespace ScheduleText {
inline const QString Footer = QStringLiteral("Form R68(New Gift Aid) Substitute");
inline const QString Abandoned = QStringLiteral("Operation abandoned");
inline const QString CarriedForward = QStringLiteral("Total carried forward");
inline const QString BroughtForward = QStringLiteral("Total brought forward");
inline const QString TotalReceived = QStringLiteral("Total donations received (A)");
inline const QString NothingToPrint = QStringLiteral("No information to print");
inline const QString TopUpHeading = QStringLiteral("Top-ups on small donations (Gift Aid Small Donations Scheme)");
inline const QString TopUpTotal = QStringLiteral("Total top-up claimed");
} // namespace ScheduleText

// The Print button of the claim window: the print dialog, then one section for every period
// that holds a donation, and the claim is recorded with the rows it lists. Cancelling the dialog
// says "Operation abandoned" and prints nothing; no period with a donation: "No information to
// print". An error part-way gives up the whole job (nothing of it is printed, no claim is
// recorded) and says "Operation abandoned", the cause in the details.
void PrintClaim(Session &s, QObject *window, const ClaimPeriods &periods, const QDate &start, const QDate &end);

// The Preview button of the claim window: the same sections in the print preview, from where
// they can be printed. No period with a donation: "No information to print", and no preview
// opens. An error part-way closes the preview and is told as for Print.
void PreviewClaim(Session &s, QObject *window, const ClaimPeriods &periods, const QDate &start, const QDate &end);

// The pages on a surface already chosen, ended by EndDoc; abandoned when anything fails.
void PrintClaimPages(Session &s, PrintSurface &surface, const ClaimPeriods &periods, const QDate &start,
                     const QDate &end);

// One period's section: header, a line per donor and per aggregated donation with totals
// carried to the next page when the page is full, the total (A) and the tax claimed.
void PrintClaimSchedule(Session &s, PrintSurface &p, const ClaimSpan &span, const std::vector<ClaimDonorLine> &donors,
                        const std::vector<ClaimSmallLine> &aggregated);

// The last page of a claim with top-ups: per tax year and place what was collected, claimed
// before and claimed now, the top-up, and the year's notes (a limit that cuts the claim, the time
// limit); the total top-up.
void PrintTopUpPage(Session &s, PrintSurface &p, const ClaimTopUps &topUps);

void PrintScheduleHeader(Session &s, PrintSurface &p, const QDate &periodStart, const QDate &periodEnd);
void PrintScheduleFooter(PrintSurface &p);

} // namespace quill
