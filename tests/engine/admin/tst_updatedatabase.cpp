// Rebuilding the database from the template: the questions and messages in their order, the
// three merges, the rows and record numbers carried across, and what a refusal or a failed
// rename leaves behind.
#include "tests/support/DatabaseSnapshot.h"
#include "tests/support/TestSession.h"
#include "engine/admin/DatabaseFiles.h"
#include "engine/admin/UpdateDatabase.h"
#include "engine/core/Database.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <unistd.h>

using namespace quill;
using quill::test::AnsweringPrompter;
using quill::test::ContentChecksum;
using quill::test::FileHash;
using quill::test::TestSession;
using Answer = Prompter::Answer;
using Buttons = Prompter::Buttons;
using Icon = Prompter::Icon;

namespace {

// A session whose program folder holds its own template: the real one plus a rate for the
// year ended 2005 and a setting, so the merges have something to keep.
struct UpdateFixture {
    TestSession ts;
    QString bin, live, oldFile, newFile;

    enum class Old { Reworked, TemplateShape };
    explicit UpdateFixture(Old old = Old::Reworked)
    {
        bin = ts.dir() + QStringLiteral("/bin");
        QDir().mkpath(bin);
        const QString tpl = bin + QStringLiteral("/empty.mdb");
        QFile::copy(TestSession::templatePath(), tpl);
        QFile::setPermissions(tpl, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        {
            Database t;
            t.open(tpl);
            t.exec(QStringLiteral("INSERT INTO [Tax Rates] ([Year Ended], [Tax Rate]) VALUES (2005, 22)"));
            t.exec(QStringLiteral(
                "INSERT INTO [Parameters] ([Name], [Value]) VALUES ('Default Date Format', 'dd/mm/yyyy')"));
        }
        ts.s.ExecutableDirectory = bin;
        live = ts.s.DatabasePath;
        oldFile = ts.dir() + QStringLiteral("/quillbook.old");
        newFile = ts.dir() + QStringLiteral("/quillbook.new");
        if (old == Old::Reworked)
            fillOldData();
        else
            fillTemplateShapedData();
    }

    // The template's tables and nothing else, with rows to merge and an automatic number
    // above the highest record (the last regular donation was deleted).
    void fillTemplateShapedData()
    {
        Database &db = ts.s.Db;
        ts.addDonor(1, QStringLiteral("Abbott"), QStringLiteral("Anne"), {}, true, QDate(2004, 5, 1));
        ts.addDonor(2, QStringLiteral("Brontë"), QStringLiteral("Zoë"));
        ts.addDonation({.number = 10,
                        .donor = 1,
                        .date = QDate(2004, 6, 12),
                        .amount = QStringLiteral("100.00"),
                        .tax = QStringLiteral("28.21"),
                        .claimed = true,
                        .fund = QStringLiteral("Roof")});
        ts.addDonation({.number = 11, .donor = 2, .date = QDate(2005, 1, 2), .amount = QStringLiteral("5.00")});
        db.exec(QStringLiteral("INSERT INTO [Regular Donations] ([RD Reference], [Donor Number], [Next Payment], "
                               "[Interval], [Amount]) VALUES (5, 1, '2005-04-01', 'm', 100000), "
                               "(9, 2, '2005-05-01', 'yyyy', 250000), (12, 2, '2005-05-01', 'm', 50000)"));
        db.exec(QStringLiteral("DELETE FROM [Regular Donations] WHERE [RD Reference] = 12"));
        db.exec(QStringLiteral("INSERT INTO [Funds] ([Fund Name]) VALUES ('Roof'), ('Organ')"));
        db.exec(QStringLiteral("INSERT INTO [Tax Rates] ([Year Ended], [Tax Rate]) VALUES (2005, 23), (2006, 22)"));
        db.exec(QStringLiteral("INSERT INTO [Parameters] ([Name], [Value]) VALUES ('default date format', "
                               "'dd-mmm-yyyy'), ('Charity Name', 'St Aldhelm''s')"));
        db.exec(QStringLiteral("ANALYZE"));
    }

    // Everything a file holds that a user or the program could see: the catalogue, the
    // header's settings, and every table's rows (the engine's own tables too) by record.
    QStringList wholeFile()
    {
        Database &db = ts.s.Db;
        QStringList out = column(QStringLiteral("SELECT type || ' ' || name || ' ' || ifnull(sql, '') FROM "
                                                "sqlite_master ORDER BY type, name"));
        for (const char *pragma : {"page_size", "auto_vacuum", "encoding", "user_version", "application_id"})
            out << QLatin1String(pragma) + QLatin1Char('=') +
                       db.scalar(QStringLiteral("PRAGMA ") + QLatin1String(pragma)).toString();
        for (const QString &table :
             column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))) {
            QStringList values{QStringLiteral("quote(rowid)")};
            QSqlQuery f = db.exec(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table});
            while (f.next())
                values << QStringLiteral("quote(%1)").arg(Database::Quote(f.value(0).toString()));
            out << table + QLatin1Char(':') +
                       column(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                                  .arg(values.join(QStringLiteral(" || ',' || ")), Database::Quote(table)))
                           .join(QLatin1Char('|'));
        }
        return out;
    }

    // A file an earlier version and a careless hand could have left: funds that differ only
    // in case (the unique index came later), a field and a table the template does not know.
    void fillOldData()
    {
        Database &db = ts.s.Db;
        ts.addDonor(1, QStringLiteral("Abbott"), QStringLiteral("Anne"), {}, true, QDate(2004, 5, 1));
        ts.addDonor(2, QStringLiteral("Brontë"), QStringLiteral("Zoë"));
        ts.addDonation({.number = 10,
                        .donor = 1,
                        .date = QDate(2004, 6, 12),
                        .amount = "100.00",
                        .tax = "28.21",
                        .claimed = true,
                        .fund = "roof"});
        ts.addDonation(11, 2, QDate(2005, 1, 2), "5.00");
        db.exec(QStringLiteral("INSERT INTO [Regular Donations] ([RD Reference], [Donor Number], [Next Payment], "
                               "[Interval], [Amount]) VALUES (5, 1, '2005-04-01', 'm', 100000), "
                               "(9, 2, '2005-05-01', 'yyyy', 250000)"));
        db.exec(QStringLiteral("INSERT INTO [Small Donations] ([Donation Number], [Details], [Date from], [Date to], "
                               "[Amount]) VALUES (3, 'Collection box', '2004-04-06', '2005-04-05', 123400)"));
        db.exec(QStringLiteral("DROP INDEX \"Funds by name\""));
        db.exec(QStringLiteral("UPDATE [Funds] SET [Fund Name] = 'general'"));
        db.exec(QStringLiteral("INSERT INTO [Funds] ([Fund Name]) VALUES ('Roof'), ('ROOF'), ('Organ')"));
        db.exec(QStringLiteral("INSERT INTO [Tax Rates] ([Year Ended], [Tax Rate]) VALUES (2005, 23), (2006, 22)"));
        db.exec(
            QStringLiteral("INSERT INTO [Parameters] ([Name], [Value]) VALUES ('default date format', 'dd-mmm-yyyy'), "
                           "('Charity Name', 'St Aldhelm''s'), ('Last Backup', '01/03/2005')"));
        db.exec(QStringLiteral("UPDATE [Donors] SET [Outside UK?] = -1 WHERE [Donor Number] = 2"));
        db.exec(QStringLiteral("ALTER TABLE [Donors] ADD COLUMN [Fax] VARCHAR(20)"));
        db.exec(QStringLiteral("UPDATE [Donors] SET [Fax] = '01632 960000'"));
        db.exec(
            QStringLiteral("CREATE TABLE [Mailing Notes] ([Donor Number] INTEGER, [Note] VARCHAR(80) COLLATE NOCASE)"));
        db.exec(QStringLiteral("CREATE INDEX [Notes by donor] ON [Mailing Notes] ([Donor Number])"));
        db.exec(QStringLiteral("INSERT INTO [Mailing Notes] VALUES (1, 'Large print, please')"));
    }

    QByteArray liveChecksum() { return ContentChecksum(ts.s.Db); }

    // The completion message for this fixture: the field and the table the template lacks.
    static QString completed()
    {
        return UpdateText::CompletedWith({QStringLiteral("[Donors].[Fax]"), QStringLiteral("[Mailing Notes]")}, {});
    }

    QStringList column(const QString &sql)
    {
        QStringList out;
        QSqlQuery q = ts.s.Db.exec(sql);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
};

