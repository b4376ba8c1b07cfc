#include "admin/UpdateCommand.h"
#include "admin/LongOperation.h"
#include "admin/ReportErrors.h"
#include "admin/UpdateDatabase.h"
#include "core/Session.h"

namespace quill {

void RunUpdateAndCompact(Session &s, QWidget *parent)
{
    RunReportingErrors(s, [&] {
        LongOperation busy(s, parent);
        UpdateAndCompact(s);
    });
}

} // namespace quill
