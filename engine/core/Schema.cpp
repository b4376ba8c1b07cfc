#include "engine/core/Schema.h"
#include <QFile>

namespace quill::Schema {

using T = FieldType;

std::vector<FieldDef> DonorsFields()
{
    return {
        {"Donor Number", T::Long, 0, true},
        {"Title", T::Text, 10},
        {"Surname", T::Text, 16},
        {"First Names", T::Text, 32},
        {"Salutation", T::Text, 255},
        {"Address Line 1", T::Text, 32},
        {"Address Line 2", T::Text, 32},
        {"Address Line 3", T::Text, 32},
        {"Town or County", T::Text, 32},
        {"PostCode", T::Text, 10},
        {"One Off?", T::YesNo},
        {"Declaration?", T::YesNo},
        {"Declaration date", T::Date},
        {"Declaration From", T::Date},
        {"Declaration To", T::Date},
        // Last, where the start-up check's ALTER TABLE puts it in older files, so that an
        // upgraded file and the template keep one column order (a rebuild then copies whole
        // records).
        {"Outside UK?", T::YesNo},
        // The reference the donor's bank payments carry, which an imported bank statement names
        // them by. Added by the start-up check like the field above.
        {"Bank Reference", T::Text, 18},
    };
}

std::vector<FieldDef> DonationsFields()
{
    return {
        {"Donation Number", T::Long, 0, true},
        {"Donor Number", T::Long},
        {"Date", T::Date},
        {"Tax Year", T::Integer},
        {"Reference", T::Text, 12},
        {"Fund", T::Text, 16},
        {"Amount", T::Currency},
        {"Tax Recoverable", T::Currency},
        {"Claimed?", T::YesNo},
        {"Date Claimed", T::Date},
        {"Acknowledged?", T::YesNo},
        // The claim that holds the donation (see [Claims]); empty while it is in none. Last,
        // where the start-up check adds it to older files.
        {"Claim Number", T::Long},
    };
}

std::vector<FieldDef> FundsFields()
{
    return {{"Fund Name", T::Text, 32}};
}

std::vector<FieldDef> ParametersFields()
{
    return {{"Name", T::Text, 64}, {"Value", T::Text, 255}};
}

std::vector<FieldDef> TaxRatesFields()
{
    return {{"Year Ended", T::Integer}, {"Tax Rate", T::Integer}};
}

std::vector<FieldDef> RegularDonationsFields()
{
    return {
        {"RD Reference", T::Counter},    {"Donor Number", T::Long}, {"Next Payment", T::Date},
        {"Number of Payments", T::Long}, {"Interval", T::Text, 4},  {"Reference", T::Text, 50},
        {"Fund", T::Text, 32},           {"Amount", T::Currency},   {"Last Payment", T::Date},
    };
}

std::vector<FieldDef> SmallDonationsFields()
{
    return {
        {"Donation Number", T::Long, 0, true},
        {"Details", T::Text, 35},
        {"Fund", T::Text, 16},
        {"Date from", T::Date},
        {"Date to", T::Date},
        {"Amount", T::Currency},
        {"Claimed?", T::YesNo},
        {"Date Claimed", T::Date},
        {"Tax Recoverable", T::Currency},
        {"Tax Year", T::Integer},
        {"Claim Number", T::Long},
    };
}

std::vector<FieldDef> ClaimsFields()
{
    return {
        {"Claim Number", T::Long, 0, true},
        {"Made On", T::Date},
        {"Date From", T::Date}, // the claim window's date boxes when it was made
        {"Date To", T::Date},
        {"Periods", T::Text, 255}, // the claim periods it takes rows from
        {"Form", T::Text, 32},     // schedule, spreadsheet or printed
        {"Donations", T::Long},
        {"Aggregated", T::Long},
        {"Total Amount", T::Currency},
        {"Total Tax", T::Currency},
        {"State", T::Text, 16},
        {"Date Reconciled", T::Date},
    };
}

std::vector<FieldDef> ClaimFilesFields()
{
    return {
        {"Claim Number", T::Long},
        {"File Name", T::Text, 255},
        {"SHA-256", T::Text, 64},
    };
}

// A claim sent online: the service's number for it, where and how often to ask after it, what
// became of it, and every message that went to and fro.
std::vector<FieldDef> ClaimSubmissionsFields()
{
    return {
        {"Claim Number", T::Long},    {"Correlation ID", T::Text, 64},
        {"End Point", T::Text, 255},  {"Poll Interval", T::Long},
        {"State", T::Text, 16},       {"Sent At", T::Text, 32}, // date and time, ISO form
        {"Answered At", T::Text, 32},                           // the service's last word
        {"IRmark", T::Text, 32},      {"Receipt", T::Text},
        {"Error", T::Text},           {"Test", T::YesNo},
        {"Deleted", T::YesNo}, // the service was told to forget it
    };
}

std::vector<FieldDef> ClaimMessagesFields()
{
    return {
        {"Claim Number", T::Long},  {"At", T::Text, 32},       {"Direction", T::Text, 8}, // sent or received
        {"Qualifier", T::Text, 16}, {"Function", T::Text, 16}, {"Correlation ID", T::Text, 64}, {"Message", T::Text},
    };
}

std::vector<FieldDef> CollectionsFields()
{
    return {
        {"Collection Number", T::Long, 0, true},
        {"Date", T::Date},
        {"Tax Year", T::Integer}, // the year ended 5 April, as for donations
        {"Amount", T::Currency},
        {"Building Number", T::Long}, // the community building it was collected in; empty: none
        {"Kind", T::Text, 16},        // cash or contactless
        {"Note", T::Text, 255},
        {"Claim Number", T::Long}, // the claim that holds it, as for donations
        {"Claimed?", T::YesNo},
        {"Date Claimed", T::Date},
    };
}

std::vector<FieldDef> CommunityBuildingsFields()
{
    return {
        {"Building Number", T::Long, 0, true},
        {"Name", T::Text, 160},
        {"Address", T::Text, 40}, // the first line, as the online claim takes it
        {"Postcode", T::Text, 10},
    };
}

std::vector<FieldDef> ConnectedCharitiesFields()
{
    return {
        {"Charity Number", T::Long, 0, true},
        {"Name", T::Text, 160},
        {"Reference", T::Text, 8}, // its reference with the tax authority
    };
}

std::vector<FieldDef> ClaimTopUpsFields()
{
    return {
        {"Claim Number", T::Long},    {"Tax Year", T::Integer},
        {"Building Number", T::Long}, // empty: collected outside the community buildings
        {"Collected", T::Currency},   // everything collected there in the year, up to the claim
        {"Claimed", T::Currency},     // the small donations this claim claims on
        {"Top-up", T::Currency},      // the top-up on them
    };
}

std::vector<FieldDef> ImportsFields()
{
    return {
        {"Import Number", T::Long, 0, true},
        {"File Name", T::Text, 255},
        {"SHA-256", T::Text, 64},
        {"Source", T::Text, 64}, // the mapping's name: one per bank or spreadsheet
        {"At", T::Text, 32},     // date and time, ISO form
        {"Donors", T::Long},
        {"Donations", T::Long},
        {"State", T::Text, 16}, // imported or undone
    };
}

std::vector<FieldDef> ImportRowsFields()
{
    return {{"Import Number", T::Long}, {"Table", T::Text, 16}, {"Row", T::Long}};
}

std::vector<FieldDef> ImportMappingsFields()
{
    return {{"Name", T::Text, 64}, {"Headings", T::Text}, {"Fields", T::Text}};
}

const std::vector<IndexDef> &Indexes()
{
    static const std::vector<IndexDef> all{
        // Finding donors by surname, and the donor lists in name order: these read the donor
        // numbers (every index holds them) from this index alone, with or without the one-off
        // donors, without a visit to each donor's row. (Files of earlier versions also keep
        // their "Donors by name", which this one makes needless.)
        {"Donors by name and kind", "Donors", {"Surname", "First Names", "One Off?"}, {}},
        // The same in donor number order (the main window's own): without it the list reads
        // the whole table of donors, every address in it, which a program just started must
        // fetch from the disk (a third of a second of its start on 100,000 donors).
        {"Donors by number and kind", "Donors", {"Donor Number", "One Off?"}, {}},
        {"Donors by postcode", "Donors", {"PostCode"}, {}},
        // Start-up looks for donors without an end date; on a sound file this index is empty
        // and the look costs nothing, where a scan would read every donor.
        {"Donors without declaration end", "Donors", {"Declaration To"}, "\"Declaration To\" IS NULL"},

        // The donation view, re-pricing a tax year and other spans of dates over every
        // donation, claimed or not.
        {"Donations by date", "Donations", {"Date", "Amount", "Tax Recoverable"}, {}},
        {"Donations by donor", "Donations", {"Donor Number", "Date"}, {}},
        // Claims read only unclaimed donations, a small part of a register that has claimed for
        // years: these hold just those rows, with every column a claim sums or tests, so a
        // claim's sums never visit the table. [Claimed?] is listed although it is always 0
        // here: without it SQLite does not count the index as covering a query that tests it.
        // A claim query must say "[Claimed?] = 0" in so many words (not NOT [Claimed?], not a
        // bound value) for SQLite to know it may use them.
        {"Unclaimed donations by date",
         "Donations",
         {"Date", "Donor Number", "Amount", "Tax Recoverable", "Claimed?"},
         "\"Claimed?\" = 0"},
        {"Unclaimed donations by tax year",
         "Donations",
         {"Tax Year", "Date", "Donor Number", "Amount", "Tax Recoverable", "Claimed?"},
         "\"Claimed?\" = 0"},
        // Likewise for donations without a tax figure (a million rows on a large register).
        {"Donations without tax", "Donations", {"Tax Recoverable"}, "\"Tax Recoverable\" IS NULL"},

        {"Funds by name", "Funds", {"Fund Name"}, {}, true, true},
        {"Parameters by name", "Parameters", {"Name"}, {}, true, true},
        {"Tax Rates by year", "Tax Rates", {"Year Ended"}, {}, true},
        {"Regular Donations by due date", "Regular Donations", {"Next Payment"}, {}},
        {"Regular Donations by donor", "Regular Donations", {"Donor Number"}, {}},
        {"Small Donations by end date", "Small Donations", {"Date to"}, {}},
        // Reconciling a claim and undoing one read just its rows.
        {"Donations by claim", "Donations", {"Claim Number"}, "\"Claim Number\" IS NOT NULL"},
        {"Small Donations by claim", "Small Donations", {"Claim Number"}, "\"Claim Number\" IS NOT NULL"},
        {"Claim Files by claim", "Claim Files", {"Claim Number"}, {}},
        {"Claim Submissions by claim", "Claim Submissions", {"Claim Number"}, {}},
        {"Claim Messages by claim", "Claim Messages", {"Claim Number"}, {}},
        {"Collections by date", "Collections", {"Date"}, {}},
        {"Collections by tax year", "Collections", {"Tax Year", "Building Number"}, {}},
        {"Collections by claim", "Collections", {"Claim Number"}, "\"Claim Number\" IS NOT NULL"},
        {"Claim Top-ups by claim", "Claim Top-ups", {"Claim Number"}, {}},
        {"Donors by bank reference", "Donors", {"Bank Reference"}, "\"Bank Reference\" IS NOT NULL"},
        {"Import Rows by import", "Import Rows", {"Import Number", "Table", "Row"}, {}},
        {"Import Rows by row", "Import Rows", {"Table", "Row"}, {}},
    };
    return all;
}

QString IndexSql(const IndexDef &index)
{
    QStringList cols;
    for (const QString &c : index.columns)
        cols << Database::Quote(c) + (index.nocase ? QStringLiteral(" COLLATE NOCASE") : QString());
    QString sql = QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
                      .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(), Database::Quote(index.name),
                           Database::Quote(index.table), cols.join(QStringLiteral(", ")));
    if (!index.where.isEmpty())
        sql += QStringLiteral(" WHERE ") + index.where;
    return sql;
}

