/*
 * Lists, looks up and adds the names in the [Funds] table, reporting any refusal through the
 * session's prompter; AddFund and AcceptFund both decide whether a fund exists through
 * LookupFund's case-blind comparison.
 */
#include "engine/admin/Funds.h"
#include "engine/core/Database.h"
#include "engine/core/Format.h"
#include "engine/core/Session.h"

namespace quill {

namespace {
// [Fund Name] as declared in the schema; a stored text is cut to its field width.
constexpr int kFundNameWidth = 32;
} // namespace

QStringList FundNames(Database &db)
{
    QStringList names;
    QSqlQuery q = db.exec(QStringLiteral("SELECT [Fund Name] FROM [Funds] ORDER BY [Fund Name]"));
    while (q.next())
        names << q.value(0).toString();
    return names;
}

std::optional<QString> LookupFund(Database &db, const QString &fund)
{
    // The stored spelling is returned rather than the typed one, so typing "general" finds and
    // gives back "General" as the table holds it.
    const QVariant v =
        db.scalar(QStringLiteral("SELECT [Fund Name] FROM [Funds] WHERE casefold([Fund Name]) = casefold(?)"), {fund});
    if (v.isNull())
        return std::nullopt;
    return v.toString();
}

std::optional<QString> AddFund(Session &s, const QString &name)
{
    // The name is trimmed and cut before the lookup, so a longer name whose first 32 characters
    // match an existing fund counts as that fund.
    const QString fund = CutTo(name.trimmed(), kFundNameWidth);
    if (fund.isEmpty()) {
        s.prompter->message(FundText::NoName);
        return std::nullopt;
    }
    if (LookupFund(s.Db, fund)) {
        s.prompter->message(FundText::AlreadyExists);
        return std::nullopt;
    }
    s.Db.exec(QStringLiteral("INSERT INTO [Funds] ([Fund Name]) VALUES (?)"), {fund});
    return fund;
}

bool AcceptFund(Session &s, const QString &name)
{
    const QString fund = name.trimmed();
    if (fund.isEmpty() || LookupFund(s.Db, fund))
        return true;
    s.prompter->message(FundText::MustAddOrCancel);
    return false;
}

} // namespace quill
