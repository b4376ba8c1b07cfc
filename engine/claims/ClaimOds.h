#pragma once
#include "engine/claims/ClaimRecord.h"
#include "engine/claims/ScheduleChecks.h"
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QObject;

namespace quill {

struct ClaimPeriods;
struct Session;
class PrintSurface;

// The claim as the tax authority's Gift Aid donations schedule in OpenDocument form (.ods),
// the only form its online claim service takes: its sheet, cells, date and number displays, at
// most 1,000 rows and 250 KB a file. A bigger claim becomes several files, each a claim of its
// own with its own Box 1 and total.

namespace OdsText {
inline const QString DialogTitle = QStringLiteral("File name for the claim schedule");
inline const QString Filter = QStringLiteral("OpenDocument Spreadsheet (*.ods)|*.ods");
inline const QString Cancelled = QStringLiteral("Operation cancelled");
inline const QString Sheet = QStringLiteral("R68GAD_V1_00_0_EN");
} // namespace OdsText

inline constexpr int kScheduleRowsPerFile = 1000;
inline constexpr qint64 kScheduleMaxBytes = 250 * 1024;

// The files themselves (ClaimOds.cpp).
// The content.xml of one file of the schedule (at most kScheduleRowsPerFile rows).
QByteArray ScheduleContentXml(const std::vector<ScheduleRow> &rows);
// One whole .ods file (a zip: mimetype first and stored, the manifest, content.xml,
// styles.xml); empty with `error` set when the zip library fails.
QByteArray SchedulePackage(const std::vector<ScheduleRow> &rows, QString *error);
// The files of a claim: runs of at most kScheduleRowsPerFile rows, each packed and, should one
// come out over kScheduleMaxBytes, split again. Each is the package and the count of its rows.
struct SchedulePart {
    QByteArray bytes;
    int rows = 0;
};
std::vector<SchedulePart> ScheduleParts(const std::vector<ScheduleRow> &rows, QString *error);
// The names of `count` files for the name the user chose: that name for one file; otherwise
// "-1", "-2"… before its extension (claim.ods: claim-1.ods, claim-2.ods).
QStringList ScheduleFileNames(const QString &chosen, int count);

// The review of the rows the checks found wanting (ClaimOdsReview.cpp).
// What the checks found, for the window that lists them.
struct ScheduleReview {
    std::vector<ScheduleProblem> problems; // one per broken rule of each failing row
    int failingRows = 0;
    int goodRows = 0;
    int mendedRows = 0; // rows written with a note of what was mended
    Money aggregatedGiftLimit;
};
// The list as text to save: a heading line, then one line per problem (CSV, CR LF).
QByteArray ScheduleProblemsCsv(const std::vector<ScheduleProblem> &problems);
// The list on paper: a heading, then donor, date, amount and rule per line, pages as needed.
void PrintScheduleProblems(PrintSurface &surface, const ScheduleReview &review, const QString &charityName);

// The checks window's Print: the print dialog, then the list; cancelling says "Operation
// abandoned". A failure part-way discards the job and says the same, the cause in the details.
void PrintScheduleReview(Session &s, QObject *window, const ScheduleReview &review);
// The checks window's Preview: the same pages in the print preview.
void PreviewScheduleReview(Session &s, QObject *window, const ScheduleReview &review);
// The checks window's Save: asks for a file and writes the list as CSV (temporary file, then
// rename); true when it was saved. A failure is said and leaves nothing.
bool SaveScheduleReview(Session &s, const ScheduleReview &review);

// The export, from the claim to the files in place (ClaimOdsExport.cpp).
// Shows the failing rows and the notes of mended rows; true to write the schedule (without the
// failing rows), false to stop (the user fixes them and tries again).
using ScheduleReviewer = std::function<bool(const ScheduleReview &)>;

// The claim's rows read (without the periods past the time limit), mended and checked, and the
// failing ones shown to the reviewer: what the schedule and the claim sent online are made of.
// A claim with nothing to send is said, ending with `noFile` ("No file was written.").
struct ReviewedClaim {
    enum class Outcome { Ready, Cancelled, NothingToWrite };
    Outcome outcome = Outcome::Cancelled;
    std::vector<ScheduleRow> good;         // the rows to send, in order
    ScheduleReview review;                 // what the checks found
    std::vector<ClaimSpan> spans;          // the periods within the time limit
    std::vector<qint32> leftOutDonations;  // the donations of the failing rows
    std::vector<qint32> leftOutAggregated; // the failing aggregated donations
    QString limitNote;                     // what the time limit took, if anything
};
ReviewedClaim ReviewClaimRows(Session &s, const ClaimPeriods &periods, const QDate &start, const QDate &end,
                              const ScheduleReviewer &reviewer, const QString &noFile);
// What a claim of the reviewed rows holds, to record it: its periods less the failing rows.
ClaimContent ReviewedContent(const QDate &start, const QDate &end, const QString &form, const ReviewedClaim &reviewed);

enum class ScheduleOutcome { Written, Cancelled, NothingToWrite, Failed };
struct ScheduleResult {
    ScheduleOutcome outcome = ScheduleOutcome::Cancelled;
    QStringList files; // as written, in order
    int rows = 0;      // rows written in all
};

// The "Schedule (.ods)" button of the claim window: reads the claim (without the periods past
// the time limit), checks every row, lets the reviewer decide about failing rows, asks for a
// file, writes the file or files (each to a temporary name beside it, renamed only when all
// are complete) and says how it went.
ScheduleResult ExportClaimSchedule(Session &s, const ClaimPeriods &periods, const QDate &start, const QDate &end,
                                   const ScheduleReviewer &reviewer);

} // namespace quill