static void CreateIndexesOf(Database &db, const QString &table)
{
    for (const IndexDef &i : Indexes())
        if (i.table == table)
            db.exec(IndexSql(i));
}

static void CreateTable(Database &db, const QString &name, const std::vector<FieldDef> &fields)
{
    db.createTable(name, fields);
    CreateIndexesOf(db, name);
}

void CreateDonorsTable(Database &db)
{
    CreateTable(db, QStringLiteral("Donors"), DonorsFields());
}
void CreateDonationsTable(Database &db)
{
    CreateTable(db, QStringLiteral("Donations"), DonationsFields());
}
void CreateFundsTable(Database &db)
{
    CreateTable(db, QStringLiteral("Funds"), FundsFields());
}
void CreateParametersTable(Database &db)
{
    CreateTable(db, QStringLiteral("Parameters"), ParametersFields());
}
void CreateTaxRatesTable(Database &db)
{
    CreateTable(db, QStringLiteral("Tax Rates"), TaxRatesFields());
}
void CreateRegularDonationsTable(Database &db)
{
    CreateTable(db, QStringLiteral("Regular Donations"), RegularDonationsFields());
}
void CreateSmallDonationsTable(Database &db)
{
    CreateTable(db, QStringLiteral("Small Donations"), SmallDonationsFields());
}
void CreateClaimsTables(Database &db)
{
    CreateTable(db, QStringLiteral("Claims"), ClaimsFields());
    CreateTable(db, QStringLiteral("Claim Files"), ClaimFilesFields());
}
void CreateOnlineClaimTables(Database &db)
{
    Transaction t(db);
    if (!db.hasTable(QStringLiteral("Claim Submissions")))
        CreateTable(db, QStringLiteral("Claim Submissions"), ClaimSubmissionsFields());
    if (!db.hasTable(QStringLiteral("Claim Messages")))
        CreateTable(db, QStringLiteral("Claim Messages"), ClaimMessagesFields());
    t.commit();
}
void CreateTopUpTables(Database &db)
{
    Transaction t(db);
    const std::pair<QString, std::vector<FieldDef>> tables[] = {
        {QStringLiteral("Collections"), CollectionsFields()},
        {QStringLiteral("Community Buildings"), CommunityBuildingsFields()},
        {QStringLiteral("Connected Charities"), ConnectedCharitiesFields()},
        {QStringLiteral("Claim Top-ups"), ClaimTopUpsFields()},
    };
    for (const auto &[name, fields] : tables)
        if (!db.hasTable(name))
            CreateTable(db, name, fields);
    t.commit();
}

