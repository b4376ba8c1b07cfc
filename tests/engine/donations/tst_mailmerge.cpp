// The two data files for letters: acknowledgements (one line per donation, then the donations
// marked acknowledged) and annual statements (one line per donor with the year's totals). Each
// file byte for byte, read back by LibreOffice, and what a failure to write it leaves behind.
#include "tests/support/Files.h"
#include "tests/support/ScriptedSeams.h"
#include "tests/support/TestSession.h"
#include "engine/core/Dates.h"
#include "engine/donations/Acknowledge.h"
#include "engine/donations/Statements.h"
#include <QDir>
#include <QTest>
#include <cerrno>
#include <sys/mount.h>

using namespace quill;
using namespace quill::test;
using Icon = Prompter::Icon;
using Buttons = Prompter::Buttons;
using Answer = Prompter::Answer;

namespace {

// Both files begin with UTF-8's byte-order mark, then their header line.
const QByteArray kAckHeader = "\xEF\xBB\xBF\"Title\",\"Surname\",\"FirstNames\",\"Salutation\",\"Address1\","
                              "\"Address2\",\"Address3\",\"Town\",\"Postcode\","
                              "\"Date\",\"Amount\",\"Fund\"\r\n";
const QByteArray kStatementHeader = "\xEF\xBB\xBF\"Title\",\"Surname\",\"FirstNames\",\"Salutation\",\"Address1\","
                                    "\"Address2\",\"Address3\",\"Town\",\"Postcode\","
                                    "\"TaxYearEnded\",\"Amount\",\"Tax\"\r\n";

// Inserts one donor row directly. Every donor is marked not one-off and gets a declaration running
// from 6 April 2000 to the end of 2199, so only the `declaration` flag decides whether a
// declaration counts. Address lines are QVariants so that a caller can pass SQL NULL rather than
// an empty string.
void Donor(TestSession &t, qint32 n, const QString &title, const QString &surname, const QString &first,
           const QString &salutation, const QVariant &line1, const QVariant &line2, const QVariant &line3,
           const QString &town, const QString &postcode, bool declaration)
{
    t.s.Db.exec(QStringLiteral("INSERT INTO [Donors] ([Donor Number], [Title], [Surname], [First Names], [Salutation], "
                               "[Address Line 1], [Address Line 2], [Address Line 3], [Town or County], [PostCode], "
                               "[One Off?], [Declaration?], [Declaration From], [Declaration To]) "
                               "VALUES (?,?,?,?,?,?,?,?,?,?,0,?,'2000-04-06','2199-12-31')"),
                {n, title, surname, first, salutation, line1, line2, line3, town, postcode, YesNo(declaration)});
}

// Adds one donation through the session helper. The fund defaults to "General" and the reference
// defaults to an empty QVariant, so most gifts in Register need only the number, donor, date,
// amounts and acknowledged flag.
void Gift(TestSession &t, qint32 n, qint32 donor, QDate date, const QString &amount, const QString &tax,
          bool acknowledged, const QString &fund = QStringLiteral("General"), const QVariant &reference = {})
{
    t.addDonation({.number = n,
                   .donor = donor,
                   .date = date,
                   .amount = amount,
                   .tax = tax,
                   .acknowledged = acknowledged,
                   .reference = reference,
                   .fund = fund});
}

// Donors whose names and addresses hold quotes, commas and letters beyond ASCII; donations on
// both sides of the tax year ended 5 April 2004.
void Register(TestSession &t)
{
    // A null QVariant typed as QString binds as SQL NULL. Donor 1's third line and donor 3's
    // second and third lines are NULL, while donor 2 has "" for both. Both forms must come out as
    // "" in the files.
    const QVariant none(QMetaType(QMetaType::QString));
    // Donor 1's first name holds double quotes and the first address line holds a comma, so
    // quoting and quote doubling in the CSV are exercised.
    Donor(t, 1, "Mr", "O'Neill", "Patrick \"Paddy\"", "Dear Paddy", "Flat 2, The Maltings", "Mill Lane", none,
          "Llanfair", "LL1 2AB", true);
    Donor(t, 2, "Ms", QString::fromUtf8("Brontë"), QString::fromUtf8("Zoë"), QString::fromUtf8("Dear Zoë"), "1 High St",
          "", "", "Haworth", "BD22 8DR", true);
    // Donor 3 has no declaration, so the statements skip him with a message, and his
    // acknowledgement line shows "No" in the declaration column.
    Donor(t, 3, "Mr", QString::fromUtf8("Wiśniewski"), QString::fromUtf8("Łukasz"), "Dear Lukasz", "2 Low St", none,
          none, "Leeds", "LS1 1AA", false);
    // Donor 4's only gift falls in the year after 2003–04, so a statement for that year finds
    // nothing for her.
    Donor(t, 4, "Mrs", "Jones", QString::fromUtf8("Siân"), QString::fromUtf8("Annwyl Siân"), "Ty Gwyn", none, none,
          "Bala", "LL23 7AA", true);
    // Donor 5 has no address lines at all, and his two gifts cancel out in 2003–04.
    Donor(t, 5, "Mr", "Even", "Steven", "Dear Steve", none, none, none, "York", "YO1 1AA", true);

    // Donor 1 has three gifts, all within the tax year ended 5 April 2004. They total 1,269.50
    // with 354.87 of tax. Gift 1 also carries a reference and an amount above a thousand, so the
    // thousands comma shows.
    Gift(t, 1, 1, QDate(2003, 6, 1), "1234.50", "345.00", false, "General", "CHQ 100");
    Gift(t, 2, 1, QDate(2003, 7, 1), "10.00", "2.82", false, "Roof \"Appeal\"");
    Gift(t, 3, 1, QDate(2004, 4, 5), "25.00", "7.05", false); // the last day of the year
    Gift(t, 4, 2, QDate(2003, 4, 6), "50.00", "14.10", true); // the first day of the year, already thanked for
    Gift(t, 5, 2, QDate(2003, 4, 5), "99.00", "27.92", false, "General", "CHQ 1234"); // the year before
    Gift(t, 6, 3, QDate(2003, 8, 1), "5.00", "0", false);
    Gift(t, 7, 4, QDate(2004, 4, 6), "20.00", "5.64", false); // the year after
    Gift(t, 8, 5, QDate(2003, 9, 1), "10.00", "2.82", false);
    Gift(t, 9, 5, QDate(2003, 10, 1), "-10.00", "-2.82", false); // a refund: the year adds up to nothing
    Gift(t, 10, 99, QDate(2003, 9, 1), "7.00", "0", false);      // no such donor
}

// Returns the numbers of every donation whose Acknowledged? flag is non-zero, in ascending order,
// so tests can compare the marks against a plain list.
QList<qint32> Acknowledged(Database &db)
{
    QList<qint32> n;
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT [Donation Number] FROM [Donations] WHERE [Acknowledged?] <> 0 ORDER BY 1"));
    while (q.next())
        n << q.value(0).toInt();
    return n;
}

// A disk with room for far less than the file; skipped where mounting is not permitted.
struct SmallDisk {
    QTemporaryDir dir;
    bool mounted = false;
    SmallDisk()
    {
        // mount(2) returns 0 only on success. Without the privilege it fails, and `mounted` stays
        // false, which the full-disk row uses to skip.
        mounted = ::mount("tmpfs", QFile::encodeName(dir.path()).constData(), "tmpfs", 0, "size=16k,mode=0700") == 0;
    }
    ~SmallDisk()
    {
        // MNT_DETACH unmounts lazily, so the unmount is not blocked if something still holds the
        // filesystem.
        if (mounted)
            ::umount2(QFile::encodeName(dir.path()).constData(), MNT_DETACH);
    }
};

} // namespace

