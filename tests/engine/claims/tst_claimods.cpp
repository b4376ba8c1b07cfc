// The claim schedule as .ods: the row checks and the time limit, the file as LibreOffice shows
// it, the zip container, a claim split into several files, an empty claim and a folder that
// cannot be written to.
#include "tests/support/DatabaseSnapshot.h"
#include "tests/support/Files.h"
#include "tests/support/ScriptedSeams.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestSession.h"
#include "engine/claims/ClaimOds.h"
#include "engine/claims/ClaimSpreadsheet.h"
#include "engine/claims/ScheduleChecks.h"
#include "engine/claims/TaxStatus.h"
#include "engine/core/Database.h"
#include "engine/core/Dates.h"
#include "engine/core/RecordingPrintSurface.h"
#include "engine/core/Settings.h"
#include "engine/core/TaxRules.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <cerrno>
#include <sys/mount.h>
#include <zip.h>

// Registers ScheduleRow with the metatype system so QTest data columns can carry it.
Q_DECLARE_METATYPE(quill::ScheduleRow)

using namespace quill;
using quill::test::FindLibreOffice;
using quill::test::ParseQuotedRows;
using quill::test::ScriptedFileChooser;
using quill::test::TestSession;
using Answer = Prompter::Answer;
using Buttons = Prompter::Buttons;
using Icon = Prompter::Icon;

namespace {

// The day the tests stand on. A company whose year ends in December then claims for 2011 to
// 2015, 2011 in two periods split on 6 April; the first of them, ended 5 April 2011, is past the
// four-year limit. A trust claims for the tax years from 2011-12 to 2015-16, none past it.
const QDate kToday(2015, 6, 1);

// Writes a donor's first address line and postcode through bound parameters, in the order the
// placeholders take them.
void setAddress(TestSession &t, int donor, const QString &line1, const QString &postcode)
{
    t.s.Db.exec("UPDATE [Donors] SET [Address Line 1] = ?, [PostCode] = ? WHERE [Donor Number] = ?",
                {line1, postcode, donor});
}

// Sets the donor's Outside UK? flag to -1, the same value manyDonors writes for One Off?.
void markAbroad(TestSession &t, int donor)
{
    t.s.Db.exec("UPDATE [Donors] SET [Outside UK?] = -1 WHERE [Donor Number] = ?", {donor});
}

// Four donors (one abroad, one giving twice), one aggregated donation, and one donor in a
// year past the time limit.
void claimFixture(TestSession &t)
{
    t.addDonor(1, "Smith-Jones", "John", "Mr.", false, {}, {}, true);
    setAddress(t, 1, "12", "AB1 2CD");
    // Donor 1's two gifts of 2014 come out as one schedule row of 25.00 dated 15/07/14, as
    // libreOfficeShowsTheSchedule checks.
    t.addDonation(1, 1, QDate(2014, 5, 1), "10.00");
    t.addDonation(2, 1, QDate(2014, 7, 15), "15.00");
    t.addDonor(2, "O'Brien", QString::fromUtf8("Zoë"), "Mrs", false, {}, {}, true);
    setAddress(t, 2, "Rose Cottage", "M99 2QD");
    // Worked fixture total of what can be claimed: 10.00 + 15.00 + 1,234.50 + 250.00 + 5.00 +
    // 45.00 = 1,559.50, across five schedule rows.
    t.addDonation(3, 2, QDate(2014, 9, 20), "1,234.50");
    t.addDonor(3, QString::fromUtf8("Évans"), QString::fromUtf8("Siân"), "Dr", false, {}, {}, true);
    setAddress(t, 3, "100 Champs Elysees, Paris", "75001");
    markAbroad(t, 3);
    t.addDonation(4, 3, QDate(2015, 2, 1), "250.00");
    // A control character, which XML cannot hold, and the characters it must escape.
    t.addDonor(4, "Patel", QString("An") + QChar(0x01) + "ne", "Ms", false, {}, {}, true);
    setAddress(t, 4, "Flat 2 & 3 <rear>", "B1 1AA");
    t.addDonation(5, 4, QDate(2015, 3, 3), "5.00");
    t.addSmallDonation(1, "Plate collection", QDate(2015, 1, 1), QDate(2015, 1, 31), "45.00");
    // In the period that ended on 5 April 2011: more than four years before the day of the claim.
    t.addDonor(5, "Old", "Olive", "Mrs", false, {}, {}, true);
    setAddress(t, 5, "1", "OL1 1OL");
    // Left out of every claim made on kToday and reported as 99.00 in the messages.
    t.addDonation(6, 5, QDate(2011, 2, 1), "99.00");
}

ClaimPeriods companyPeriods(TestSession &t)
{
    // Company periods with the year-end value "12", counted back from the session's today.
    return ClaimPeriodsFor("Company", "12", t.s.Today, t.prompter);
}

ClaimPeriods trustPeriods(TestSession &t)
{
    // Trust periods carry no year-end value and follow the tax years.
    return ClaimPeriodsFor("Trust", "", t.s.Today, t.prompter);
}

// A reviewer that fails the test: the claim was expected to pass every check.
// A reviewer that fails the test on a failing row: the claim was expected to pass every check
// (notes of mended rows are written).
const ScheduleReviewer kNoFailures = [](const ScheduleReview &r) {
    // Problems with a note were mended and still go into the file. Only a problem without a note
    // fails the test, and returning false then stops the export rather than writing.
    for (const ScheduleProblem &p : r.problems)
        if (!p.note) {
            QTest::qFail(qPrintable(QString("unexpected failing row: %1: %2").arg(p.who, p.rule)), __FILE__, __LINE__);
            return false;
        }
    return true;
};

// The sheet's cells as LibreOffice shows them (asShown) or their values, read back from its
// CSV export.
QList<QStringList> cellsInLibreOffice(const QString &odsPath, bool asShown)
{
    // An empty path means LibreOffice was not found, which fails the test instead of skipping it.
    const QString soffice = FindLibreOffice();
    if (soffice.isEmpty()) {
        QTest::qFail("LibreOffice is missing: install libreoffice-calc-nogui (scripts/deps.sh does)", __FILE__,
                     __LINE__);
        return {};
    }
    QTemporaryDir dir;
    // The profile is made inside the temporary directory and handed to LibreOffice as a file URL,
    // so the user's own profile is neither read nor changed.
    const QString profile = QUrl::fromLocalFile(dir.filePath("lo-profile")).toString();
    // LibreOffice shows the total stored in a file it did not write itself; told to compute
    // every formula on loading, it shows its own.
    QDir().mkpath(dir.filePath("lo-profile/user"));
    QFile settings(dir.filePath("lo-profile/user/registrymodifications.xcu"));
    // Writing fails as a whole if the file cannot be opened or if write returns an error.
    if (!settings.open(QIODevice::WriteOnly) ||
        settings.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
                       "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
                       "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\"><prop oor:name=\"ODFRecalcMode\" "
                       "oor:op=\"fuse\"><value>0</value></prop></item></oor:items>\n") < 0) {
        QTest::qFail("cannot write LibreOffice's settings", __FILE__, __LINE__);
        return {};
    }
    settings.close();
    QProcess lo;
    // The CSV filter options are passed as one argument; its %1 slot receives asShown as "true" or
    // "false", which chooses between shown text and raw values.
    lo.start(soffice, {"-env:UserInstallation=" + profile, "--headless", "--norestore", "--convert-to",
                       QString("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,%1,false,false,-1")
                           .arg(asShown ? "true" : "false"),
                       "--outdir", dir.path(), odsPath});
    // The conversion may take up to 240000 ms (four minutes); a timeout or a non-zero exit fails
    // with LibreOffice's error output.
    if (!lo.waitForFinished(240000) || lo.exitCode() != 0) {
        QTest::qFail(lo.readAllStandardError().constData(), __FILE__, __LINE__);
        return {};
    }
    // Each sheet goes to a file named after it: the name proves the sheet's.
    QFile csv(dir.filePath(QFileInfo(odsPath).completeBaseName() + "-R68GAD_V1_00_0_EN.csv"));
    // If the sheet's file is missing, the failure lists every file the conversion did write, which
    // shows what the sheet was called instead.
    if (!csv.open(QIODevice::ReadOnly)) {
        QTest::qFail(qPrintable("no sheet R68GAD_V1_00_0_EN in " + QDir(dir.path()).entryList().join(", ")), __FILE__,
                     __LINE__);
        return {};
    }
    // Splits the CSV text into rows of cells on commas, honouring quotes.
    return ParseQuotedRows(QString::fromUtf8(csv.readAll()), u',');
}

