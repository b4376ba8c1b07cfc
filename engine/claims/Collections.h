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

// The building's name as lists show it; "No building" for 0.
QString BuildingName(const TopUpSettings &settings, qint32 building);

} // namespace quill