class TestMailMerge : public QObject {
    Q_OBJECT
private slots:
    void unacknowledgedList();
    void acknowledgementFileExactlyThenMarked();
    void answeringNoMarksWithoutAFile();
    void nothingSelectedOrCancelledMarksNothing();
    void acknowledgementWriteFailureMarksNothing_data();
    void acknowledgementWriteFailureMarksNothing();
    void acknowledgementFileAsLibreOfficeReadsIt();
    void markingIsAllOrNothing();

    void taxYearStart_data();
    void taxYearStart();
    void taxYearBox_data();
    void taxYearBox();
    void statementFileExactly();
    void statementRefusalsAndCancel();
    void statementWriteFailureIsNotComplete();
    void statementFileAsLibreOfficeReadsIt();
};

void TestMailMerge::unacknowledgedList()
{
    TestSession t;
    Register(t);
    // Not the one already thanked for, nor one without a donor.
    QCOMPARE(UnacknowledgedDonations(t.s.Db), (std::vector<qint32>{1, 2, 3, 5, 6, 7, 8, 9}));
    // The second column follows the donor's declaration, Yes for donor 2. The last column follows
    // the donation's Claimed? flag. The name is surname, title and first initial. The date uses
    // the session's default format, and the reference appears when one is set.
    QCOMPARE(AcknowledgeLine(t.s, 5), QString::fromUtf8("Brontë, Ms Z        Yes  05/04/2003  CHQ 1234      General "
                                                        "                             99.00  No"));
    // With the long format the date reads 01-Aug-2003. Setting Claimed? to -1 turns the last
    // column to "Yes". Donor 3 has no declaration, so that column shows "No", and the Ł initial
    // stays as it is.
    t.s.DefaultDateFormat = kLongDateFormat;
    t.s.Db.exec("UPDATE [Donations] SET [Claimed?] = -1 WHERE [Donation Number] = 6");
    QCOMPARE(AcknowledgeLine(t.s, 6),
             QString::fromUtf8("Wiśniewski, Mr Ł    No   01-Aug-2003 "
                               "              General                               5.00  Yes"));
    // Donation 10 points at donor 99, who does not exist, so there is no line for it.
    QCOMPARE(AcknowledgeLine(t.s, 10), QString());
}

