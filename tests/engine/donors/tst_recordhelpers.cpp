// Donor names, addresses and list lines; finding donors; date, fund and text helpers;
// mail-merge fields.
#include "tests/support/TestSession.h"
#include "engine/core/Dates.h"
#include "engine/donors/DonorNames.h"
#include "engine/donors/DonorList.h"
#include "engine/core/NameOrder.h"
#include "engine/donors/FindDonors.h"
#include "engine/donors/FindList.h"
#include "engine/admin/Funds.h"
#include "engine/core/TypedEntry.h"
#include "engine/core/CsvWriter.h"
#include "tools/sampledata/SampleData.h"
#include <QBuffer>
#include <QSqlRecord>
#include <QTest>

using namespace quill;
using quill::test::TestSession;
using Icon = Prompter::Icon;
using Buttons = Prompter::Buttons;
using Answer = Prompter::Answer;

// Test slots run in declaration order, and each slot that ends in _data fills the table of rows
// for the slot of the same name, which QTest then runs once per row. Most other slots build their
// own TestSession, so no donor, fund or clock setting carries over from one slot to the next.
class TestRecordHelpers : public QObject {
    Q_OBJECT
private slots:
    void initials_data();
    void initials();
    void donorName_data();
    void donorName();
    void address_data();
    void address();
    void donorListLines();
    void donorListMatchesTheHelpers();
    void donorListByName();
    void donorListModes_data();
    void donorListModes();
    void donorListPages();
    void donorChangeMark();
    void displayName();
    void findDonors_data();
    void findDonors();
    void lookupFund();
    void validateDate_data();
    void validateDate();
    void formatDateText();
    void capitaliseWords_data();
    void capitaliseWords();
    void csvFields();
};

// These rows show that any run of spaces separates names and that leading or trailing spaces add
// no initial. Each initial is upper-cased, accented letters included, and the initials are joined
// by single spaces, so "  anne   mary  " gives "A M".
void TestRecordHelpers::initials_data()
{
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("initials");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("all spaces") << "    "
                                << "";
    QTest::newRow("spaces around and between") << "  anne   mary  "
                                               << "A M";
    QTest::newRow("three") << "john ronald reuel"
                           << "J R R";
    QTest::newRow("four") << "Anne Mary Jo Lee"
                          << "A M J L";
    QTest::newRow("accented") << QString::fromUtf8("éamon siân") << QString::fromUtf8("É S");
}

void TestRecordHelpers::initials()
{
    QFETCH(QString, names);
    // QTEST compares the result with the "initials" column of the current row, which avoids
    // fetching that column into a variable.
    QTEST(Initials(names), "initials");
}

void TestRecordHelpers::donorName_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("surname");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("name");
    // The name reads surname, a comma and a space, the title, a space, then the initials of the
    // first names: "Mr", "Smith", "john robert" gives "Smith, Mr J R". The "no title" row shows
    // that an empty title keeps its place, leaving two spaces after the comma.
    QTest::newRow("full") << "Mr"
                          << "Smith"
                          << "john robert"
                          << "Smith, Mr J R";
    QTest::newRow("no title") << ""
                              << "Smith"
                              << "john robert"
                              << "Smith,  J R";
    QTest::newRow("apostrophe") << "Ms"
                                << "O'Brien" << QString::fromUtf8("zoë") << QString::fromUtf8("O'Brien, Ms Z");
}

void TestRecordHelpers::donorName()
{
    QFETCH(QString, title);
    QFETCH(QString, surname);
    QFETCH(QString, first);
    QTEST(FormatDonorName(title, surname, first), "name");
}

