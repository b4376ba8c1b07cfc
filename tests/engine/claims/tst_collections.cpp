// Collections of small donations and the top-up settings: stored and read back through a real
// register, the checks of a collection as typed and of the settings, and the rows a claim holds.
#include "tests/support/TestSession.h"
#include "engine/claims/Collections.h"
#include "engine/core/Settings.h"
#include <QTest>
#include <functional>

using namespace quill;
using namespace quill::test;

// Exercises the collections register and the top-up settings against a real database held by each
// TestSession. Collections are added, read back, amended and deleted, with checks on the stored
// columns. CollectionProblem and TopUpSettingsProblem are compared as texts, where empty means no
// problem. CollectionInClaim decides whether an amend or delete is refused. Refusal turns a thrown
// QuillError into its user text, so every refusal is compared as a string and an empty one means
// the work went through. The metatype declarations let GiftKind and TopUpSettings serve as columns
// of the data-driven tests.
Q_DECLARE_METATYPE(GiftKind)
Q_DECLARE_METATYPE(TopUpSettings)

namespace {

// A fixed today, passed both to TestSession and to CollectionProblem, so the "today" and
// "tomorrow" rows do not depend on the clock.
const QDate kToday(2025, 6, 1);

Money M(const QString &text)
{
    // Only for amounts known to parse: the optional result is dereferenced without a check.
    return *Money::parse(text);
}

// Building 0 stands for no building: it is stored as NULL and read back as 0. The kind is left at
// its default, which is stored as "cash".
Collection Cash(const QDate &date, const QString &amount, qint32 building = 0, const QString &note = {})
{
    Collection c;
    c.date = date;
    c.amount = M(amount);
    c.building = building;
    c.note = note;
    return c;
}

CommunityBuilding Hall(const QString &name = QStringLiteral("St Mary's Hall"))
{
    // Number 0 because the register gives numbers on storing. The postcode is one that passes the
    // settings' postcode rule.
    return {0, name, QStringLiteral("1 Church Lane"), QStringLiteral("AB1 2CD")};
}

// A register with one community building, number 1.
qint32 AddHall(Database &db)
{
    // Settings holding only the hall, not connected and with no charities, which is a valid
    // combination.
    TopUpSettings s;
    s.buildings.push_back(Hall());
    StoreTopUpSettings(db, s);
    // Returns the number the register gave rather than assuming 1, so callers name the building as
    // stored.
    return LoadTopUpSettings(db).buildings.at(0).number;
}

void AddClaim(Database &db, int number, const QString &state)
{
    // Only the number, the date and the state are filled in; the state alone decides whether the
    // claim holds its collections.
    db.exec(QStringLiteral("INSERT INTO [Claims] ([Claim Number], [Made On], [State]) VALUES (?, '2025-05-01', ?)"),
            {number, state});
}

QString Refusal(const std::function<void()> &work)
{
    // Only QuillError is caught; any other exception still fails the test.
    try {
        work();
    } catch (const QuillError &e) {
        return e.userText();
    }
    return {};
}

} // namespace

class TestCollections : public QObject {
    Q_OBJECT
private slots:
    void addLoadAmendDelete();
    void yearsAndTotals();
    void problems_data();
    void problems();
    void claimedCollectionIsKept_data();
    void claimedCollectionIsKept();
    void settingsRoundTrip();
    void settingsProblems_data();
    void settingsProblems();
    void buildingNamedByACollectionStays();
    void refusedSettingsChangeNothing();
};