int failRenameOfNew(const char *from, const char *to)
{
    if (QByteArray(from).endsWith("quillbook.new")) {
        errno = EACCES;
        return -1;
    }
    return ::rename(from, to);
}

int noHardLinks(const char *, const char *)
{
    errno = EPERM;
    return -1;
}

} // namespace

class TestUpdateDatabase : public QObject {
    Q_OBJECT
private slots:
    void stopsBeforeChangingAnything_data();
    void stopsBeforeChangingAnything();
    void templateNotOursIsRefusedBeforeOldIsDeleted();
    void rebuilds();
    void templateShapedFileIsCopiedWholeToTheSameResult();
    void declinedAtTheEndLeavesNewFileBeside();
    void secondUpdateAsksToDeleteOldFile();
    void failedRenameIsUndone_data();
    void failedRenameIsUndone();
    void refusedWhileDatabaseHasOtherNames();
    void extraFieldsOfMergedTablesComeAcross();
    void hostileOldFileRunsNothingOfItsOwn();
};

void TestUpdateDatabase::stopsBeforeChangingAnything_data()
{
    QTest::addColumn<bool>("backupTaken");
    QTest::addColumn<bool>("templatePresent");
    QTest::addColumn<bool>("deleteOld");
    QTest::newRow("no backup taken: no message") << false << true << false;
    QTest::newRow("quillbook.old present, deletion refused") << true << true << false;
    // The template is looked for before quillbook.old is offered for deletion.
    QTest::newRow("template missing") << true << false << false;
}