void TestMailMerge::acknowledgementFileExactlyThenMarked()
{
    TestSession t;
    Register(t);
    ScriptedFileChooser files;
    const QString path = QDir(t.dir()).filePath("letters.csv");
    // Something already sits at the chosen path. The comparison below proves it is replaced
    // entirely, not appended to.
    WriteFile(path, "an older file, replaced");
    files.answer(path);
    t.s.fileChooser = &files;
    t.prompter.expect("Do you wish to generate data for letters?", Answer::Yes, Buttons::YesNo, Icon::None);
    // Three donations of one donor and one of another, in list order.
    QVERIFY(AcknowledgeDonations(t.s, {1, 2, 3, 5}));
    QVERIFY(t.prompter.done());
    // Exactly one file request is made, with the title and default extension that the chooser
    // shows.
    QCOMPARE(files.requests.size(), 1);
    QCOMPARE(files.requests[0].title, QString("MailMerge Data File"));
    QCOMPARE(files.requests[0].defaultExtension, QString("csv"));

    // A quote inside a value is doubled, so it cannot end the field; no third address line
    // gives ""; the amount has its thousands comma; the text is UTF-8.
    const QByteArray paddy = "\"Mr\",\"O'Neill\",\"Patrick \"\"Paddy\"\"\",\"Dear Paddy\",\"Flat 2, The Maltings\","
                             "\"Mill Lane\",\"\",\"Llanfair\",\"LL1 2AB\",";
    // Lines follow the order of the list passed in. The header is written once, CRLF ends each
    // line, and donor 1's name and address repeat on each of his three lines.
    QCOMPARE(ReadFile(path), kAckHeader + paddy + "\"01/06/2003\",\"1,234.50\",\"General\"\r\n" + paddy +
                                 "\"01/07/2003\",\"10.00\",\"Roof \"\"Appeal\"\"\"\r\n" + paddy +
                                 "\"05/04/2004\",\"25.00\",\"General\"\r\n" +
                                 QString::fromUtf8("\"Ms\",\"Brontë\",\"Zoë\",\"Dear Zoë\",\"1 High St\",\"\",\"\","
                                                   "\"Haworth\",\"BD22 8DR\",\"05/04/2003\",\"99.00\",\"General\"\r\n")
                                     .toUtf8());
    // Donation 4 was already acknowledged. The four chosen ones join it, and 6 to 9 remain in the
    // unacknowledged list.
    QCOMPARE(Acknowledged(t.s.Db), (QList<qint32>{1, 2, 3, 4, 5}));
    QCOMPARE(UnacknowledgedDonations(t.s.Db), (std::vector<qint32>{6, 7, 8, 9}));
}

