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
    };
}

std::vector<FieldDef> FundsFields() { return {{"Fund Name", T::Text, 32}}; }

std::vector<FieldDef> ParametersFields() { return {{"Name", T::Text, 64}, {"Value", T::Text, 255}}; }

std::vector<FieldDef> TaxRatesFields() { return {{"Year Ended", T::Integer}, {"Tax Rate", T::Integer}}; }

std::vector<FieldDef> RegularDonationsFields()
{
    return {
        {"RD Reference", T::Counter},
        {"Donor Number", T::Long},
        {"Next Payment", T::Date},
        {"Number of Payments", T::Long},
        {"Interval", T::Text, 4},
        {"Reference", T::Text, 50},
        {"Fund", T::Text, 32},
        {"Amount", T::Currency},
        {"Last Payment", T::Date},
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
    };
}

void CreateDonorsTable(Database &db)
{
    db.createTable("Donors", DonorsFields());
    db.exec("CREATE INDEX IF NOT EXISTS \"Donors by name\" ON \"Donors\" (\"Surname\", \"First Names\")");
    db.exec("CREATE INDEX IF NOT EXISTS \"Donors by postcode\" ON \"Donors\" (\"PostCode\")");
    // Start-up looks for donors without an end date; on a sound file this index is empty
    // and the look costs nothing, where a scan would read every donor.
    db.exec("CREATE INDEX IF NOT EXISTS \"Donors without declaration end\" ON \"Donors\" (\"Declaration To\") "
            "WHERE \"Declaration To\" IS NULL");
}

void CreateDonationsTable(Database &db)
{
    db.createTable("Donations", DonationsFields());
    // Claims sum amount and tax over a span of dates: the index covers them.
    db.exec("CREATE INDEX IF NOT EXISTS \"Donations by date\" ON \"Donations\" "
            "(\"Date\", \"Amount\", \"Tax Recoverable\")");
    db.exec("CREATE INDEX IF NOT EXISTS \"Donations by donor\" ON \"Donations\" (\"Donor Number\", \"Date\")");
    // Likewise for donations without a tax figure (a million rows on a large register).
    db.exec("CREATE INDEX IF NOT EXISTS \"Donations without tax\" ON \"Donations\" (\"Tax Recoverable\") "
            "WHERE \"Tax Recoverable\" IS NULL");
}

void CreateFundsTable(Database &db)
{
    db.createTable("Funds", FundsFields());
    db.exec("CREATE UNIQUE INDEX IF NOT EXISTS \"Funds by name\" ON \"Funds\" (\"Fund Name\" COLLATE NOCASE)");
}

void CreateParametersTable(Database &db)
{
    db.createTable("Parameters", ParametersFields());
    db.exec("CREATE UNIQUE INDEX IF NOT EXISTS \"Parameters by name\" ON \"Parameters\" (\"Name\" COLLATE NOCASE)");
}

void CreateTaxRatesTable(Database &db)
{
    db.createTable("Tax Rates", TaxRatesFields());
    db.exec("CREATE UNIQUE INDEX IF NOT EXISTS \"Tax Rates by year\" ON \"Tax Rates\" (\"Year Ended\")");
}

void CreateRegularDonationsTable(Database &db)
{
    db.createTable("Regular Donations", RegularDonationsFields());
    db.exec("CREATE INDEX IF NOT EXISTS \"Regular Donations by due date\" ON \"Regular Donations\" (\"Next Payment\")");
    db.exec("CREATE INDEX IF NOT EXISTS \"Regular Donations by donor\" ON \"Regular Donations\" (\"Donor Number\")");
}

void CreateSmallDonationsTable(Database &db)
{
    db.createTable("Small Donations", SmallDonationsFields());
    db.exec("CREATE INDEX IF NOT EXISTS \"Small Donations by end date\" ON \"Small Donations\" (\"Date to\")");
}

QString DonorsAndDonationsSql()
{
    QStringList cols;
    for (const FieldDef &f : DonorsFields())
        cols << QStringLiteral("[Donors].") + Database::Quote(f.name) + QStringLiteral(" AS ") + Database::Quote(f.name);
    for (const FieldDef &f : DonationsFields())
        if (f.name != QLatin1String("Donor Number"))
            cols << QStringLiteral("[Donations].") + Database::Quote(f.name) + QStringLiteral(" AS ")
                        + Database::Quote(f.name);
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
