/*
 * Saves the options the user chose to the database in one transaction, then copies them into the
 * session.
 */
#include "engine/core/Options.h"
#include "engine/core/Database.h"
#include "engine/core/Session.h"
#include "engine/core/Settings.h"

namespace quill {

void StoreOptions(Session &s, const Options &chosen)
{
    // A blank or all-space fund name saves the default; any other name is saved as typed,
    // untrimmed.
    const QString fund = chosen.defaultFundName.trimmed().isEmpty() ? OptionDefault::FundName : chosen.defaultFundName;
    // The bool becomes 1 or 0, saved as its text and kept in the session as a number.
    const qint16 capitalisation = chosen.capitalisation ? 1 : 0;
    Transaction t(s.Db);
    SetParameter(s.Db, Param::DefaultFundName, fund);
    SetParameter(s.Db, Param::DefaultDateFormat, chosen.dateFormat);
    SetParameter(s.Db, Param::Capitalisation, QString::number(capitalisation));
    t.commit();
    // Only once stored: a failed write leaves the session as it was.
    s.DefaultFundName = fund;
    s.DefaultDateFormat = chosen.dateFormat;
    s.Capitalisation = capitalisation;
}

} // namespace quill
