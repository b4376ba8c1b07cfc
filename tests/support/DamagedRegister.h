#pragma once
#include <QString>

namespace quill::test {

// A register of 20 donors and 3,000 donations, named "Friends of the Mill", at `path`.
void MakeRegister(const QString &path);

// Overwrites every leaf page of [Donations] with rubbish, as a failing disk might: the file
// still opens and lists its donors; only reading the donations shows the damage.
void DamageDonations(const QString &path);

// Flips one bit in one donation's amount (100000 becomes 100001) on its page, as a failing disk
// might: every page is still well-formed, so only matching the record against the index that
// holds its amount shows the damage.
void FlipBitInADonation(const QString &path);

} // namespace quill::test