// The entries of a zip in their order, with whether each is stored uncompressed, and the text
// of one of them.
struct ZipEntries {
    // Entry names in the archive's own index order.
    QStringList names;
    // Parallel to names: true where the entry's method is ZIP_CM_STORE, that is, not compressed.
    QList<bool> stored;
    // Stays empty when no entry has the wanted name.
    QByteArray content;
};
ZipEntries readZip(const QString &path, const char *wanted = "content.xml")
{
    ZipEntries out;
    int err = 0;
    // ZIP_CHECKCONS makes libzip check the archive's consistency while opening it, so a damaged
    // container is reported as "not a zip".
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za) {
        QTest::qFail(qPrintable("not a zip: " + path), __FILE__, __LINE__);
        return out;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, zip_uint64_t(i), 0, &st);
        out.names << QString::fromUtf8(st.name);
        out.stored << (st.comp_method == ZIP_CM_STORE);
        if (qstrcmp(st.name, wanted) == 0) {
            // The buffer is sized from the entry's uncompressed size before reading, so zip_fread
            // fills exactly that many bytes.
            out.content.resize(qsizetype(st.size));
            zip_file_t *f = zip_fopen_index(za, zip_uint64_t(i), 0);
            zip_fread(f, out.content.data(), st.size);
            zip_fclose(f);
        }
    }
    zip_close(za);
    return out;
}

// Builds a donor row field by field. The amount text must parse, because the result of
// Money::parse is dereferenced with no check.
ScheduleRow donorRow(const QString &title, const QString &first, const QString &last, const QString &house,
                     const QString &postcode, QDate date, const QString &amount)
{
    ScheduleRow r;
    r.title = title;
    r.firstName = first;
    r.lastName = last;
    r.house = house;
    r.postcode = postcode;
    r.date = date;
    r.amount = *Money::parse(amount);
    return r;
}

ScheduleRow aggregatedRow(const QString &description, QDate date, const QString &amount)
{
    ScheduleRow r;
    // Only the aggregated flag, description, date and amount are set; the donor fields stay empty.
    r.aggregated = true;
    r.description = description;
    r.date = date;
    r.amount = *Money::parse(amount);
    return r;
}

// Donor i's one gift: 1.00 to 9.99 on a day of the open year.
QDate giftDate(int i)
{
    // Gift dates wrap every 360 donors: donor 1 gives on 7 April 2014, donor 359 on 31 March 2015,
    // and donor 360 on 6 April 2014, so every gift falls in the 2014-15 tax year.
    return QDate(2014, 4, 6).addDays(i % 360);
}
Money giftAmount(int i)
{
    // Worked amounts in pence: donor 1 gives 200 + 1 = 2.01, donor 8 gives 900 + 8 = 9.08, donor
    // 900 gives 100 + 0 = 1.00. The highest possible, 900 + 99, is 9.99.
    return Money::fromPence(100 * (1 + i % 9) + i % 100);
}
Money giftsTotal(int from, int count)
{
    // Adds giftAmount over donors from up to from + count - 1, the same amounts manyDonors writes,
    // so messages and file totals can be predicted.
    Money total;
    for (int i = from; i < from + count; ++i)
        total += giftAmount(i);
    return total;
}

// Many one-off donors, each with one gift, donor i (from 1) named Donor0000i.
void manyDonors(TestSession &t, int count)
{
    // Every insert shares one transaction, committed after the last donor.
    Transaction tr(t.s.Db);
    for (int i = 1; i <= count; ++i) {
        // Rows go straight into the table: no declaration flag, One Off? at -1, the donor number
        // as the house, and one shared postcode. The surname is padded to five digits, so donor 7
        // is Donor00007.
        t.s.Db.exec("INSERT INTO [Donors] ([Donor Number], [Surname], [First Names], [Title], [Declaration?], "
                    "[One Off?], [Address Line 1], [PostCode]) VALUES (?,?,'Ann','Ms',0,-1,?,'AB1 2CD')",
                    {i, QString("Donor%1").arg(i, 5, 10, QChar('0')), QString::number(i)});
        // Each donor gets the donation with its own number.
        t.addDonation(i, i, giftDate(i), giftAmount(i).format());
    }
    tr.commit();
}

} // namespace

class TestClaimOds : public QObject {
    Q_OBJECT
private slots:
    void rowRules_data();
    void rowRules();
    void mends_data();
    void mends();
    void donorTexts_data();
    void donorTexts();
    void postcodes_data();
    void postcodes();
    void timeLimit_data();
    void timeLimit();
    void aggregatedGiftLimitSetting();
    void libreOfficeShowsTheSchedule();
    void zipContainer();
    void largeClaimBecomesSeveralFiles();
    void emptyClaimWritesNothing();
    void failingRowsAreReviewedThenLeftOut();
    void unwritableFolderLeavesNothing();
    void fullDiskSaysWhy();
    void problemsPrintAndSave();
};

