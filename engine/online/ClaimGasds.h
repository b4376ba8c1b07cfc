#pragma once
#include "engine/online/ClaimMessage.h"
#include <optional>

namespace quill {

class Database;

// The top-ups a claim holds, as its message carries them: what the claim recorded in [Claim
// Top-ups] (the small donations it claims on, per tax year, outside the community buildings or
// in one of them), the buildings named from [Community Buildings], and the connected charities
// from [Connected Charities] when the charity says it is connected. Nothing when the claim holds
// no top-up on an amount above nothing. Rows of one year and building are added together. A
// building the rows name that is no longer recorded is QuillError: the claim cannot say where
// the money was collected.
std::optional<GasdsSection> GasdsForClaim(Database &db, qint32 claimNumber);

} // namespace quill