void TestCollections::addLoadAmendDelete()
{
    TestSession t(kToday);
    Database &db = t.s.Db;
    const qint32 hall = AddHall(db);

    Collection first = Cash(QDate(2024, 4, 5), "45.20", hall, QStringLiteral("Harvest supper plate"));
    const qint32 a = AddCollection(db, first);
    Collection card = Cash(QDate(2024, 4, 6), "12.00");
    card.kind = GiftKind::Contactless;
    const qint32 b = AddCollection(db, card);
    // Collection numbers are given from 1 in the order of adding.
    QCOMPARE(a, 1);
    QCOMPARE(b, 2);

    // Stored as the claim side reads it: the tax year from the date, amount in ten-thousandths,
    // no building as empty, not claimed.
    QSqlQuery q = db.exec(QStringLiteral("SELECT [Date], [Tax Year], [Amount], [Building Number], [Kind], [Claimed?] "
                                         "FROM [Collections] ORDER BY [Collection Number]"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("2024-04-05"));
    // Tax years are named by the year they end: 5 April 2024 falls in 2024, while 6 April 2024
    // (checked below) falls in 2025.
    QCOMPARE(q.value(1).toInt(), 2024);
    // 45.20 is stored as 45.20 × 10000 = 452000 ten-thousandths.
    QCOMPARE(q.value(2).toLongLong(), 452000);
    QCOMPARE(q.value(3).toInt(), hall);
    QCOMPARE(q.value(4).toString(), QStringLiteral("cash"));
    QCOMPARE(q.value(5).toInt(), 0);
    QVERIFY(q.next());
    QCOMPARE(q.value(1).toInt(), 2025);
    // No building is stored as NULL, not as 0.
    QVERIFY(q.value(3).isNull());
    QCOMPARE(q.value(4).toString(), QStringLiteral("contactless"));

    // Newest first.
    std::vector<Collection> all = LoadCollections(db);
    QCOMPARE(all.size(), 2u);
    // The later collection comes first.
    QCOMPARE(all[0].number, b);
    QCOMPARE(all[0].kind, GiftKind::Contactless);
    QCOMPARE(all[0].building, 0);
    QCOMPARE(all[1].note, QStringLiteral("Harvest supper plate"));
    QCOMPARE(all[1].amount, M("45.20"));

    // Amended into the next tax year: the year follows the date.
    first.number = a;
    first.date = QDate(2024, 4, 6);
    first.amount = M("50");
    first.building = 0;
    // The surrounding spaces are there to show that the note is trimmed on amending.
    first.note = QStringLiteral("  Plate  ");
    AmendCollection(db, first);
    const Collection amended = *LoadCollection(db, a);
    QCOMPARE(amended.date, QDate(2024, 4, 6));
    QCOMPARE(amended.amount, M("50.00"));
    QCOMPARE(amended.building, 0);
    QCOMPARE(amended.note, QStringLiteral("Plate"));
    // The tax year is worked out again from the new date, moving from 2024 to 2025.
    QCOMPARE(db.scalar(QStringLiteral("SELECT [Tax Year] FROM [Collections] WHERE [Collection Number] = 1")).toInt(),
             2025);

    DeleteCollection(db, a);
    QVERIFY(!LoadCollection(db, a));
    QCOMPARE(LoadCollections(db).size(), 1u);
    // Gone already (another window deleted it): said plainly, nothing else touched.
    QCOMPARE(Refusal([&] { DeleteCollection(db, a); }), CollectionText::NotFound);
    // The same refusal applies to amending a collection that is gone, and the remaining collection
    // is left in place.
    QCOMPARE(Refusal([&] { AmendCollection(db, first); }), CollectionText::NotFound);
    QCOMPARE(LoadCollections(db).size(), 1u);
}

void TestCollections::yearsAndTotals()
{
    TestSession t(kToday);
    Database &db = t.s.Db;
    AddCollection(db, Cash(QDate(2024, 4, 5), "10.00"));
    AddCollection(db, Cash(QDate(2024, 4, 6), "20.50"));
    AddCollection(db, Cash(QDate(2025, 4, 5), "0.25"));
    // Only years that hold collections are listed, latest first.
    QCOMPARE(CollectionYears(db), (std::vector<int>{2025, 2024}));
    // 6 April 2024 and 5 April 2025 both fall in the year ending 2025, so the total is 20.50 +
    // 0.25 = 20.75.
    QCOMPARE(CollectionsTotal(LoadCollections(db, 2025)), M("20.75"));
    QCOMPARE(CollectionsTotal(LoadCollections(db, 2024)), M("10.00"));
    QVERIFY(LoadCollections(db, 2023).empty());
}

void TestCollections::problems_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<GiftKind>("kind");
    QTest::addColumn<int>("building"); // -1: the register's hall; otherwise as given
    QTest::addColumn<QString>("problem");
    const GiftKind cash = GiftKind::Cash;
    const GiftKind card = GiftKind::Contactless;
    // Each boundary is tested on both sides: cash counts from 6 April 2013, and contactless from 6
    // April 2017.
    QTest::newRow("cash on the scheme's first day") << QDate(2013, 4, 6) << "5" << cash << 0 << QString();
    QTest::newRow("cash the day before") << QDate(2013, 4, 5) << "5" << cash << 0 << CollectionText::BeforeScheme;
    QTest::newRow("contactless the day before it counts")
        << QDate(2017, 4, 5) << "5" << card << 0 << CollectionText::ContactlessTooEarly;
    QTest::newRow("contactless its first day") << QDate(2017, 4, 6) << "5" << card << 0 << QString();
    QTest::newRow("today") << kToday << "5" << cash << 0 << QString();
    QTest::newRow("tomorrow") << kToday.addDays(1) << "5" << cash << 0 << CollectionText::FutureDate;
    QTest::newRow("no date") << QDate() << "5" << cash << 0 << CollectionText::NoDate;
    QTest::newRow("nothing collected") << QDate(2020, 1, 5) << "0" << cash << 0 << CollectionText::NoAmount;
    QTest::newRow("less than nothing") << QDate(2020, 1, 5) << "-1" << cash << 0 << CollectionText::NoAmount;
    // The parse takes a thousands comma, and CollectionProblem sets no upper bound at this amount.
    QTest::newRow("a total above the single-gift limit") << QDate(2020, 1, 5) << "1,250.00" << cash << 0 << QString();
    QTest::newRow("in the hall") << QDate(2020, 1, 5) << "5" << cash << -1 << QString();
    // 7 names no building, since the register holds only the hall.
    QTest::newRow("unknown building") << QDate(2020, 1, 5) << "5" << cash << 7 << CollectionText::UnknownBuilding;
}