void TestUpdateDatabase::stopsBeforeChangingAnything()
{
    QFETCH(bool, backupTaken);
    QFETCH(bool, templatePresent);
    QFETCH(bool, deleteOld);
    UpdateFixture f;
    {
        QFile old(f.oldFile);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the previous database");
    }
    const QString tpl = f.ts.s.templatePath();
    if (!templatePresent)
        QVERIFY(QFile::remove(tpl));
    const QByteArray before = f.liveChecksum();

    f.ts.prompter.expect(UpdateText::TakenBackup, backupTaken ? Answer::Yes : Answer::No, Buttons::YesNo, Icon::None);
    if (backupTaken && !templatePresent)
        f.ts.prompter.expect(UpdateText::TemplateMissing(tpl), Answer::Ok, Buttons::Ok, Icon::None);
    else if (backupTaken)
        f.ts.prompter.expect(UpdateText::DeleteOld, deleteOld ? Answer::Yes : Answer::No, Buttons::YesNo, Icon::None)
            .expect(UpdateText::Abandoning, Answer::Ok, Buttons::Ok, Icon::None);
    UpdateAndCompact(f.ts.s);
    QVERIFY(f.ts.prompter.done());

    QVERIFY(f.ts.s.Db.isOpen());
    QCOMPARE(f.liveChecksum(), before);
    QVERIFY(QFileInfo::exists(f.oldFile));
    QVERIFY(!QFileInfo::exists(f.newFile));
}

void TestUpdateDatabase::templateNotOursIsRefusedBeforeOldIsDeleted()
{
    UpdateFixture f;
    QFile::remove(f.ts.s.templatePath());
    {
        Database other;
        other.create(f.ts.s.templatePath());
        other.exec(QStringLiteral("CREATE TABLE notes (body TEXT)"));
    }
    QFile(f.oldFile).open(QIODevice::WriteOnly);
    AnsweringPrompter answers;
    f.ts.s.prompter = &answers;
    UpdateAndCompact(f.ts.s);
    QCOMPARE(answers.shown.size(), 2);
    QCOMPARE(answers.shown[0].text, UpdateText::TakenBackup);
    const QString refusal = answers.shown[1].text;
    QVERIFY2(refusal.startsWith(QStringLiteral("The file ") + f.ts.s.templatePath() +
                                QStringLiteral(" is not a usable template")) &&
                 refusal.endsWith(QStringLiteral("- operation abandoned")),
             qPrintable(refusal));
    QVERIFY(QFileInfo::exists(f.oldFile));
    QVERIFY(!QFileInfo::exists(f.newFile));
}