void TestMailMerge::answeringNoMarksWithoutAFile()
{
    TestSession t;
    Register(t);
    ScriptedFileChooser files; // never asked: it fails the test if it is
    t.s.fileChooser = &files;
    t.prompter.expect("Do you wish to generate data for letters?", Answer::No, Buttons::YesNo, Icon::None);
    // Answering No writes no file, yet still marks the chosen donations and reports success.
    QVERIFY(AcknowledgeDonations(t.s, {7, 9}));
    QVERIFY(t.prompter.done());
    QVERIFY(files.requests.isEmpty());
    QCOMPARE(Acknowledged(t.s.Db), (QList<qint32>{4, 7, 9}));
}

void TestMailMerge::nothingSelectedOrCancelledMarksNothing()
{
    TestSession t;
    Register(t);
    ScriptedFileChooser files;
    files.cancel();
    t.s.fileChooser = &files;
    // An empty selection is refused before the letters question is asked, and the call returns
    // false.
    t.prompter.expect("No donations selected", Answer::Ok, Buttons::Ok, Icon::None);
    QVERIFY(!AcknowledgeDonations(t.s, {}));
    // After Yes, the cancelled chooser produces "Abandoned", and the call returns false with
    // nothing marked.
    t.prompter.expect("Do you wish to generate data for letters?", Answer::Yes, Buttons::YesNo, Icon::None)
        .expect("Abandoned", Answer::Ok, Buttons::Ok, Icon::None);
    QVERIFY(!AcknowledgeDonations(t.s, {1, 2}));
    QVERIFY(t.prompter.done());
    QCOMPARE(Acknowledged(t.s.Db), QList<qint32>{4});
}

void TestMailMerge::acknowledgementWriteFailureMarksNothing_data()
{
    QTest::addColumn<QString>("where");
    // Three ways for writing the letters file to fail: its folder is missing, a directory occupies
    // its name, or the disk fills mid-write.
    QTest::newRow("a folder that is not there") << "missing";
    QTest::newRow("a folder in place of the file") << "folder";
    QTest::newRow("a full disk") << "full";
}