void CreateImportTables(Database &db)
{
    Transaction t(db);
    const std::pair<QString, std::vector<FieldDef>> tables[] = {
        {QStringLiteral("Imports"), ImportsFields()},
        {QStringLiteral("Import Rows"), ImportRowsFields()},
        {QStringLiteral("Import Mappings"), ImportMappingsFields()},
    };
    for (const auto &[name, fields] : tables)
        if (!db.hasTable(name))
            CreateTable(db, name, fields);
    t.commit();
}

QString DonorsAndDonationsSql()
{
    QStringList cols;
    for (const FieldDef &f : DonorsFields())
        cols << QStringLiteral("[Donors].") + Database::Quote(f.name) + QStringLiteral(" AS ") +
                    Database::Quote(f.name);
    for (const FieldDef &f : DonationsFields())
        if (f.name != QLatin1String("Donor Number"))
            cols << QStringLiteral("[Donations].") + Database::Quote(f.name) + QStringLiteral(" AS ") +
                        Database::Quote(f.name);
    return QStringLiteral("SELECT %1 FROM [Donors] INNER JOIN [Donations] ON [Donors].[Donor Number] = "
                          "[Donations].[Donor Number]")
        .arg(cols.join(QStringLiteral(", ")));
}

void CreateDonorsAndDonationsQuery(Database &db)
{
    db.createOrReplaceView("Donors and Donations", DonorsAndDonationsSql());
}

