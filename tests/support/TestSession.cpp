/*
 * Gives each test a register of its own: a copy of the empty template database in a temporary
 * folder, opened as the session's Db, with the test's prompter and clock. The row helpers turn
 * values as a test types them into the forms the tables store (dates through DateToDb, flags
 * through YesNo, amounts through Money) and insert them through that Db. Single-row helpers run
 * one statement each. The bulk helpers prepare one statement and run every row inside a single
 * transaction. The Db stays open until the destructor closes it.
 */
#include "tests/support/TestSession.h"
#include "engine/core/Dates.h"
#include "engine/core/Money.h"
#include "engine/core/TaxRules.h"
#include <QFile>
#include <QTest>

namespace quill::test {

QString TestSession::templatePath()
{
    return QStringLiteral(QUILL_BIN_DIR "/empty.mdb");
}

TestSession::TestSession(QDate today) : clock(today)
{
    const QString db = m_dir.filePath(Session::kDatabaseName);
    // A missing template or a failed copy ends the whole test process rather than letting a test
    // run against no register.
    if (!QFile::copy(templatePath(), db))
        qFatal("cannot copy the template %s", qPrintable(templatePath()));
    // Makes the copy readable and writable by its owner, whatever the template's permissions, so
    // the opened register can be written.
    QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    s.WorkingDirectory = m_dir.path();
    s.ExecutableDirectory = QStringLiteral(QUILL_BIN_DIR);
    s.DatabasePath = db;
    s.Today = today;
    // The session keeps pointers to this object's own prompter and clock, so they stay valid for
    // as long as s does.
    s.prompter = &prompter;
    s.clock = &clock;
    s.Db.open(db);
}

TestSession::~TestSession()
{
    s.Db.close();
}

// Address columns are filled with empty strings. A `to` that is not valid is stored as
// OpenEndedDate(), while `from` is passed to DateToDb as given.
void TestSession::addDonor(qint32 number, const QString &surname, const QString &firstNames, const QString &title,
                           bool declaration, QDate from, QDate to, bool oneOff)
{
    s.Db.exec(QStringLiteral("INSERT INTO [Donors] ([Donor Number], [Surname], [First Names], [Title], [Declaration?], "
                             "[Declaration From], [Declaration To], [One Off?], [Address Line 1], [Address Line 2], "
                             "[Address Line 3], [Town or County], [PostCode]) VALUES (?,?,?,?,?,?,?,?,'','','','','')"),
              {number, surname, firstNames, title, YesNo(declaration), DateToDb(from),
               DateToDb(to.isValid() ? to : OpenEndedDate()), YesNo(oneOff)});
}

void TestSession::setRate(int yearEnded, int rate)
{
    s.Db.exec(QStringLiteral("INSERT INTO [Tax Rates] ([Year Ended], [Tax Rate]) VALUES (?, ?)"), {yearEnded, rate});
}

namespace {

// An amount that Money::parse rejects ends the test process instead of inserting anything.
QVariant MoneyToDb(const QString &typed)
{
    const auto money = Money::parse(typed);
    if (!money)
        qFatal("a test set up the amount \"%s\", which is not one", qPrintable(typed));
    return money->toDb();
}

// The column order here must match the order of Values(const DonationRow &).
const QString kInsertDonation = QStringLiteral(
    "INSERT INTO [Donations] ([Donation Number], [Donor Number], [Date], [Tax Year], [Reference], [Fund], "
    "[Amount], [Tax Recoverable], [Claimed?], [Date Claimed], [Acknowledged?]) "
    "VALUES (?,?,?,?,?,?,?,?,?,?,?)");
const QString kInsertSmallDonation =
    QStringLiteral("INSERT INTO [Small Donations] ([Donation Number], [Details], [Fund], [Date from], [Date to], "
                   "[Amount], [Claimed?], [Date Claimed], [Tax Recoverable], [Tax Year]) VALUES (?,?,?,?,?,?,?,?,?,?)");

// The tax year defaults to TaxYearOf(date). A claimedOn that is not valid becomes a null QVariant,
// so [Date Claimed] is stored as NULL.
QVariantList Values(const DonationRow &row)
{
    return {row.number,
            row.donor,
            DateToDb(row.date),
            row.taxYear.value_or(TaxYearOf(row.date)),
            row.reference,
            row.fund,
            MoneyToDb(row.amount),
            MoneyToDb(row.tax),
            YesNo(row.claimed),
            row.claimedOn.isValid() ? DateToDb(row.claimedOn) : QVariant(),
            YesNo(row.acknowledged)};
}

// The tax year comes from the span's last day. Tax Recoverable comes before Tax Year here,
// following kInsertSmallDonation's column order, which differs from the donation statement.
QVariantList Values(const SmallDonationRow &row)
{
    return {row.number,         row.details,
            row.fund,           DateToDb(row.from),
            DateToDb(row.to),   MoneyToDb(row.amount),
            YesNo(row.claimed), row.claimedOn.isValid() ? DateToDb(row.claimedOn) : QVariant(),
            MoneyToDb(row.tax), TaxYearOf(row.to)};
}

} // namespace

void TestSession::addDonation(const DonationRow &row)
{
    s.Db.exec(kInsertDonation, Values(row));
}

void TestSession::addDonation(int number, int donor, QDate date, const QString &amount, const QString &tax,
                              bool claimed)
{
    // Fields not named keep DonationRow's defaults: the General fund, a NULL reference, not
    // acknowledged, no claim date.
    addDonation({.number = number, .donor = donor, .date = date, .amount = amount, .tax = tax, .claimed = claimed});
}

void TestSession::addSmallDonation(const SmallDonationRow &row)
{
    s.Db.exec(kInsertSmallDonation, Values(row));
}

void TestSession::addSmallDonation(int number, const QString &details, QDate from, QDate to, const QString &amount,
                                   const QString &tax, bool claimed)
{
    addSmallDonation({.number = number,
                      .details = details,
                      .from = from,
                      .to = to,
                      .amount = amount,
                      .tax = tax,
                      .claimed = claimed});
}

// One prepared statement is reused for each row, and everything is committed once after the last
// row has run.
void TestSession::addDonations(const std::vector<DonationRow> &rows)
{
    Transaction tr(s.Db);
    QSqlQuery insert = s.Db.prepare(kInsertDonation);
    for (const DonationRow &row : rows)
        s.Db.run(insert, Values(row));
    tr.commit();
}

void TestSession::addSmallDonations(const std::vector<SmallDonationRow> &rows)
{
    Transaction tr(s.Db);
    QSqlQuery insert = s.Db.prepare(kInsertSmallDonation);
    for (const SmallDonationRow &row : rows)
        s.Db.run(insert, Values(row));
    tr.commit();
}

} // namespace quill::test
