#pragma once
#include <QString>
#include <optional>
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

// The donor numbers of the same list, read from an index alone: what a list needs to know
// before it shows anything. By surname, the order is a reader's (see NameOrder.h).
std::vector<qint32> DonorListNumbers(Database &db, int mode, const QString &sortOrder);
// The lines of the given donors, in the order given; a number no donor has any more gives an
// empty line.
std::vector<QString> DonorListTexts(Database &db, const qint32 *numbers, size_t count);

// Tells whether the donors may have changed: the value changes whenever a donor is added,
// changed or deleted through this connection, and when the connection is opened again (on
// another file, perhaps). Nothing when it cannot be told (then assume they have changed).
std::optional<QString> DonorChangeMark(Database &db);
QString DonorListText(qint32 number, bool oneOff, bool declaration, const QString &name, const QString &address);

} // namespace quill