void TestRecordHelpers::address_data()
{
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QString>("address");
    // Filled street lines are joined with ", ", then town and postcode are joined by two spaces.
    // An empty town still leaves ", " and the two spaces, so the "no town" row gives "Flat 2,"
    // followed by three spaces. With no street lines there is no leading comma.
    QTest::newRow("two lines") << QStringList{"1 High St", "Flat 2", "", "Sometown", "AB1 2CD"}
                               << "1 High St, Flat 2, Sometown  AB1 2CD";
    QTest::newRow("no town") << QStringList{"1 High St", "Flat 2", "", "", "AB1 2CD"} << "1 High St, Flat 2,   AB1 2CD";
    QTest::newRow("town and postcode only") << QStringList{"", "", "", "Sometown", "AB1 2CD"} << "Sometown  AB1 2CD";
    QTest::newRow("third line") << QStringList{"a", "", "c", "T", "P"} << "a, c, T  P";
}

void TestRecordHelpers::address()
{
    QFETCH(QStringList, parts);
    QTEST(FormatAddress(parts[0], parts[1], parts[2], parts[3], parts[4]), "address");
}

void TestRecordHelpers::donorListLines()
{
    TestSession t;
    // The flag column comes from these calls: donor 12 (fifth argument true, with a date) shows Y,
    // donor 3 (last argument true) shows 1, and donor 123456 shows N.
    t.addDonor(12, "Smith", "john robert", "Mr", true, QDate(2004, 5, 1));
    t.addDonor(123456, "Abbott", "mary", "Mrs");
    t.addDonor(3, "Featherstonehaugh-Wyndham", QString::fromUtf8("siân zoë"), "Dr", false, {}, {}, true);
    t.s.Db.exec("UPDATE [Donors] SET [Address Line 1]='1 High St', [Town or County]='Wells', [PostCode]='BA5 1AA' "
                "WHERE [Donor Number]=12");
    // With every address field NULL, the address part of the line is just the two-space town and
    // postcode separator.
    t.s.Db.exec("UPDATE [Donors] SET [Address Line 1]=NULL, [Town or County]=NULL, [PostCode]=NULL "
                "WHERE [Donor Number]=123456");

    auto byNumber = DonorListLines(t.s.Db, AllDonors, "Reference");
    QCOMPARE(int(byNumber.size()), 3);
    QCOMPARE(byNumber[0].donorNumber, 3);
    QCOMPARE(byNumber[1].donorNumber, 12);
    // Each line is the number padded with zeros to five digits, a space, the flag, four spaces
    // (eleven characters so far), then the name left-justified to 32. The address therefore starts
    // at index 43.
    QCOMPARE(byNumber[1].text,
             QString("00012 Y    ") + QString("Smith, Mr J R").leftJustified(32) + "1 High St, Wells  BA5 1AA");
    // Six digits show all six; a missing address shows just the two spaces.
    QCOMPARE(byNumber[2].text, QString("123456 N    ") + QString("Abbott, Mrs M").leftJustified(32) + "  ");
    // A name longer than its column is cut to it, per character.
    QCOMPARE(byNumber[0].text, "00003 1    " + QString("Featherstonehaugh-Wyndham, Dr S Z").left(32) + "  ");

    // The column counts characters: an emoji is one, so the address still starts at column 43.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    // The surname is 33 characters, and each emoji is two UTF-16 units. Cutting the name to 32
    // code points keeps 30 emoji and "xy". The line is at index 1 because reference order is now
    // 3, 7, 12, 123456.
    t.addDonor(7, emoji.repeated(30) + "xyz");
    const auto withEmoji = DonorListLines(t.s.Db, AllDonors, "Reference")[1];
    QCOMPARE(withEmoji.donorNumber, 7);
    QCOMPARE(withEmoji.text, "00007 N    " + emoji.repeated(30) + "xy" + "  ");
    t.addDonor(8, emoji.repeated(10));
    QCOMPARE(DonorListLines(t.s.Db, AllDonors, "Reference")[2].text,
             "00008 N    " + emoji.repeated(10) + QString(",  ").leftJustified(22) + "  ");
    // These donors are removed so that the surname order checked next sees only the first three
    // donors.
    t.s.Db.exec("DELETE FROM [Donors] WHERE [Donor Number] IN (7, 8)");

    auto bySurname = DonorListLines(t.s.Db, AllDonors, "Surname");
    // Surname order is Abbott (123456), Featherstonehaugh-Wyndham (3), then Smith (12).
    QCOMPARE(bySurname[0].donorNumber, 123456);
    QCOMPARE(bySurname[2].donorNumber, 12);
    // Anything but "Surname" orders by number, the empty text included.
    QCOMPARE(DonorListLines(t.s.Db, AllDonors, "")[0].donorNumber, 3);
}