void TestMailMerge::acknowledgementWriteFailureMarksNothing()
{
    // The reason text expected in the message is the system's error text for each case, and it is
    // placed in parentheses after the path.
    QFETCH(QString, where);
    TestSession t;
    Register(t);
    SmallDisk disk;
    QString path, reason;
    if (where == "missing") {
        path = QDir(t.dir()).filePath("no such folder/letters.csv");
        reason = "No such file or directory";
    } else if (where == "folder") {
        path = QDir(t.dir()).filePath("letters.csv");
        // mkpath creates a directory at the exact path the chooser will return, so the file cannot
        // be opened for writing.
        QDir().mkpath(path);
        reason = "Filename refers to a directory";
    } else {
        if (!disk.mounted)
            QSKIP("mounting a small tmpfs is not permitted here; the full-disk case needs root with CAP_SYS_ADMIN");
        path = disk.dir.filePath("letters.csv");
        // An existing file on the small disk must survive the failed write unchanged.
        WriteFile(path, "last week's letters");
        reason = "No space left on device";
        // Enough lines to fill the disk several times over.
        QSqlQuery copy = t.s.Db.prepare("INSERT INTO [Donations] ([Donation Number], [Donor Number], [Date], [Amount], "
                                        "[Acknowledged?]) VALUES (?, 1, '2004-01-01', 10000, 0)");
        // The thousand inserts are committed together as one transaction.
        Transaction tx(t.s.Db);
        for (int n = 100; n < 1100; ++n)
            t.s.Db.run(copy, {n});
        tx.commit();
    }
    // Every unacknowledged donation is chosen, including the thousand extra ones in the full-disk
    // case.
    QList<qint32> chosen;
    for (qint32 n : UnacknowledgedDonations(t.s.Db))
        chosen << n;
    ScriptedFileChooser files;
    files.answer(path);
    t.s.fileChooser = &files;
    // Every case shows one warning naming the path and the reason, and it says that nothing was
    // marked.
    t.prompter.expect("Do you wish to generate data for letters?", Answer::Yes, Buttons::YesNo, Icon::None)
        .expect("The data for letters could not be written to " + path + " (" + reason +
                    "). No donation was marked as acknowledged: check that the disk has room and that the folder "
                    "can be written to, then try again.",
                Answer::Ok, Buttons::Ok, Icon::Exclamation);
    QVERIFY(!AcknowledgeDonations(t.s, chosen));
    QVERIFY(t.prompter.done());
    // Only the earlier mark on donation 4 remains, so a failed write leaves every chosen donation
    // unacknowledged.
    QCOMPARE(Acknowledged(t.s.Db), QList<qint32>{4});
    if (where == "full") {
        // What was there before stays whole, and no half-written file is left beside it.
        QCOMPARE(ReadFile(path), QByteArray("last week's letters"));
        // Hidden files are listed too, so a temporary file left beside letters.csv would make this
        // comparison fail.
        QCOMPARE(QDir(disk.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"letters.csv"});
    }
}

void TestMailMerge::acknowledgementFileAsLibreOfficeReadsIt()
{
    TestSession t;
    Register(t);
    QTemporaryDir dir;
    const QString path = dir.filePath("letters.csv");
    QString why;
    // The file is written directly, with no prompt or chooser. The rows below come out in the
    // order 2, 1, 5, which follows the list, not donation number.
    QVERIFY(WriteAcknowledgementFile(t.s.Db, path, {2, 1, 5}, &why));
    // The file is parsed the way LibreOffice would split it, so doubled quotes, embedded commas
    // and UTF-8 must all come back as the original text.
    const QList<QStringList> rows = CellsAsLibreOfficeReadsThem(path);
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[0], (QStringList{"Title", "Surname", "FirstNames", "Salutation", "Address1", "Address2", "Address3",
                                   "Town", "Postcode", "Date", "Amount", "Fund"}));
    QCOMPARE(rows[1], (QStringList{"Mr", "O'Neill", "Patrick \"Paddy\"", "Dear Paddy", "Flat 2, The Maltings",
                                   "Mill Lane", "", "Llanfair", "LL1 2AB", "01/07/2003", "10.00", "Roof \"Appeal\""}));
    // Only the last three cells are checked here, because the name and address match the row
    // above.
    QCOMPARE(rows[2].mid(9), (QStringList{"01/06/2003", "1,234.50", "General"}));
    QCOMPARE(rows[3],
             (QStringList{"Ms", QString::fromUtf8("Brontë"), QString::fromUtf8("Zoë"), QString::fromUtf8("Dear Zoë"),
                          "1 High St", "", "", "Haworth", "BD22 8DR", "05/04/2003", "99.00", "General"}));
}

