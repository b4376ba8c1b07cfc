#pragma once
#include <QtGlobal>

namespace quill {

struct Session;

// Asks every question of a donor's deletion in order, then removes the donor, the donor's
// donations and regular donations in one transaction. No at any question removes nothing.
// True when the donor was deleted.
bool DeleteDonor(Session &s, qint32 donor);

} // namespace quill
