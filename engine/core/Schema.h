#pragma once
#include "engine/core/Database.h"
#include <vector>

namespace quill {

// The charity's database: seven tables and two stored queries (views).
namespace Schema {

std::vector<FieldDef> DonorsFields();
std::vector<FieldDef> DonationsFields();
std::vector<FieldDef> FundsFields();
std::vector<FieldDef> ParametersFields();
std::vector<FieldDef> TaxRatesFields();
std::vector<FieldDef> RegularDonationsFields();
std::vector<FieldDef> SmallDonationsFields();

// Each creates its table with keys and indexes.
void CreateDonorsTable(Database &db);
void CreateDonationsTable(Database &db);
void CreateFundsTable(Database &db);
void CreateParametersTable(Database &db);
void CreateTaxRatesTable(Database &db);
void CreateRegularDonationsTable(Database &db);
void CreateSmallDonationsTable(Database &db);

// [Donors and Donations]: every donation with its donor, columns listed one by one.
QString DonorsAndDonationsSql();
void CreateDonorsAndDonationsQuery(Database &db);
// [Selected Donations] as a new database holds it.
void CreateSelectedDonationsQuery(Database &db);

// The whole current schema into an open, empty database, stamped as ours.
void CreateAll(Database &db);
// The empty template: the schema with one fund, "General", and no settings or rates.
void WriteTemplate(const QString &path);

} // namespace Schema
} // namespace quill
