/*
 * Runs the charity details window's OK and Cancel against the stored name and tax reference.
 * StoreCharityDetails calls CheckCharityDetails first and writes only when that returns nothing.
 * CheckCharityDetails shows the first refusal and says how the window should end.
 * CancelCharityDetails decides from whether a name is already stored.
 */
#include "engine/core/CharityDetails.h"
#include "engine/core/Database.h"
#include "engine/core/Format.h"
#include "engine/core/Session.h"
#include "engine/core/Settings.h"

namespace quill {

CharityDetails StoredCharityDetails(Database &db)
{
    return {GetParameter(db, Param::CharityName), GetParameter(db, Param::TaxReference)};
}

CharityDetailsOutcome StoreCharityDetails(Session &s, const CharityDetails &typed)
{
    // Any outcome from the checks is returned as it is, and nothing is written.
    if (const auto stopped = CheckCharityDetails(s, typed))
        return *stopped;
    Transaction t(s.Db);
    SetParameter(s.Db, Param::CharityName, typed.name.trimmed());
    SetParameter(s.Db, Param::TaxReference, typed.reference.trimmed());
    t.commit();
    return CharityDetailsOutcome::Stored;
}

std::optional<CharityDetailsOutcome> CheckCharityDetails(Session &s, const CharityDetails &typed)
{
    const QString name = typed.name.trimmed();
    const QString reference = typed.reference.trimmed();
    // The checks run in order and stop at the first refusal, so a long name is reported before the
    // reference is looked at.
    if (name.isEmpty()) {
        s.prompter->message(CharityText::NoName);
        return CharityDetailsOutcome::KeepOpen;
    }
    if (CharCount(name) > kCharityDetailLength) {
        s.prompter->message(CharityText::NameTooLong);
        return CharityDetailsOutcome::KeepOpen;
    }
    // No to a blank reference closes the window without storing, rather than keeping it open.
    if (reference.isEmpty() && !s.prompter->yes(CharityText::BlankReference))
        return CharityDetailsOutcome::Closed;
    if (CharCount(reference) > kCharityDetailLength) {
        s.prompter->message(CharityText::ReferenceTooLong);
        return CharityDetailsOutcome::KeepOpen;
    }
    return std::nullopt;
}

CharityDetailsOutcome CancelCharityDetails(Session &s)
{
    // Any stored name, even one from an earlier session, lets Cancel simply close.
    if (!GetParameter(s.Db, Param::CharityName).isEmpty())
        return CharityDetailsOutcome::Closed;
    s.prompter->message(CharityText::FailedToInitialise);
    return CharityDetailsOutcome::FailedToInitialise;
}

} // namespace quill
