#include "admin/UpdateCommand.h"
#include "admin/BusyCursor.h"
#include "admin/ReportErrors.h"
#include "admin/UpdateDatabase.h"
#include "core/Session.h"

namespace quill {

void RunUpdateAndCompact(Session &s, QWidget *parent)
{
    Q_UNUSED(parent); // the questions are the session's message boxes; nothing else is shown
    RunReportingErrors(s, [&] {
        BusyCursor busy(s);
        UpdateAndCompact(s);
    });
}

} // namespace quill
