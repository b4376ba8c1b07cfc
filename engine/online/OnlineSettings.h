#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace quill {

class Database;

// What the claim sent online needs beyond the charity's name and tax reference: the official
// who signs the claim, the charity's regulator, and the program's own registration with the
// tax authority (its vendor ID and product name, the two addresses of the authority's service).
// Kept as settings; the sender ID and password never are (they live in the desktop's keyring,
// behind the credential store).
namespace OnlineParam {
inline const QString OfficialTitle = QStringLiteral("Official Title");
inline const QString OfficialFirstName = QStringLiteral("Official First Name");
inline const QString OfficialLastName = QStringLiteral("Official Last Name");
inline const QString OfficialPostcode = QStringLiteral("Official Postcode");
inline const QString OfficialOverseas = QStringLiteral("Official Overseas");
inline const QString OfficialPhone = QStringLiteral("Official Phone");
inline const QString Regulator = QStringLiteral("Regulator");
inline const QString RegulatorNumber = QStringLiteral("Regulator Number");
inline const QString VendorId = QStringLiteral("Vendor ID");
inline const QString ProductName = QStringLiteral("Product Name");
inline const QString TestEndPoint = QStringLiteral("Test End Point");
inline const QString LiveEndPoint = QStringLiteral("Live End Point");
inline const QString TestMessage = QStringLiteral("Test Message");
inline const QString SchemaFolder = QStringLiteral("Claim Schema Folder");
} // namespace OnlineParam

// The regulators the claim names by code; any other text is the name of another regulator,
// and an empty one means the charity has none.
namespace RegulatorCode {
inline const QString EnglandWales = QStringLiteral("CCEW");
inline const QString NorthernIreland = QStringLiteral("CCNI");
inline const QString Scotland = QStringLiteral("OSCR");
} // namespace RegulatorCode

struct OnlineSettings {
    QString officialTitle, officialFirstName, officialLastName;
    QString officialPostcode; // a UK postcode, unless the official lives abroad
    bool officialOverseas = false;
    QString officialPhone;
    QString regulator;       // a code above, another regulator's name, or empty: none
    QString regulatorNumber; // the charity's number with its regulator, if any
    QString vendorId, productName;
    QString testEndPoint, liveEndPoint; // the service's addresses (http or https)
    bool testMessage = true;            // send as a test message (the service checks, keeps nothing)
    QString schemaFolder;               // where the authority's claim schemas (.xsd) are kept
};

OnlineSettings LoadOnlineSettings(Database &db);
// All the settings in one transaction.
void StoreOnlineSettings(Database &db, const OnlineSettings &settings);

} // namespace quill
