/*
 * Builds a claim's top-up section from the database. The claimed amounts in [Claim Top-ups] are
 * grouped into years outside community buildings and years for each building, and each building
 * named is then looked up in [Community Buildings]. The connected charities are added only when
 * the top-up settings say the charity is connected. The rows are read first, then the buildings,
 * then the setting, so a building that is missing throws before any setting is read.
 */
#include "engine/online/ClaimGasds.h"
#include "engine/claims/Collections.h"
#include "engine/core/Database.h"
#include "engine/core/QuillError.h"
#include "engine/core/Settings.h"
#include <QSqlQuery>
#include <map>

namespace quill {

namespace {

const QString kTopUps = QStringLiteral("Claim Top-ups");

// A second row for a year that is already listed adds to its entry, so 2023 with 10.00 and 2023
// with 5.00 give one entry of 15.00. A new year is appended, which keeps the order the rows arrive
// in.
void Add(std::vector<GasdsAmount> &years, int year, Money amount)
{
    for (GasdsAmount &y : years)
        if (y.year == year) {
            y.amount += amount;
            return;
        }
    years.push_back({year, amount});
}

} // namespace

std::optional<GasdsSection> GasdsForClaim(Database &db, qint32 claimNumber)
{
    // The amount written is the small donations claimed on: the authority works the top-up out.
    QSqlQuery q = db.exec(QStringLiteral("SELECT [Tax Year], [Building Number], [Claimed] FROM [Claim Top-ups] "
                                         "WHERE [Claim Number] = ? AND [Claimed] > 0 "
                                         "ORDER BY [Building Number], [Tax Year]"),
                          {claimNumber});
    GasdsSection section;
    std::map<qint32, std::vector<GasdsAmount>> byBuilding;
    std::vector<qint32> buildingOrder;
    // Only rows with a positive amount are read, so finding none means the claim has no top-up
    // section at all.
    bool any = false;
    while (q.next()) {
        any = true;
        const int year = q.value(0).toInt();
        const Money amount = Money::fromDb(q.value(2), kTopUps, claimNumber, QStringLiteral("Claimed"));
        // A null building number marks small donations collected outside any community building.
        if (q.value(1).isNull()) {
            Add(section.years, year, amount);
            continue;
        }
        const qint32 building = q.value(1).toInt();
        // The map on its own would lose the order, so buildingOrder holds each building once, in
        // the order the query first gives it.
        if (!byBuilding.count(building))
            buildingOrder.push_back(building);
        Add(byBuilding[building], year, amount);
    }
    if (!any)
        return std::nullopt;

    for (qint32 number : buildingOrder) {
        QSqlQuery b = db.exec(QStringLiteral("SELECT [Name], [Address], [Postcode] FROM [Community Buildings] "
                                             "WHERE [Building Number] = ?"),
                              {number});
        if (!b.next())
            throw QuillError(QStringLiteral(
                                 "The claim holds top-ups on small donations collected in a community "
                                 "building that is no longer recorded, so it cannot say where they were "
                                 "collected. Check the community buildings in the settings for top-ups, then make "
                                 "the claim again."),
                             QStringLiteral("[Claim Top-ups] of claim %1 names building %2, which [Community "
                                            "Buildings] does not hold.")
                                 .arg(claimNumber)
                                 .arg(number));
        // Each building number is in buildingOrder just once, so its years can be moved out of the
        // map.
        section.buildings.push_back(
            {b.value(0).toString(), b.value(1).toString(), b.value(2).toString(), std::move(byBuilding[number])});
    }

    // Any value other than "Yes", ignoring case and surrounding blanks, means not connected, and
    // the list of charities then stays empty.
    section.connected =
        GetParameter(db, TopUpParam::Connected).trimmed().compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0;
    if (section.connected) {
        QSqlQuery c =
            db.exec(QStringLiteral("SELECT [Name], [Reference] FROM [Connected Charities] ORDER BY [Charity Number]"));
        while (c.next())
            section.charities.emplace_back(c.value(0).toString(), c.value(1).toString());
    }
    return section;
}

} // namespace quill