void TestMailMerge::markingIsAllOrNothing()
{
    TestSession t;
    Register(t);
    // Donor 2 gets 1200 extra donations, numbered 100 to 1299, all chosen along with 1, 2 and 3.
    QSqlQuery add = t.s.Db.prepare("INSERT INTO [Donations] ([Donation Number], [Donor Number], [Date], [Amount], "
                                   "[Acknowledged?]) VALUES (?, 2, '2004-01-01', 10000, 0)");
    QList<qint32> chosen{1, 2, 3};
    for (int n = 100; n < 1300; ++n) {
        t.s.Db.run(add, {n});
        chosen << n;
    }
    // The engine refuses one row far down the list, after many have been marked.
    t.s.Db.exec("CREATE TRIGGER refuse BEFORE UPDATE ON [Donations] WHEN new.[Donation Number] = 1250 "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // Answering No skips the file, so the failure can only come from the marking.
    t.prompter.expect("Do you wish to generate data for letters?", Answer::No, Buttons::YesNo, Icon::None);
    // The DbError escapes the call, and the check below proves every earlier mark in the same call
    // was undone.
    QVERIFY_THROWS_EXCEPTION(DbError, AcknowledgeDonations(t.s, chosen));
    QVERIFY(t.prompter.done());
    QCOMPARE(Acknowledged(t.s.Db), QList<qint32>{4});
}

void TestMailMerge::taxYearStart_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDate>("start");
    // A tax year runs from 6 April to 5 April. So 5 April 2004 belongs to the year that began on 6
    // April 2003, and 6 April 2004 starts the next one.
    QTest::newRow("the end of a year") << QDate(2004, 4, 5) << QDate(2003, 4, 6);
    QTest::newRow("the first day of the next") << QDate(2004, 4, 6) << QDate(2004, 4, 6);
    QTest::newRow("new year's eve") << QDate(2004, 12, 31) << QDate(2004, 4, 6);
    QTest::newRow("the scheme's first day") << QDate(2000, 4, 6) << QDate(2000, 4, 6);
    // A date before 6 April 1999 gives 6 April 1999, not the start of its own tax year.
    QTest::newRow("before the scheme") << QDate(1995, 7, 1) << QDate(1999, 4, 6);
}

void TestMailMerge::taxYearStart()
{
    QFETCH(QDate, date);
    QFETCH(QDate, start);
    QCOMPARE(TaxYearStart(date), start);
}

void TestMailMerge::taxYearBox_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("message");
    // The clock reads 8 March 2005: the current tax year ends 05/04/2005.
    QTest::newRow("a year") << "2004"
                            << "05/04/2004"
                            << "";
    // A date other than 5 April moves to 5 April of its own calendar year, not the end of the tax
    // year that contains it. So 30 June 2004 gives 05/04/2004, although it lies in the year ending
    // 2005.
    QTest::newRow("a date in June") << "30/06/2004"
                                    << "05/04/2004"
                                    << "Date set to 5th April";
    QTest::newRow("new year's eve: same calendar year") << "31/12/2004"
                                                        << "05/04/2004"
                                                        << "Date set to 5th April";
    QTest::newRow("5 April itself") << "5 Apr 2003"
                                    << "05/04/2003"
                                    << "";
    // Two-digit years fall into a century: 04 becomes 2004 and 99 becomes 1999. Three digits are
    // taken literally as year 100.
    QTest::newRow("two digits") << "04"
                                << "05/04/2004"
                                << "";
    QTest::newRow("two digits, last century") << "99"
                                              << "05/04/1999"
                                              << "";
    QTest::newRow("a three-digit year") << "100"
                                        << "05/04/0100"
                                        << "";
    // Five or more digits, a fraction, a sign or letters are refused with "Invalid input". The box
    // then falls back to the current year's end.
    QTest::newRow("five digits") << "99999"
                                 << "05/04/2005"
                                 << "Invalid input";
    QTest::newRow("far too many digits") << "99999999999999999999"
                                         << "05/04/2005"
                                         << "Invalid input";
    QTest::newRow("a fraction") << "2004.5"
                                << "05/04/2005"
                                << "Invalid input";
    QTest::newRow("negative") << "-2004"
                              << "05/04/2005"
                              << "Invalid input";
    QTest::newRow("letters") << "abc"
                             << "05/04/2005"
                             << "Invalid input";
    // Empty text gives the current year's end silently, with no message.
    QTest::newRow("empty") << ""
                           << "05/04/2005"
                           << "";
}