void TestCollections::problems()
{
    QFETCH(QDate, date);
    QFETCH(QString, amount);
    QFETCH(GiftKind, kind);
    QFETCH(int, building);
    QFETCH(QString, problem);
    TestSession t(kToday);
    const qint32 hall = AddHall(t.s.Db);
    // -1 is replaced by the hall's stored number, because the data rows are built before any
    // register exists.
    Collection c = Cash(date, amount, building == -1 ? hall : building);
    c.kind = kind;
    QCOMPARE(CollectionProblem(t.s.Db, c, kToday), problem);
}

void TestCollections::claimedCollectionIsKept_data()
{
    QTest::addColumn<bool>("claimed");
    QTest::addColumn<QString>("state"); // of claim 3, which holds the collection; empty: no claim
    QTest::addColumn<QString>("refusal");
    // The refusal names the claim: ClaimHeld, then the claim number, then ClaimHeldEnd.
    const QString held = CollectionText::ClaimHeld + QStringLiteral("3") + CollectionText::ClaimHeldEnd;
    QTest::newRow("claimed") << true << QString() << CollectionText::Claimed;
    QTest::newRow("in a prepared claim") << false << "prepared" << held;
    QTest::newRow("in a sent claim") << false << "sent" << held;
    // A withdrawn claim does not hold the collection. Neither does a claim number that matches no
    // row, although the number is set.
    QTest::newRow("in a withdrawn claim") << false << "withdrawn" << QString();
    QTest::newRow("naming a claim that is not there") << false << QString() << QString();
}

