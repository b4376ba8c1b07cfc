#include "engine/core/ReportRunner.h"
#include "engine/core/FileFailure.h"
#include "engine/core/PrintSurface.h"
#include "engine/core/QuillError.h"
#include "engine/core/Session.h"
#include <cerrno>
#include <memory>

namespace quill {

namespace {

using Icon = Prompter::Icon;

// A job that failed part-way, printed or previewed: the report's "abandoned" text, the cause
// in the details.
ReportOutcome Abandoned(Session &s, const ReportTexts &texts, const std::function<ReportOutcome()> &job)
{
    QString detail;
    try {
        return job();
    } catch (const QuillError &e) {
        detail = e.details().isEmpty() ? e.userText() : e.details();
    } catch (const std::exception &e) {
        detail = QString::fromUtf8(e.what());
    }
    s.prompter->detailedMessage(texts.abandoned, detail, Icon::Exclamation);
    return ReportOutcome::Failed;
}

ReportOutcome NothingToPrint(Session &s, const ReportTexts &texts)
{
    s.prompter->message(texts.nothingToPrint, texts.nothingIcon, texts.nothingTitle);
    return ReportOutcome::NothingToPrint;
}

} // namespace

ReportOutcome PrintReport(Session &s, QObject *window, const ReportTexts &texts, const PaintPages &paint)
{
    std::unique_ptr<PrintSurface> surface = s.printChooser ? s.printChooser->choosePrinter(window) : nullptr;
    if (!surface) {
        s.prompter->message(texts.abandoned, Icon::Exclamation);
        return ReportOutcome::Cancelled;
    }
    return Abandoned(s, texts, [&] {
        try {
            paint(*surface);
        } catch (...) {
            // Half a report must never reach the printer, nor be added to by the next job.
            surface->Abort();
            throw;
        }
        // A report that stopped without ending its document has not been printed either.
        surface->Abort();
        return surface->DocumentsEnded() > 0 ? ReportOutcome::Done : NothingToPrint(s, texts);
    });
}

ReportOutcome PreviewReport(Session &s, QObject *window, const ReportTexts &texts, const PaintPages &paint)
{
    return Abandoned(s, texts, [&] {
        switch (PreviewPages(s, window, paint)) {
        case PreviewOutcome::Shown: return ReportOutcome::Done;
        case PreviewOutcome::NothingToShow: return NothingToPrint(s, texts);
        case PreviewOutcome::Unavailable: break;
        }
        s.prompter->message(texts.abandoned, Icon::Exclamation);
        return ReportOutcome::Cancelled;
    });
}

bool WholeFile::open()
{
    // Unbuffered: writers gather their lines in large pieces already, and a failed write then
    // carries the system's reason (a buffered file would say only "unknown error" at the end).
    errno = 0;
    m_ok = m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (!m_ok) {
        m_openFailed = true;
        m_error = FileFailureReason(m_file, errno);
    }
    return m_ok;
}

bool WholeFile::write(const QByteArray &bytes)
{
    for (qsizetype done = 0; m_ok && done < bytes.size();) {
        const qint64 n = m_file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            m_ok = false;
            m_error = m_file.errorString();
            break;
        }
        done += n;
    }
    return m_ok;
}

void WholeFile::fail(const QString &why)
{
    if (m_ok || m_error.isEmpty())
        m_error = why;
    m_ok = false;
}

bool WholeFile::commit()
{
    if (m_ok && m_file.commit())
        return true;
    if (m_ok || m_error.isEmpty())
        m_error = m_file.errorString();
    m_ok = false;
    m_file.cancelWriting();
    return false;
}

std::optional<QString> ChooseExportFile(Session &s, const SaveFileRequest &request, const QString &cancelled,
                                        Prompter::Icon cancelledIcon)
{
    std::optional<QString> path = s.fileChooser ? s.fileChooser->chooseSaveFile(request) : std::nullopt;
    if (!path && !cancelled.isEmpty())
        s.prompter->message(cancelled, cancelledIcon);
    return path;
}

ExportOutcome RunExport(Session &s, const ExportJob &job)
{
    const std::optional<QString> path = ChooseExportFile(s, job.request, job.cancelled, job.cancelledIcon);
    if (!path)
        return ExportOutcome::Cancelled;
    if (job.chosen)
        job.chosen(*path);
    WholeFile file(*path);
    if (file.open() && job.write(file) && file.commit())
        return ExportOutcome::Written;
    if (file.ok())
        file.fail(QStringLiteral("the file could not be finished"));
    file.commit(); // gives up the temporary file
    if (job.failed)
        job.failed(file);
    return ExportOutcome::Failed;
}

} // namespace quill