// What the service mends itself is mended, with a note, and the row then passes; what it
// refuses still fails.
void TestClaimOds::mends_data()
{
    QTest::addColumn<ScheduleRow>("row");
    QTest::addColumn<QStringList>("notes");
    QTest::addColumn<QStringList>("rules"); // after the mends
    // The date lies before the day used to check the rows, so no row here breaks the date rule.
    const QDate d(2014, 5, 1);
    QTest::newRow("as written") << donorRow("Mr", "John", "Smith", "12", "AB1 2CD", d, "10.00") << QStringList()
                                << QStringList();
    QTest::newRow("lower-case postcode") << donorRow("Mr", "J", "S", "1", "ab1 2cd", d, "1.00")
                                         << QStringList{ScheduleNote::PostcodeCapitals + "AB1 2CD"} << QStringList();
    // A five-letter title cannot be kept, so it is blanked and the old text goes into the note; a
    // blank title passes, as rowRules shows.
    QTest::newRow("title too long") << donorRow("Revds", "J", "S", "1", "A1 1AA", d, "1.00")
                                    << QStringList{ScheduleNote::TitleBlank + "Revds"} << QStringList();
    // The note shows title, names and house as they will read once the letters the service drops
    // are gone.
    QTest::newRow("accented names") << donorRow("Ms", QString::fromUtf8("Siân"), QString::fromUtf8("Ó Briain"),
                                                QString::fromUtf8("Tŷ Gwyn"), "CF1 1AA", d, "1.00")
                                    << QStringList{ScheduleNote::Stripped + "Ms Sin Briain, T Gwyn"} << QStringList();
    // The description is cut to 35 characters: "Plate collection," is 17, " quarter" brings it to
    // 25, " to" to 28 and " 30/06/" to 35, just under the 36 that fails.
    QTest::newRow("long description") << aggregatedRow("Plate collection, quarter to 30/06/2024", d, "5.00")
                                      << QStringList{ScheduleNote::DescriptionCut +
                                                     "Plate collection, quarter to 30/06/"}
                                      << QStringList();
    // The postcode is mended into capitals and noted, but "AB12" is still no postcode, so the rule
    // fails after the mend.
    QTest::newRow("not a postcode") << donorRow("Mr", "J", "S", "1", "ab12", d, "1.00")
                                    << QStringList{ScheduleNote::PostcodeCapitals + "AB12"}
                                    << QStringList{ScheduleRule::Postcode};
    // Nothing mends a missing house, so no note is written and the rule still fails.
    QTest::newRow("no house") << donorRow("", "J", "S", "", "A1 1AA", d, "1.00") << QStringList()
                              << QStringList{ScheduleRule::HouseMissing};
}

void TestClaimOds::mends()
{
    QFETCH(ScheduleRow, row);
    QFETCH(QStringList, notes);
    QFETCH(QStringList, rules);
    // MendScheduleRow changes row itself; the next line checks the mended row, so the two calls
    // must run in this order.
    QCOMPARE(MendScheduleRow(row), notes);
    QCOMPARE(ScheduleRowRules(row, QDate(2015, 6, 1)), rules);
}

void TestClaimOds::rowRules_data()
{
    QTest::addColumn<ScheduleRow>("row");
    QTest::addColumn<QStringList>("broken");
    // A date before kToday, so only the field under test can break a rule.
    const QDate d(2015, 3, 1);
    const ScheduleRow good = donorRow("Mr", "John", "Smith", "12", "AB1 2CD", d, "10.00");
    QTest::newRow("good donor") << good << QStringList();
    QTest::newRow("no title") << donorRow("", "J", "Smith", "12", "AB1 2CD", d, "10.00") << QStringList();
    // An apostrophe or hyphen inside a title is allowed; at the start, as in "'Mr", it fails.
    QTest::newRow("title with apostrophe and hyphen")
        << donorRow("O'-x", "J", "S", "1", "A1 1AA", d, "1.00") << QStringList();
    // With the rows below, a title of two to four letters passes (Mr, Mrs, O'-x), while one (M) or
    // five (Revds) fails.
    QTest::newRow("title of one letter") << donorRow("M", "J", "S", "1", "A1 1AA", d, "1.00")
                                         << QStringList{ScheduleRule::Title};
    QTest::newRow("title of five letters")
        << donorRow("Revds", "J", "S", "1", "A1 1AA", d, "1.00") << QStringList{ScheduleRule::Title};
    QTest::newRow("title starting with apostrophe")
        << donorRow("'Mr", "J", "S", "1", "A1 1AA", d, "1.00") << QStringList{ScheduleRule::Title};
    QTest::newRow("title with a blank") << donorRow("Dr A", "J", "S", "1", "A1 1AA", d, "1.00")
                                        << QStringList{ScheduleRule::Title};
    QTest::newRow("title with accent") << donorRow(QString::fromUtf8("Mé"), "J", "S", "1", "A1 1AA", d, "1.00")
                                       << QStringList{ScheduleRule::Title};
    // 35 characters is the longest first name that passes; 36 fails.
    QTest::newRow("first name 35") << donorRow("", QString(35, 'a'), "S", "1", "A1 1AA", d, "1.00") << QStringList();
    QTest::newRow("first name 36") << donorRow("", QString(36, 'a'), "S", "1", "A1 1AA", d, "1.00")
                                   << QStringList{ScheduleRule::FirstNameLong};
    // Length is counted in characters, not UTF-8 bytes, so 35 accented letters still pass for both
    // names.
    QTest::newRow("35 accented letters are 35")
        << donorRow("", QString(35, QChar(0xEB)), QString(35, QChar(0xE2)), "1", "A1 1AA", d, "1.00") << QStringList();
    QTest::newRow("no first name") << donorRow("", "", "S", "1", "A1 1AA", d, "1.00")
                                   << QStringList{ScheduleRule::FirstNameMissing};
    QTest::newRow("last name 36") << donorRow("", "J", QString(36, 'a'), "1", "A1 1AA", d, "1.00")
                                  << QStringList{ScheduleRule::LastNameLong};
    QTest::newRow("no last name") << donorRow("", "J", "", "1", "A1 1AA", d, "1.00")
                                  << QStringList{ScheduleRule::LastNameMissing};
    // A house of 40 characters passes; 41 fails.
    QTest::newRow("house 40") << donorRow("", "J", "S", QString(40, 'h'), "A1 1AA", d, "1.00") << QStringList();
    QTest::newRow("house 41") << donorRow("", "J", "S", QString(41, 'h'), "A1 1AA", d, "1.00")
                              << QStringList{ScheduleRule::HouseLong};
    QTest::newRow("no house") << donorRow("", "J", "S", "", "A1 1AA", d, "1.00")
                              << QStringList{ScheduleRule::HouseMissing};
    QTest::newRow("lower-case postcode") << donorRow("", "J", "S", "1", "ab1 2cd", d, "1.00")
                                         << QStringList{ScheduleRule::Postcode};
    QTest::newRow("postcode without space")
        << donorRow("", "J", "S", "1", "AB12CD", d, "1.00") << QStringList{ScheduleRule::Postcode};
    QTest::newRow("no postcode") << donorRow("", "J", "S", "1", "", d, "1.00") << QStringList{ScheduleRule::Postcode};
    // A row whose postcode is "X" passes, the form donorTexts writes for a donor abroad.
    QTest::newRow("abroad") << donorRow("", "J", "S", "1 Rue X", "X", d, "1.00") << QStringList();
    // A gift dated on the day of the check passes; only a later date fails.
    QTest::newRow("date today") << donorRow("", "J", "S", "1", "A1 1AA", kToday, "1.00") << QStringList();
    QTest::newRow("date tomorrow") << donorRow("", "J", "S", "1", "A1 1AA", kToday.addDays(1), "1.00")
                                   << QStringList{ScheduleRule::FutureDate};
    QTest::newRow("amount zero") << donorRow("", "J", "S", "1", "A1 1AA", d, "0")
                                 << QStringList{ScheduleRule::AmountNotPositive};
    QTest::newRow("amount negative") << donorRow("", "J", "S", "1", "A1 1AA", d, "-5.00")
                                     << QStringList{ScheduleRule::AmountNotPositive};
    // A part penny breaks its own rule even though the amount is positive.
    QTest::newRow("amount of a part penny")
        << donorRow("", "J", "S", "1", "A1 1AA", d, "20.125") << QStringList{ScheduleRule::AmountPence};
    // The rules come back in the order of the schedule's columns, not in the order the fields were
    // broken.
    QTest::newRow("several rules, in column order")
        << donorRow("Mr.X", "", "S", "", "ab1", kToday.addDays(3), "0")
        << QStringList{ScheduleRule::Title,    ScheduleRule::FirstNameMissing, ScheduleRule::HouseMissing,
                       ScheduleRule::Postcode, ScheduleRule::FutureDate,       ScheduleRule::AmountNotPositive};
    // 1,000.00 is the highest aggregated amount that passes; 1,000.01 fails.
    QTest::newRow("aggregated good") << aggregatedRow("Plate", d, "1,000.00") << QStringList();
    QTest::newRow("aggregated over 1,000")
        << aggregatedRow("Plate", d, "1,000.01") << QStringList{ScheduleRule::AggregatedOver};
    // The part-penny rule comes before the limit rule, following the column order.
    QTest::newRow("aggregated over 1,000 in part pence")
        << aggregatedRow("Plate", d, "1,000.005")
        << QStringList{ScheduleRule::AmountPence, ScheduleRule::AggregatedOver};
    QTest::newRow("aggregated no description")
        << aggregatedRow("", d, "5.00") << QStringList{ScheduleRule::DescriptionMissing};
    // 36 characters is one too many for a description.
    QTest::newRow("aggregated description 36")
        << aggregatedRow(QString(36, 'd'), d, "5.00") << QStringList{ScheduleRule::DescriptionLong};
}