void TestCollections::claimedCollectionIsKept()
{
    QFETCH(bool, claimed);
    QFETCH(QString, state);
    QFETCH(QString, refusal);
    TestSession t(kToday);
    Database &db = t.s.Db;
    const qint32 n = AddCollection(db, Cash(QDate(2024, 9, 1), "30.00"));
    // No WHERE clause is needed: the collection added above is the only row.
    db.exec(QStringLiteral("UPDATE [Collections] SET [Claim Number] = 3, [Claimed?] = ?"), {YesNo(claimed)});
    if (!state.isEmpty())
        AddClaim(db, 3, state);
    // CollectionInClaim is true exactly when an amend or delete is expected to be refused.
    QCOMPARE(CollectionInClaim(db, n), !refusal.isEmpty());

    Collection c = *LoadCollection(db, n);
    c.amount = M("31.00");
    QCOMPARE(Refusal([&] { AmendCollection(db, c); }), refusal);
    // The amount changes only when the amend went through.
    QCOMPARE(LoadCollection(db, n)->amount, refusal.isEmpty() ? M("31.00") : M("30.00"));
    QCOMPARE(Refusal([&] { DeleteCollection(db, n); }), refusal);
    QCOMPARE(LoadCollection(db, n).has_value(), !refusal.isEmpty());
}

void TestCollections::settingsRoundTrip()
{
    TestSession t(kToday);
    Database &db = t.s.Db;
    // A new register: not connected, nothing listed.
    TopUpSettings none = LoadTopUpSettings(db);
    // With nothing stored, both flags read as false and both lists as empty.
    QVERIFY(!none.connected && !none.connectedByBuildings && none.buildings.empty() && none.charities.empty());

    TopUpSettings s;
    s.connected = true;
    s.connectedByBuildings = true;
    s.buildings = {Hall(),
                   {0, QStringLiteral(" Zoë's Barn "), QStringLiteral("Mill Road"), QStringLiteral("EC1A 1BB")}};
    s.charities = {{0, QStringLiteral("Friends of the Bells"), QStringLiteral("AB12345")},
                   {0, QStringLiteral("Mill Trust"), QStringLiteral("X1")}};
    StoreTopUpSettings(db, s);
    // The flags are kept as parameters holding "Yes".
    QCOMPARE(GetParameter(db, TopUpParam::Connected), QStringLiteral("Yes"));
    QCOMPARE(GetParameter(db, TopUpParam::ConnectedByBuildings), QStringLiteral("Yes"));

    TopUpSettings back = LoadTopUpSettings(db);
    QVERIFY(back.connected && back.connectedByBuildings);
    QCOMPARE(back.buildings.size(), 2u);
    // Buildings are numbered from 1 in list order when they are stored with number 0.
    QCOMPARE(back.buildings[0].number, 1);
    QCOMPARE(back.buildings[1].number, 2);
    QCOMPARE(back.buildings[1].name, QStringLiteral("Zoë's Barn"));
    QCOMPARE(back.buildings[1].postcode, QStringLiteral("EC1A 1BB"));
    QCOMPARE(back.charities.size(), 2u);
    QCOMPARE(back.charities[1].reference, QStringLiteral("X1"));
    QCOMPARE(BuildingName(back, 2), QStringLiteral("Zoë's Barn"));
    QCOMPARE(BuildingName(back, 0), QStringLiteral("No building"));

    // Amend the first building, remove the second (a claim counted it, with nothing collected there),
    // add another: numbers are kept, and the removed one is not given again, so the claim goes on
    // naming the building it counted.
    db.exec(QStringLiteral("INSERT INTO [Claim Top-ups] ([Claim Number], [Tax Year], [Building Number], [Collected], "
                           "[Claimed], [Top-up]) VALUES (1, 2025, 2, 0, 0, 0)"));
    back.buildings[0].address = QStringLiteral("2 Church Lane");
    back.buildings.erase(back.buildings.begin() + 1);
    back.buildings.push_back(Hall(QStringLiteral("Scout Hut")));
    back.charities.erase(back.charities.begin());
    back.connectedByBuildings = false;
    StoreTopUpSettings(db, back);
    const TopUpSettings again = LoadTopUpSettings(db);
    QCOMPARE(again.buildings.size(), 2u);
    QCOMPARE(again.buildings[0].number, 1);
    QCOMPARE(again.buildings[0].address, QStringLiteral("2 Church Lane"));
    // The new building gets 3, not the freed 2, because a claim top-up row still names building 2.
    QCOMPARE(again.buildings[1].number, 3);
    QCOMPARE(again.buildings[1].name, QStringLiteral("Scout Hut"));
    QCOMPARE(again.charities.size(), 1u);
    QCOMPARE(again.charities[0].name, QStringLiteral("Mill Trust"));
    // Clearing the claim-by-buildings flag leaves the connected flag set.
    QVERIFY(again.connected && !again.connectedByBuildings);
}

