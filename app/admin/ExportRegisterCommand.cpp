#include "app/admin/ExportRegisterCommand.h"
#include "app/base/LongOperation.h"
#include "app/base/ReportErrors.h"
#include "engine/admin/ExportRegister.h"
#include "engine/core/Session.h"
#include <optional>

namespace quill {

void RunExportRegister(Session &s, QWidget *parent)
{
    RunReportingErrors(s, [&] {
        // The busy cursor and the bar only once the rows are being written: the question and the
        // file dialog come first.
        std::optional<LongOperation> busy;
        ExportRegister(s, [&](qint64 done, qint64 total) {
            if (!busy)
                busy.emplace(s, parent);
            return busy->advance(QStringLiteral("Writing the register..."), done, total);
        });
    });
}

} // namespace quill
