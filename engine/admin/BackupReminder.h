#pragma once
#include "engine/core/Prompter.h"
#include <QDate>
#include <QString>

namespace quill {

struct Session;

// The reminder to back up shown when the main window closes, from the "Last Backup" setting.
namespace ReminderText {
inline const QString NotBackedUp = QStringLiteral("Warning your data has not been backed up recently");
inline const QString NotForTenDays = QStringLiteral("Warning your data has not been backed up for over ten days");
inline const QString LastBackedUp = QStringLiteral("Your data was last backed up on ");
inline const QString Question = QStringLiteral("Do you wish to backup your data?");
} // namespace ReminderText

struct BackupReminder {
    QString text; // the whole message, question included
    Prompter::Icon icon = Prompter::Icon::Exclamation;
};

// No date recorded (or one that does not read as a date): a warning. A backup 11 or more
// whole days before today: the ten-day warning. Otherwise the date of the last backup, in
// the display pattern, with the information icon.
BackupReminder BackupReminderFor(const QString &lastBackup, QDate today, const QString &dateFormat);

// Reads "Last Backup", asks the reminder's Yes/No question; true when the user wants to back
// up now.
bool AskToBackUp(Session &s);

} // namespace quill