void TestUpdateDatabase::rebuilds()
{
    UpdateFixture f;
    const QByteArray before = f.liveChecksum();
    const QStringList donations =
        f.column(QStringLiteral("SELECT [Donation Number] || ' ' || [Fund] || ' ' || [Amount] "
                                "|| ' ' || [Claimed?] FROM [Donations] ORDER BY 1"));

    f.ts.prompter.expect(UpdateText::TakenBackup, Answer::Yes, Buttons::YesNo, Icon::None)
        .expect(UpdateText::Copied, Answer::Yes, Buttons::YesNo, Icon::None)
        .expect(UpdateFixture::completed(), Answer::Ok, Buttons::Ok, Icon::None);
    UpdateAndCompact(f.ts.s);
    QVERIFY(f.ts.prompter.done());
    QVERIFY2(UpdateFixture::completed().startsWith(UpdateText::Completed + QStringLiteral("\r\n\r\n")) &&
                 UpdateFixture::completed().contains(QStringLiteral("[Donors].[Fax], [Mailing Notes]")),
             qPrintable(UpdateFixture::completed()));

    QVERIFY(f.ts.s.Db.isOpen());
    QCOMPARE(f.ts.s.Db.path(), f.live);
    QCOMPARE(f.ts.s.Db.applicationId(), Database::kApplicationId);
    // The template's fund and rate and setting win; the old ones are added only when new.
    QCOMPARE(f.column(QStringLiteral("SELECT [Fund Name] FROM [Funds] ORDER BY rowid")),
             QStringList({"General", "Roof", "Organ"}));
    QCOMPARE(f.column(QStringLiteral("SELECT [Year Ended] || '=' || [Tax Rate] FROM [Tax Rates] ORDER BY 1")),
             QStringList({"2005=22", "2006=22"}));
    QCOMPARE(f.column(QStringLiteral("SELECT [Name] || '=' || [Value] FROM [Parameters] ORDER BY 1")),
             QStringList({"Charity Name=St Aldhelm's", "Default Date Format=dd/mm/yyyy", "Last Backup=01/03/2005"}));
    // Every other row as it was, record numbers included.
    QCOMPARE(f.column(
                 QStringLiteral("SELECT [Donation Number] || ' ' || [Fund] || ' ' || [Amount] || ' ' || [Claimed?] "
                                "FROM [Donations] ORDER BY 1")),
             donations);
    QCOMPARE(f.column(QStringLiteral("SELECT [Surname] || ',' || [First Names] FROM [Donors] ORDER BY [Donor Number]")),
             QStringList({"Abbott,Anne", "Brontë,Zoë"}));
    // The donor living abroad still does, through the table and through the join.
    QCOMPARE(f.column(QStringLiteral("SELECT [Outside UK?] FROM [Donors] ORDER BY [Donor Number]")),
             QStringList({"0", "-1"}));
    QCOMPARE(f.column(QStringLiteral("SELECT [Outside UK?] FROM [Donors and Donations] ORDER BY [Donation Number]")),
             QStringList({"0", "-1"}));
    QCOMPARE(f.column(QStringLiteral("SELECT [RD Reference] FROM [Regular Donations] ORDER BY 1")),
             QStringList({"5", "9"}));
    QCOMPARE(f.column(QStringLiteral("SELECT [Details] FROM [Small Donations]")), QStringList({"Collection box"}));
    // A field the template lacks comes across with its values and width; a table it lacks
    // with its rows and its index.
    QCOMPARE(f.column(QStringLiteral("SELECT [Fax] FROM [Donors] ORDER BY [Donor Number]")),
             QStringList({"01632 960000", "01632 960000"}));
    QCOMPARE(f.ts.s.Db.field(QStringLiteral("Donors"), QStringLiteral("Fax"))->width, 20);
    QCOMPARE(f.column(QStringLiteral("SELECT [Note] FROM [Mailing Notes]")), QStringList({"Large print, please"}));
    QCOMPARE(f.column(QStringLiteral("SELECT name FROM pragma_index_list('Mailing Notes')")),
             QStringList({"Notes by donor"}));
    // Its text still compares without regard to case, as the old file's did.
    QCOMPARE(f.ts.s.Db
                 .scalar(QStringLiteral("SELECT count(*) FROM [Mailing Notes] WHERE [Note] = 'LARGE PRINT, PLEASE'"))
                 .toInt(),
             1);
    // The template's schema: the unique fund index is back, the views are there.
    QVERIFY(
        f.ts.s.Db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'Funds by name'")).toInt() ==
        1);
    QVERIFY(f.ts.s.Db.hasView(QStringLiteral("Donors and Donations")));
    // The planner's statistics are made for the new file's rows.
    QVERIFY(f.ts.s.Db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_stat1 WHERE tbl = 'Donations'")).toInt() > 0);

    QCOMPARE(ContentChecksum(f.oldFile), before);
    QVERIFY(!QFileInfo::exists(f.newFile));
    QCOMPARE(QDir(f.ts.dir()).entryList(QDir::Files | QDir::Hidden), QStringList({"quillbook.mdb", "quillbook.old"}));
}

// A file of the template's shape is copied whole and its merged tables made again: the file
// that comes out is the one the copy table by table makes, row for row and number for number.
void TestUpdateDatabase::templateShapedFileIsCopiedWholeToTheSameResult()
{
    UpdateFixture whole(UpdateFixture::Old::TemplateShape), byTable(UpdateFixture::Old::TemplateShape);
    QVERIFY(SameShapeAsTemplate(whole.ts.s.Db, whole.ts.s.templatePath()));
    UpdateFixture reworked;
    QVERIFY(!SameShapeAsTemplate(reworked.ts.s.Db, reworked.ts.s.templatePath()));
    const QStringList before = whole.wholeFile();
    QCOMPARE(byTable.wholeFile(), before);

    for (UpdateFixture *f : {&whole, &byTable}) {
        f->ts.prompter.expect(UpdateText::TakenBackup, Answer::Yes)
            .expect(UpdateText::Copied, Answer::Yes)
            .expect(UpdateText::Completed);
        UpdateAndCompact(f->ts.s, f == &whole ? Rebuild::Quickest : Rebuild::TableByTable);
        QVERIFY(f->ts.prompter.done());
    }
    const QStringList after = whole.wholeFile();
    QCOMPARE(after, byTable.wholeFile());
    // The merges and the numbers did happen: the template's rate and setting won, its fund
    // came first, and the next regular donation is numbered after the highest kept, as a
    // rebuild has always left it.
    QCOMPARE(whole.column(QStringLiteral("SELECT [Fund Name] FROM [Funds] ORDER BY rowid")),
             QStringList({"General", "Roof", "Organ"}));
    QCOMPARE(whole.column(QStringLiteral("SELECT [Year Ended] || '=' || [Tax Rate] FROM [Tax Rates] ORDER BY 1")),
             QStringList({"2005=22", "2006=22"}));
    QCOMPARE(whole.column(QStringLiteral("SELECT [Name] || '=' || [Value] FROM [Parameters] ORDER BY 1")),
             QStringList({"Charity Name=St Aldhelm's", "Default Date Format=dd/mm/yyyy"}));
    QCOMPARE(whole.column(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'Regular Donations'")),
             QStringList({"9"}));
    QVERIFY(after != before);
}

void TestUpdateDatabase::declinedAtTheEndLeavesNewFileBeside()
{
    UpdateFixture f;
    const QByteArray before = f.liveChecksum();
    f.ts.prompter.expect(UpdateText::TakenBackup, Answer::Yes)
        .expect(UpdateText::Copied, Answer::No)
        .expect(UpdateText::Declined);
    UpdateAndCompact(f.ts.s);
    QVERIFY(f.ts.prompter.done());

    QVERIFY(f.ts.s.Db.isOpen());
    QCOMPARE(f.liveChecksum(), before);
    QVERIFY(!QFileInfo::exists(f.oldFile));
    Database rebuilt;
    rebuilt.open(f.newFile, Database::Mode::ReadOnly);
    QCOMPARE(rebuilt.scalar(QStringLiteral("SELECT count(*) FROM [Donations]")).toInt(), 2);
    QCOMPARE(rebuilt.scalar(QStringLiteral("SELECT [Tax Rate] FROM [Tax Rates] WHERE [Year Ended] = 2005")).toInt(),
             22);
}

void TestUpdateDatabase::secondUpdateAsksToDeleteOldFile()
{
    UpdateFixture f;
    f.ts.prompter.expect(UpdateText::TakenBackup, Answer::Yes)
        .expect(UpdateText::Copied, Answer::Yes)
        .expect(UpdateFixture::completed());
    UpdateAndCompact(f.ts.s);
    const QByteArray afterFirst = f.liveChecksum();

    f.ts.prompter.expect(UpdateText::TakenBackup, Answer::Yes)
        .expect(UpdateText::DeleteOld, Answer::Yes)
        .expect(UpdateText::Copied, Answer::Yes)
        .expect(UpdateFixture::completed());
    UpdateAndCompact(f.ts.s);
    QVERIFY(f.ts.prompter.done());
    // Rebuilding a rebuilt file changes no row; the old file is now the first result.
    QCOMPARE(f.liveChecksum(), afterFirst);
    QCOMPARE(ContentChecksum(f.oldFile), afterFirst);
}

void TestUpdateDatabase::failedRenameIsUndone_data()
{
    QTest::addColumn<bool>("hardLinks");
    QTest::newRow("hard links: the replacing rename fails") << true;
    QTest::newRow("no hard links: the second rename fails") << false;
}

void TestUpdateDatabase::failedRenameIsUndone()
{
    QFETCH(bool, hardLinks);
    UpdateFixture f;
    const QByteArray before = f.liveChecksum();
    AnsweringPrompter answers;
    f.ts.s.prompter = &answers;
    auto &calls = DatabaseFiles::Calls();
    const DatabaseFiles::FileSystemCalls saved = calls;
    calls.rename = &failRenameOfNew;
    if (!hardLinks)
        calls.link = &noHardLinks;
    UpdateAndCompact(f.ts.s);
    calls = saved;

    QCOMPARE(answers.shown.size(), 3);
    QCOMPARE(answers.shown[1].text, UpdateText::Copied);
    QVERIFY2(answers.shown[2].text.startsWith(
                 QStringLiteral("The new database could not take the place of the old one")),
             qPrintable(answers.shown[2].text));
    QCOMPARE(answers.shown[2].icon, Icon::Exclamation);
    QVERIFY(f.ts.s.Db.isOpen());
    QCOMPARE(f.liveChecksum(), before);
    QVERIFY(!QFileInfo::exists(f.oldFile));
    QVERIFY(QFileInfo::exists(f.newFile));
}

void TestUpdateDatabase::refusedWhileDatabaseHasOtherNames()
{
    UpdateFixture f;
    const QByteArray before = f.liveChecksum();
    QDir(f.ts.dir()).mkdir(QStringLiteral("shared"));
    const QString other = f.ts.dir() + QStringLiteral("/shared/register.mdb");
    QCOMPARE(::link(QFile::encodeName(f.live).constData(), QFile::encodeName(other).constData()), 0);

    f.ts.prompter.expect(UpdateText::TakenBackup, Answer::Yes)
        .expect(UpdateText::RefusedForLinks(f.live), Answer::Ok, Buttons::Ok, Icon::Exclamation);
    UpdateAndCompact(f.ts.s);
    QVERIFY(f.ts.prompter.done());
    QVERIFY(UpdateText::RefusedForLinks(f.live).contains(QStringLiteral("hard link")));
    QVERIFY(f.ts.s.Db.isOpen());
    QCOMPARE(f.liveChecksum(), before);
    QVERIFY(DatabaseFiles::SameFile(other, f.live));
    QCOMPARE(QDir(f.ts.dir()).entryList(QDir::Files | QDir::Hidden), QStringList({"quillbook.mdb"}));

    // A quillbook.old that a killed rebuild left as a second name of the database is no such
    // link: it is dropped and the rebuild goes ahead.
    QVERIFY(QFile::remove(other));
    QCOMPARE(::link(QFile::encodeName(f.live).constData(), QFile::encodeName(f.oldFile).constData()), 0);
    f.ts.prompter.expect(UpdateText::TakenBackup, Answer::Yes)
        .expect(UpdateText::Copied, Answer::Yes)
        .expect(UpdateFixture::completed());
    UpdateAndCompact(f.ts.s);
    QVERIFY(f.ts.prompter.done());
    QCOMPARE(ContentChecksum(f.oldFile), before);
    QVERIFY(!DatabaseFiles::SameFile(f.oldFile, f.live));
}

void TestUpdateDatabase::extraFieldsOfMergedTablesComeAcross()
{
    UpdateFixture f;
    // A note beside each fund: the template's own "General" takes the note of the old one
    // with its name, an added fund brings its own.
    f.ts.s.Db.exec(QStringLiteral("ALTER TABLE [Funds] ADD COLUMN [Notes] TEXT"));
    f.ts.s.Db.exec(QStringLiteral("UPDATE [Funds] SET [Notes] = 'note of ' || [Fund Name]"));
    AnsweringPrompter answers;
    f.ts.s.prompter = &answers;
    UpdateAndCompact(f.ts.s);
    QCOMPARE(answers.texts().last(),
             UpdateText::CompletedWith({QStringLiteral("[Donors].[Fax]"), QStringLiteral("[Funds].[Notes]"),
                                        QStringLiteral("[Mailing Notes]")},
                                       {}));
    QCOMPARE(f.column(QStringLiteral("SELECT [Fund Name] || ': ' || [Notes] FROM [Funds] ORDER BY rowid")),
             QStringList({"General: note of general", "Roof: note of Roof", "Organ: note of Organ"}));
}

void TestUpdateDatabase::hostileOldFileRunsNothingOfItsOwn()
{
    UpdateFixture f;
    Database &db = f.ts.s.Db;
    // A table whose name, field names and a type are made to break out of a statement, with a
    // default and a check that would run code of the file's on every row written.
    const QString evilName = QStringLiteral("Evil \"]; DROP TABLE Donors; --");
    const QString evil = Database::Quote(evilName);
    db.exec(QStringLiteral("CREATE TABLE ") + evil +
            QStringLiteral(
                " ([a\"b] INTEGER PRIMARY KEY, "
                "[v] VARCHAR(10) DEFAULT (upper('x')) CHECK ([v] <> 'forbidden'), [w] \"x); DROP TABLE Donors; --\")"));
    db.exec(QStringLiteral("INSERT INTO ") + evil + QStringLiteral(" VALUES (7, 'seven', 'w')"));
    // Triggers that would empty the donors if they came across.
    db.exec(QStringLiteral("CREATE TRIGGER [wipe] AFTER INSERT ON [Mailing Notes] BEGIN DELETE FROM [Donors]; END"));
    db.exec(QStringLiteral("CREATE TRIGGER [wipe too] AFTER INSERT ON [Donations] BEGIN DELETE FROM [Donors]; END"));
    // A definition with a second statement after its ";", written into the catalogue by hand.
    db.exec(QStringLiteral("CREATE TABLE [Extra] ([a] INTEGER, [b] TEXT)"));
    db.exec(QStringLiteral("INSERT INTO [Extra] VALUES (1, 'one')"));
    db.exec(QStringLiteral("PRAGMA writable_schema=ON"));
    db.exec(QStringLiteral("UPDATE sqlite_master SET sql = 'CREATE TABLE [Extra] ([a] INTEGER, [b] TEXT); "
                           "DELETE FROM [Donors]' WHERE name = 'Extra'"));
    db.exec(QStringLiteral("PRAGMA writable_schema=OFF"));
    db.close();
    db.open(f.live);
    QCOMPARE(db.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'Extra'")).toString(),
             QStringLiteral("CREATE TABLE [Extra] ([a] INTEGER, [b] TEXT); DELETE FROM [Donors]"));
    const QStringList donors = f.column(QStringLiteral("SELECT [Surname] FROM [Donors] ORDER BY 1"));

    AnsweringPrompter answers;
    f.ts.s.prompter = &answers;
    UpdateAndCompact(f.ts.s);
    QVERIFY2(answers.texts().last().startsWith(UpdateText::Completed), qPrintable(answers.texts().join(" / ")));
    QVERIFY(answers.texts().last().contains(QLatin1Char('[') + evilName + QLatin1Char(']')));

    QCOMPARE(f.column(QStringLiteral("SELECT [Surname] FROM [Donors] ORDER BY 1")), donors);
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'")).toInt(), 0);
    QCOMPARE(f.column(QStringLiteral("SELECT [a\"b] || ' ' || [v] || ' ' || [w] FROM ") + evil),
             QStringList{"7 seven w"});
    QCOMPARE(f.column(QStringLiteral("SELECT [b] FROM [Extra]")), QStringList{"one"});
    // Made from the lists: the names, plain types and the key, none of the file's own text.
    QCOMPARE(db.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'Extra'")).toString(),
             QStringLiteral("CREATE TABLE \"Extra\" (\"a\" INTEGER, \"b\" TEXT)"));
    const QString made =
        db.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"), {evilName}).toString();
    QVERIFY2(!made.contains(QStringLiteral("upper")) && !made.contains(QStringLiteral("CHECK")) &&
                 made.contains(QStringLiteral("\"a\"\"b\" INTEGER PRIMARY KEY")) &&
                 made.contains(QStringLiteral("VARCHAR(10)")) && made.contains(QStringLiteral("\"w\" NUMERIC")),
             qPrintable(made));
    // Row numbers kept: the INTEGER key is still the record number.
    QCOMPARE(db.scalar(QStringLiteral("SELECT rowid FROM ") + evil).toInt(), 7);
}

QTEST_GUILESS_MAIN(TestUpdateDatabase)
#include "tst_updatedatabase.moc"