void TestCollections::settingsProblems_data()
{
    QTest::addColumn<TopUpSettings>("settings");
    QTest::addColumn<QString>("problem");
    // A valid baseline: each row changes one thing, so the text it expects comes from that change
    // alone.
    const auto with = [](const std::function<void(TopUpSettings &)> &change) {
        TopUpSettings s;
        s.connected = true;
        s.buildings = {Hall()};
        s.charities = {{0, QStringLiteral("Mill Trust"), QStringLiteral("AB12345")}};
        change(s);
        return s;
    };
    QTest::newRow("all well") << with([](TopUpSettings &) {}) << QString();
    // Default settings are unconnected and empty, and raise no problem.
    QTest::newRow("nothing at all") << TopUpSettings() << QString();
    QTest::newRow("building without a name")
        << with([](TopUpSettings &s) { s.buildings[0].name = QStringLiteral(" "); })
        << "Type the name of community building 1.";
    QTest::newRow("building without an address") << with([](TopUpSettings &s) { s.buildings[0].address.clear(); })
                                                 << "Type the first line of the address of St Mary's Hall.";
    QTest::newRow("address of 41 characters")
        << with([](TopUpSettings &s) { s.buildings[0].address = QString(41, u'a'); })
        << "The address of St Mary's Hall is too long: type only its first line, up to 40 characters.";
    // Forty non-ASCII characters pass, so the limit counts characters.
    QTest::newRow("address of 40 characters")
        << with([](TopUpSettings &s) { s.buildings[0].address = QString(40, u'ë'); }) << QString();
    const QString postcode = QStringLiteral(
        "The postcode of St Mary's Hall must be a UK postcode in capitals with its space, such as AB1 2CD.");
    QTest::newRow("postcode in small letters")
        << with([](TopUpSettings &s) { s.buildings[0].postcode = QStringLiteral("ab1 2cd"); }) << postcode;
    QTest::newRow("postcode without its space")
        << with([](TopUpSettings &s) { s.buildings[0].postcode = QStringLiteral("AB12CD"); }) << postcode;
    QTest::newRow("no postcode") << with([](TopUpSettings &s) { s.buildings[0].postcode.clear(); }) << postcode;
    QTest::newRow("charity without a name")
        << with([](TopUpSettings &s) { s.charities[0].name.clear(); }) << "Type the name of connected charity 1.";
    const QString reference = QStringLiteral("The reference of Mill Trust must be its reference with HMRC: one or two "
                                             "capital letters and up to five digits, such as AB12345.");
    // AB12345 passes with five digits; a sixth digit fails.
    QTest::newRow("reference of six digits")
        << with([](TopUpSettings &s) { s.charities[0].reference = QStringLiteral("AB123456"); }) << reference;
    QTest::newRow("reference of three letters")
        << with([](TopUpSettings &s) { s.charities[0].reference = QStringLiteral("ABC1"); }) << reference;
    QTest::newRow("reference in small letters")
        << with([](TopUpSettings &s) { s.charities[0].reference = QStringLiteral("ab1"); }) << reference;
    QTest::newRow("no reference") << with([](TopUpSettings &s) { s.charities[0].reference.clear(); }) << reference;
    // Being connected requires at least one listed charity.
    QTest::newRow("connected with nobody")
        << with([](TopUpSettings &s) { s.charities.clear(); })
        << "This charity is marked as connected with other charities, but none is listed. Add the charities it is "
           "connected with, or clear that box.";
    // Claiming by buildings requires being connected; the expected text names both boxes.
    QTest::newRow("claims by buildings without being connected")
        << with([](TopUpSettings &s) {
               s.connected = false;
               s.connectedByBuildings = true;
           })
        << "Connected charities can claim by community buildings only when this charity is connected with other "
           "charities. Tick that box too, or clear this one.";
}