void TestClaimOds::rowRules()
{
    QFETCH(ScheduleRow, row);
    QFETCH(QStringList, broken);
    QCOMPARE(ScheduleRowRules(row, kToday), broken);
}

void TestClaimOds::donorTexts_data()
{
    QTest::addColumn<QStringList>("stored"); // title, first, last, house, postcode
    QTest::addColumn<bool>("abroad");
    QTest::addColumn<QStringList>("written");
    // Stored hyphens in a last name are written as spaces.
    QTest::newRow("hyphen in last name is a space") << QStringList{"Mr", "John", "Smith-Jones", "1", "A1 1AA"} << false
                                                    << QStringList{"Mr", "John", "Smith Jones", "1", "A1 1AA"};
    QTest::newRow("full stop of a title dropped")
        << QStringList{"Mr.", "J", "S", "1", "A1 1AA"} << false << QStringList{"Mr", "J", "S", "1", "A1 1AA"};
    QTest::newRow("blanks around texts") << QStringList{" Mrs ", " Ann ", " Lee ", " 4 ", " A1 1AA "} << false
                                         << QStringList{"Mrs", "Ann", "Lee", "4", "A1 1AA"};
    QTest::newRow("apostrophe and accents kept")
        << QStringList{"Ms", QString::fromUtf8("Zoë"), "O'Brien", "1", "A1 1AA"} << false
        << QStringList{"Ms", QString::fromUtf8("Zoë"), "O'Brien", "1", "A1 1AA"};
    // For a donor abroad the postcode is written as "X", whatever was stored and even when nothing
    // was.
    QTest::newRow("abroad: X whatever is stored")
        << QStringList{"Dr", "S", "E", "1 Rue X", "75001"} << true << QStringList{"Dr", "S", "E", "1 Rue X", "X"};
    QTest::newRow("abroad without postcode")
        << QStringList{"Dr", "S", "E", "1 Rue X", ""} << true << QStringList{"Dr", "S", "E", "1 Rue X", "X"};
}

void TestClaimOds::donorTexts()
{
    QFETCH(QStringList, stored);
    QFETCH(bool, abroad);
    QFETCH(QStringList, written);
    const ScheduleRow r = DonorScheduleRow(stored[0], stored[1], stored[2], stored[3], stored[4], abroad);
    QCOMPARE(QStringList({r.title, r.firstName, r.lastName, r.house, r.postcode}), written);
}

void TestClaimOds::postcodes_data()
{
    QTest::addColumn<QString>("postcode");
    QTest::addColumn<bool>("uk");
    // Each accepted form is capital letters with exactly one space between the two halves.
    for (const char *good : {"M1 1AA", "M60 1NW", "CR2 6XH", "DN55 1PT", "W1A 1HQ", "EC1A 1BB", "B33 8TH"})
        QTest::newRow(good) << QString(good) << true;
    // Rejected: lower case, a missing or doubled space, a blank at either end, halves in the wrong
    // shape, and an empty string.
    for (const char *bad :
         {"m1 1aa", "M11AA", "M1  1AA", " M1 1AA", "M1 1AA ", "1M 1AA", "M1 AA1", "ABC1 1AA", "M1 1A", "X", ""})
        QTest::newRow(bad[0] ? bad : "empty") << QString(bad) << false;
}