void TestMailMerge::taxYearBox()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, message);
    TestSession t(QDate(2005, 3, 7));
    // The clock date set here drives the fallback year, and it is later than the date the session
    // was constructed with.
    t.clock.setDate(QDate(2005, 3, 8));
    if (!message.isEmpty())
        t.prompter.expect(message, Answer::Ok, Buttons::Ok, Icon::None);
    QCOMPARE(TaxYearEndedLeft(t.s, typed), shown);
    QVERIFY(t.prompter.done());
    // The same text is retried in the long format for the rows that give 2004. This checks that
    // the shown date follows the session's date format while the message stays the same.
    t.s.DefaultDateFormat = kLongDateFormat;
    if (shown == "05/04/2004") {
        // Clearing drops the expectations already met, so the second call's message is counted on
        // its own.
        t.prompter.clear();
        if (!message.isEmpty())
            t.prompter.expect(message);
        QCOMPARE(TaxYearEndedLeft(t.s, typed), QString("05-Apr-2004"));
    }
}

void TestMailMerge::statementFileExactly()
{
    TestSession t;
    Register(t);
    // A plate collection with no donor, inside the year, must not add to any donor's totals.
    t.addSmallDonation(1, "Plate", QDate(2003, 5, 1), QDate(2003, 5, 31), "500.00", "100.00");
    t.s.DefaultDateFormat = kLongDateFormat;
    QTemporaryDir dir;
    const QString path = dir.filePath("statements.csv");
    ScriptedFileChooser files;
    // Two answers are queued because the method is called twice below, and the second call
    // rewrites the same path.
    files.answer(path).answer(path);
    t.s.fileChooser = &files;
    // Messages come in list order. Donor 3 has no declaration, donor 4 has nothing in the year,
    // and donor 5's gifts net to zero. Donor 77 does not exist and is passed over without any
    // message.
    t.prompter.expect(QString::fromUtf8("No declaration received for Wiśniewski, Mr Ł"))
        .expect("No donations from Jones, Mrs S")
        .expect("No donations from Even, Mr S");
    int running = 0;
    QString lastFile = "last.csv";
    // The tax-year text is copied into each line exactly as passed. The callback runs once for the
    // whole run, not once per donor.
    QCOMPARE(WriteStatements(t.s, "05-Apr-2004", {2, 1, 3, 4, 5, 77}, lastFile, [&] { ++running; }),
             StatementOutcome::Complete);
    QVERIFY(t.prompter.done());
    QCOMPARE(running, 1);
    QCOMPARE(files.requests[0].title, QString("MailMerge Data File"));
    QCOMPARE(files.requests[0].defaultExtension, QString("csv"));
    // The chooser proposes the previous file name and asks before replacing. Afterwards lastFile
    // holds the chosen path, ready for the next run.
    QCOMPARE(files.requests[0].proposedName, QString("last.csv"));
    QVERIFY(files.requests[0].askBeforeReplace);
    QCOMPARE(lastFile, path);

    // Donor 2: the first day of the year counts, the day before does not. Donor 1: up to and
    // including 5 April; 1,234.50 + 10.00 + 25.00 with 345.00 + 2.82 + 7.05 of tax. The plate
    // collection is no donor's.
    QCOMPARE(
        ReadFile(path),
        kStatementHeader +
            QString::fromUtf8("\"Ms\",\"Brontë\",\"Zoë\",\"Dear Zoë\",\"1 High St\",\"\",\"\",\"Haworth\",\"BD22 8DR\","
                              "\"05-Apr-2004\",\"50.00\",\"14.10\"\r\n")
                .toUtf8() +
            "\"Mr\",\"O'Neill\",\"Patrick \"\"Paddy\"\"\",\"Dear Paddy\",\"Flat 2, The Maltings\",\"Mill Lane\",\"\","
            "\"Llanfair\",\"LL1 2AB\",\"05-Apr-2004\",\"1,269.50\",\"354.87\"\r\n");

    // Every chosen donor skipped: the header alone.
    t.prompter.expect(QString::fromUtf8("No declaration received for Wiśniewski, Mr Ł"));
    // When every chosen donor is skipped, the run is still Complete and the file holds only the
    // header.
    QCOMPARE(WriteStatements(t.s, "05/04/2004", {3}, lastFile), StatementOutcome::Complete);
    QCOMPARE(ReadFile(path), kStatementHeader);
    QVERIFY(t.prompter.done());
}