void TestRecordHelpers::donorListMatchesTheHelpers()
{
    // The list builds its lines in place for speed; they must be exactly what the general
    // name and address helpers give, on a register full of accents, apostrophes and gaps.
    TestSession t;
    // The sample register has 400 donors, no donations and a fixed date. The updates then add
    // accents, NULL titles and second address lines, surnames of emoji longer than the name
    // column, and first names made of emoji words.
    SampleOptions o;
    o.donors = 400;
    o.donations = 0;
    o.today = QDate(2026, 12, 14);
    GenerateSampleData(t.s.Db, o);
    t.s.Db.exec("UPDATE [Donors] SET [Surname] = 'Featherstonehaugh', [First Names] = 'Zoë Siân Ó Briain' "
                "WHERE [Donor Number] % 7 = 0");
    t.s.Db.exec("UPDATE [Donors] SET [Address Line 2] = NULL, [Title] = NULL WHERE [Donor Number] % 5 = 0");
    t.s.Db.exec("UPDATE [Donors] SET [Surname] = [Surname] || '😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀' "
                "WHERE [Donor Number] % 11 = 0");
    t.s.Db.exec("UPDATE [Donors] SET [First Names] = '😀 😀 😀 😀 😀 😀 😀 😀 😀 😀' WHERE [Donor Number] % 13 = 0");
    const auto lines = DonorListLines(t.s.Db, AllDonors, "Surname");
    QCOMPARE(int(lines.size()), 400);
    // Each line is checked against a text rebuilt from its own row, using the record overloads of
    // FormatDonorName and FormatAddress. Any difference between the in-place build and the helpers
    // fails on the first donor where it appears.
    for (const auto &l : lines) {
        QSqlQuery q = t.s.Db.exec("SELECT * FROM [Donors] WHERE [Donor Number] = ?", {l.donorNumber});
        QVERIFY(q.next());
        const QSqlRecord r = q.record();
        QCOMPARE(l.text, DonorListText(l.donorNumber, IsYes(r.value("One Off?")), IsYes(r.value("Declaration?")),
                                       FormatDonorName(r), FormatAddress(r)));
    }
}

