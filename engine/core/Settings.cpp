#include "engine/core/Settings.h"
#include "engine/core/Database.h"
#include "engine/core/Format.h"
#include "engine/core/Session.h"

namespace quill {

QString GetParameter(Database &db, const QString &name)
{
    const QVariant v =
        db.scalar(QStringLiteral("SELECT [Value] FROM [Parameters] WHERE casefold([Name]) = casefold(?)"), {name});
    return v.isNull() ? QString() : v.toString();
}

void SetParameter(Database &db, const QString &name, const QString &valueGiven)
{
    // A value longer than its column is cut to it, as every stored text is (the engine itself
    // would keep it whole). The width is the file's own: an older file may declare another.
    const auto column = db.field(QStringLiteral("Parameters"), QStringLiteral("Value"));
    const QString value = column ? CutTo(valueGiven, column->width > 0 ? column->width : -1) : valueGiven;
    Transaction t(db);
    const QVariant rowid =
        db.scalar(QStringLiteral("SELECT rowid FROM [Parameters] WHERE casefold([Name]) = casefold(?) LIMIT 1"),
                  {name});
    if (rowid.isNull())
        db.exec(QStringLiteral("INSERT INTO [Parameters] ([Name], [Value]) VALUES (?, ?)"), {name, value});
    else
        db.exec(QStringLiteral("UPDATE [Parameters] SET [Name] = ?, [Value] = ? WHERE rowid = ?"),
                {name, value, rowid});
    t.commit();
}

void LoadOptions(Session &s)
{
    s.DefaultDateFormat = GetParameter(s.Db, Param::DefaultDateFormat);
    if (s.DefaultDateFormat.isEmpty())
        s.DefaultDateFormat = OptionDefault::DateFormat;
    s.DefaultFundName = GetParameter(s.Db, Param::DefaultFundName);
    if (s.DefaultFundName.isEmpty())
        s.DefaultFundName = OptionDefault::FundName;
    // A value that is not a number counts as 1 (on); any non-zero number means on.
    const QString cap = GetParameter(s.Db, Param::Capitalisation).trimmed();
    bool ok = false;
    const int v = cap.toInt(&ok);
    s.Capitalisation = (cap.isEmpty() || !ok || v != 0) ? OptionDefault::Capitalisation : 0;
}

} // namespace quill
