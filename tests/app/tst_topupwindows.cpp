// The windows of top-ups on small donations: the collections window (adding, amending and
// deleting a collection, and what it refuses) and the top-up settings (buildings and connected
// charities, stored only by OK), each opened from the main window's menus.
#include "tests/support/ModalDriver.h"
#include "tests/support/ScriptedSeams.h"
#include "tests/support/TestSession.h"
#include "tests/support/WindowTest.h"
#include "app/claims/frmCollections.h"
#include "app/claims/frmTopUpSettings.h"
#include "app/shell/frmMain.h"
#include "engine/claims/Collections.h"
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTest>

using namespace quill;
using namespace quill::test;
using Answer = Prompter::Answer;
using Buttons = Prompter::Buttons;
using Icon = Prompter::Icon;

namespace {

// Today for every test here. It falls in the tax year 2025-26, so the register's collection of 1
// September 2024 lies in the year before, and the tests choose 2024-25 first to see it.
const QDate kToday(2025, 6, 1);

// A register with one community building and one collection of the tax year 2024-25.
void Register(TestSession &t)
{
    t.addDonor(1, QStringLiteral("Smith"));
    TopUpSettings s;
    // The building is given 0 as its first field. The tests treat it as building number 1 once
    // stored: settingsSteps sets a collection's building to 1 for it, and a collection amended to
    // "St Mary's Hall" is stored with 1.
    s.buildings = {{0, QStringLiteral("St Mary's Hall"), QStringLiteral("1 Church Lane"), QStringLiteral("AB1 2CD")}};
    StoreTopUpSettings(t.s.Db, s);
    // Building and kind are left unset, and Stored reads them back as 0 and cash. The collection
    // is the first one added, so collectionsList's later one is number 2.
    Collection c;
    c.date = QDate(2024, 9, 1);
    c.amount = Money::fromPounds(10);
    c.note = QStringLiteral("Plate");
    AddCollection(t.s.Db, c);
}

// The collections as stored: date, amount, building, kind and note of each, newest first.
QStringList Stored(Database &db)
{
    // Each chained arg fills the lowest markers still left. The first call fills %1 and %2, the
    // next fills %3 and the last fills %4 and %5. This gives, for example, "2024-09-01 10.00 0
    // cash Plate".
    QStringList out;
    for (const Collection &c : LoadCollections(db))
        out << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(c.date.toString(Qt::ISODate), c.amount.format())
                   .arg(c.building)
                   .arg(GiftKindName(c.kind), c.note);
    return out;
}

QListWidget *List(QWidget *w, const char *name)
{
    return Child<QListWidget>(w, QLatin1String(name));
}

// Typing replaces the box's whole text because all of it is selected first. An empty text is sent
// as Delete on that selection, which leaves the box empty.
void Type(QWidget *w, const QString &name, const QString &text)
{
    QLineEdit *box = Box(w, name);
    box->setFocus();
    box->selectAll();
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Delete);
    else
        QTest::keyClicks(box, text);
    // Tab moves the focus out, as a user leaving the box would. Anything the window does when a
    // box loses focus therefore happens before the next step.
    QTest::keyClick(box, Qt::Key_Tab);
}

void Choose(QWidget *w, const QString &name, const QString &entry)
{
    // findText gives -1 when no entry matches, so the check's message names the entry the script
    // asked for.
    auto *c = Child<QComboBox>(w, name);
    const int i = c->findText(entry);
    QVERIFY2(i >= 0, qPrintable(entry));
    c->setCurrentIndex(i);
}

void Pick(QWidget *w, const char *list, int row)
{
    QListWidget *l = List(w, list);
    // This guard keeps item(row) from being asked for a line the list does not have.
    QVERIFY(row < l->count());
    // A real mouse click at the middle of the line, so the list selects it and sends its signals
    // as it would for a user.
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(row)).center());
}