void CreateSelectedDonationsQuery(Database &db)
{
    db.createOrReplaceView("Selected Donations", "SELECT * FROM [Donors and Donations]");
}

// Without a limit ANALYZE reads every row of every index: seconds on a million donations.
static void LimitAnalysis(Database &db)
{
    db.exec(QStringLiteral("PRAGMA analysis_limit=400"));
}

void RefreshStatistics(Database &db)
{
    LimitAnalysis(db);
    db.exec(QStringLiteral("PRAGMA optimize"));
}

void AnalyseAll(Database &db)
{
    LimitAnalysis(db);
    // main only: a file attached beside it (the old database during a rebuild) is not ours
    // to write.
    db.exec(QStringLiteral("ANALYZE main"));
}

void CreateAll(Database &db)
{
    Transaction t(db);
    CreateDonorsTable(db);
    CreateDonationsTable(db);
    CreateFundsTable(db);
    CreateParametersTable(db);
    CreateTaxRatesTable(db);
    CreateRegularDonationsTable(db);
    CreateSmallDonationsTable(db);
    CreateClaimsTables(db);
    CreateOnlineClaimTables(db);
    CreateTopUpTables(db);
    CreateImportTables(db);
    CreateDonorsAndDonationsQuery(db);
    CreateSelectedDonationsQuery(db);
    t.commit();
    db.stampAsOurs();
}

void WriteTemplate(const QString &path)
{
    QFile::remove(path);
    Database db;
    db.create(path);
    CreateAll(db);
    db.exec("INSERT INTO [Funds] ([Fund Name]) VALUES ('General')");
    db.close();
}

} // namespace quill::Schema
