#pragma once
#include "engine/core/Database.h"
#include "engine/core/Options.h"
#include "engine/core/ProgramFiles.h"
#include "engine/core/Prompter.h"
#include "engine/core/Seams.h"
#include <QDate>
#include <QString>

namespace quill {

// The program's globals, one instance for the whole run, created by Main and handed to
// every window and engine operation. The names are the system's own.
struct Session {
    Database Db;
    QDate Today;          // the date when the program started
    QString DatabasePath; // full path of quillbook.mdb
    QString HelpFilePath;
    QString WorkingDirectory;    // captured once at start-up; every derived file name uses it
    QString ExecutableDirectory; // the program's folder; empty.mdb lies beside it or in its data folder
    QString CharityName;
    QString SortOrder; // "Surname", or anything else for donor number order (SetSortOrder)
    QString DefaultDateFormat = OptionDefault::DateFormat;
    QString DefaultFundName = OptionDefault::FundName;
    qint16 Capitalisation = OptionDefault::Capitalisation;
    qint16 AddressLine1Width = 32;
    qint16 AddressLine2Width = 32;
    qint16 AddressLine3Width = 32;
    qint16 TownWidth = 32;

    // Seams; the program sets real ones, tests scripted ones.
    Prompter *prompter = nullptr;
    Clock *clock = nullptr;
    FileChooser *fileChooser = nullptr;
    PrintChooser *printChooser = nullptr;
    PrintPreviewer *printPreviewer = nullptr;
    HelpViewer *helpViewer = nullptr;
    ProgressReporter *progress = nullptr; // set by a window while a long operation runs
    CredentialStore *credentials = nullptr;

    static inline const QString kDatabaseName = QStringLiteral("quillbook.mdb");
    static inline const QString kTemplateName = QStringLiteral("empty.mdb");
    static inline const QString kBackupName = QStringLiteral("quillbook.bak");
    static inline const QString kNewName = QStringLiteral("quillbook.new");
    static inline const QString kOldName = QStringLiteral("quillbook.old");

    // A file in the working directory captured at start-up.
    QString workingFile(const QString &name) const { return WorkingDirectory + QLatin1Char('/') + name; }
    QString templatePath() const { return TemplatePath(ExecutableDirectory); }
    void reportStage(const QString &what) const
    {
        if (progress)
            progress->stage(what);
    }
    // "The current date of the system clock" (as opposed to Today, taken at start-up).
    QDate currentDate() const { return clock ? clock->currentDate() : QDate::currentDate(); }
};

} // namespace quill