void TestRecordHelpers::donorListByName()
{
    // By surname as a reader looks for a name: case, accents, blanks and punctuation set aside.
    TestSession t;
    // Donor numbers are list index plus one, so names[n - 1] maps a returned number back to its
    // names.
    const QList<QPair<QString, QString>> names = {
        {"Wright", "Amy"},
        {QString::fromUtf8("Ó Briain"), "Seán"},
        {"de Souza", "Ana"},
        {"O'Brien", "Pat"},
        {QString::fromUtf8("Østergaard"), "Ida"},
        {"Smithers", "Al"},
        {"Smith", "Zed"},
        {"MACDONALD", "Ian"},
        {"Macdonald", "Bob"},
        {"Abbott", "Mary"},
        {"Obama", "Joe"},
        {QString::fromUtf8("Ærø"), "Eva"},
    };
    for (int i = 0; i < names.size(); ++i)
        t.addDonor(i + 1, names[i].first, names[i].second);
    QStringList got;
    for (const qint32 n : DonorListNumbers(t.s.Db, AllDonors, "Surname"))
        got << names[n - 1].first + u' ' + names[n - 1].second;
    // The expected order is case-insensitive, with ties between MACDONALD and Macdonald settled by
    // first name. Accented letters file with their base letters, so Ærø comes after Abbott and
    // Østergaard among the O names. "de Souza" files under D, and blanks and apostrophes are
    // ignored, so "obriain" comes before "obrien".
    QCOMPARE(got, QStringList({"Abbott Mary", QString::fromUtf8("Ærø Eva"), "de Souza Ana", "Macdonald Bob",
                               "MACDONALD Ian", "Obama Joe", QString::fromUtf8("Ó Briain Seán"), "O'Brien Pat",
                               QString::fromUtf8("Østergaard Ida"), "Smith Zed", "Smithers Al", "Wright Amy"}));
    // The find list keeps the same order.
    QStringList found;
    // With an empty surname and an empty postcode, FindDonorLines returns every donor, and the
    // loop below compares its order with the list's.
    for (const DonorListLine &l : FindDonorLines(t.s.Db, {}, {}, "Surname"))
        found << names[l.donorNumber - 1].first + u' ' + names[l.donorNumber - 1].second;
    QCOMPARE(found, got);
    QVERIFY(NameSortKey(QString::fromUtf8("Ó Briain"), {}) < NameSortKey("O'Brien", {}));
    // The key is built from surname and first names together, and case, accents, hyphens, spaces
    // and full stops do not change it.
    QCOMPARE(NameSortKey(QString::fromUtf8("ZOË-ANNE"), "J."), NameSortKey(QString::fromUtf8("Zoë Anne"), "j"));
    // Numbers by their value, leading zeros and all.
    QVERIFY(NameSortKey("100% Trust", {}) < NameSortKey("1000 Club", {}));
    QVERIFY(NameSortKey("2nd Scouts", {}) < NameSortKey("10th Scouts", {}));
    QCOMPARE(NameSortKey("007 Club", {}), NameSortKey("7 Club", {}));
    QVERIFY(NameSortKey("0 Club", {}) < NameSortKey("1 Club", {}));
    QVERIFY(NameSortKey("Club 9", {}) < NameSortKey("Club A", {}));
}

void TestRecordHelpers::donorListModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("numbers");
    // The mode is passed to DonorListLines as a plain int. Mode 1 keeps only one-off donors, mode
    // 2 keeps all but those, and mode 3 keeps every donor.
    QTest::newRow("one-off only") << 1 << QList<int>{2};
    QTest::newRow("all but one-off") << 2 << QList<int>{1, 3};
    QTest::newRow("all") << 3 << QList<int>{1, 2, 3};
}

void TestRecordHelpers::donorListModes()
{
    QFETCH(int, mode);
    QFETCH(QList<int>, numbers);
    TestSession t;
    // On an empty table every mode gives an empty list, with no error.
    QVERIFY(DonorListLines(t.s.Db, mode, {}).empty());
    t.addDonor(1, "A");
    // Donor 2 is the only one-off donor, since the last argument sets the flag. Donor 3 has a
    // declaration and a date but stays out of the one-off-only list.
    t.addDonor(2, "B", {}, {}, false, {}, {}, true);
    t.addDonor(3, "C", {}, {}, true, QDate(2001, 1, 1));
    QList<int> got;
    for (const auto &l : DonorListLines(t.s.Db, mode, {}))
        got << l.donorNumber;
    QCOMPARE(got, numbers);
    // The numbers a list shows first are those of its lines, in both orders.
    for (const QString order : {"Reference", "Surname"}) {
        const auto lines = DonorListLines(t.s.Db, mode, order);
        // DonorListNumbers must give the same count and order as the full lines for both sort
        // orders, so numbers shown first line up with the texts read later.
        const std::vector<qint32> keys = DonorListNumbers(t.s.Db, mode, order);
        QCOMPARE(keys.size(), lines.size());
        for (size_t i = 0; i < keys.size(); ++i)
            QCOMPARE(keys[i], lines[i].donorNumber);
    }
}

