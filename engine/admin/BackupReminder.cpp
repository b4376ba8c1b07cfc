/*
 * Builds the closing reminder to back up and asks it. BackupReminderFor picks text and icon from
 * the recorded last-backup date, and AskToBackUp feeds it the session's stored setting, date and
 * display pattern, then puts the Yes/No question through the session's prompter.
 */
#include "engine/admin/BackupReminder.h"
#include "engine/core/Dates.h"
#include "engine/core/Session.h"
#include "engine/core/Settings.h"

namespace quill {

BackupReminder BackupReminderFor(const QString &lastBackup, QDate today, const QString &dateFormat)
{
    BackupReminder r;
    const std::optional<QDate> date = ParseDate(lastBackup);
    if (!date) {
        r.text = ReminderText::NotBackedUp;
    } else if (date->daysTo(today) > 10) {
        r.text = ReminderText::NotForTenDays;
    } else {
        r.text = ReminderText::LastBackedUp + FormatDate(*date, dateFormat);
        r.icon = Prompter::Icon::Information;
    }
    // Each of the three texts gets the question on a line of its own, so one Yes/No answer fits
    // them all.
    r.text += QStringLiteral("\r\n") + ReminderText::Question;
    return r;
}

bool AskToBackUp(Session &s)
{
    const BackupReminder r = BackupReminderFor(GetParameter(s.Db, Param::LastBackup), s.Today, s.DefaultDateFormat);
    return s.prompter->yes(r.text, r.icon);
}

} // namespace quill
