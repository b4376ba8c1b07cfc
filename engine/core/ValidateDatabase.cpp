#include "engine/core/ValidateDatabase.h"
#include "engine/core/Dates.h"
#include "engine/core/Money.h"
#include "engine/core/Schema.h"
#include "engine/core/Session.h"
#include "engine/core/ShownPath.h"
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace quill {

namespace {

const QString kOldDatabaseWarning = QStringLiteral("Warning - you have an old database");
const QString kUpdatedMessage = QStringLiteral("Database updated to Version 2.0.0");

const QString kDonors = QStringLiteral("Donors");
const QString kDonations = QStringLiteral("Donations");

// The address fields whose widths the donor windows must respect, in the order of the
// session's width globals.
const QStringList &AddressFields()
{
    static const QStringList names{QStringLiteral("Address Line 1"), QStringLiteral("Address Line 2"),
                                   QStringLiteral("Address Line 3"), QStringLiteral("Town or County")};
    return names;
}

QString ShownPath(const Database &db)
{
    return quill::ShownPath(db.path());
}

// Everything the check reads must be there before any step writes: a file that lacks it is
// not a register this program can bring up to date, and a step failing half-way through
// would leave it changed and still unusable.
void RequireUsableFile(Database &db)
{
    QStringList missingTables;
    for (const QString &t : {kDonors, kDonations})
        if (!db.hasTable(t))
            missingTables << QStringLiteral("[%1]").arg(t);
    if (!missingTables.isEmpty())
        throw OpenError(OpenError::Kind::Foreign, QStringLiteral("%1 is not a Quillmere database: it has no %2 table. "
                                                                 "It has not been changed.")
                                                      .arg(ShownPath(db), missingTables.join(QStringLiteral(" or "))));

    struct Needed {
        QString table;
        QStringList fields;
    };
    const Needed needed[] = {
        {kDonors, AddressFields() + QStringList{QStringLiteral("Declaration To")}},
        {kDonations, {QStringLiteral("Date"), QStringLiteral("Fund"), QStringLiteral("Tax Recoverable")}},
    };
    for (const Needed &n : needed) {
        const std::vector<FieldInfo> have = db.fields(n.table);
        QStringList missing;
        for (const QString &f : n.fields) {
            const bool found = std::any_of(have.begin(), have.end(), [&](const FieldInfo &i) {
                return i.name.compare(f, Qt::CaseInsensitive) == 0;
            });
            if (!found)
                missing << QStringLiteral("[%1]").arg(f);
        }
        if (!missing.isEmpty())
            throw OpenError(OpenError::Kind::Foreign,
                            QStringLiteral("%1 is not a Quillmere database that this version can use: "
                                           "its [%2] table has no field %3. It has not been changed.")
                                .arg(ShownPath(db), n.table, missing.join(QStringLiteral(", "))));
    }
}

// [Funds] made from the fund names the donations already use: each name once, in the
// spelling met first in the table's own order. A donation without a fund names none.
void CreateFundsTable(Database &db)
{
    Transaction t(db);
    Schema::CreateFundsTable(db);
    db.exec(QStringLiteral("INSERT INTO [Funds] ([Fund Name]) "
                           "SELECT [Fund] FROM [Donations] WHERE rowid IN ("
                           "  SELECT min(rowid) FROM [Donations] WHERE [Fund] IS NOT NULL AND [Fund] <> '' "
                           "  GROUP BY casefold([Fund])) "
                           "ORDER BY rowid"));
    t.commit();
}

void CreateMissingQueries(Database &db)
{
    const bool joinMissing = !db.hasView(QStringLiteral("Donors and Donations"));
    const bool selectionMissing = !db.hasView(QStringLiteral("Selected Donations"));
    if (!joinMissing && !selectionMissing)
        return;
    Transaction t(db);
    // [Selected Donations] reads from the join, so the join comes first.
    if (joinMissing)
        Schema::CreateDonorsAndDonationsQuery(db);
    if (selectionMissing)
        Schema::CreateSelectedDonationsQuery(db);
    t.commit();
}

// Reads the four widths into the session; true when all are the current 32.
bool ReadAddressWidths(Session &s)
{
    qint16 *targets[] = {&s.AddressLine1Width, &s.AddressLine2Width, &s.AddressLine3Width, &s.TownWidth};
    const std::vector<FieldInfo> have = s.Db.fields(kDonors);
    bool current = true;
    for (int i = 0; i < AddressFields().size(); ++i) {
        for (const FieldInfo &f : have) {
            if (f.name.compare(AddressFields()[i], Qt::CaseInsensitive) != 0)
                continue;
            *targets[i] = qint16(std::clamp(f.width, 0, 32767));
            current = current && f.width == 32;
            break;
        }
    }
    return current;
}

void CreateSmallDonationsTable(Database &db)
{
    Transaction t(db);
    Schema::CreateSmallDonationsTable(db);
    t.commit();
}

// The new field's default is No, so every existing donor reads No without a row written.
void AddOneOffField(Database &db)
{
    Transaction t(db);
    db.addField(kDonors, {QStringLiteral("One Off?"), FieldType::YesNo});
    t.commit();
}

// A donor living abroad has no UK postcode to give. Default No: every existing donor reads No
// without a row written, and nothing else in the file changes. The join lists the donor
// fields one by one, so it is made again to include the new one, in the same transaction.
void AddOutsideUkField(Database &db)
{
    Transaction t(db);
    db.addField(kDonors, {QStringLiteral("Outside UK?"), FieldType::YesNo});
    Schema::CreateDonorsAndDonationsQuery(db);
    t.commit();
}

// Empty for every donor: filled in on the donor form, or by an import.
void AddBankReferenceField(Database &db)
{
    Transaction t(db);
    db.addField(kDonors, {QStringLiteral("Bank Reference"), FieldType::Text, 18});
    Schema::CreateDonorsAndDonationsQuery(db);
    t.commit();
}

// The year of the 5 April that ends the tax year of each donation's date, worked out on the
// stored ISO text in one statement: up to 5 April 2000 it is 2000; otherwise the date's own
// year when it falls on or before 5 April, else the next year. A donation without a readable
// date gets no year. Field and values go in together, so a failure leaves neither.
void AddTaxYearField(Database &db)
{
    Transaction t(db);
    db.addField(kDonations, {QStringLiteral("Tax Year"), FieldType::Single});
    db.exec(QStringLiteral("UPDATE [Donations] SET [Tax Year] = CASE "
                           "WHEN [Date] IS NULL "
                           "  OR substr([Date], 1, 10) NOT GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]' THEN NULL "
                           "WHEN substr([Date], 1, 10) <= '2000-04-05' THEN 2000 "
                           "WHEN substr([Date], 6, 5) <= '04-05' THEN CAST(substr([Date], 1, 4) AS INTEGER) "
                           "ELSE CAST(substr([Date], 1, 4) AS INTEGER) + 1 END"));
    t.commit();
}

// Claims are recorded with the rows they hold: the two tables and a claim number on each
// donation and aggregated donation, empty (in no claim) for every existing row. The join
// lists the donation fields one by one, so it is made again in the same transaction.
void AddClaimRecords(Database &db)
{
    Transaction t(db);
    if (!db.hasTable(QStringLiteral("Claims")))
        Schema::CreateClaimsTables(db);
    if (!db.field(kDonations, QStringLiteral("Claim Number"))) {
        db.addField(kDonations, {QStringLiteral("Claim Number"), FieldType::Long});
        Schema::CreateDonorsAndDonationsQuery(db);
    }
    if (!db.field(QStringLiteral("Small Donations"), QStringLiteral("Claim Number")))
        db.addField(QStringLiteral("Small Donations"), {QStringLiteral("Claim Number"), FieldType::Long});
    t.commit();
}

bool HasDuplicates(Database &db, const Schema::IndexDef &index)
{
    QStringList keys;
    for (const QString &c : index.columns)
        keys << Database::Quote(c) + (index.nocase ? QStringLiteral(" COLLATE NOCASE") : QString());
    return !db.scalar(QStringLiteral("SELECT 1 FROM %1 GROUP BY %2 HAVING count(*) > 1 LIMIT 1")
                          .arg(Database::Quote(index.table), keys.join(QStringLiteral(", "))))
                .isNull();
}

// Files of earlier versions lack the indexes added since, and without them a claim or a donor
// list reads whole tables. They are made once, at the first start of this version (seconds on
// a million donations); on a current file the check only reads the catalogue.
void CreateMissingIndexes(Database &db)
{
    QSet<QString> have;
    QSqlQuery q = db.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"));
    while (q.next())
        have.insert(q.value(0).toString().toLower());
    std::vector<const Schema::IndexDef *> missing;
    for (const Schema::IndexDef &i : Schema::Indexes()) {
        if (have.contains(i.name.toLower()) || !db.hasTable(i.table))
            continue;
        const bool columnsThere = std::all_of(i.columns.begin(), i.columns.end(),
                                              [&](const QString &c) { return db.field(i.table, c).has_value(); });
        if (columnsThere)
            missing.push_back(&i);
    }
    if (missing.empty())
        return;
    Transaction t(db);
    for (const Schema::IndexDef *i : missing) {
        // An older file may already hold two rows that a unique index would refuse (two funds
        // spelt alike but for case). The program checks before it writes, so such a file
        // stays usable without the index rather than refusing to start.
        if (i->unique && HasDuplicates(db, *i))
            continue;
        db.exec(Schema::IndexSql(*i));
    }
    t.commit();
}

void Tell(Session &s, const QString &text)
{
    if (s.prompter)
        s.prompter->message(text);
}

} // namespace

void CheckDatabase(Session &s)
{
    Database &db = s.Db;
    RequireUsableFile(db);

    if (!db.hasTable(QStringLiteral("Funds")))
        CreateFundsTable(db);

    CreateMissingQueries(db);

    if (!ReadAddressWidths(s))
        Tell(s, kOldDatabaseWarning);

    if (!db.hasTable(QStringLiteral("Small Donations")))
        CreateSmallDonationsTable(db);

    RepairMissingValues(db);

    bool upgraded = false;
    if (!db.field(kDonors, QStringLiteral("One Off?"))) {
        AddOneOffField(db);
        upgraded = true;
    }
    if (!db.field(kDonations, QStringLiteral("Tax Year"))) {
        AddTaxYearField(db);
        upgraded = true;
    }
    // Not an upgrade the user is told of: the field only waits to be filled in, and a file
    // without it works as before.
    if (!db.field(kDonors, QStringLiteral("Outside UK?")))
        AddOutsideUkField(db);
    if (!db.field(kDonors, QStringLiteral("Bank Reference")))
        AddBankReferenceField(db);
    // Nor is this one: a file without claim records keeps its day-based claim history.
    if (!db.hasTable(QStringLiteral("Claims")) || !db.field(kDonations, QStringLiteral("Claim Number")) ||
        !db.field(QStringLiteral("Small Donations"), QStringLiteral("Claim Number")))
        AddClaimRecords(db);
    // Nor this: claims sent online are kept in tables of their own.
    if (!db.hasTable(QStringLiteral("Claim Submissions")) || !db.hasTable(QStringLiteral("Claim Messages")))
        Schema::CreateOnlineClaimTables(db);
    // Nor this: top-ups on small donations likewise.
    if (!db.hasTable(QStringLiteral("Collections")) || !db.hasTable(QStringLiteral("Community Buildings")) ||
        !db.hasTable(QStringLiteral("Connected Charities")) || !db.hasTable(QStringLiteral("Claim Top-ups")))
        Schema::CreateTopUpTables(db);
    // Nor this: imports are kept in tables of their own.
    if (!db.hasTable(QStringLiteral("Imports")) || !db.hasTable(QStringLiteral("Import Rows")) ||
        !db.hasTable(QStringLiteral("Import Mappings")))
        Schema::CreateImportTables(db);
    // After the upgrades: some indexes name the fields they add.
    CreateMissingIndexes(db);

    if (upgraded)
        Tell(s, kUpdatedMessage);
}

void RepairMissingValues(Database &db)
{
    // Cheap probes first (the schema keeps a partial index for each), so a sound file is
    // only read, never written, at start-up.
    const bool openDeclarations =
        db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM [Donors] WHERE [Declaration To] IS NULL)")).toBool();
    const bool missingTax =
        db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM [Donations] WHERE [Tax Recoverable] IS NULL)")).toBool();
    if (!openDeclarations && !missingTax)
        return;

    Transaction t(db);
    // Whatever the kind of declaration: an end date is always present from here on.
    if (openDeclarations)
        db.exec(QStringLiteral("UPDATE [Donors] SET [Declaration To] = ? WHERE [Declaration To] IS NULL"),
                {DateToDb(OpenEndedDate())});
    if (missingTax)
        db.exec(QStringLiteral("UPDATE [Donations] SET [Tax Recoverable] = ? WHERE [Tax Recoverable] IS NULL"),
                {Money().toDb()});
    t.commit();
}

} // namespace quill