// One step a user takes: types in a box ("date:8/9/24"), chooses an entry ("kind:Cash"), picks a
// line of a list ("pick:0" of the collections, "building:0"), clicks a check box ("tick:chkConnected")
// or presses a button, named without its "cmd" ("add", "amendBuilding", "oK").
void Step(QWidget *w, const QString &step)
{
    // what is the text before the first colon. arg is everything after it, so "add" gives "add"
    // and an empty arg.
    const QString what = step.section(u':', 0, 0);
    const QString arg = step.section(u':', 1);
    // These map the script's words to the object names of the line edits and combo boxes.
    static const QHash<QString, QString> boxes{{"date", "txtDate"},
                                               {"amount", "txtAmount"},
                                               {"note", "txtNote"},
                                               {"name", "txtBuildingName"},
                                               {"address", "txtBuildingAddress"},
                                               {"postcode", "txtBuildingPostcode"},
                                               {"charity", "txtCharityName"},
                                               {"reference", "txtCharityReference"}};
    static const QHash<QString, QString> choices{{"where", "cboBuilding"}, {"kind", "cboKind"}, {"year", "cboYear"}};
    if (boxes.contains(what)) {
        Type(w, boxes[what], arg);
    } else if (choices.contains(what)) {
        Choose(w, choices[what], arg);
    } else if (what == QLatin1String("pick")) {
        Pick(w, "lstCollections", arg.toInt());
    } else if (what == QLatin1String("building")) {
        Pick(w, "lstBuildings", arg.toInt());
    } else if (what == QLatin1String("tick")) {
        // The argument is the check box's full object name, such as "chkConnected".
        Click(w, arg);
    } else {
        // The fourth letter is raised after "cmd" is put in front: "oK" becomes "cmdOK" and
        // "amendBuilding" becomes "cmdAmendBuilding".
        QString name = QStringLiteral("cmd") + what;
        name[3] = name[3].toUpper();
        Click(w, name);
    }
}

// Runs steps in the window the menu item opens, answering messages as the script says.
template <class W>
void RunSteps(frmMain &main, const char *item, const QStringList &steps)
{
    // The handler runs while trigger() is still in progress, because the window opens within that
    // call. So it must be registered first, and shown proves the window did open.
    bool shown = false;
    WhenModal<W>([&](W *w) {
        shown = true;
        for (const QString &step : steps)
            Step(w, step);
    });
    Item(&main, QLatin1String(item))->trigger();
    QVERIFY(shown);
}

} // namespace

// Each slot makes its own TestSession dated kToday with the Register data, so no slot sees
// another's changes.
class TestTopUpWindows : public QObject {
    Q_OBJECT
private slots:
    void collectionsList();
    void collectionSteps_data();
    void collectionSteps();
    void claimedCollectionRefusedBeforeAsking();
    void settingsSteps_data();
    void settingsSteps();
};

void TestTopUpWindows::collectionsList()
{
    TestSession t(kToday);
    Register(t);
    // 31 March 2024 falls before the tax year starts on 6 April, so this collection belongs to
    // 2023-24 and gives the third year in the list.
    AddCollection(t.s.Db, [] {
        Collection c;
        c.date = QDate(2024, 3, 31); // the year before
        c.amount = Money::fromPounds(7);
        return c;
    }());
    // This marks the collection just added, number 2, as claimed. The 2023-24 year then shows it
    // with "claimed" at the end of its line.
    t.s.Db.exec(QStringLiteral("UPDATE [Collections] SET [Claimed?] = -1 WHERE [Collection Number] = 2"));
    // The viewer records each help topic asked for, for the check after cmdHelp.
    RecordingHelpViewer help;
    t.s.helpViewer = &help;
    frmMain main(t.s);
    bool shown = false;
    WhenModal<frmCollections>([&](frmCollections *w) {
        shown = true;
        QCOMPARE(w->windowTitle(), QStringLiteral("Small-donation collections"));
        // This tax year and the years with collections, newest first; the newest with any shown.
        auto *years = Child<QComboBox>(w, QStringLiteral("cboYear"));
        // There are three years: 2025-26 from today, 2024-25 and 2023-24 from the two collections.
        QCOMPARE(years->count(), 3);
        QCOMPARE(years->itemText(0), QStringLiteral("2025-26"));
        QCOMPARE(years->currentText(), QStringLiteral("2024-25"));
        QCOMPARE(Lines(List(w, "lstCollections")),
                 QStringList{QStringLiteral("01/09/2024       10.00  No building             Cash         Plate")});
        QCOMPARE(Child<QLabel>(w, QStringLiteral("lblTotal"))->text(), QStringLiteral("Total for 2024-25: 10.00"));
        // Index 0 is 2025-26, which has no collections, so the list empties and the total is 0.00.
        years->setCurrentIndex(0);
        QCOMPARE(List(w, "lstCollections")->count(), 0);
        QCOMPARE(Child<QLabel>(w, QStringLiteral("lblTotal"))->text(), QStringLiteral("Total for 2025-26: 0.00"));
        // Index 2 is 2023-24, the year of the claimed collection.
        years->setCurrentIndex(2);
        QVERIFY(Lines(List(w, "lstCollections")).at(0).endsWith(QStringLiteral("claimed")));
        // The buildings by name after "No building"; the two kinds.
        QCOMPARE(Child<QComboBox>(w, QStringLiteral("cboBuilding"))->itemText(1), QStringLiteral("St Mary's Hall"));
        QCOMPARE(Child<QComboBox>(w, QStringLiteral("cboKind"))->itemText(1), QStringLiteral("Contactless"));
        Click(w, QStringLiteral("cmdHelp"));
        QCOMPARE(help.topics, QStringList{QStringLiteral("/Donations/Collections")});
        Click(w, QStringLiteral("cmdClose"));
        QVERIFY(!w->isVisible());
    });
    Item(&main, QStringLiteral("mnuCollections"))->trigger();
    QVERIFY(shown);
    // No message was expected here, so this checks the window raised none.
    QVERIFY(t.prompter.done());
}