void TestClaimOds::postcodes()
{
    QFETCH(QString, postcode);
    QFETCH(bool, uk);
    QCOMPARE(IsUkPostcode(postcode), uk);
}

void TestClaimOds::timeLimit_data()
{
    QTest::addColumn<QDate>("periodEnd");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<bool>("beyond");
    // Four years after the period's end is still in time; the day after is not.
    QTest::newRow("four years to the day") << QDate(2011, 4, 5) << QDate(2015, 4, 5) << false;
    QTest::newRow("the day after") << QDate(2011, 4, 5) << QDate(2015, 4, 6) << true;
    QTest::newRow("three years") << QDate(2012, 4, 5) << QDate(2015, 6, 1) << false;
    // A period ending on 29 February 2012 reaches four years on 29 February 2016, and 1 March 2016
    // is beyond it.
    QTest::newRow("leap day end") << QDate(2012, 2, 29) << QDate(2016, 2, 29) << false;
    QTest::newRow("leap day end, after") << QDate(2012, 2, 29) << QDate(2016, 3, 1) << true;
}

void TestClaimOds::timeLimit()
{
    QFETCH(QDate, periodEnd);
    QFETCH(QDate, today);
    QFETCH(bool, beyond);
    QCOMPARE(BeyondTimeLimit(periodEnd, today), beyond);
}

void TestClaimOds::aggregatedGiftLimitSetting()
{
    TestSession t(kToday);
    // With no stored setting the limit is 20.00.
    QCOMPARE(AggregatedGiftLimit(t.s.Db), Money::fromPounds(20));
    SetAggregatedGiftLimit(t.s.Db, Money::fromPounds(30));
    // The setting is kept as text with two decimals.
    QCOMPARE(GetParameter(t.s.Db, "Aggregated Gift Limit"), QString("30.00"));
    QCOMPARE(AggregatedGiftLimit(t.s.Db), Money::fromPounds(30));
    // A value that is no amount falls back on the default.
    SetParameter(t.s.Db, "Aggregated Gift Limit", "lots");
    QCOMPARE(AggregatedGiftLimit(t.s.Db), Money::fromPounds(20));
}

void TestClaimOds::libreOfficeShowsTheSchedule()
{
    TestSession t(kToday);
    claimFixture(t);
    const ClaimPeriods periods = companyPeriods(t);
    QTemporaryDir dir;
    const QString path = dir.filePath("claim.ods");
    ScriptedFileChooser files;
    files.answer(path);
    t.s.fileChooser = &files;
    // The totals come from claimFixture: five rows worth 1,559.50, with donor 5's 99.00 left out
    // for the four-year limit.
    t.prompter.expect("The claim schedule was written to " + path +
                          ": 5 rows, donations of 1,559.50.\n\nDonations of 99.00 in claim periods that ended more "
                          "than four years ago were left out: they can no longer be claimed.",
                      Answer::Ok, Buttons::Ok, Icon::Information);
    // Claims run from 6 April 2000 to kToday. kNoFailures lets the export go on only if no row
    // fails.
    const ScheduleResult result = ExportClaimSchedule(t.s, periods, QDate(2000, 4, 6), kToday, kNoFailures);
    QCOMPARE(result.outcome, ScheduleOutcome::Written);
    QCOMPARE(result.files, QStringList{path});
    QCOMPARE(files.requests.at(0).filter, QString("OpenDocument Spreadsheet (*.ods)|*.ods"));
    // Hidden files are listed as well, so a temporary file left next to the schedule would show up
    // here.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"claim.ods"}); // no temporary left

    const QList<QStringList> shown = cellsInLibreOffice(path, true);
    // 24 heading rows and 1000 numbered rows make at least 1024 rows.
    QVERIFY(shown.size() >= 1024);
    // Takes a row counted from 1, as LibreOffice numbers them, and its first 11 columns.
    auto cells = [&](int row) { return shown.at(row - 1).mid(0, 11); };
    QCOMPARE(cells(1).value(1), QString("Gift Aid donations schedule"));
    // 01/05/14 is donor 1's first gift, the earliest in the claim.
    QCOMPARE(cells(13).mid(2, 2), QStringList({"Box 1", "01/05/14"})); // the earliest gift of the claim
    QCOMPARE(cells(17).mid(2, 2), QStringList({"Box 2", ""}));
    QCOMPARE(cells(20).value(7), QString("Total donations:"));
    // LibreOffice shows its own total of the amounts here, because the profile asks it to
    // recompute on loading.
    QCOMPARE(cells(20).value(9), QString::fromUtf8("£1,559.50"));
    QCOMPARE(cells(23), QStringList({"", "Item", "Title", "First name", "Last name", "House name or number", "Postcode",
                                     "Aggregated donations", "Sponsored event", "Donation date", "Amount"}));
    QCOMPARE(cells(24).mid(8, 2), QStringList({"(Yes/blank)", "(DD/MM/YY)"}));
    const QList<QStringList> items = {
        // 2014: by last name.
        {"", "1", "Mrs", QString::fromUtf8("Zoë"), "O'Brien", "Rose Cottage", "M99 2QD", "", "", "20/09/14", "1234.50"},
        {"", "2", "Mr", "John", "Smith Jones", "12", "AB1 2CD", "", "", "15/07/14", "25.00"},
        // 2015: donors by last name (an accented capital after the plain ones), then aggregated.
        {"", "3", "Ms", "Anne", "Patel", "Flat 2 & 3 <rear>", "B1 1AA", "", "", "03/03/15", "5.00"},
        {"", "4", "Dr", QString::fromUtf8("Siân"), QString::fromUtf8("Évans"), "100 Champs Elysees, Paris", "X", "", "",
         "01/02/15", "250.00"},
        {"", "5", "", "", "", "", "", "Plate collection", "", "31/01/15", "45.00"},
    };
    // The rows from 25 on are the numbered items: item 1 is on row 25.
    for (int i = 0; i < items.size(); ++i)
        QCOMPARE(cells(25 + i), items[i]);
    // Every numbered row after them is empty but for its number, up to 1000.
    for (int row = 30; row <= 1024; ++row)
        QCOMPARE(cells(row), QStringList({"", QString::number(row - 24), "", "", "", "", "", "", "", "", ""}));
    // If LibreOffice exported a row after row 1024, it holds no text.
    QVERIFY(shown.size() == 1024 || shown.at(1024).join("").isEmpty());

    // The values behind the display: dates and amounts are numbers, and the total is what
    // LibreOffice computes from the amounts.
    const QList<QStringList> values = cellsInLibreOffice(path, false);
    // Row 25 at index 24 holds 1234.5 as a number, and the total in row 20 holds 1559.5.
    QCOMPARE(values.at(24).value(10), QString("1234.5"));
    QCOMPARE(values.at(19).value(9), QString("1559.5"));

    // The file itself to look at: QUILL_SCREENSHOTS=<folder> copies it there.
    if (const QString out = qEnvironmentVariable("QUILL_SCREENSHOTS"); !out.isEmpty()) {
        QFile::remove(out + "/claim-schedule.ods");
        QVERIFY(QFile::copy(path, out + "/claim-schedule.ods"));
    }
}

