/*
 * Runs UpdateAndCompact inside RunReportingErrors with a LongOperation alive for the whole call;
 * an exception destroys it as it leaves the lambda.
 */
#include "app/admin/UpdateCommand.h"
#include "app/base/LongOperation.h"
#include "app/base/ReportErrors.h"
#include "engine/admin/UpdateDatabase.h"
#include "engine/core/Session.h"

namespace quill {

void RunUpdateAndCompact(Session &s, QWidget *parent)
{
    RunReportingErrors(s, [&] {
        LongOperation busy(s, parent);
        UpdateAndCompact(s);
    });
}

} // namespace quill
