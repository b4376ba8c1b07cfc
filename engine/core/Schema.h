#pragma once
#include "engine/core/Database.h"
#include <vector>

namespace quill {

// The charity's database: its tables and two stored queries (views).
namespace Schema {

std::vector<FieldDef> DonorsFields();
std::vector<FieldDef> DonationsFields();
std::vector<FieldDef> FundsFields();
std::vector<FieldDef> ParametersFields();
std::vector<FieldDef> TaxRatesFields();
std::vector<FieldDef> RegularDonationsFields();
std::vector<FieldDef> SmallDonationsFields();
// Each claim made (a schedule, spreadsheet or printed schedule written) and the files written for it.
std::vector<FieldDef> ClaimsFields();
std::vector<FieldDef> ClaimFilesFields();
// Top-ups on small donations: the collections (loose cash and contactless gifts taken without a
// declaration), the charity's community buildings, the charities it is connected with, and what
// each claim claimed per tax year and building.
std::vector<FieldDef> CollectionsFields();
std::vector<FieldDef> CommunityBuildingsFields();
std::vector<FieldDef> ConnectedCharitiesFields();
std::vector<FieldDef> ClaimTopUpsFields();
// Imports: each file imported, the rows it added (to undo it), and the column mappings kept.
std::vector<FieldDef> ImportsFields();
std::vector<FieldDef> ImportRowsFields();
std::vector<FieldDef> ImportMappingsFields();

// An index of the schema.
struct IndexDef {
    QString name;
    QString table;
    QStringList columns;
    QString where; // a partial index's condition, or nothing
    bool unique = false;
    bool nocase = false; // names unique without regard to case, as the program compares them
};
// Every index of the current schema, table by table.
const std::vector<IndexDef> &Indexes();
QString IndexSql(const IndexDef &index);

// Each creates its table with keys and indexes.
void CreateDonorsTable(Database &db);
void CreateDonationsTable(Database &db);
void CreateFundsTable(Database &db);
void CreateParametersTable(Database &db);
void CreateTaxRatesTable(Database &db);
void CreateRegularDonationsTable(Database &db);
void CreateSmallDonationsTable(Database &db);
// [Claims] and [Claim Files].
void CreateClaimsTables(Database &db);
// [Claim Submissions] and [Claim Messages] (claims sent online), each when missing.
void CreateOnlineClaimTables(Database &db);
// [Collections], [Community Buildings], [Connected Charities] and [Claim Top-ups], each when missing.
void CreateTopUpTables(Database &db);
// [Imports], [Import Rows] and [Import Mappings], each when missing.
void CreateImportTables(Database &db);

// [Donors and Donations]: every donation with its donor, columns listed one by one.
QString DonorsAndDonationsSql();
void CreateDonorsAndDonationsQuery(Database &db);
// [Selected Donations] as a new database holds it.
void CreateSelectedDonationsQuery(Database &db);

// Brings SQLite's statistics up to date for the tables this connection has used, when they are
// missing or far out of date, from a sample of each index (milliseconds on a large file).
void RefreshStatistics(Database &db);
// The same for every table of the main file (not of files attached to it), for a file just made.
void AnalyseAll(Database &db);

// The whole current schema into an open, empty database, stamped as ours.
void CreateAll(Database &db);
// The empty template: the schema with one fund, "General", and no settings or rates.
void WriteTemplate(const QString &path);

} // namespace Schema
} // namespace quill
