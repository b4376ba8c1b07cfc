/*
 * Keeps the online-claim settings as database parameters, checks what the user types in the
 * charity details and options windows, and lists what still stands in the way of sending a claim
 * online. LoadOnlineSettings and StoreOnlineSettings are the only bridge between the
 * OnlineSettings struct and the stored parameters. Each window's store function loads the whole
 * set, overwrites just the fields that window owns, and writes everything back, so the other
 * window's fields survive. A failed check yields an OnlineRefusal naming the message and the box
 * to return to. OnlineClaimNotReady applies the same field rules to the stored values, so a box
 * left blank is reported there rather than refused on typing.
 */
#include "engine/online/OnlineSettings.h"
#include "engine/claims/ScheduleChecks.h"
#include "engine/core/Database.h"
#include "engine/core/Format.h"
#include "engine/core/ProgramFiles.h"
#include "engine/core/QuillError.h"
#include "engine/core/Session.h"
#include "engine/core/Settings.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace quill {

namespace {

// The folder name DefaultSchemaFolder looks for, both beside the executable and inside the
// installed data folder.
const QString kOnlineFolder = QStringLiteral("online-claim");

bool Matches(const QString &text, const QString &pattern)
{
    // anchoredPattern makes the pattern cover the whole text, so "Mr." fails the title pattern
    // even though "Mr" matches; a fresh expression is compiled on every call.
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

// The claim's free texts (names, numbers) begin with a plain letter or digit.
bool StartsPlain(const QString &text)
{
    // Empty text fails, so RegulatorNameOk refuses an empty name; only ASCII letters and digits
    // count, so a name starting with an accented letter or a bracket fails.
    if (text.isEmpty())
        return false;
    const char16_t c = text.front().unicode();
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

bool TitleOk(const QString &title)
{
    // Blank passes; otherwise one ASCII letter followed by up to three letters, apostrophes or
    // hyphens: "Dr", "Mrs" and "O'B" pass, "-Mr" and "Major" fail.
    return title.isEmpty() || Matches(title, QStringLiteral("[A-Za-z][A-Za-z'\\-]{0,3}"));
}

bool NameOk(const QString &name)
{
    // Only the length is tested, so an empty name passes here; its absence is reported by
    // OnlineClaimNotReady instead.
    return CharCount(name) <= 35;
}

bool PhoneOk(const QString &phone)
{
    // From 1 to 30 characters: "+44 20" fails on the plus sign, and an empty number fails, so
    // callers test for blank first.
    return Matches(phone, QStringLiteral("[0-9 ()\\-]{1,30}"));
}

bool RegulatorNameOk(const QString &name)
{
    return StartsPlain(name) && CharCount(name) <= 160;
}

bool RegulatorNumberOk(const QString &number)
{
    // Blank passes, since the charity may have no number with its regulator.
    return number.isEmpty() || (StartsPlain(number) && CharCount(number) <= 20);
}

bool EndPointOk(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

QString RegulatorFromChoice(RegulatorChoice choice, const QString &other)
{
    // Turns the window's choice into the stored text: a code for the three named regulators, the
    // trimmed typed name for Another, empty for None.
    switch (choice) {
    case RegulatorChoice::None: return {};
    case RegulatorChoice::EnglandWales: return RegulatorCode::EnglandWales;
    case RegulatorChoice::NorthernIreland: return RegulatorCode::NorthernIreland;
    case RegulatorChoice::Scotland: return RegulatorCode::Scotland;
    case RegulatorChoice::Another: return other.trimmed();
    }
    // Reached only for a value outside the enumerators.
    return {};
}

RegulatorChoice ChoiceOfRegulator(const QString &regulator)
{
    // The inverse of RegulatorFromChoice, comparing case-sensitively: text equal to a code maps to
    // that regulator even when typed under Another, while "oscr" stays Another.
    if (regulator.isEmpty())
        return RegulatorChoice::None;
    if (regulator == RegulatorCode::EnglandWales)
        return RegulatorChoice::EnglandWales;
    if (regulator == RegulatorCode::NorthernIreland)
        return RegulatorChoice::NorthernIreland;
    if (regulator == RegulatorCode::Scotland)
        return RegulatorChoice::Scotland;
    return RegulatorChoice::Another;
}

// A sentence for the list of what is missing: the message with its full stop.
QString Sentence(const QString &text)
{
    // The refusal texts lack a final stop; this adds one without doubling it, so "...please
    // abbreviate" becomes "...please abbreviate.".
    return text.endsWith(u'.') ? text : text + u'.';
}

} // namespace

QString DefaultSchemaFolder(const QString &executableDirectory)
{
    const QString beside = executableDirectory + u'/' + kOnlineFolder;
    // A folder beside the executable wins; when the data folder exists the path inside it is
    // returned even if it has no online-claim folder yet; only when neither exists is the path
    // beside the executable returned.
    if (QFileInfo(beside).isDir())
        return beside;
    const QString data = InstalledDataDirectory(executableDirectory);
    if (QFileInfo(data).isDir())
        return data + u'/' + kOnlineFolder;
    return beside;
}

QString RegulatorDisplayName(const QString &regulator)
{
    switch (ChoiceOfRegulator(regulator)) {
    case RegulatorChoice::None: return OnlineText::NoRegulator;
    case RegulatorChoice::EnglandWales: return OnlineText::EnglandWales;
    case RegulatorChoice::NorthernIreland: return OnlineText::NorthernIreland;
    case RegulatorChoice::Scotland: return OnlineText::Scotland;
    case RegulatorChoice::Another: break;
    }
    // Another regulator is shown by the name stored for it.
    return regulator;
}

OnlineSettings LoadOnlineSettings(Database &db)
{
    OnlineSettings o;
    o.officialTitle = GetParameter(db, OnlineParam::OfficialTitle);
    o.officialFirstName = GetParameter(db, OnlineParam::OfficialFirstName);
    o.officialLastName = GetParameter(db, OnlineParam::OfficialLastName);
    o.officialPostcode = GetParameter(db, OnlineParam::OfficialPostcode);
    // Only the exact text "1" counts as overseas.
    o.officialOverseas = GetParameter(db, OnlineParam::OfficialOverseas) == u"1";
    o.officialPhone = GetParameter(db, OnlineParam::OfficialPhone);
    o.regulator = GetParameter(db, OnlineParam::Regulator);
    o.regulatorNumber = GetParameter(db, OnlineParam::RegulatorNumber);
    o.vendorId = GetParameter(db, OnlineParam::VendorId);
    o.productName = GetParameter(db, OnlineParam::ProductName);
    o.testEndPoint = GetParameter(db, OnlineParam::TestEndPoint);
    o.liveEndPoint = GetParameter(db, OnlineParam::LiveEndPoint);
    // Test messages until the user says otherwise: a claim sent by mistake then changes nothing.
    o.testMessage = GetParameter(db, OnlineParam::TestMessage) != u"0";
    o.schemaFolder = GetParameter(db, OnlineParam::SchemaFolder);
    // An empty stored folder is replaced by the default, computed afresh on each load, which is
    // what lets the default follow the program.
    if (o.schemaFolder.isEmpty())
        o.schemaFolder = DefaultSchemaFolder(QCoreApplication::applicationDirPath());
    return o;
}

void StoreOnlineSettings(Database &db, const OnlineSettings &o)
{
    Transaction t(db);
    SetParameter(db, OnlineParam::OfficialTitle, o.officialTitle);
    SetParameter(db, OnlineParam::OfficialFirstName, o.officialFirstName);
    SetParameter(db, OnlineParam::OfficialLastName, o.officialLastName);
    SetParameter(db, OnlineParam::OfficialPostcode, o.officialPostcode);
    // Booleans are stored as "1" and "0", the forms LoadOnlineSettings reads back.
    SetParameter(db, OnlineParam::OfficialOverseas, o.officialOverseas ? QStringLiteral("1") : QStringLiteral("0"));
    SetParameter(db, OnlineParam::OfficialPhone, o.officialPhone);
    SetParameter(db, OnlineParam::Regulator, o.regulator);
    SetParameter(db, OnlineParam::RegulatorNumber, o.regulatorNumber);
    SetParameter(db, OnlineParam::VendorId, o.vendorId);
    SetParameter(db, OnlineParam::ProductName, o.productName);
    SetParameter(db, OnlineParam::TestEndPoint, o.testEndPoint);
    SetParameter(db, OnlineParam::LiveEndPoint, o.liveEndPoint);
    SetParameter(db, OnlineParam::TestMessage, o.testMessage ? QStringLiteral("1") : QStringLiteral("0"));
    // The default folder is not stored, so that it follows the program when it moves.
    const bool isDefault =
        QDir::cleanPath(o.schemaFolder) == QDir::cleanPath(DefaultSchemaFolder(QCoreApplication::applicationDirPath()));
    SetParameter(db, OnlineParam::SchemaFolder, isDefault ? QString() : o.schemaFolder.trimmed());
    t.commit();
}

OfficialDetails StoredOfficialDetails(Database &db)
{
    const OnlineSettings o = LoadOnlineSettings(db);
    OfficialDetails d;
    d.title = o.officialTitle;
    d.firstName = o.officialFirstName;
    d.lastName = o.officialLastName;
    d.postcode = o.officialPostcode;
    d.overseas = o.officialOverseas;
    d.phone = o.officialPhone;
    // The one stored regulator text splits back into a choice and, for Another, the name; the
    // sender ID and password stay blank.
    d.regulator = ChoiceOfRegulator(o.regulator);
    if (d.regulator == RegulatorChoice::Another)
        d.otherRegulator = o.regulator;
    d.regulatorNumber = o.regulatorNumber;
    return d;
}

std::optional<OnlineRefusal> CheckOfficialDetails(const OfficialDetails &typed)
{
    using F = OnlineField;
    // Checks run in window order and stop at the first failure, so only one box is sent back to at
    // a time.
    if (!TitleOk(typed.title.trimmed()))
        return OnlineRefusal{OnlineText::OfficialTitle, F::Title};
    if (!NameOk(typed.firstName.trimmed()))
        return OnlineRefusal{OnlineText::OfficialFirstName, F::FirstName};
    if (!NameOk(typed.lastName.trimmed()))
        return OnlineRefusal{OnlineText::OfficialLastName, F::LastName};
    const QString postcode = typed.postcode.trimmed();
    // Tested in capitals, so "ab1 2cd" passes here and is offered in capitals later; an overseas
    // official's postcode is not checked at all.
    if (!typed.overseas && !postcode.isEmpty() && !IsUkPostcode(postcode.toUpper()))
        return OnlineRefusal{OnlineText::OfficialPostcode, F::Postcode};
    const QString phone = typed.phone.trimmed();
    if (!phone.isEmpty() && !PhoneOk(phone))
        return OnlineRefusal{OnlineText::OfficialPhone, F::Phone};
    if (typed.regulator == RegulatorChoice::Another) {
        const QString name = typed.otherRegulator.trimmed();
        if (name.isEmpty())
            return OnlineRefusal{OnlineText::OtherRegulatorName, F::OtherRegulator};
        if (!RegulatorNameOk(name))
            return OnlineRefusal{OnlineText::OtherRegulatorForm, F::OtherRegulator};
    }
    if (!RegulatorNumberOk(typed.regulatorNumber.trimmed()))
        return OnlineRefusal{OnlineText::RegulatorNumber, F::RegulatorNumber};
    // Both given or both blank: an ID with an empty password refuses at the SenderId box; the ID
    // is trimmed but the password is not, so a password of spaces counts as given.
    if (typed.senderId.trimmed().isEmpty() != typed.password.isEmpty())
        return OnlineRefusal{OnlineText::SenderBoth, F::SenderId};
    return std::nullopt;
}

std::optional<OnlineRefusal> CheckProgramRegistration(const OnlineSettings &typed)
{
    const QString test = typed.testEndPoint.trimmed(), live = typed.liveEndPoint.trimmed();
    // Blank passes; the test end point is checked before the live one.
    if (!test.isEmpty() && !EndPointOk(test))
        return OnlineRefusal{OnlineText::EndPointForm.arg(QStringLiteral("test")), OnlineField::TestEndPoint};
    if (!live.isEmpty() && !EndPointOk(live))
        return OnlineRefusal{OnlineText::EndPointForm.arg(QStringLiteral("live")), OnlineField::LiveEndPoint};
    return std::nullopt;
}

std::optional<OnlineField> StoreProgramRegistration(Session &s, const OnlineSettings &typed)
{
    if (const auto refusal = CheckProgramRegistration(typed)) {
        s.prompter->message(refusal->message, Prompter::Icon::Exclamation);
        return refusal->field;
    }
    // Loading first keeps the stored official fields, which this window does not edit.
    OnlineSettings o = LoadOnlineSettings(s.Db);
    o.vendorId = typed.vendorId.trimmed();
    o.productName = typed.productName.trimmed();
    o.testEndPoint = typed.testEndPoint.trimmed();
    o.liveEndPoint = typed.liveEndPoint.trimmed();
    o.testMessage = typed.testMessage;
    o.schemaFolder = typed.schemaFolder.trimmed();
    StoreOnlineSettings(s.Db, o);
    return std::nullopt;
}

CharityDetailsResult StoreCharityAndOfficialDetails(Session &s, const CharityDetails &typed,
                                                    const OfficialDetails &official)
{
    const auto checked = CheckCharityDetails(s, typed);
    // A charity-details result stops here and is passed back unchanged, before the official's
    // details are looked at.
    if (checked)
        return {*checked};
    if (const auto refusal = CheckOfficialDetails(official)) {
        s.prompter->message(refusal->message);
        return {CharityDetailsOutcome::KeepOpen, refusal->field};
    }
    QString postcode = official.postcode.trimmed();
    // Only when the case differs and the official is in the UK: "ab1 2cd" asks "...Write it as AB1
    // 2CD?"; No returns to the Postcode box, Yes stores the capitals.
    if (!official.overseas && postcode != postcode.toUpper()) {
        if (!s.prompter->yes(OnlineText::PostcodeCapitals + postcode.toUpper() + u'?'))
            return {CharityDetailsOutcome::KeepOpen, OnlineField::Postcode};
        postcode = postcode.toUpper();
    }

    // The keyring first: when it cannot be reached, nothing is stored and the window stays open.
    const QString senderId = official.senderId.trimmed();
    // A blank ID leaves the keyring as it is; CheckOfficialDetails has already ensured the
    // password is blank too. Throwing here happens before any parameter is set.
    if (!senderId.isEmpty()) {
        if (!s.credentials)
            throw QuillError(OnlineText::NoKeyring);
        s.credentials->write({senderId, official.password});
    }

    // Loaded so that the program's registration fields are written back unchanged.
    OnlineSettings o = LoadOnlineSettings(s.Db);
    o.officialTitle = official.title.trimmed();
    o.officialFirstName = official.firstName.trimmed();
    o.officialLastName = official.lastName.trimmed();
    o.officialPostcode = postcode;
    o.officialOverseas = official.overseas;
    o.officialPhone = official.phone.trimmed();
    o.regulator = RegulatorFromChoice(official.regulator, official.otherRegulator);
    o.regulatorNumber = official.regulatorNumber.trimmed();

    // The name, the reference and the settings are committed together, only after all three are
    // set.
    Transaction t(s.Db);
    SetParameter(s.Db, Param::CharityName, typed.name.trimmed());
    SetParameter(s.Db, Param::TaxReference, typed.reference.trimmed());
    StoreOnlineSettings(s.Db, o);
    t.commit();
    return {CharityDetailsOutcome::Stored};
}

bool ForgetCredentials(Session &s)
{
    // Throws before asking, so the user is not asked something that cannot be done.
    if (!s.credentials)
        throw QuillError(OnlineText::NoKeyring);
    if (!s.prompter->yes(OnlineText::ForgetCredentials))
        return false;
    s.credentials->forget();
    return true;
}

// Works on stored values; each check adds at most one sentence, and its suffix names the window
// where the setting is made.
QStringList OnlineClaimNotReady(Database &db, const std::optional<Credentials> &credentials)
{
    const OnlineSettings o = LoadOnlineSettings(db);
    const QString details = QStringLiteral(" (Charity details)");
    const QString options = QStringLiteral(" (Options)");
    QStringList out;
    const auto missing = [&](const QString &what, const QString &where) {
        out << QStringLiteral("The %1 is not given%2.").arg(what, where);
    };

    const QString name = GetParameter(db, Param::CharityName).trimmed();
    if (name.isEmpty())
        missing(QStringLiteral("charity's name"), details);
    else if (!StartsPlain(name) || CharCount(name) > 160)
        out << QStringLiteral("The charity's name must start with a letter or digit, as the claim takes it%1.")
                   .arg(details);
    const QString reference = GetParameter(db, Param::TaxReference).trimmed();
    if (reference.isEmpty())
        missing(QStringLiteral("charity's tax reference"), details);
    else if (!Matches(reference, QStringLiteral("[A-Z]{1,2}[0-9]{1,5}")))
        out << QStringLiteral("The charity's tax reference must be one or two capital letters and up to five digits, "
                              "such as AB12345%1.")
                   .arg(details);

    // A blank title is allowed, so only a malformed one is reported.
    if (!TitleOk(o.officialTitle))
        out << Sentence(OnlineText::OfficialTitle);
    if (o.officialFirstName.isEmpty())
        missing(QStringLiteral("official's first name"), details);
    else if (!NameOk(o.officialFirstName))
        out << Sentence(OnlineText::OfficialFirstName);
    if (o.officialLastName.isEmpty())
        missing(QStringLiteral("official's last name"), details);
    else if (!NameOk(o.officialLastName))
        out << Sentence(OnlineText::OfficialLastName);
    // An official abroad needs no postcode at all.
    if (!o.officialOverseas) {
        if (o.officialPostcode.isEmpty())
            out << QStringLiteral("The official's postcode is not given%1; if the official lives abroad, tick Lives "
                                  "outside the UK.")
                       .arg(details);
        else if (!IsUkPostcode(o.officialPostcode))
            out << Sentence(OnlineText::OfficialPostcode);
    }
    if (o.officialPhone.isEmpty())
        missing(QStringLiteral("official's phone number"), details);
    else if (!PhoneOk(o.officialPhone))
        out << Sentence(OnlineText::OfficialPhone);
    // The three coded regulators always pass; only another regulator's name is checked.
    if (ChoiceOfRegulator(o.regulator) == RegulatorChoice::Another && !RegulatorNameOk(o.regulator))
        out << Sentence(OnlineText::OtherRegulatorForm);
    if (!RegulatorNumberOk(o.regulatorNumber))
        out << Sentence(OnlineText::RegulatorNumber);

    if (o.vendorId.trimmed().isEmpty())
        out << QStringLiteral("The vendor ID is not given%1: the tax authority gives it when the program is "
                              "registered with it.")
                   .arg(options);
    if (o.productName.trimmed().isEmpty())
        missing(QStringLiteral("product name"), options);
    const QString which = o.testMessage ? QStringLiteral("test") : QStringLiteral("live");
    // Only the end point that will be used matters: the test one while test messages are on,
    // otherwise the live one.
    const QString endPoint = (o.testMessage ? o.testEndPoint : o.liveEndPoint).trimmed();
    if (endPoint.isEmpty())
        missing(which + QStringLiteral(" end point"), options);
    else if (!EndPointOk(endPoint))
        out << Sentence(OnlineText::EndPointForm.arg(which));

    QStringList absent;
    // Each schema must exist as a file in the folder; any missing ones are named together in one
    // sentence.
    for (const QString &file : kClaimSchemaFiles)
        if (!QFileInfo(QDir(o.schemaFolder).filePath(file)).isFile())
            absent << file;
    if (!absent.isEmpty())
        out << QStringLiteral("The schema folder %1 does not hold the tax authority's schemas %2%3: fetch them from "
                              "the authority and put them there.")
                   .arg(QDir::toNativeSeparators(o.schemaFolder), absent.join(QStringLiteral(", ")), options);

    // No credentials at all, or either part blank, are reported alike.
    if (!credentials || credentials->senderId.isEmpty() || credentials->password.isEmpty())
        out << QStringLiteral("No sender ID and password are kept for this charity%1.").arg(details);
    return out;
}

} // namespace quill
