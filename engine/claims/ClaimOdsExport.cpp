// The claim's schedule written out: the claim read and checked, the rows the user lets through,
// the files staged beside their names and renamed into place together.
#include "engine/claims/ClaimOds.h"
#include "engine/claims/ClaimRecord.h"
#include "engine/claims/ClaimSpreadsheet.h"
#include "engine/claims/TaxStatus.h"
#include "engine/core/Database.h"
#include "engine/core/Dates.h"
#include "engine/core/FileFailure.h"
#include "engine/core/Format.h"
#include "engine/core/ReportRunner.h"
#include "engine/core/Session.h"
#include "engine/core/StoredKinds.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace quill {

namespace {

// Files written beside their final names and renamed into place only when every one is whole,
// so a failure leaves none of them, nor anything half-written.
class StagedFiles {
public:
    // Removes every temporary file still listed. After a successful commit the list is empty, so
    // nothing goes. After a failed stage or commit, the temporaries that never reached their final
    // names are deleted.
    ~StagedFiles()
    {
        for (const QString &t : m_temps)
            QFile::remove(t);
    }
    // Writes the bytes to a hidden temporary in the same folder as the final name, so the later
    // rename stays within one directory. For example, /a/claim.ods is staged as /a/.claim.ods.
    // followed by the six random characters QTemporaryFile puts in place of XXXXXX. On any failure
    // it returns false with error() set, and the caller is expected to stop staging.
    bool stage(const QString &finalName, const QByteArray &bytes)
    {
        const QFileInfo info(finalName);
        QTemporaryFile f(info.dir().filePath(QStringLiteral(".") + info.fileName() + QStringLiteral(".XXXXXX")));
        // The QTemporaryFile must not delete the file when it goes out of scope, because commit
        // renames it later. Cleanup falls to the destructor through m_temps instead.
        f.setAutoRemove(false);
        // Cleared so that the errno passed on is the one left by this open, not one left by an
        // earlier call.
        errno = 0;
        if (!f.open()) {
            m_error = FileFailureReason(f, errno);
            return false;
        }
        // Listed as soon as the file exists, so a failed write below still has it removed by the
        // destructor.
        m_temps << f.fileName();
        errno = 0;
        // A short write and a failed flush both count as failure.
        if (f.write(bytes) != bytes.size() || !f.flush()) {
            m_error = FileFailureReason(f, errno);
            return false;
        }
        // On disk before the rename, so a crash cannot leave an empty file under the final name.
        if (::fsync(f.handle()) != 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        // Set explicitly so the file keeps owner read/write and group/other read after the rename,
        // rather than the temporary file's own mode.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                         QFileDevice::ReadOther);
        f.close();
        // The final name is added only on full success. This keeps m_finals[i] paired with
        // m_temps[i], which commit depends on, as long as commit runs only after every stage
        // returned true.
        m_finals << finalName;
        return true;
    }
    // Renames each temporary over its final name in staging order. On failure it undoes the
    // renames already made and returns false with error() set.
    bool commit()
    {
        for (qsizetype i = 0; i < m_temps.size(); ++i) {
            if (std::rename(QFile::encodeName(m_temps[i]).constData(), QFile::encodeName(m_finals[i]).constData()) !=
                0) {
                m_error = QString::fromLocal8Bit(std::strerror(errno));
                // What was already put in place for this claim goes too: all or nothing.
                for (qsizetype j = 0; j < i; ++j)
                    QFile::remove(m_finals[j]);
                // Keeps only the temporaries from the failed one onward. The destructor then
                // deletes those, while the renamed ones were already removed through their final
                // names.
                m_temps = m_temps.mid(i);
                return false;
            }
        }
        // Emptied so the destructor deletes nothing that is now in place.
        m_temps.clear();
        return true;
    }
    QString error() const { return m_error; }

private:
    QStringList m_temps, m_finals;
    QString m_error;
};

} // namespace

// Reads the claim for the dates and mends each row, then checks what is left. When there were
// mends or failures, it lets the reviewer accept or refuse the result, and finally gathers the
// periods still within the time limit. noFile is appended to each message shown when nothing can
// be written. Any outcome other than Ready leaves good, spans and the left-out lists incomplete.
ReviewedClaim ReviewClaimRows(Session &s, const ClaimPeriods &periods, const QDate &start, const QDate &end,
                              const ScheduleReviewer &reviewer, const QString &noFile)
{
    Prompter &p = *s.prompter;
    ReviewedClaim r;
    const QDate today = s.currentDate();
    ScheduleClaim claim = ReadScheduleClaim(s.Db, periods, start, end, today);
    if (claim.beyondLimitRows != 0)
        r.limitNote = QStringLiteral("Donations of ") + claim.beyondLimitAmount.format() +
                      QStringLiteral(" in claim periods that ended more than four years ago were left out: they can no "
                                     "longer be claimed.");
    // With no claimable rows the reviewer is never called. The limit note, if any, is shown in the
    // same message.
    if (claim.rows.empty()) {
        p.message(QStringLiteral("There are no donations to put in the schedule: nothing between these dates can be "
                                 "claimed. ") +
                      noFile + (r.limitNote.isEmpty() ? QString() : QStringLiteral("\n\n") + r.limitNote),
                  Prompter::Icon::Exclamation);
        r.outcome = ReviewedClaim::Outcome::NothingToWrite;
        return r;
    }

    r.review.aggregatedGiftLimit = AggregatedGiftLimit(s.Db);
    r.good.reserve(claim.rows.size());
    for (ScheduleRow &row : claim.rows) {
        // Mends first, as the service makes them: a row is then refused only for what it
        // would refuse.
        const QStringList notes = MendScheduleRow(row);
        // Mend notes are stored among the problems with the extra field set to true, unlike the
        // failures added below.
        for (const QString &note : notes)
            r.review.problems.push_back({row.who, row.date, row.amount, note, true});
        if (!notes.isEmpty())
            ++r.review.mendedRows;
        const QStringList broken = ScheduleRowRules(row, today);
        if (broken.isEmpty()) {
            r.good.push_back(std::move(row));
            continue;
        }
        ++r.review.failingRows;
        // A failing row's ids are kept so that RecordClaim can unlink them. An aggregated row
        // contributes its single number, and any other row contributes every donation it combines.
        if (row.aggregated)
            r.leftOutAggregated.push_back(row.aggregatedNumber);
        else
            r.leftOutDonations.insert(r.leftOutDonations.end(), row.donations.begin(), row.donations.end());
        for (const QString &rule : broken)
            r.review.problems.push_back({row.who, row.date, row.amount, rule});
    }
    r.review.goodRows = int(r.good.size());
    // When rows were only mended, the reviewer is optional: with no reviewer the claim goes ahead.
    // When any row fails, a reviewer must exist and accept. For example, 3 mended and 0 failing
    // with no reviewer continues, while 1 failing with no reviewer is Cancelled.
    if (r.review.failingRows == 0 && r.review.mendedRows > 0 && reviewer && !reviewer(r.review)) {
        r.outcome = ReviewedClaim::Outcome::Cancelled;
        return r;
    }
    if (r.review.failingRows > 0) {
        if (!reviewer || !reviewer(r.review)) {
            r.outcome = ReviewedClaim::Outcome::Cancelled;
            return r;
        }
        if (r.good.empty()) {
            p.message(QStringLiteral("Every row of the claim fails the checks, so there is nothing to put in the "
                                     "schedule. ") +
                          noFile,
                      Prompter::Icon::Exclamation);
            r.outcome = ReviewedClaim::Outcome::NothingToWrite;
            return r;
        }
    }
    // Only periods whose end is still within the time limit become spans. These spans decide which
    // rows RecordClaim links to the claim.
    for (int i = 0; i < periods.PeriodCount(); ++i) {
        const ClaimSpan span = PeriodSpan(periods, i, start, end);
        if (!BeyondTimeLimit(span.periodEnd, today))
            r.spans.push_back(span);
    }
    r.outcome = ReviewedClaim::Outcome::Ready;
    return r;
}

// Copies the dates, form, spans and left-out lists into a ClaimContent. files is left empty for
// the caller to fill.
ClaimContent ReviewedContent(const QDate &start, const QDate &end, const QString &form, const ReviewedClaim &reviewed)
{
    ClaimContent content;
    content.start = start;
    content.end = end;
    content.form = form;
    content.spans = reviewed.spans;
    content.leftOutDonations = reviewed.leftOutDonations;
    content.leftOutAggregated = reviewed.leftOutAggregated;
    return content;
}

// Reviews the rows, asks for a file name, and builds the schedule parts. It then records the claim
// and writes every part in one step, and reports what was written. Each early exit returns a
// ScheduleResult with the outcome set for that case.
ScheduleResult ExportClaimSchedule(Session &s, const ClaimPeriods &periods, const QDate &start, const QDate &end,
                                   const ScheduleReviewer &reviewer)
{
    RefuseWrongKindsInSpan(s.Db, QStringLiteral("The claim schedule"), start, end, true);
    Prompter &p = *s.prompter;
    ScheduleResult result;
    ReviewedClaim reviewed = ReviewClaimRows(s, periods, start, end, reviewer, QStringLiteral("No file was written."));
    if (reviewed.outcome != ReviewedClaim::Outcome::Ready) {
        result.outcome = reviewed.outcome == ReviewedClaim::Outcome::NothingToWrite ? ScheduleOutcome::NothingToWrite
                                                                                    : ScheduleOutcome::Cancelled;
        return result;
    }
    const std::vector<ScheduleRow> &good = reviewed.good;
    const ScheduleReview &review = reviewed.review;
    const QString &limitNote = reviewed.limitNote;

    SaveFileRequest request;
    request.title = OdsText::DialogTitle;
    request.filter = OdsText::Filter;
    request.defaultExtension = QStringLiteral("ods");
    // Its files are staged together and put in place together (below), so only the dialog is
    // the export runner's.
    const std::optional<QString> path = ChooseExportFile(s, request, OdsText::Cancelled);
    // A cancelled dialog returns the result as constructed, with no message from this function.
    if (!path)
        return result;

    // Shows the failure with the chosen path, sets Failed, and returns a copy of result. Each
    // failure path uses it as its return value.
    const auto failed = [&](const QString &why) {
        p.message(QStringLiteral("The schedule could not be written to ") + QDir::toNativeSeparators(*path) +
                      QStringLiteral(" (") + why +
                      QStringLiteral("). Nothing was saved: check that the disk has room and that the folder can be "
                                     "written to, then try again."),
                  Prompter::Icon::Exclamation);
        result.outcome = ScheduleOutcome::Failed;
        return result;
    };
    QString why;
    // Splits the accepted rows into one or more files. An empty list means the split failed, with
    // the reason in why.
    const std::vector<SchedulePart> parts = ScheduleParts(good, &why);
    if (parts.empty())
        return failed(why);
    // One name per part, derived from the chosen path.
    const QStringList names = ScheduleFileNames(*path, int(parts.size()));
    RecordedClaim recorded;
    {
        // The claim is recorded with exactly the rows written, in the same step as the files:
        // a file that cannot be written leaves no record, and the record is kept only once
        // every file is in place.
        ClaimContent content = ReviewedContent(start, end, ClaimForm::Schedule, reviewed);
        // Each part's hash is taken from the same bytes staged below, so the stored hash matches
        // the file on disk. FileSha256 can later check it.
        for (size_t i = 0; i < parts.size(); ++i)
            content.files.push_back(
                {names[qsizetype(i)],
                 QString::fromLatin1(QCryptographicHash::hash(parts[i].bytes, QCryptographicHash::Sha256).toHex())});
        // The claim is recorded before any file is staged, so an error while recording leaves no
        // file behind. Every return before t.commit() leaves the transaction uncommitted.
        Transaction t(s.Db);
        recorded = RecordClaim(s.Db, content, s.Today);
        StagedFiles staged;
        for (size_t i = 0; i < parts.size(); ++i)
            if (!staged.stage(names[qsizetype(i)], parts[i].bytes))
                return failed(staged.error());
        // Reached only when every part staged. A failed rename removes the files already renamed
        // for this claim.
        if (!staged.commit())
            return failed(staged.error());
        t.commit();
    }

    // The total covers only the rows written, not the rows left out.
    Money total;
    for (const ScheduleRow &r : good)
        total += r.amount;
    QString text;
    // One file gives a short message. Several files name the first and last, the folder, and tell
    // the user to send each file separately.
    if (names.size() == 1)
        text = QStringLiteral("The claim schedule was written to ") + QDir::toNativeSeparators(names.first()) +
               QStringLiteral(": ") + Plural(qsizetype(good.size()), QStringLiteral("row"), QStringLiteral("rows")) +
               QStringLiteral(", donations of ") + total.format() + QStringLiteral(".");
    else
        text = QStringLiteral("The claim has more rows than one schedule takes (1,000), so it was written as ") +
               QString::number(names.size()) + QStringLiteral(" files, ") + QFileInfo(names.first()).fileName() +
               QStringLiteral(" to ") + QFileInfo(names.last()).fileName() + QStringLiteral(" in ") +
               QDir::toNativeSeparators(QFileInfo(names.first()).absolutePath()) + QStringLiteral(": ") +
               Plural(qsizetype(good.size()), QStringLiteral("row"), QStringLiteral("rows")) +
               QStringLiteral(", donations of ") + total.format() +
               QStringLiteral(". Send each file as a claim of its own.");
    // Failing rows are mentioned only when some were left out. Rows that were mended and accepted
    // are not mentioned here.
    if (review.failingRows > 0)
        text += QStringLiteral("\n\n") + Plural(review.failingRows, QStringLiteral("row"), QStringLiteral("rows")) +
                QStringLiteral(" that failed the checks ") +
                (review.failingRows == 1 ? QStringLiteral("was left out; once corrected, it")
                                         : QStringLiteral("were left out; once corrected, they")) +
                QStringLiteral(" can be sent in a later claim.");
    if (!limitNote.isEmpty())
        text += QStringLiteral("\n\n") + limitNote;
    // Adds a note only when the recording replaced an earlier, unreconciled claim of the same
    // dates.
    if (const QString note = ReplacedClaimNote(recorded, s.DefaultDateFormat); !note.isEmpty())
        text += QStringLiteral("\n\n") + note;
    p.message(text, Prompter::Icon::Information);
    result.outcome = ScheduleOutcome::Written;
    result.files = names;
    result.rows = int(good.size());
    return result;
}

} // namespace quill