void TestTopUpWindows::collectionSteps_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("messages"); // each "text" (answered OK) or "text=>No" / "=>Yes"
    QTest::addColumn<QStringList>("stored");
    // This is the register's collection as Stored writes it. Rows that must change nothing expect
    // it alone.
    const QString plate = QStringLiteral("2024-09-01 10.00 0 cash Plate");

    // "8/9/24" is stored as 2024-09-08 and "25.5" as 25.50, with building 1. It comes first
    // because it is newer than the 1 September collection.
    QTest::newRow("add") << QStringList{"date:8/9/24",      "amount:25.5",      "where:St Mary's Hall",
                                        "kind:Contactless", "note:Card reader", "add"}
                         << QStringList{} << QStringList{"2024-09-08 25.50 1 contactless Card reader", plate};
    QTest::newRow("amend the chosen one") << QStringList{"pick:0", "amount:12", "where:St Mary's Hall", "amend"}
                                          << QStringList{} << QStringList{"2024-09-01 12.00 1 cash Plate"};
    // The delete is confirmed, so nothing remains stored.
    QTest::newRow("delete, confirmed") << QStringList{"pick:0", "delete"}
                                       << QStringList{"Delete the collection of 01/09/2024, 10.00?=>Yes"}
                                       << QStringList{};
    QTest::newRow("delete, declined") << QStringList{"pick:0", "delete"}
                                      << QStringList{"Delete the collection of 01/09/2024, 10.00?=>No"}
                                      << QStringList{plate};
    // Each row from here on is refused with the message named, and the stored collection stays as
    // it was.
    QTest::newRow("contactless too early") << QStringList{"date:5/4/2017", "amount:5", "kind:Contactless", "add"}
                                           << QStringList{CollectionText::ContactlessTooEarly} << QStringList{plate};
    // 31 February is no date, even though each part is a number.
    QTest::newRow("not a date") << QStringList{"date:31/02/2024", "amount:5", "add"}
                                << QStringList{CollectionText::NotADate} << QStringList{plate};
    QTest::newRow("not an amount") << QStringList{"date:1/2/2024", "amount:5 pounds", "add"}
                                   << QStringList{CollectionText::NotAnAmount} << QStringList{plate};
    QTest::newRow("nothing collected") << QStringList{"date:1/2/2024", "add"} << QStringList{CollectionText::NoAmount}
                                       << QStringList{plate};
    // No line is picked, so the amend has nothing to change.
    QTest::newRow("amend with none chosen") << QStringList{"date:1/2/2024", "amount:5", "amend"}
                                            << QStringList{frmCollections::kChooseFirst} << QStringList{plate};
}

void TestTopUpWindows::collectionSteps()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, stored);
    TestSession t(kToday);
    Register(t);
    // A message with no "=>" answer is an OK warning with the exclamation icon. One with an answer
    // is a Yes/No question with the question icon.
    for (const QString &m : messages) {
        const QString text = m.section(QStringLiteral("=>"), 0, 0);
        const QString answer = m.section(QStringLiteral("=>"), 1);
        if (answer.isEmpty())
            t.prompter.expect(text, Answer::Ok, Buttons::Ok, Icon::Exclamation);
        else
            t.prompter.expect(text, answer == QLatin1String("Yes") ? Answer::Yes : Answer::No, Buttons::YesNo,
                              Icon::Question);
    }
    frmMain main(t.s);
    // First to 2024-25, where the register's collection stands.
    RunSteps<frmCollections>(main, "mnuCollections", QStringList{"year:2024-25"} + steps);
    QVERIFY(t.prompter.done());
    QCOMPARE(Stored(t.s.Db), stored);
}

void TestTopUpWindows::claimedCollectionRefusedBeforeAsking()
{
    TestSession t(kToday);
    Register(t);
    // This gives claim 4, in the state "prepared", which holds every collection.
    t.s.Db.exec(QStringLiteral("INSERT INTO [Claims] ([Claim Number], [Made On], [State]) "
                               "VALUES (4, '2025-05-01', 'prepared')"));
    t.s.Db.exec(QStringLiteral("UPDATE [Collections] SET [Claim Number] = 4"));
    // The expected text is built from the two halves, with the claim number between them.
    const QString held = CollectionText::ClaimHeld + QStringLiteral("4") + CollectionText::ClaimHeldEnd;
    // The message is expected twice, once for the delete and once for the amend. Neither shows a
    // Yes/No question, and the collection is still stored unchanged.
    t.prompter.expect(held, Answer::Ok, Buttons::Ok, Icon::Exclamation);
    t.prompter.expect(held, Answer::Ok, Buttons::Ok, Icon::Exclamation);
    frmMain main(t.s);
    RunSteps<frmCollections>(main, "mnuCollections", {"year:2024-25", "pick:0", "delete", "amount:11", "amend"});
    QVERIFY(t.prompter.done());
    QCOMPARE(Stored(t.s.Db), QStringList{"2024-09-01 10.00 0 cash Plate"});
}

