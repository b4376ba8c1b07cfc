#pragma once
#include "engine/claims/TopUps.h"
#include "engine/core/Money.h"
#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace quill {

class Database;
struct Session;

// The small donations a top-up is claimed on, as the charity records them: one row per
// collection (a plate, a tin, a day's card reader), in [Collections]; the charity's community
// buildings in [Community Buildings]; the charities it is connected with in [Connected
// Charities], with two settings in [Parameters].

// The program's words about collections and top-up settings, in one place.
namespace CollectionText {
inline const QString NoBuilding = QStringLiteral("No building");
inline const QString NoDate = QStringLiteral("Type the date of the collection, such as 14/09/2025.");
inline const QString NotADate =
    QStringLiteral("The date of the collection is not a date Quillmere can read. Type it as day, month and year, "
                   "such as 14/09/2025.");
inline const QString BeforeScheme =
    QStringLiteral("Top-ups can be claimed only on small donations collected from 6 April 2013. Check the date.");
inline const QString FutureDate =
    QStringLiteral("The date of the collection is later than today. Type the day the money was collected.");
inline const QString NotAnAmount =
    QStringLiteral("The amount must be a sum of money, such as 45.20. Type the total of the collection.");
inline const QString NoAmount = QStringLiteral("Type the total of the collection: it must be more than nothing.");
inline const QString ContactlessTooEarly =
    QStringLiteral("Contactless gifts count as small donations only from 6 April 2017. Choose Cash, or check the "
                   "date.");
inline const QString UnknownBuilding = QStringLiteral(
    "The community building chosen is no longer one of the charity's. Choose where the collection was taken again.");
inline const QString NotFound =
    QStringLiteral("That collection is no longer in the register. It may have been deleted in another window.");
inline const QString Claimed =
    QStringLiteral("This collection has been claimed already, so it cannot be amended or deleted.");
// Followed by the claim's number and ClaimHeldEnd.
inline const QString ClaimHeld = QStringLiteral("This collection is part of claim ");
inline const QString ClaimHeldEnd =
    QStringLiteral(", which has not been withdrawn, so it cannot be amended or deleted. If that claim will never "
                   "be sent, withdraw it first.");
} // namespace CollectionText

namespace TopUpParam {
// "Yes" when the charity is connected with others (they share one yearly limit).
inline const QString Connected = QStringLiteral("Connected Charity");
// "Yes" when the connected charities claim by community buildings.
inline const QString ConnectedByBuildings = QStringLiteral("Connected Claim By Buildings");
} // namespace TopUpParam

// How a kind is stored in [Kind] and shown: "cash", "contactless".
QString GiftKindName(GiftKind kind);
std::optional<GiftKind> GiftKindFromName(const QString &name);

struct Collection {
    qint32 number = 0; // [Collection Number]; 0 for one not yet stored
    QDate date;
    Money amount;
    qint32 building = 0; // [Building Number]; 0: collected outside the community buildings
    GiftKind kind = GiftKind::Cash;
    QString note;
    // Read only: set by claims.
    qint32 claimNumber = 0;
    bool claimed = false;
    QDate dateClaimed;
};

struct CommunityBuilding {
    qint32 number = 0;
    QString name, address, postcode;
};

struct ConnectedCharity {
    qint32 number = 0;
    QString name, reference;
};

struct TopUpSettings {
    bool connected = false;
    bool connectedByBuildings = false;
    std::vector<ConnectedCharity> charities; // the others, not this one
    std::vector<CommunityBuilding> buildings;
};

// Every collection, newest first (then by number).
std::vector<Collection> LoadCollections(Database &db);
std::optional<Collection> LoadCollection(Database &db, qint32 number);

// The collections of one tax year (the year ended 5 April of that calendar year), in the same
// order, and the tax years that have any, newest first.
std::vector<Collection> LoadCollections(Database &db, int taxYearEnded);
std::vector<int> CollectionYears(Database &db);
Money CollectionsTotal(const std::vector<Collection> &collections);

// Whether the collection is in a claim: claimed, or held by a claim that has not been withdrawn.
bool CollectionInClaim(Database &db, qint32 number);
// Why the collection cannot be amended or deleted now (it is in a claim, or gone), in plain
// words; empty when it can.
QString CollectionChangeRefusal(Database &db, qint32 number);

// What is wrong with a collection as typed, in plain words; empty when it may be stored. The date
// must be a date from 6 April 2013 (when top-ups began) and not after `today`; the amount more than
// nothing; contactless only from 6 April 2017; the building one of the charity's.
QString CollectionProblem(Database &db, const Collection &c, const QDate &today);

// Stores a new collection (its tax year worked out from its date) and returns its number; amends
// or deletes one. A collection in a claim (claimed, or held by a claim not withdrawn) cannot be
// amended or deleted: QuillError saying so. All or nothing.
qint32 AddCollection(Database &db, const Collection &c);
void AmendCollection(Database &db, const Collection &c);
void DeleteCollection(Database &db, qint32 number);

TopUpSettings LoadTopUpSettings(Database &db);
// What is wrong with the settings, in plain words; empty when they may be stored (names and
// addresses filled in and within their columns, postcodes UK postcodes, references of the
// authority's form: one or two capital letters and up to five digits).
QString TopUpSettingsProblem(const TopUpSettings &settings);
// Stores all of it in one transaction. A building that collections name cannot be removed:
// QuillError saying which.
void StoreTopUpSettings(Database &db, const TopUpSettings &settings);

// Why the building cannot be removed (collections name it), in plain words; empty when it can.
QString BuildingRemovalRefusal(Database &db, const CommunityBuilding &building);

// The building's name as lists show it; "No building" for 0.
QString BuildingName(const TopUpSettings &settings, qint32 building);

} // namespace quill
