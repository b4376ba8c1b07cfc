// The settings of the claim sent online: what is stored and its defaults, the checks of the
// charity details window's new boxes, the sender ID and password on their way to the keyring,
// and the list of what stands in the way of sending.
#include "tests/support/ScriptedSeams.h"
#include "tests/support/TestSession.h"
#include "engine/core/ProgramFiles.h"
#include "engine/core/QuillError.h"
#include "engine/core/Settings.h"
#include "engine/online/OnlineSettings.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;
using quill::test::MemoryCredentials;
using quill::test::TestSession;
using Answer = Prompter::Answer;
using Outcome = CharityDetailsOutcome;

// Tests the online-claim settings: what is stored and its defaults, the checks on the charity
// details window, the sender ID and password going to the keyring, and the list of reasons a claim
// cannot yet be sent. Each slot builds a fresh TestSession, whose database starts with no
// parameters set. GoodOfficial and MakeReady give a starting point that passes every check, and
// each data row changes one thing from it, so any refusal can only come from that change. A
// MemoryCredentials object stands in for the keyring, and a scripted prompter is used whose done()
// holds only once every queued message has been shown. The metatype declaration lets
// OfficialDetails be a QTest data column.
Q_DECLARE_METATYPE(quill::OfficialDetails)

namespace {

// Every field passes CheckOfficialDetails, so each checkOfficial row that changes one field can
// only be refused for that field. The phone number's brackets, space and hyphen are accepted as
// written, and England and Wales is stored under the code CCEW, as storeDetails checks.
OfficialDetails GoodOfficial()
{
    OfficialDetails d;
    d.title = QStringLiteral("Mrs");
    d.firstName = QStringLiteral("Ann");
    d.lastName = QStringLiteral("Lee");
    d.postcode = QStringLiteral("AB1 2CD");
    d.phone = QStringLiteral("(01632) 960-001");
    d.regulator = RegulatorChoice::EnglandWales;
    d.regulatorNumber = QStringLiteral("1234567");
    return d;
}

// A register ready to send, its schemas in `schemas`.
void MakeReady(TestSession &t, const QString &schemas)
{
    // The charity name and tax reference are plain parameters; the rest go through OnlineSettings.
    // Loading before changing keeps the stored defaults, so the test message stays on and only the
    // test end point is needed, while the live end point stays blank.
    SetParameter(t.s.Db, Param::CharityName, QStringLiteral("Mill Trust"));
    SetParameter(t.s.Db, Param::TaxReference, QStringLiteral("AB12345"));
    OnlineSettings o = LoadOnlineSettings(t.s.Db);
    o.officialFirstName = QStringLiteral("Ann");
    o.officialLastName = QStringLiteral("Lee");
    o.officialPostcode = QStringLiteral("AB1 2CD");
    o.officialPhone = QStringLiteral("01632 960001");
    o.vendorId = QStringLiteral("1234");
    o.productName = QStringLiteral("Quillmere");
    o.testEndPoint = QStringLiteral("http://127.0.0.1:8080/submission");
    o.schemaFolder = schemas;
    StoreOnlineSettings(t.s.Db, o);
    // Empty files are enough. The "ready" row in notReady passes with them, and removing one of
    // them brings up the schema sentence.
    for (const QString &file : kClaimSchemaFiles) {
        QFile f(QDir(schemas).filePath(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
}

// Stands for a keyring that already holds a sender ID and password. It is handed to
// OnlineClaimNotReady in notReady and placed in the keyring in forget.
const Credentials kGoodCredentials{QStringLiteral("323412300001"), QStringLiteral("testing1")};

} // namespace

class TestOnlineSettings : public QObject {
    Q_OBJECT
private slots:
    void defaultsAndRoundTrip();
    void defaultSchemaFolder();
    void regulatorNames();
    void checkOfficial_data();
    void checkOfficial();
    void checkRegistration_data();
    void checkRegistration();
    void storeDetails_data();
    void storeDetails();
    void unreachableKeyringStoresNothing();
    void forget();
    void notReady_data();
    void notReady();
};

void TestOnlineSettings::defaultsAndRoundTrip()
{
    TestSession t;
    const OnlineSettings fresh = LoadOnlineSettings(t.s.Db);
    // A register that has never been set up sends test messages, and it has no end points and no
    // regulator.
    QVERIFY(fresh.testMessage);
    QVERIFY(fresh.testEndPoint.isEmpty() && fresh.liveEndPoint.isEmpty());
    QVERIFY(fresh.regulator.isEmpty());
    // The folder is worked out from the executable's directory, so it is the same as what
    // defaultSchemaFolder gives for the running program.
    QCOMPARE(fresh.schemaFolder, DefaultSchemaFolder(QCoreApplication::applicationDirPath()));
    // Nothing is ready: each missing setting is named once, the schemas too.
    const QStringList missing = OnlineClaimNotReady(t.s.Db, std::nullopt);
    // filter() keeps every sentence that contains the phrase, so a count of one means exactly one
    // sentence names that setting. The phrases are chosen so that none is part of another.
    for (const char *what : {"charity's name", "tax reference", "first name", "last name", "postcode", "phone number",
                             "vendor ID", "product name", "test end point", "schema folder", "sender ID"})
        QVERIFY2(missing.filter(QString::fromLatin1(what)).size() == 1, what);

    // Stored as it stands, the default folder is not written down: it follows the program.
    StoreOnlineSettings(t.s.Db, fresh);
    // An empty parameter means the folder is not stored, so the next load works it out again from
    // wherever the program is.
    QCOMPARE(GetParameter(t.s.Db, OnlineParam::SchemaFolder), QString());
    // The flag is stored as the text "1", and storeDetails and notReady write it the same way,
    // with "0" turning it off.
    QCOMPARE(GetParameter(t.s.Db, OnlineParam::TestMessage), QStringLiteral("1"));

    // Every field is set away from its default: testMessage is false and overseas is true. The
    // names include an accented letter and an apostrophe, so the round trip also shows the text
    // comes back from the database unchanged.
    OnlineSettings o;
    o.officialTitle = QStringLiteral("Dr");
    o.officialFirstName = QStringLiteral("Siân");
    o.officialLastName = QStringLiteral("O'Neill");
    o.officialPostcode = QStringLiteral("CF10 1AA");
    o.officialOverseas = true;
    o.officialPhone = QStringLiteral("029 2000 0000");
    // A regulator that has no code of its own is stored as its full name. RegulatorDisplayName
    // then shows that name as it stands.
    o.regulator = QStringLiteral("Guernsey Registrar");
    o.regulatorNumber = QStringLiteral("CH42");
    o.vendorId = QStringLiteral("8205");
    o.productName = QStringLiteral("Quillmere");
    o.testEndPoint = QStringLiteral("https://test.example/submission");
    o.liveEndPoint = QStringLiteral("https://live.example/submission");
    o.testMessage = false;
    o.schemaFolder = QStringLiteral("/srv/schemas");
    StoreOnlineSettings(t.s.Db, o);
    const OnlineSettings back = LoadOnlineSettings(t.s.Db);
    QCOMPARE(back.officialTitle, o.officialTitle);
    QCOMPARE(back.officialFirstName, o.officialFirstName);
    QCOMPARE(back.officialLastName, o.officialLastName);
    QCOMPARE(back.officialPostcode, o.officialPostcode);
    QCOMPARE(back.officialOverseas, true);
    QCOMPARE(back.officialPhone, o.officialPhone);
    QCOMPARE(back.regulator, o.regulator);
    QCOMPARE(back.regulatorNumber, o.regulatorNumber);
    QCOMPARE(back.vendorId, o.vendorId);
    QCOMPARE(back.productName, o.productName);
    QCOMPARE(back.testEndPoint, o.testEndPoint);
    QCOMPARE(back.liveEndPoint, o.liveEndPoint);
    QCOMPARE(back.testMessage, false);
    QCOMPARE(back.schemaFolder, o.schemaFolder);
}

void TestOnlineSettings::defaultSchemaFolder()
{
    // The temporary directory is removed when the test ends, so the folders made below do not
    // affect other tests.
    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    // Neither folder there: beside the executable, where a developer looks.
    QCOMPARE(DefaultSchemaFolder(bin), bin + QStringLiteral("/online-claim"));
    // An installed program: in its data folder.
    const QString data = InstalledDataDirectory(bin);
    QVERIFY(QDir().mkpath(data));
    // Only the data directory is made here, not its online-claim subfolder. So the data directory
    // existing is enough to choose it.
    QCOMPARE(DefaultSchemaFolder(bin), data + QStringLiteral("/online-claim"));
    // A folder beside the executable wins.
    QVERIFY(QDir().mkpath(bin + QStringLiteral("/online-claim")));
    // Once bin/online-claim exists it is chosen over the data directory, which still exists.
    QCOMPARE(DefaultSchemaFolder(bin), bin + QStringLiteral("/online-claim"));
}

void TestOnlineSettings::regulatorNames()
{
    // A blank regulator reads "None". The three codes expand to full names, and any other text
    // comes back unchanged, as with a regulator typed under "another".
    QCOMPARE(RegulatorDisplayName(QString()), QStringLiteral("None"));
    QCOMPARE(RegulatorDisplayName(QStringLiteral("CCEW")), QStringLiteral("Charity Commission for England and Wales"));
    QCOMPARE(RegulatorDisplayName(QStringLiteral("CCNI")), QStringLiteral("Charity Commission for Northern Ireland"));
    QCOMPARE(RegulatorDisplayName(QStringLiteral("OSCR")), QStringLiteral("Office of the Scottish Charity Regulator"));
    QCOMPARE(RegulatorDisplayName(QStringLiteral("Jersey Charity Commissioner")),
             QStringLiteral("Jersey Charity Commissioner"));
}

void TestOnlineSettings::checkOfficial_data()
{
    QTest::addColumn<OfficialDetails>("typed");
    QTest::addColumn<QString>("message"); // empty: accepted
    QTest::addColumn<int>("field");

    // Copies the good details and applies one change, so each row differs from the accepted
    // baseline in one field only.
    const auto with = [](auto change) {
        OfficialDetails d = GoodOfficial();
        change(d);
        return d;
    };
    const int none = int(OnlineField::None);
    QTest::newRow("all given") << GoodOfficial() << QString() << none;
    // Blank boxes pass this check. A missing setting is reported later by OnlineClaimNotReady, not
    // when the window is closed.
    QTest::newRow("all blank") << OfficialDetails{} << QString() << none;
    // The title rows set its limits. One letter, or letters with an apostrophe or hyphen inside,
    // are accepted. Five letters are refused, so four is the most. A full stop anywhere, or a
    // hyphen at the start, is refused.
    QTest::newRow("title of one letter") << with([](auto &d) { d.title = "D"; }) << QString() << none;
    QTest::newRow("title with apostrophe and hyphen") << with([](auto &d) { d.title = "O'-B"; }) << QString() << none;
    QTest::newRow("title of five letters")
        << with([](auto &d) { d.title = "Revds"; }) << OnlineText::OfficialTitle << int(OnlineField::Title);
    QTest::newRow("title with a full stop")
        << with([](auto &d) { d.title = "Mr."; }) << OnlineText::OfficialTitle << int(OnlineField::Title);
    QTest::newRow("title beginning with a hyphen")
        << with([](auto &d) { d.title = "-Mr"; }) << OnlineText::OfficialTitle << int(OnlineField::Title);
    // The names allow up to 35 characters. The last-name row shows the length is counted after
    // trimming: 35 letters with a blank on each side still pass.
    QTest::newRow("first name of 35") << with([](auto &d) { d.firstName = QString(35, u'a'); }) << QString() << none;
    QTest::newRow("first name of 36") << with([](auto &d) { d.firstName = QString(36, u'a'); })
                                      << OnlineText::OfficialFirstName << int(OnlineField::FirstName);
    QTest::newRow("last name of 35 after trimming")
        << with([](auto &d) { d.lastName = " " + QString(35, u'a') + " "; }) << QString() << none;
    QTest::newRow("last name of 36") << with([](auto &d) { d.lastName = QString(36, u'a'); })
                                     << OnlineText::OfficialLastName << int(OnlineField::LastName);
    // A UK postcode needs its space. Small letters pass here, because capitals are offered only
    // when storing, as storeDetails shows.
    QTest::newRow("postcode without its space")
        << with([](auto &d) { d.postcode = "AB12CD"; }) << OnlineText::OfficialPostcode << int(OnlineField::Postcode);
    QTest::newRow("postcode in small letters passes (capitals offered)")
        << with([](auto &d) { d.postcode = "ab1 2cd"; }) << QString() << none;
    // When the official lives outside the UK, the postcode is not held to the UK form, so a
    // five-digit foreign code passes.
    QTest::newRow("foreign postcode, lives abroad") << with([](auto &d) {
        d.postcode = "75001";
        d.overseas = true;
    }) << QString() << none;
    // The phone number allows up to 30 characters. A plus sign is refused, while the brackets,
    // space and hyphen in GoodOfficial pass.
    QTest::newRow("phone of 30") << with([](auto &d) { d.phone = QString(30, u'1'); }) << QString() << none;
    QTest::newRow("phone of 31") << with([](auto &d) { d.phone = QString(31, u'1'); }) << OnlineText::OfficialPhone
                                 << int(OnlineField::Phone);
    QTest::newRow("phone with a plus") << with([](auto &d) { d.phone = "+44 1632 960001"; })
                                       << OnlineText::OfficialPhone << int(OnlineField::Phone);
    // Choosing Another needs a name. A blank name gets its own message, separate from the form
    // message given for a name that is too long or badly formed.
    QTest::newRow("another regulator without a name")
        << with([](auto &d) { d.regulator = RegulatorChoice::Another; }) << OnlineText::OtherRegulatorName
        << int(OnlineField::OtherRegulator);
    // The name is 160 characters, starting with a digit, and passes. The next two rows show that
    // 161 characters, or a bracket as the first character, are refused.
    QTest::newRow("another regulator's name of 160") << with([](auto &d) {
        d.regulator = RegulatorChoice::Another;
        d.otherRegulator = "9" + QString(159, u'x');
    }) << QString() << none;
    QTest::newRow("another regulator's name of 161") << with([](auto &d) {
        d.regulator = RegulatorChoice::Another;
        d.otherRegulator = QString(161, u'x');
    }) << OnlineText::OtherRegulatorForm << int(OnlineField::OtherRegulator);
    QTest::newRow("another regulator's name beginning with a bracket") << with([](auto &d) {
        d.regulator = RegulatorChoice::Another;
        d.otherRegulator = "(Isle of Man)";
    }) << OnlineText::OtherRegulatorForm << int(OnlineField::OtherRegulator);
    // The regulator number allows up to 20 characters and may not start with a hyphen.
    QTest::newRow("regulator number of 20")
        << with([](auto &d) { d.regulatorNumber = QString(20, u'7'); }) << QString() << none;
    QTest::newRow("regulator number of 21") << with([](auto &d) { d.regulatorNumber = QString(21, u'7'); })
                                            << OnlineText::RegulatorNumber << int(OnlineField::RegulatorNumber);
    QTest::newRow("regulator number beginning with a hyphen")
        << with([](auto &d) { d.regulatorNumber = "-12"; }) << OnlineText::RegulatorNumber
        << int(OnlineField::RegulatorNumber);
    // The sender ID and password must be given together. Either one alone gets the same SenderBoth
    // message, and both cases point at the sender ID box.
    QTest::newRow("sender ID without password")
        << with([](auto &d) { d.senderId = "ID1"; }) << OnlineText::SenderBoth << int(OnlineField::SenderId);
    QTest::newRow("password without sender ID")
        << with([](auto &d) { d.password = "pw"; }) << OnlineText::SenderBoth << int(OnlineField::SenderId);
    QTest::newRow("both") << with([](auto &d) {
        d.senderId = "ID1";
        d.password = "pw";
    }) << QString() << none;
}

void TestOnlineSettings::checkOfficial()
{
    QFETCH(OfficialDetails, typed);
    QFETCH(QString, message);
    QFETCH(int, field);
    // CheckOfficialDetails returns at most one refusal. A missing refusal is read as an empty
    // message and OnlineField::None, which is how accepted rows are written.
    const auto refusal = CheckOfficialDetails(typed);
    QCOMPARE(refusal ? refusal->message : QString(), message);
    QCOMPARE(refusal ? int(refusal->field) : int(OnlineField::None), field);
}

void TestOnlineSettings::checkRegistration_data()
{
    QTest::addColumn<QString>("test");
    QTest::addColumn<QString>("live");
    QTest::addColumn<int>("field");
    const int none = int(OnlineField::None);
    QTest::newRow("blank") << ""
                           << "" << none;
    QTest::newRow("http and https") << "http://127.0.0.1:5000/submission"
                                    << "https://gateway.example/submission" << none;
    QTest::newRow("no scheme") << "gateway.example/submission"
                               << "" << int(OnlineField::TestEndPoint);
    QTest::newRow("ftp") << ""
                         << "ftp://gateway.example/" << int(OnlineField::LiveEndPoint);
    QTest::newRow("no host") << "https://"
                             << "" << int(OnlineField::TestEndPoint);
}

void TestOnlineSettings::checkRegistration()
{
    QFETCH(QString, test);
    QFETCH(QString, live);
    QFETCH(int, field);
    OnlineSettings o;
    o.testEndPoint = test;
    o.liveEndPoint = live;
    const auto refusal = CheckProgramRegistration(o);
    QCOMPARE(refusal ? int(refusal->field) : int(OnlineField::None), field);
    // The message is EndPointForm with "test" or "live" put in, chosen by which field was refused.
    // For example, the ftp row on the live end point expects the form filled with "live".
    if (refusal)
        QCOMPARE(refusal->message,
                 OnlineText::EndPointForm.arg(field == int(OnlineField::TestEndPoint) ? QStringLiteral("test")
                                                                                      : QStringLiteral("live")));
}

void TestOnlineSettings::storeDetails_data()
{
    QTest::addColumn<OfficialDetails>("typed");
    // Each listed text is queued on the prompter with the row's answer. An empty list means the
    // store must show nothing.
    QTest::addColumn<QStringList>("questions"); // each answered with `answer`
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("storedPostcode");
    QTest::addColumn<bool>("keyringWritten");

    // Small letters with blanks around them lead to a question offering the capital form:
    // PostcodeCapitals followed by "AB1 2CD?", with the blanks trimmed.
    OfficialDetails small = GoodOfficial();
    small.postcode = QStringLiteral(" ab1 2cd ");
    const QString capitals = OnlineText::PostcodeCapitals + QStringLiteral("AB1 2CD?");
    // With no sender ID or password typed, the keyring is not written at all, so
    // MemoryCredentials::kept stays empty.
    QTest::newRow("stored, keyring kept")
        << GoodOfficial() << QStringList{} << Answer::Ok << Outcome::Stored << "AB1 2CD" << false;
    OfficialDetails withCredentials = GoodOfficial();
    withCredentials.senderId = QStringLiteral(" 323412300001 ");
    withCredentials.password = QStringLiteral(" pass word ");
    QTest::newRow("stored, credentials to the keyring")
        << withCredentials << QStringList{} << Answer::Ok << Outcome::Stored << "AB1 2CD" << true;
    // Answering Yes stores the postcode in capitals. Answering No keeps the window open and stores
    // nothing, so the stored postcode stays blank.
    QTest::newRow("small letters, Yes") << small << QStringList{capitals} << Answer::Yes << Outcome::Stored << "AB1 2CD"
                                        << false;
    QTest::newRow("small letters, No") << small << QStringList{capitals} << Answer::No << Outcome::KeepOpen << ""
                                       << false;
    // Abroad, the postcode is stored exactly as typed, small letters included, and no capitals
    // question is asked.
    OfficialDetails abroad = small;
    abroad.overseas = true;
    abroad.postcode = QStringLiteral("75001 paris");
    QTest::newRow("abroad: kept as typed, nothing asked")
        << abroad << QStringList{} << Answer::Ok << Outcome::Stored << "75001 paris" << false;
    // The phone refusal is shown as a message and the window stays open. The keyring is not
    // written even though credentials were typed, so the checks run before anything is kept.
    OfficialDetails badPhone = withCredentials;
    badPhone.phone = QStringLiteral("ring me");
    QTest::newRow("refused: nothing stored, keyring untouched")
        << badPhone << QStringList{OnlineText::OfficialPhone} << Answer::Ok << Outcome::KeepOpen << "" << false;
}

void TestOnlineSettings::storeDetails()
{
    QFETCH(OfficialDetails, typed);
    QFETCH(QStringList, questions);
    QFETCH(Answer, answer);
    QFETCH(Outcome, outcome);
    QFETCH(QString, storedPostcode);
    QFETCH(bool, keyringWritten);

    TestSession t;
    // Putting the MemoryCredentials into the session sends the store's keyring calls to this
    // object, so the test can see what was kept.
    MemoryCredentials keyring;
    t.s.credentials = &keyring;
    // The questions are queued before the call, because the scripted prompter answers them in
    // order as they are shown.
    for (const QString &q : questions)
        t.prompter.expect(q, answer);
    // The charity's name and tax reference are passed together with the official's details, and
    // all of them are stored or none of them.
    const CharityDetailsResult result =
        StoreCharityAndOfficialDetails(t.s, {QStringLiteral("Mill Trust"), QStringLiteral("AB12345")}, typed);
    QVERIFY(t.prompter.done());
    QCOMPARE(result.outcome, outcome);
    const bool stored = outcome == Outcome::Stored;
    // When the window stays open, even the charity name is left unstored, not only the official's
    // details.
    QCOMPARE(GetParameter(t.s.Db, Param::CharityName), stored ? QStringLiteral("Mill Trust") : QString());
    QCOMPARE(GetParameter(t.s.Db, OnlineParam::OfficialPostcode), storedPostcode);
    QCOMPARE(keyring.kept.has_value(), keyringWritten);
    if (keyringWritten) {
        // The sender ID trimmed, the password exactly as typed.
        QCOMPARE(keyring.kept->senderId, QStringLiteral("323412300001"));
        QCOMPARE(keyring.kept->password, QStringLiteral(" pass word "));
    }
    if (stored) {
        // StoredOfficialDetails reads the details back. The first name comes back trimmed, and
        // England and Wales is stored as the code CCEW.
        const OfficialDetails back = StoredOfficialDetails(t.s.Db);
        QCOMPARE(back.firstName, typed.firstName.trimmed());
        QCOMPARE(back.regulator, typed.regulator);
        QCOMPARE(GetParameter(t.s.Db, OnlineParam::Regulator), QStringLiteral("CCEW"));
        // The sender ID and password never reach the database. Read back, they are empty, because
        // they live only in the keyring.
        QVERIFY(back.senderId.isEmpty() && back.password.isEmpty());
    }
}

void TestOnlineSettings::unreachableKeyringStoresNothing()
{
    TestSession t;
    MemoryCredentials keyring;
    // With the keyring unreachable, storing credentials throws a QuillError.
    keyring.unreachable = true;
    t.s.credentials = &keyring;
    OfficialDetails d = GoodOfficial();
    d.regulator = RegulatorChoice::Another;
    d.otherRegulator = QStringLiteral("Jersey Charity Commissioner");
    d.senderId = QStringLiteral("ID1");
    d.password = QStringLiteral("pw");
    QVERIFY_THROWS_EXCEPTION(QuillError,
                             StoreCharityAndOfficialDetails(t.s, {QStringLiteral("Mill Trust"), QString("AB1")}, d));
    // After the throw, neither the charity name nor the official's name was written, so a keyring
    // failure leaves the register as it was.
    QVERIFY(GetParameter(t.s.Db, Param::CharityName).isEmpty());
    QVERIFY(GetParameter(t.s.Db, OnlineParam::OfficialFirstName).isEmpty());

    // Blank boxes keep what the keyring holds, so the details store without reaching it.
    d.senderId.clear();
    d.password.clear();
    QCOMPARE(StoreCharityAndOfficialDetails(t.s, {QStringLiteral("Mill Trust"), QString("AB1")}, d).outcome,
             Outcome::Stored);
    // A regulator under Another is stored by its typed name. Read back, it is Another, because the
    // name is none of the three codes.
    QCOMPARE(GetParameter(t.s.Db, OnlineParam::Regulator), QStringLiteral("Jersey Charity Commissioner"));
    QCOMPARE(StoredOfficialDetails(t.s.Db).regulator, RegulatorChoice::Another);
}

void TestOnlineSettings::forget()
{
    TestSession t;
    MemoryCredentials keyring;
    keyring.kept = kGoodCredentials;
    t.s.credentials = &keyring;
    // The question is expected with Yes and No buttons and no icon. Answering No returns false and
    // leaves the keyring holding its credentials.
    t.prompter.expect(OnlineText::ForgetCredentials, Answer::No, Prompter::Buttons::YesNo, Prompter::Icon::None);
    QVERIFY(!ForgetCredentials(t.s));
    QVERIFY(keyring.kept);
    t.prompter.expect(OnlineText::ForgetCredentials, Answer::Yes);
    // Answering Yes returns true and empties the keyring.
    QVERIFY(ForgetCredentials(t.s));
    QVERIFY(!keyring.kept);
    QVERIFY(t.prompter.done());
}

void TestOnlineSettings::notReady_data()
{
    // The setting column holds a parameter name. The words "credentials" and "schema" are not
    // parameters; notReady treats them itself.
    QTest::addColumn<QString>("setting"); // a setting changed from the ready register
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("sentence"); // empty: still ready

    // The untouched register from MakeReady gives an empty list.
    QTest::newRow("ready") << ""
                           << ""
                           << "";
    QTest::newRow("no charity name") << Param::CharityName << ""
                                     << "The charity's name is not given (Charity details).";
    QTest::newRow("charity name in quotes")
        << Param::CharityName << "\"Mill\" Trust"
        << "The charity's name must start with a letter or digit, as the claim takes it (Charity details).";
    // The tax reference must be one or two capital letters followed by up to five digits. The rows
    // show six digits, small letters, a slash and three letters each refused, while "A1" is
    // accepted.
    const QString referenceForm = QStringLiteral("The charity's tax reference must be one or two capital letters and "
                                                 "up to five digits, such as AB12345 (Charity details).");
    QTest::newRow("reference of six digits") << Param::TaxReference << "AB123456" << referenceForm;
    QTest::newRow("reference in small letters") << Param::TaxReference << "ab12345" << referenceForm;
    QTest::newRow("reference with a slash") << Param::TaxReference << "XR1/2" << referenceForm;
    QTest::newRow("reference of three letters") << Param::TaxReference << "ABC1" << referenceForm;
    QTest::newRow("shortest reference") << Param::TaxReference << "A1"
                                        << "";
    QTest::newRow("no reference") << Param::TaxReference << ""
                                  << "The charity's tax reference is not given (Charity details).";
    QTest::newRow("no first name") << OnlineParam::OfficialFirstName << ""
                                   << "The official's first name is not given (Charity details).";
    QTest::newRow("no last name") << OnlineParam::OfficialLastName << ""
                                  << "The official's last name is not given (Charity details).";
    // A missing postcode gets a longer sentence that points to the Lives outside the UK tick box.
    QTest::newRow("no postcode")
        << OnlineParam::OfficialPostcode << ""
        << "The official's postcode is not given (Charity details); if the official lives abroad, tick Lives "
           "outside the UK.";
    QTest::newRow("no postcode, lives abroad") << OnlineParam::OfficialOverseas << "1"
                                               << "";
    QTest::newRow("no phone") << OnlineParam::OfficialPhone << ""
                              << "The official's phone number is not given (Charity details).";
    // A title stored without the window's check is still caught here. The sentence is the window's
    // own message with a full stop added.
    QTest::newRow("bad title stored") << OnlineParam::OfficialTitle << "Prof." << OnlineText::OfficialTitle + ".";
    QTest::newRow("no vendor ID") << OnlineParam::VendorId << ""
                                  << "The vendor ID is not given (Options): the tax authority gives it when the "
                                     "program is registered with it.";
    QTest::newRow("no product name") << OnlineParam::ProductName << ""
                                     << "The product name is not given (Options).";
    QTest::newRow("no test end point") << OnlineParam::TestEndPoint << ""
                                       << "The test end point is not given (Options).";
    // Turning off test messages makes the live end point required.
    QTest::newRow("live message, no live end point") << OnlineParam::TestMessage << "0"
                                                     << "The live end point is not given (Options).";
    // An end point with no scheme gets the registration check's message for "test", with a full
    // stop added.
    QTest::newRow("test end point not a web address")
        << OnlineParam::TestEndPoint << "localhost:8080" << OnlineText::EndPointForm.arg("test") + ".";
    QTest::newRow("no credentials") << "credentials"
                                    << ""
                                    << "No sender ID and password are kept for this charity (Charity details).";
    // For this row the value is the name of the schema file to delete. The %1 in the sentence is
    // filled with the folder path in notReady.
    QTest::newRow("schema missing") << "schema"
                                    << "r68-v2-0.xsd"
                                    << "The schema folder %1 does not hold the tax authority's schemas r68-v2-0.xsd "
                                       "(Options): fetch them from the authority and put them there.";
}

void TestOnlineSettings::notReady()
{
    QFETCH(QString, setting);
    QFETCH(QString, value);
    QFETCH(QString, sentence);
    TestSession t;
    QTemporaryDir schemas;
    // Each row starts from a register that is ready to send, and its schemas are held in a
    // temporary folder.
    MakeReady(t, schemas.path());
    // Credentials are passed as present unless the row is "credentials", which gives
    // OnlineClaimNotReady nothing.
    std::optional<Credentials> credentials = kGoodCredentials;
    if (setting == u"credentials")
        credentials.reset();
    else if (setting == u"schema")
        QVERIFY(QFile::remove(schemas.filePath(value)));
    else if (!setting.isEmpty())
        SetParameter(t.s.Db, setting, value);
    // The list is compared whole, so each change must bring exactly its one sentence and nothing
    // else. The schema sentence names the folder with the platform's native separators.
    QCOMPARE(OnlineClaimNotReady(t.s.Db, credentials),
             sentence.isEmpty()     ? QStringList{}
             : setting == u"schema" ? QStringList{sentence.arg(QDir::toNativeSeparators(schemas.path()))}
                                    : QStringList{sentence});
}

QTEST_GUILESS_MAIN(TestOnlineSettings)
#include "tst_onlinesettings.moc"