void TestTopUpWindows::settingsSteps_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("messages");
    // The stored value is written as buildings joined by "|", then ";", then the charities as
    // "name (reference)", then ";", then connected and connectedByBuildings as Yes or No.
    QTest::addColumn<QString>("stored"); // buildings; charities; connected flags

    // This is the settings as Register stored them: one building, no charities and both flags No.
    const QString before = QStringLiteral("St Mary's Hall, 1 Church Lane, AB1 2CD;;No No");
    // The postcode "ab12 3cd" and the reference "ab123" come back in capitals. The tick sets only
    // the first flag.
    QTest::newRow("add a building and a connected charity")
        << QStringList{"name:Scout Hut",  "address:Mill Road", "postcode:ab12 3cd", "addBuilding", "charity:Mill Trust",
                       "reference:ab123", "addCharity",        "tick:chkConnected", "oK"}
        << QStringList{}
        << "St Mary's Hall, 1 Church Lane, AB1 2CD|Scout Hut, Mill Road, AB12 3CD;Mill Trust (AB123);Yes No";
    QTest::newRow("amend a building") << QStringList{"building:0", "address:2 Church Lane", "amendBuilding", "oK"}
                                      << QStringList{} << "St Mary's Hall, 2 Church Lane, AB1 2CD;;No No";
    // The building is not added, so the store is as it was.
    QTest::newRow("a building without a postcode")
        << QStringList{"name:Scout Hut", "address:Mill Road", "addBuilding", "oK"}
        << QStringList{"The postcode of Scout Hut must be a UK postcode in capitals with its space, such as AB1 2CD."}
        << before;
    // OK is refused with this message, and the script then presses Cancel, leaving the store as it
    // was.
    QTest::newRow("connected with nobody")
        << QStringList{"tick:chkConnected", "oK", "cancel"}
        << QStringList{"This charity is marked as connected with other charities, but none is listed. Add the "
                       "charities it is connected with, or clear that box."}
        << before;
    // The message counts one collection, the register's, which settingsSteps ties to building 1
    // before the window opens.
    QTest::newRow("removing the building of a collection")
        << QStringList{"building:0", "removeBuilding", "oK"}
        << QStringList{"St Mary's Hall cannot be removed: 1 collection was taken there. Move those collections to "
                       "another place first."}
        << before;
    QTest::newRow("cancel stores nothing")
        << QStringList{"name:Scout Hut", "address:Mill Road", "postcode:AB1 2CD", "addBuilding", "cancel"}
        << QStringList{} << before;
}

void TestTopUpWindows::settingsSteps()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, messages);
    QFETCH(QString, stored);
    TestSession t(kToday);
    Register(t);
    // This ties the register's collection to building 1, the one the row "removing the building of
    // a collection" tries to remove.
    t.s.Db.exec(QStringLiteral("UPDATE [Collections] SET [Building Number] = 1"));
    // Each message in these rows is an OK warning with the exclamation icon.
    for (const QString &m : messages)
        t.prompter.expect(m, Answer::Ok, Buttons::Ok, Icon::Exclamation);
    frmMain main(t.s);
    RunSteps<frmTopUpSettings>(main, "mnuTopUpSettings", steps);
    QVERIFY(t.prompter.done());

    const TopUpSettings s = LoadTopUpSettings(t.s.Db);
    QStringList buildings, charities;
    for (const CommunityBuilding &b : s.buildings)
        buildings << b.name + QStringLiteral(", ") + b.address + QStringLiteral(", ") + b.postcode;
    for (const ConnectedCharity &c : s.charities)
        charities << c.name + QStringLiteral(" (") + c.reference + u')';
    // This builds the same layout as the stored column, so one comparison covers buildings,
    // charities and both flags.
    QCOMPARE(buildings.join(u'|') + u';' + charities.join(u'|') + u';' +
                 (s.connected ? QStringLiteral("Yes") : QStringLiteral("No")) + u' ' +
                 (s.connectedByBuildings ? QStringLiteral("Yes") : QStringLiteral("No")),
             stored);
}

QTEST_MAIN(TestTopUpWindows)
#include "tst_topupwindows.moc"