void TestMailMerge::statementRefusalsAndCancel()
{
    TestSession t;
    Register(t);
    ScriptedFileChooser files;
    files.cancel();
    t.s.fileChooser = &files;
    QString lastFile;
    // An empty date is refused before the chooser is consulted, and so is an empty donor list.
    t.prompter.expect("No date set", Answer::Ok, Buttons::Ok, Icon::None);
    QCOMPARE(WriteStatements(t.s, "", {1}, lastFile), StatementOutcome::Refused);
    t.prompter.expect("No donors selected", Answer::Ok, Buttons::Ok, Icon::None);
    QCOMPARE(WriteStatements(t.s, "05/04/2004", {}, lastFile), StatementOutcome::Refused);
    QVERIFY(files.requests.isEmpty());
    // Cancelled: nothing said, nothing begun.
    int running = 0;
    // Cancelling the chooser returns Cancelled without a message and without calling the callback.
    QCOMPARE(WriteStatements(t.s, "05/04/2004", {1}, lastFile, [&] { ++running; }), StatementOutcome::Cancelled);
    QCOMPARE(running, 0);
    QVERIFY(t.prompter.done());
}

void TestMailMerge::statementWriteFailureIsNotComplete()
{
    TestSession t;
    Register(t);
    const QString path = QDir(t.dir()).filePath("no such folder/statements.csv");
    ScriptedFileChooser files;
    files.answer(path);
    t.s.fileChooser = &files;
    // A write failure reports the path and the system's reason, and the outcome is Failed, not
    // Complete.
    t.prompter.expect("The statement data could not be written to " + path +
                          " (No such file or directory). Nothing was saved: check that the disk has room and that the "
                          "folder can be written to, then try again.",
                      Answer::Ok, Buttons::Ok, Icon::Exclamation);
    QString lastFile;
    QCOMPARE(WriteStatements(t.s, "05/04/2004", {1}, lastFile), StatementOutcome::Failed);
    QVERIFY(t.prompter.done());
    // No file is created at the failed path.
    QVERIFY(!QFileInfo::exists(path));
}

void TestMailMerge::statementFileAsLibreOfficeReadsIt()
{
    TestSession t;
    Register(t);
    QTemporaryDir dir;
    const QString path = dir.filePath("statements.csv");
    ScriptedFileChooser files;
    files.answer(path);
    t.s.fileChooser = &files;
    QString lastFile;
    // Rows follow the list order, donor 1 then donor 2. The date text "05/04/2004" appears
    // unchanged in each row.
    QCOMPARE(WriteStatements(t.s, "05/04/2004", {1, 2}, lastFile), StatementOutcome::Complete);
    const QList<QStringList> rows = CellsAsLibreOfficeReadsThem(path);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0], (QStringList{"Title", "Surname", "FirstNames", "Salutation", "Address1", "Address2", "Address3",
                                   "Town", "Postcode", "TaxYearEnded", "Amount", "Tax"}));
    QCOMPARE(rows[1], (QStringList{"Mr", "O'Neill", "Patrick \"Paddy\"", "Dear Paddy", "Flat 2, The Maltings",
                                   "Mill Lane", "", "Llanfair", "LL1 2AB", "05/04/2004", "1,269.50", "354.87"}));
    QCOMPARE(rows[2],
             (QStringList{"Ms", QString::fromUtf8("Brontë"), QString::fromUtf8("Zoë"), QString::fromUtf8("Dear Zoë"),
                          "1 High St", "", "", "Haworth", "BD22 8DR", "05/04/2004", "50.00", "14.10"}));
}

// The whole test runs under a QCoreApplication, with no GUI, and the .moc include supplies the
// meta-object code for the slots.
QTEST_GUILESS_MAIN(TestMailMerge)
#include "tst_mailmerge.moc"
