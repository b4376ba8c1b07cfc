#pragma once
#include <QString>

namespace quill {

class Database;
struct Session;

// The settings rows of [Parameters]; names match without regard to case.
QString GetParameter(Database &db, const QString &name);
// Stores the value under the name (replacing the row of that name in any case); a value
// longer than the [Value] column is cut to it.
void SetParameter(Database &db, const QString &name, const QString &value);

// DefaultDateFormat, DefaultFundName and Capitalisation from the settings.
void LoadOptions(Session &s);

namespace Param {
inline const QString CharityName = QStringLiteral("Charity Name");
inline const QString TaxReference = QStringLiteral("Tax Reference");
inline const QString TaxStatus = QStringLiteral("Tax Status");
inline const QString AccountingPeriodEnd = QStringLiteral("Accounting Period End");
inline const QString LastBackup = QStringLiteral("Last Backup");
inline const QString DefaultFundName = QStringLiteral("Default Fund Name");
inline const QString DefaultDateFormat = QStringLiteral("Default Date Format");
inline const QString Capitalisation = QStringLiteral("Capitalisation");
} // namespace Param

} // namespace quill
