/*
 * Moves the charity's tax status between its settings and the windows, and turns it into claim
 * periods. The settings hold "Trust" or "Company" and a month number from 1 to 12, while the
 * window shows a tick box and a list index from 0 to 11. ClaimPeriodsFor builds five yearly
 * periods from the status, the year end and today. BuildClaimPeriods reads the settings first,
 * running the supplied status window when none is stored.
 */
#include "engine/claims/TaxStatus.h"
#include "engine/core/Database.h"
#include "engine/core/Format.h"
#include "engine/core/Session.h"
#include "engine/core/Settings.h"

namespace quill {

QStringList MonthNames()
{
    return {QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
            QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
            QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
            QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
}

static std::optional<int> MonthNumber(const QString &text)
{
    return ParseInt32(text.trimmed(), 1, 12);
}

TaxStatusForm ReadTaxStatusForm(Database &db)
{
    TaxStatusForm f;
    const QString status = GetParameter(db, Param::TaxStatus);
    if (status == TaxStatusText::Trust) {
        f.trust = true;
    } else if (status == TaxStatusText::Company) {
        // Stored month 3 becomes index 2. A month that does not parse leaves the index at -1.
        if (const auto m = MonthNumber(GetParameter(db, Param::AccountingPeriodEnd)))
            f.monthIndex = *m - 1;
    }
    return f;
}

bool SaveTaxStatus(Session &s, bool trust, int monthIndex)
{
    Prompter &p = *s.prompter;
    const QString stored = GetParameter(s.Db, Param::TaxStatus);
    if (trust) {
        // Only a change away from Company asks. Returning false on No keeps the window open with
        // nothing written, and the stored month is left untouched.
        if (stored == TaxStatusText::Company && !p.yes(TaxStatusText::ToTrust))
            return false;
        SetParameter(s.Db, Param::TaxStatus, TaxStatusText::Trust);
        return true;
    }
    if (stored == TaxStatusText::Trust && !p.yes(TaxStatusText::ToCompany))
        return false;
    // The month check comes after the question, so a confirmed change can still be refused here.
    if (monthIndex < 0 || monthIndex > 11) {
        p.message(TaxStatusText::ChooseYearEnd, Prompter::Icon::Exclamation);
        return false;
    }
    // Status and month are written together, so neither is stored without the other.
    Transaction t(s.Db);
    SetParameter(s.Db, Param::TaxStatus, TaxStatusText::Company);
    SetParameter(s.Db, Param::AccountingPeriodEnd, QString::number(monthIndex + 1));
    t.commit();
    return true;
}

ClaimPeriods ClaimPeriodsFor(const QString &status, const QString &accountingPeriodEnd, const QDate &today,
                             Prompter &prompter)
{
    ClaimPeriods periods;
    int y = today.year();
    if (status == TaxStatusText::Trust) {
        // From 1 April on, the list already reaches the tax year that begins on the coming 6 April.
        if (today.month() >= 4)
            ++y;
        // For today 10 May 2024, y is 2025 and the periods run from 6 April 2020 to 5 April 2025.
        // For 1 February 2024 they end on 5 April 2024.
        for (int i = 0; i < 5; ++i)
            periods.append(QDate(y - 5 + i, 4, 6), QDate(y - 4 + i, 4, 5));
        return periods;
    }
    const auto p = MonthNumber(accountingPeriodEnd);
    // An empty status also lands here, for example when the status window stored nothing.
    if (status != TaxStatusText::Company || !p) {
        prompter.message(TaxStatusText::Unexpected, Prompter::Icon::Exclamation);
        return periods;
    }
    // This is the month after the year end, with December wrapping to January.
    const int firstMonth = *p == 12 ? 1 : *p + 1;
    // The two days on which the rules of the claim changed: an accounting year across one is
    // claimed in two parts.
    const QDate changes[] = {QDate(2008, 4, 6), QDate(2011, 4, 6)};
    for (int k = 0; k < 5; ++k) {
        // With a March year end in 2024, the five years run from 1 April 2020 to 31 March 2025.
        const QDate start(y - 4 + k, firstMonth, 1);
        const QDate end = start.addYears(1).addDays(-1);
        bool split = false;
        for (const QDate &change : changes) {
            // With a December year end, 2008 becomes 1 January to 5 April and 6 April to 31
            // December.
            if (start < change && change < end) {
                periods.append(start, change.addDays(-1));
                periods.append(change, end);
                split = true;
                break;
            }
        }
        if (!split)
            periods.append(start, end);
    }
    return periods;
}

ClaimPeriods BuildClaimPeriods(Session &s, const std::function<void()> &askStatus)
{
    QString status = GetParameter(s.Db, Param::TaxStatus);
    // The status window runs only when no status is stored and a callable was given.
    if (status.isEmpty() && askStatus) {
        askStatus();
        status = GetParameter(s.Db, Param::TaxStatus);
    }
    return ClaimPeriodsFor(status, GetParameter(s.Db, Param::AccountingPeriodEnd), s.Today, *s.prompter);
}

} // namespace quill