void TestClaimOds::zipContainer()
{
    TestSession t(kToday);
    // 1000 rows still fit one schedule, so a single file is written.
    manyDonors(t, 1000);
    QTemporaryDir dir;
    const QString path = dir.filePath("full.ods");
    ScriptedFileChooser files;
    files.answer(path);
    t.s.fileChooser = &files;
    // There are no donations past the time limit, so the message ends after the total.
    t.prompter.expect("The claim schedule was written to " + path + ": 1000 rows, donations of " +
                      giftsTotal(1, 1000).format() + ".");
    QCOMPARE(ExportClaimSchedule(t.s, trustPeriods(t), QDate(2000, 4, 6), kToday, kNoFailures).outcome,
             ScheduleOutcome::Written);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The file of 1000 rows must stay below 250 KiB.
    QVERIFY2(bytes.size() < 250 * 1024, qPrintable(QString::number(bytes.size())));
    qInfo("a schedule of 1000 rows: %lld bytes", qlonglong(bytes.size()));
    // The first local header: "mimetype", stored, no extra field, its text right after.
    QCOMPARE(bytes.left(4), QByteArray("PK\x03\x04"));
    // In a zip local header, bytes 8 and 9 hold the compression method, and 0 means stored.
    QCOMPARE(quint8(bytes[8]) | quint8(bytes[9]) << 8, 0); // method: stored
    // Bytes 26 and 27 hold the name's length, 8 for "mimetype", and bytes 28 and 29 hold the extra
    // field's length, which is 0.
    QCOMPARE(quint8(bytes[26]) | quint8(bytes[27]) << 8, 8);
    QCOMPARE(quint8(bytes[28]) | quint8(bytes[29]) << 8, 0);
    QCOMPARE(bytes.mid(30, 8), QByteArray("mimetype"));
    // With no extra field, the 46-byte media type starts at offset 38, right after the name. An
    // OpenDocument reader expects that fixed place at the start of the file.
    QCOMPARE(bytes.mid(38, 46), QByteArray("application/vnd.oasis.opendocument.spreadsheet"));
    const ZipEntries zip = readZip(path, "META-INF/manifest.xml");
    // mimetype comes first and is the only entry left uncompressed.
    QCOMPARE(zip.names, QStringList({"mimetype", "META-INF/manifest.xml", "content.xml", "styles.xml"}));
    QCOMPARE(zip.stored, QList<bool>({true, false, false, false}));
    // The manifest must list the package root and both XML parts.
    for (const char *part : {"full-path=\"/\"", "full-path=\"content.xml\"", "full-path=\"styles.xml\""})
        QVERIFY2(zip.content.contains(part), part);
}

void TestClaimOds::largeClaimBecomesSeveralFiles()
{
    TestSession t(kToday);
    manyDonors(t, 2500);
    QTemporaryDir dir;
    // A file from an earlier run with the name of a second part; it is overwritten and no fourth
    // file appears.
    std::ignore = QFile(dir.filePath("claim-2.ods")).open(QIODevice::WriteOnly); // last time's: replaced
    ScriptedFileChooser files;
    files.answer(dir.filePath("claim.ods"));
    t.s.fileChooser = &files;
    // The chosen name claim.ods becomes claim-1.ods to claim-3.ods in the same folder.
    t.prompter.expect("The claim has more rows than one schedule takes (1,000), so it was written as 3 files, "
                      "claim-1.ods to claim-3.ods in " +
                      dir.path() + ": 2500 rows, donations of " + giftsTotal(1, 2500).format() +
                      ". Send each file as a claim of its own.");
    const ScheduleResult result = ExportClaimSchedule(t.s, trustPeriods(t), QDate(2000, 4, 6), kToday, kNoFailures);
    QCOMPARE(result.rows, 2500);
    // 2500 rows split as 1000, 1000 and 500.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({"claim-1.ods", "claim-2.ods", "claim-3.ods"}));
    // Each file its own claim: rows numbered from 1, its own earliest date and total.
    const QList<int> rowsIn = {1000, 1000, 500};
    // Donor numbers run on across the parts: part 2 starts at donor 1001 and part 3 at 2001.
    int firstDonor = 1;
    for (int part = 1; part <= 3; ++part) {
        const QString content = QString::fromUtf8(readZip(dir.filePath(QString("claim-%1.ods").arg(part))).content);
        // Worked: parts 1 and 2 contain donor 360 or 1080, whose gift date is 6 April 2014, so
        // that is their Box 1 date.
        QDate earliest = giftDate(firstDonor);
        for (int d = firstDonor; d < firstDonor + rowsIn[part - 1]; ++d)
            earliest = std::min(earliest, giftDate(d));
        const Money total = giftsTotal(firstDonor, rowsIn[part - 1]);
        QVERIFY(
            content.contains(QString("Box 1</text:p></table:table-cell><table:table-cell table:style-name=\"ceDate\" "
                                     "office:value-type=\"date\" office:date-value=\"%1\"")
                                 .arg(earliest.toString("yyyy-MM-dd"))));
        // The total cell holds its number as office:value and shows it with a pound sign.
        QVERIFY(content.contains(
            QString("office:value=\"%1\"><text:p>£%2</text:p>").arg(SpreadsheetNumber(total), total.format())));
        // One date cell per row plus the Box 1 date.
        QCOMPARE(content.count("office:value-type=\"date\""), rowsIn[part - 1] + 1);
        QVERIFY(content.contains(QString("Donor%1").arg(firstDonor, 5, 10, QChar('0'))));
        // Every file numbers its rows up to 1000, even part 3 with 500 rows.
        QVERIFY(content.contains("<text:p>1000</text:p>")); // numbered to 1000 in every file
        firstDonor += rowsIn[part - 1];
    }
}

