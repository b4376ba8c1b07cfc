#pragma once
#include <QString>
#include <vector>

namespace quill {

class Database;

// The one-line donor entry of every donor list, with the donor number as item data.
struct DonorListLine {
    QString text;
    qint32 donorNumber = 0;
};
enum DonorListMode : int { OneOffDonorsOnly = 1, AllButOneOffDonors = 2, AllDonors = 3 };
// Lines in the list's order: by surname and first names when sortOrder is "Surname",
// otherwise by donor number.
std::vector<DonorListLine> DonorListLines(Database &db, int mode, const QString &sortOrder);
QString DonorListText(qint32 number, bool oneOff, bool declaration, const QString &name, const QString &address);

} // namespace quill
