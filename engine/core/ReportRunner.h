#pragma once
// One runner for every printed report and every exported file, so the ends of each job (the
// print dialog, nothing to print, a job given up part-way, the save dialog and its Cancel, a
// file that could not be written) are handled the same way everywhere, and a report or export
// holds only its own texts and its own drawing or writing.
#include "engine/core/Prompter.h"
#include "engine/core/PrintPreview.h"
#include "engine/core/Seams.h"
#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <functional>
#include <optional>

class QObject;

namespace quill {

struct Session;

// What a report says at the ends of a job.
struct ReportTexts {
    // The print dialog cancelled, no preview to be had, or the job failed part-way (the cause
    // then in the box's details); with the exclamation icon.
    QString abandoned;
    // paint drew nothing.
    QString nothingToPrint;
    Prompter::Icon nothingIcon = Prompter::Icon::Exclamation;
    QString nothingTitle; // empty: the application's name
};

enum class ReportOutcome { Done, Cancelled, NothingToPrint, Failed };

// The Print button of a report: the print dialog, then paint (the whole report, ended by EndDoc)
// on the surface chosen. Cancelled: texts.abandoned. Nothing drawn: texts.nothingToPrint. Any
// failure while painting gives up the whole job (nothing of it is printed, and the next job does
// not append to it) and says texts.abandoned with the cause in the details. Done when the job
// was printed.
ReportOutcome PrintReport(Session &s, QObject *window, const ReportTexts &texts, const PaintPages &paint);

// The Preview button beside it: the same pages in the print preview, from where they can be
// printed. Nothing drawn: texts.nothingToPrint, and no preview opens; no previewer:
// texts.abandoned; a failure while the pages are laid out or printed from the preview closes it
// and is told as for Print. Done when the preview was shown.
ReportOutcome PreviewReport(Session &s, QObject *window, const ReportTexts &texts, const PaintPages &paint);

// A file written for the user: under a temporary name beside the one chosen, and put in its
// place by one rename only once every byte is written and on disk. A failure at any point (a
// folder that cannot be written to, a full disk, a writer that gives up) leaves whatever was
// there before, or nothing, and never a part of a file.
class WholeFile {
public:
    explicit WholeFile(const QString &path) : m_file(path), m_path(path) {}

    const QString &path() const { return m_path; }
    // Makes the temporary file. False when it cannot be made; error() says why.
    bool open();
    // Writes every byte (a write that only part fits is followed by one that says why not).
    // False once any write has failed; later writes do nothing.
    bool write(const QByteArray &bytes);
    // Gives up the file for the writer's own reason, so that nothing is put in place.
    void fail(const QString &why);
    // Puts the file in place. False when anything failed; error() says why.
    bool commit();

    bool ok() const { return m_ok; }
    bool openFailed() const { return m_openFailed; }
    // Why the file could not be made or written, in the system's words.
    QString error() const { return m_error; }
    // Qt's error number of the failure, for a message box's details.
    int fileError() const { return int(m_file.error()); }

private:
    QSaveFile m_file;
    QString m_path;
    QString m_error;
    bool m_ok = false;
    bool m_openFailed = false;
};

// The save dialog of an export. Cancel: `cancelled` is said (nothing when it is empty), and
// nothing is returned.
std::optional<QString> ChooseExportFile(Session &s, const SaveFileRequest &request, const QString &cancelled = {},
                                        Prompter::Icon cancelledIcon = Prompter::Icon::Exclamation);

enum class ExportOutcome { Written, Cancelled, Failed };

struct ExportJob {
    SaveFileRequest request;
    // Said when the save dialog is cancelled; empty: nothing is said.
    QString cancelled;
    Prompter::Icon cancelledIcon = Prompter::Icon::Exclamation;
    // Told the name chosen, before anything is written (optional).
    std::function<void(const QString &path)> chosen;
    // Writes the whole content. False (with file.fail(why) for a reason of its own) stops the
    // export; an exception thrown also leaves nothing in place.
    std::function<bool(WholeFile &file)> write;
    // Tells the user the file could not be made or written; file.error() says why.
    std::function<void(const WholeFile &file)> failed;
};

// An export: the save dialog, then the file written whole through a temporary file, or the
// failure told and the earlier file of that name left as it was.
ExportOutcome RunExport(Session &s, const ExportJob &job);

} // namespace quill