void TestClaimOds::emptyClaimWritesNothing()
{
    TestSession t(kToday);
    QTemporaryDir dir;
    ScriptedFileChooser files;
    t.s.fileChooser = &files;
    // Nothing at all, then only donations past the time limit: said plainly, no file asked for.
    t.prompter.expect("There are no donations to put in the schedule: nothing between these dates can be claimed. No "
                      "file was written.",
                      Answer::Ok, Buttons::Ok, Icon::Exclamation);
    // With no donations, nothing is asked of the file chooser.
    QCOMPARE(ExportClaimSchedule(t.s, companyPeriods(t), QDate(2000, 4, 6), kToday, kNoFailures).outcome,
             ScheduleOutcome::NothingToWrite);
    // Only a gift of 2011 is added, which is past the four-year limit, so the schedule is still
    // empty and the message adds the 99.00 note.
    t.addDonor(5, "Old", "Olive", "Mrs", false, {}, {}, true);
    setAddress(t, 5, "1", "OL1 1OL");
    t.addDonation(6, 5, QDate(2011, 2, 1), "99.00");
    t.prompter.expect("There are no donations to put in the schedule: nothing between these dates can be claimed. No "
                      "file was written.\n\nDonations of 99.00 in claim periods that ended more than four years ago "
                      "were left out: they can no longer be claimed.");
    QCOMPARE(ExportClaimSchedule(t.s, companyPeriods(t), QDate(2000, 4, 6), kToday, kNoFailures).outcome,
             ScheduleOutcome::NothingToWrite);
    QVERIFY(t.prompter.done());
    QVERIFY(files.requests.isEmpty());
    // Nothing was written to the folder.
    QVERIFY(QDir(dir.path()).isEmpty());
}

void TestClaimOds::failingRowsAreReviewedThenLeftOut()
{
    TestSession t(kToday);
    claimFixture(t);
    // Donor 1's row of 25.00, dated 15/07/2014, now fails the postcode rule and becomes the first
    // failure.
    setAddress(t, 1, "12", "AB12");                                                              // no postcode
    setAddress(t, 2, "Rose Cottage", "m99 2qd");                                                 // mended
    // At 1,200.00 the aggregated row is over the 1,000.00 limit.
    t.s.Db.exec("UPDATE [Small Donations] SET [Amount] = 12000000 WHERE [Donation Number] = 1"); // 1,200.00
    const ClaimPeriods periods = companyPeriods(t);
    QTemporaryDir dir;
    ScriptedFileChooser files;
    t.s.fileChooser = &files;

    // Cancel: back to fix them; nothing asked, nothing written.
    std::vector<ScheduleReview> seen;
    // Builds a reviewer that records each review it is shown and answers write: false cancels the
    // export, true writes the passing rows.
    auto review = [&](bool write) {
        return [&, write](const ScheduleReview &r) {
            seen.push_back(r);
            return write;
        };
    };
    QCOMPARE(ExportClaimSchedule(t.s, periods, QDate(2000, 4, 6), kToday, review(false)).outcome,
             ScheduleOutcome::Cancelled);
    QVERIFY(files.requests.isEmpty());
    QCOMPARE(seen.size(), size_t(1));
    // Donor 1's row and the aggregated row fail; O'Brien, Patel and Évans pass.
    QCOMPARE(seen[0].failingRows, 2);
    QCOMPARE(seen[0].goodRows, 3);
    QCOMPARE(seen[0].aggregatedGiftLimit, Money::fromPounds(20));
    std::vector<ScheduleProblem> failures, notes;
    for (const ScheduleProblem &p : seen[0].problems)
        (p.note ? notes : failures).push_back(p);
    QCOMPARE(failures.size(), size_t(2));
    // The donor is named from the stored texts, hyphen and full stop included, not from the texts
    // written to the file.
    QCOMPARE(failures[0].who, QString("Smith-Jones, Mr. J (donor 1)"));
    QCOMPARE(failures[0].rule, ScheduleRule::Postcode);
    QCOMPARE(failures[0].date, QDate(2014, 7, 15));
    QCOMPARE(failures[0].amount, Money::fromPounds(25));
    QCOMPARE(failures[1].who, QString("Aggregated donation 1 (Plate collection)"));
    QCOMPARE(failures[1].rule, ScheduleRule::AggregatedOver);
    // What the service would mend is written, with a note: the postcode in capitals, and the
    // letters it strips from a name shown as it will read them.
    QStringList noteTexts;
    for (const ScheduleProblem &p : notes)
        noteTexts << p.rule;
    QVERIFY2(noteTexts.contains(ScheduleNote::PostcodeCapitals + "M99 2QD"), qPrintable(noteTexts.join('|')));
    QVERIFY2(noteTexts.contains(ScheduleNote::Stripped + "Mrs Zo O'Brien, Rose Cottage"),
             qPrintable(noteTexts.join('|')));
    QCOMPARE(seen[0].mendedRows, 3); // Zoë O'Brien, Siân Évans, Anne Patel with a control character

    // Write without them: they are left out, and the message says so.
    const QString path = dir.filePath("claim.ods");
    files.answer(path);
    // Worked total: 1,559.50 minus donor 1's 25.00 and the aggregated 45.00 leaves 1,489.50 in 3
    // rows.
    t.prompter.expect("The claim schedule was written to " + path +
                      ": 3 rows, donations of 1,489.50.\n\n2 rows that failed the checks were left out; once "
                      "corrected, they can be sent in a later claim.\n\nDonations of 99.00 in claim periods that "
                      "ended more than four years ago were left out: they can no longer be claimed.");
    const ScheduleResult result = ExportClaimSchedule(t.s, periods, QDate(2000, 4, 6), kToday, review(true));
    QCOMPARE(result.outcome, ScheduleOutcome::Written);
    QCOMPARE(result.rows, 3);
    const QString content = QString::fromUtf8(readZip(path).content);
    // Neither failing row reaches the file, and O'Brien's postcode is written in capitals.
    QVERIFY(!content.contains("Smith"));
    QVERIFY(!content.contains("Plate"));
    QVERIFY(content.contains("O'Brien"));
    QVERIFY(content.contains("M99 2QD"));

    // Every row failing: nothing to write, even when asked to.
    t.s.Db.exec("UPDATE [Donors] SET [PostCode] = 'nowhere', [Outside UK?] = 0");
    t.prompter.expect("Every row of the claim fails the checks, so there is nothing to put in the schedule. No file "
                      "was written.");
    // With no row passing, nothing is written even though the reviewer answers write.
    QCOMPARE(ExportClaimSchedule(t.s, periods, QDate(2000, 4, 6), kToday, review(true)).outcome,
             ScheduleOutcome::NothingToWrite);
    QVERIFY(t.prompter.done());
}