void TestRecordHelpers::donorListPages()
{
    // Lines read a page at a time by number are the lines of the whole list, in the order
    // asked for; a number without a donor (deleted since) gives an empty line.
    TestSession t;
    // There are 300 sample donors. The request built below is reversed and leaves out every third
    // line, so the texts must come back in the order asked for, not the list order.
    SampleOptions o;
    o.donors = 300;
    o.donations = 0;
    o.today = QDate(2026, 12, 14);
    GenerateSampleData(t.s.Db, o);
    const auto lines = DonorListLines(t.s.Db, AllDonors, "Surname");
    std::vector<qint32> asked;
    QStringList expected;
    // The condition i-- > 0 counts down from size - 1 to 0 without the unsigned index wrapping
    // below zero.
    for (size_t i = lines.size(); i-- > 0;) {
        if (i % 3 == 0)
            continue;
        asked.push_back(lines[i].donorNumber);
        expected << lines[i].text;
    }
    // 999999 has no donor. It is placed at position 5 of the request, and an empty string is
    // expected at the same position of the result.
    asked.insert(asked.begin() + 5, 999999);
    expected.insert(5, QString());
    const std::vector<QString> texts = DonorListTexts(t.s.Db, asked.data(), asked.size());
    QCOMPARE(QStringList(texts.begin(), texts.end()), expected);
    // A null pointer with a count of zero gives an empty result.
    QVERIFY(DonorListTexts(t.s.Db, nullptr, 0).empty());
}

void TestRecordHelpers::donorChangeMark()
{
    // The mark moves with every change to a donor, and only then; a connection opened again
    // never gives the mark of the one before.
    TestSession t;
    t.addDonor(1, "Abbott");
    // The mark is an optional; the test requires it to hold a value once a donor exists.
    const auto first = DonorChangeMark(t.s.Db);
    QVERIFY(first);
    t.s.Db.exec("INSERT INTO [Donations] ([Donation Number], [Donor Number], [Date]) VALUES (1, 1, '2004-06-10')");
    t.s.Db.exec("INSERT INTO [Funds] ([Fund Name]) VALUES ('Roof')");
    // Inserting into Donations and Funds leaves the mark unchanged, because only Donors changes
    // count.
    QCOMPARE(DonorChangeMark(t.s.Db), first);

    QStringList marks{*first};
    for (const char *change : {"INSERT INTO [Donors] ([Donor Number], [Surname]) VALUES (2, 'Brown')",
                               "UPDATE [Donors] SET [Surname] = 'Browne' WHERE [Donor Number] = 2",
                               "DELETE FROM [Donors] WHERE [Donor Number] = 2"}) {
        t.s.Db.exec(change);
        const auto mark = DonorChangeMark(t.s.Db);
        // Each insert, update and delete on Donors must give a mark never seen before, not merely
        // one that differs from the last.
        QVERIFY2(mark && !marks.contains(*mark), change);
        marks << *mark;
    }
    {
        // Undone, it is no change.
        Transaction tx(t.s.Db);
        t.s.Db.exec("UPDATE [Donors] SET [Surname] = 'Abbot' WHERE [Donor Number] = 1");
    }
    QCOMPARE(*DonorChangeMark(t.s.Db), marks.last());

    t.s.Db.close();
    t.s.Db.open(t.s.DatabasePath);
    const auto reopened = DonorChangeMark(t.s.Db);
    // After the connection is closed and opened again, the mark must differ from every earlier
    // mark, even with no donor changed.
    QVERIFY(reopened && !marks.contains(*reopened));
}

void TestRecordHelpers::displayName()
{
    TestSession t;
    t.addDonor(5, "Smith", "john robert", "Mr");
    QCOMPARE(DonorDisplayName(t.s.Db, 5), QString("Smith, Mr J R"));
    // An unknown donor number gives an empty string, not an error.
    QCOMPARE(DonorDisplayName(t.s.Db, 6), QString());
}

