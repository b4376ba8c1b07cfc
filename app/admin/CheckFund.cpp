#include "app/admin/CheckFund.h"
#include "app/base/ReportErrors.h"
#include "app/admin/frmFunds.h"
#include "app/base/WindowSkeleton.h"
#include "engine/admin/Funds.h"
#include "engine/core/Session.h"

namespace quill {

QString CheckFund(Session &s, QWidget *owner, const QString &fund)
{
    std::optional<QString> stored;
    if (!RunReportingErrors(s, [&] { stored = LookupFund(s.Db, fund); }))
        return fund; // the message has been shown; leave the box as the user typed it
    if (stored)
        return *stored;

    QString chosen;
    {
        OwnedWindow<frmFunds> w(s, owner);
        w->setWindowTitle(QStringLiteral("Unrecognised Fund"));
        w->setFund(fund);
        w->exec();
        chosen = w->fund().trimmed();
    }
    if (chosen.isEmpty())
        return {};

    // The window accepts a fund typed in any letter case; the caller gets the spelling the
    // fund is stored under, as it would for a name found at once.
    RunReportingErrors(s, [&] { stored = LookupFund(s.Db, chosen); });
    return stored ? *stored : chosen;
}

} // namespace quill