void TestCollections::settingsProblems()
{
    QFETCH(TopUpSettings, settings);
    QFETCH(QString, problem);
    // Checks the settings alone; no database is involved.
    QCOMPARE(TopUpSettingsProblem(settings), problem);
}

void TestCollections::buildingNamedByACollectionStays()
{
    TestSession t(kToday);
    Database &db = t.s.Db;
    const qint32 hall = AddHall(db);
    // Two collections at the hall; the refusal below counts them.
    AddCollection(db, Cash(QDate(2024, 9, 1), "30.00", hall));
    AddCollection(db, Cash(QDate(2024, 9, 8), "20.00", hall));

    TopUpSettings s = LoadTopUpSettings(db);
    s.buildings.clear();
    s.connected = true;
    s.charities = {{0, QStringLiteral("Mill Trust"), QStringLiteral("AB1")}};
    // Removing a building that collections name is refused, with the count of those collections in
    // the message.
    QCOMPARE(Refusal([&] { StoreTopUpSettings(db, s); }),
             QStringLiteral("St Mary's Hall cannot be removed: 2 collections were taken there. Move those collections "
                            "to another place first."));
    // Nothing of the refused settings was stored.
    const TopUpSettings kept = LoadTopUpSettings(db);
    QCOMPARE(kept.buildings.size(), 1u);
    // The connected flag and the charity in the same store were refused too: the whole store is
    // kept or dropped together.
    QVERIFY(!kept.connected);
    QVERIFY(kept.charities.empty());

    // Once no collection names it, it can go.
    db.exec(QStringLiteral("UPDATE [Collections] SET [Building Number] = NULL"));
    StoreTopUpSettings(db, s);
    QVERIFY(LoadTopUpSettings(db).buildings.empty());
}

void TestCollections::refusedSettingsChangeNothing()
{
    TestSession t(kToday);
    Database &db = t.s.Db;
    AddHall(db);
    TopUpSettings s = LoadTopUpSettings(db);
    // One bad postcode alongside a valid addition: neither is stored, so the settings are checked
    // as a whole before anything is written.
    s.buildings[0].postcode = QStringLiteral("nowhere");
    s.buildings.push_back(Hall(QStringLiteral("Scout Hut")));
    QVERIFY(!Refusal([&] { StoreTopUpSettings(db, s); }).isEmpty());
    const TopUpSettings kept = LoadTopUpSettings(db);
    QCOMPARE(kept.buildings.size(), 1u);
    // The earlier postcode survives the refused store.
    QCOMPARE(kept.buildings[0].postcode, QStringLiteral("AB1 2CD"));
}

// QTEST_GUILESS_MAIN creates a QCoreApplication, so nothing here may open a window.
QTEST_GUILESS_MAIN(TestCollections)
#include "tst_collections.moc"