void TestRecordHelpers::findDonors_data()
{
    QTest::addColumn<QString>("surname");
    QTest::addColumn<QString>("postcode");
    QTest::addColumn<int>("donor");
    QTest::newRow("both empty") << ""
                                << "" << -1;
    // FindDonors returns the lowest matching donor number, or -1 when nothing matches. Surname and
    // postcode are case-insensitive prefixes, and when both are given, both must match.
    QTest::newRow("surname prefix, any case") << "smi"
                                              << "" << 4; // 4 and 9 match: the lowest
    QTest::newRow("postcode only") << ""
                                   << "ba5" << 4;
    QTest::newRow("both") << "Smith"
                          << "BS1" << 9;
    QTest::newRow("no match") << "Jones"
                              << "" << -1;
    // % and _ are matched as ordinary characters, so "Sm_th" does not find Smith and "100%" finds
    // only "100% Club".
    QTest::newRow("percent is literal") << "%"
                                        << "" << -1;
    QTest::newRow("underscore is literal") << "Sm_th"
                                           << "" << -1;
    QTest::newRow("real percent") << "100%"
                                  << "" << 11;
    QTest::newRow("quote") << "O'B"
                           << "" << 12;
    // "Null" is a prefix of Nullpost, but donor 13's postcode is NULL. Even an empty postcode test
    // fails against that NULL, so the result is -1.
    QTest::newRow("null postcode not matched") << "Null"
                                               << "" << -1;
}

void TestRecordHelpers::findDonors()
{
    QFETCH(QString, surname);
    QFETCH(QString, postcode);
    QFETCH(int, donor);
    TestSession t;
    t.addDonor(9, "Smith");
    t.addDonor(4, "SMITHERS");
    t.addDonor(11, "100% Club");
    t.addDonor(12, "O'Brien");
    t.addDonor(13, "Nullpost");
    t.s.Db.exec("UPDATE [Donors] SET [PostCode]='BS1 4DJ' WHERE [Donor Number]=9");
    t.s.Db.exec("UPDATE [Donors] SET [PostCode]='BA5 2PD' WHERE [Donor Number]=4");
    t.s.Db.exec("UPDATE [Donors] SET [PostCode]=NULL WHERE [Donor Number]=13");
    QCOMPARE(FindDonors(t.s.Db, surname, postcode), donor);
}

void TestRecordHelpers::lookupFund()
{
    TestSession t;
    // The search is case-insensitive and returns the stored spelling, "General". A new session
    // already holds that fund.
    QCOMPARE(LookupFund(t.s.Db, "general").value_or("?"), QString("General"));
    QCOMPARE(LookupFund(t.s.Db, "GENERAL").value_or("?"), QString("General"));
    QVERIFY(!LookupFund(t.s.Db, "Roof").has_value());
    // Text full of quotes and SQL is simply a name that matches no fund.
    QVERIFY(!LookupFund(t.s.Db, "' OR 1=1 --").has_value());
}

void TestRecordHelpers::validateDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << ""
                           << "dd/mm/yyyy" << false << QString();
    // Dates are read day first, so "5/4/2000" is 5 April. Empty text is rejected with no prompt. A
    // date that does not exist is reported as typed, while an early date is reported in the
    // session's date format, together with the earliest date allowed, 6 April 2000.
    QTest::newRow("not a date") << "31/02/2004"
                                << "dd/mm/yyyy" << false << "31/02/2004 is not a valid date";
    QTest::newRow("5 April 2000") << "5/4/2000"
                                  << "dd/mm/yyyy" << false << "Date (05/04/2000) is before 06/04/2000";
    QTest::newRow("before, long format") << "5/4/2000"
                                         << "dd-mmm-yyyy" << false << "Date (05-Apr-2000) is before 06-Apr-2000";
    QTest::newRow("6 April 2000") << "6/4/2000"
                                  << "dd/mm/yyyy" << true << QString();
    QTest::newRow("today") << "14/12/2026"
                           << "dd/mm/yyyy" << true << QString();
    QTest::newRow("tomorrow") << "15/12/2026"
                              << "dd/mm/yyyy" << false << "15/12/2026 is in the future";
}

