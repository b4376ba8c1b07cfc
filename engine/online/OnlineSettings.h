#pragma once
#include "engine/core/CharityDetails.h"
#include "engine/core/Seams.h"
#include <QString>
#include <QStringList>
#include <optional>

namespace quill {

class Database;
struct Session;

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

// The settings as stored; those never stored take their defaults: test messages on, the schema
// folder DefaultSchemaFolder of this program's folder, no end points.
OnlineSettings LoadOnlineSettings(Database &db);
// All the settings in one transaction.
void StoreOnlineSettings(Database &db, const OnlineSettings &settings);

// The authority's schemas a claim is checked against before it is sent. The user fetches them
// from the authority and puts them in the schema folder; the program does not come with them.
inline const QStringList kClaimSchemaFiles = {QStringLiteral("envelope-v2-0-HMRC.xsd"), QStringLiteral("r68-v2-0.xsd"),
                                              QStringLiteral("xmldsig-core-schema.xsd")};

// The folder "online-claim" in the program's data folder: beside the executable when it is
// there (a build, an unpacked copy), else in the installed data folder when that exists, else
// beside the executable.
QString DefaultSchemaFolder(const QString &executableDirectory);

// The regulator's name as the windows show it: the three by their names, another regulator
// by its own, "None" for none.
QString RegulatorDisplayName(const QString &regulator);

namespace OnlineText {
inline const QString NoRegulator = QStringLiteral("None");
inline const QString AnotherRegulator = QStringLiteral("Another regulator");
inline const QString EnglandWales = QStringLiteral("Charity Commission for England and Wales");
inline const QString NorthernIreland = QStringLiteral("Charity Commission for Northern Ireland");
inline const QString Scotland = QStringLiteral("Office of the Scottish Charity Regulator");

// The charity details window's refusals.
inline const QString OfficialTitle =
    QStringLiteral("The official's title may be left blank; otherwise it must be 1 to 4 letters, which may include "
                   "an apostrophe or hyphen after the first (such as Mr, Mrs or Dr)");
inline const QString OfficialFirstName =
    QStringLiteral("The official's first name has a maximum of 35 characters - please abbreviate");
inline const QString OfficialLastName =
    QStringLiteral("The official's last name has a maximum of 35 characters - please abbreviate");
inline const QString OfficialPostcode =
    QStringLiteral("The official's postcode must be a UK postcode with its space, such as AB1 2CD. If the official "
                   "lives abroad, tick Lives outside the UK");
// Followed by the postcode in capitals; a Yes/No question.
inline const QString PostcodeCapitals = QStringLiteral("The claim needs the postcode in capitals. Write it as ");
inline const QString OfficialPhone =
    QStringLiteral("The official's phone number may hold only digits, spaces, brackets and hyphens, at most 30 of "
                   "them");
inline const QString OtherRegulatorName = QStringLiteral("Please enter the name of the charity's regulator");
inline const QString OtherRegulatorForm =
    QStringLiteral("The regulator's name must start with a letter or digit and has a maximum of 160 characters");
inline const QString RegulatorNumber =
    QStringLiteral("The regulator number must start with a letter or digit and has a maximum of 20 characters");
inline const QString SenderBoth =
    QStringLiteral("Please enter both the sender ID and the password, or leave both blank to keep the ones "
                   "already kept");
inline const QString ForgetCredentials =
    QStringLiteral("Forget the sender ID and password kept for this charity in the desktop's keyring?");
inline const QString NoKeyring =
    QStringLiteral("The sender ID and password cannot be kept: this copy of the program has no keyring to keep them "
                   "in.");

// The options window's refusals: %1 is "test" or "live".
inline const QString EndPointForm =
    QStringLiteral("The %1 end point must be a web address beginning http:// or https://");
} // namespace OnlineText

// The regulator as the charity details window offers it.
enum class RegulatorChoice { None, EnglandWales, NorthernIreland, Scotland, Another };

// What the charity details window gathers for claims sent online, as typed. A box left blank is
// a detail not given yet: the window takes it, and OnlineClaimNotReady names it.
struct OfficialDetails {
    QString title, firstName, lastName, postcode;
    bool overseas = false;
    QString phone;
    RegulatorChoice regulator = RegulatorChoice::None;
    QString otherRegulator; // the name, when the choice is Another
    QString regulatorNumber;
    QString senderId, password; // both blank: keep what the keyring holds
};

// The box a refusal sends the user back to.
enum class OnlineField {
    None,
    Title,
    FirstName,
    LastName,
    Postcode,
    Phone,
    OtherRegulator,
    RegulatorNumber,
    SenderId,
    TestEndPoint,
    LiveEndPoint
};

struct OnlineRefusal {
    QString message;
    OnlineField field = OnlineField::None;
};

// The details as stored, the sender ID and password blank (they are never shown).
OfficialDetails StoredOfficialDetails(Database &db);

// The official's details and the regulator, trimmed, checked as the claim takes them: a blank
// box passes (not given yet), anything typed must have the claim's form. The postcode is
// checked as typed; the capitals are offered by StoreCharityAndOfficialDetails.
std::optional<OnlineRefusal> CheckOfficialDetails(const OfficialDetails &typed);

// The end points typed in the options window: blank, or an http or https address.
std::optional<OnlineRefusal> CheckProgramRegistration(const OnlineSettings &typed);

// The options window's OK for the program's registration (vendor ID, product name, end points,
// test messages, schema folder; the other fields of `typed` are not used): checked, the refusal
// shown through the prompter, else stored trimmed. The box to go back to, or nothing when stored.
std::optional<OnlineField> StoreProgramRegistration(Session &s, const OnlineSettings &typed);

struct CharityDetailsResult {
    CharityDetailsOutcome outcome = CharityDetailsOutcome::KeepOpen;
    OnlineField field = OnlineField::None; // the box to go back to when kept open
};

// The charity details window's OK: the name and reference are checked (and questioned) as
// StoreCharityDetails does, then the official's details; a postcode in small letters is offered
// in capitals (No keeps the window open). A sender ID and password typed are written to the
// keyring (s.credentials) first, so that a keyring that cannot be reached stores nothing; then
// the name, the reference and the settings in one transaction.
CharityDetailsResult StoreCharityAndOfficialDetails(Session &s, const CharityDetails &typed,
                                                    const OfficialDetails &official);

// The Forget button: asks, then removes the sender ID and password from the keyring. True when
// they were forgotten.
bool ForgetCredentials(Session &s);

// What stands in the way of sending a claim online, in plain sentences, one for each setting
// missing or wrong (none: ready): the official's details, the regulator, the charity's name and
// tax reference as the claim takes them, the program's registration, the end point in use, the
// schema folder and its schemas, and the sender ID and password.
QStringList OnlineClaimNotReady(Database &db, const std::optional<Credentials> &credentials);

} // namespace quill