void TestClaimOds::unwritableFolderLeavesNothing()
{
    TestSession t(kToday);
    claimFixture(t);
    const ClaimPeriods periods = companyPeriods(t);
    ScriptedFileChooser files;
    t.s.fileChooser = &files;
    QTemporaryDir dir;

    // Scripts the one failure message; why is the system's reason for the failure.
    const auto expectFailure = [&](const QString &path, const QString &why) {
        t.prompter.expect("The schedule could not be written to " + path + " (" + why +
                              "). Nothing was saved: check that the disk has room and that the folder can be "
                              "written to, then try again.",
                          Answer::Ok, Buttons::Ok, Icon::Exclamation);
    };

    // A folder that is not there.
    const QString missing = dir.filePath("no such folder/claim.ods");
    // The chosen path lies in a folder that does not exist.
    files.answer(missing);
    expectFailure(missing, "No such file or directory");
    QCOMPARE(ExportClaimSchedule(t.s, periods, QDate(2000, 4, 6), kToday, kNoFailures).outcome,
             ScheduleOutcome::Failed);
    // Only the failure message is shown, not the message that the schedule was written.
    QVERIFY(t.prompter.done()); // and no success message
    QVERIFY(QDir(dir.path()).isEmpty());

    // A folder on a read-only disk, holding last time's schedule (root writes where the modes
    // forbid it, so the folder is made read-only by mounting it so).
    QTemporaryDir disk;
    const QString old = disk.filePath("claim.ods");
    // An empty claim.ods stands in the folder before the mount covers it.
    std::ignore = QFile(old).open(QIODevice::WriteOnly);
    // A tmpfs mounted read-only over the folder makes writing fail even for root. A missing
    // permission skips this half of the test; any other error fails it.
    if (::mount("tmpfs", QFile::encodeName(disk.path()).constData(), "tmpfs", MS_RDONLY, "size=64k") != 0) {
        if (errno == EPERM || errno == EACCES)
            QSKIP("mounting a read-only tmpfs is not permitted here; that half of the test needs CAP_SYS_ADMIN");
        QFAIL("cannot mount a tmpfs");
    }
    // Unmounts when the scope ends, including early returns from a failed QCOMPARE; MNT_DETACH
    // detaches the mount even if something still uses it.
    struct Unmount {
        QString path;
        ~Unmount() { ::umount2(QFile::encodeName(path).constData(), MNT_DETACH); }
    } unmount{disk.path()};
    const QString path = disk.filePath("claim.ods");
    files.answer(path);
    expectFailure(path, "Read-only file system");
    QCOMPARE(ExportClaimSchedule(t.s, periods, QDate(2000, 4, 6), kToday, kNoFailures).outcome,
             ScheduleOutcome::Failed);
    QVERIFY(t.prompter.done());
    // Checked while the tmpfs is still mounted, so it shows that the export left no file there.
    QVERIFY(QDir(disk.path()).isEmpty());
}

// A disk that takes part of the schedule and then fills: the reason is said in words, never
// "Unknown error", and nothing is left on the disk.
void TestClaimOds::fullDiskSaysWhy()
{
    TestSession t(kToday);
    claimFixture(t);
    // 1000 more gifts from donor 2 make the file larger than a small disk can hold.
    for (int n = 100; n < 1100; ++n)
        t.addDonation(n, 2, QDate(2014, 9, 1).addDays(n % 150), QString::number(n) + ".25");
    const ClaimPeriods periods = companyPeriods(t);
    ScriptedFileChooser files;
    t.s.fileChooser = &files;
    // The size is taken from a first, successful export to an ordinary folder.
    qint64 size = 0;
    {
        QTemporaryDir dir;
        files.answer(dir.filePath("claim.ods"));
        // Answers the message that the schedule was written, so the scripted prompter only has to
        // expect the later failure.
        quill::test::AnsweringPrompter said; // the message that it was written
        t.s.prompter = &said;
        QCOMPARE(ExportClaimSchedule(t.s, periods, QDate(2000, 4, 6), kToday, kNoFailures).outcome,
                 ScheduleOutcome::Written);
        // The scripted prompter is restored before the next export.
        t.s.prompter = &t.prompter;
        size = QFileInfo(dir.filePath("claim.ods")).size();
    }
    // Room for one block of it.
    QVERIFY2(size > 2 * 4096, qPrintable(QString::number(size)));
    quill::test::SmallDisk disk(4096);
    QUILL_REQUIRE_SMALL_DISK(disk);
    const QString path = disk.path() + "/claim.ods";
    files.answer(path);
    t.prompter.expect("The schedule could not be written to " + path +
                          " (there is not enough space on the disk). Nothing was saved: check that the disk has "
                          "room and that the folder can be written to, then try again.",
                      Answer::Ok, Buttons::Ok, Icon::Exclamation);
    QCOMPARE(ExportClaimSchedule(t.s, periods, QDate(2000, 4, 6), kToday, kNoFailures).outcome,
             ScheduleOutcome::Failed);
    QVERIFY(t.prompter.done());
    // The partly written file was removed from the full disk.
    QVERIFY(QDir(disk.path()).isEmpty());
}

void TestClaimOds::problemsPrintAndSave()
{
    ScheduleReview review;
    review.failingRows = 1;
    review.goodRows = 4;
    review.problems = {{"Smith, Mr J (donor 1)", QDate(2014, 7, 15), Money::fromPounds(25), ScheduleRule::Postcode},
                       {"Lee, \"Al\", Dr (donor 2)", QDate(2015, 1, 2), Money::fromPence(550), ScheduleRule::Title}};
    // Saved: one line per failed check, quoted as CSV quotes.
    QCOMPARE(QString::fromUtf8(ScheduleProblemsCsv(review.problems)).split("\r\n"),
             QStringList({"\"Donor or donation\",\"Date\",\"Amount\",\"Check failed\"",
                          "\"Smith, Mr J (donor 1)\",\"15/07/2014\",\"25.00\",\"" + ScheduleRule::Postcode + "\"",
                          "\"Lee, \"\"Al\"\", Dr (donor 2)\",\"02/01/2015\",\"5.50\",\"" + ScheduleRule::Title + "\"",
                          ""}));
    // Printed: each problem's donor, date and amount on one line, the rule wrapped beside them,
    // and a page break before a line that would not fit.
    review.problems.resize(60, review.problems.front());
    RecordingPrintSurface surface;
    PrintScheduleProblems(surface, review, "The Charity");
    // All pages belong to one printed document.
    QCOMPARE(surface.finishedDocuments().size(), size_t(1));
    QVERIFY(surface.pageCount() > 1);
    int donors = 0;
    for (const auto &text : surface.texts()) {
        // No line may end below the page height minus 1000, allowing one unit.
        QVERIFY2(text.y + RecordingPrintSurface::LineHeightFor(text.fontSize) <= surface.Height() - 1000 + 1,
                 qPrintable(text.text));
        // No text runs past the page width.
        QVERIFY2(text.x + surface.TextWidth(text.text) <= surface.Width(), qPrintable(text.text));
        donors += text.text == "Smith, Mr J (donor 1)";
    }
    QCOMPARE(donors, 59);
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestClaimOds)
#include "tst_claimods.moc"