void TestRecordHelpers::validateDate()
{
    QFETCH(QString, text);
    QFETCH(QString, format);
    QFETCH(bool, valid);
    QFETCH(QString, message);
    TestSession t(QDate(2005, 3, 7)); // started long ago: "the future" is judged by the clock
    t.clock.setDate(QDate(2026, 12, 14));
    t.s.DefaultDateFormat = format;
    // A row with a message queues one expected prompt with that text, an Ok button, an exclamation
    // icon and the caption "Donation" that ValidateDate is given.
    if (!message.isEmpty())
        t.prompter.expect(message, Answer::Ok, Buttons::Ok, Icon::Exclamation, "Donation");
    QCOMPARE(ValidateDate(t.s, text, "Donation"), valid);
    QVERIFY(t.prompter.done());
}

void TestRecordHelpers::formatDateText()
{
    TestSession t;
    // The default format is dd/mm/yyyy, and the two-digit year 03 becomes 2003.
    QCOMPARE(FormatDateText(t.s, "1/2/03"), QString("01/02/2003"));
    t.s.DefaultDateFormat = "dd-mmm-yyyy";
    // The "mmm" in this format gives the short month name, so 1 February 2003 becomes
    // "01-Feb-2003".
    QCOMPARE(FormatDateText(t.s, "1/2/03"), QString("01-Feb-2003"));
    QCOMPARE(FormatDateText(t.s, "31/02/03"), QString("31/02/03")); // left for the later check
}

void TestRecordHelpers::capitaliseWords_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    // Only the first letter of each space-separated word is raised, and the rest is kept as given.
    // So "mcDonald" becomes "McDonald" and "SMITH" stays as it is, while a hyphen does not start a
    // new word.
    QTest::newRow("mc") << "mcDonald"
                        << "McDonald";
    QTest::newRow("words") << "the old mill"
                           << "The Old Mill";
    QTest::newRow("capitals kept") << "SMITH"
                                   << "SMITH";
    QTest::newRow("trimmed") << "  high street  "
                             << "High Street";
    QTest::newRow("hyphen not a word break") << "smith-jones"
                                             << "Smith-jones";
    QTest::newRow("accented") << QString::fromUtf8("élise ó briain") << QString::fromUtf8("Élise Ó Briain");
    QTest::newRow("empty") << ""
                           << "";
}

void TestRecordHelpers::capitaliseWords()
{
    QFETCH(QString, in);
    QTEST(CapitaliseWords(in), "out");
}

void TestRecordHelpers::csvFields()
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    // Every field is quoted, and the second argument decides what follows: true adds a comma,
    // false ends the record with CR LF. A null QVariant writes an empty quoted field, inner quotes
    // are doubled, and a date is written as dd/MM/yyyy.
    CsvWriter w(&buf);
    w.WriteCsvField(QString("Mr"), true);
    w.WriteCsvField(QVariant(), true);
    w.WriteCsvField(QString("The \"Old\" Mill"), true);
    w.WriteCsvField(QString::fromUtf8("Zoë"), true);
    w.WriteCsvField(QDate(2005, 3, 7), true);
    w.WriteCsvField(QString("1,234.50"), false);
    QVERIFY(w.ok());
    // The expected bytes are UTF-8, so "Zoë" is written as its UTF-8 bytes inside the quotes.
    QCOMPARE(buf.data(),
             QString::fromUtf8("\"Mr\",\"\",\"The \"\"Old\"\" Mill\",\"Zoë\",\"07/03/2005\",\"1,234.50\"\r\n")
                 .toUtf8());
}

// The test runs without a GUI application. The moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestRecordHelpers)
#include "tst_recordhelpers.moc"
