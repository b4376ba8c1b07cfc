/*
 * Turns a parsed spreadsheet table into donors and donations in the register, in steps.
 * PreviewImport reads every row through a column mapping, checks it and decides an action for it
 * without writing anything. ChooseImportDonor settles a row that has several matching donors or
 * none. RunImport writes the included rows in one transaction and links each added donor and
 * donation to a new import number in [Import Rows]. Those links let UndoImportBlocker and
 * UndoImport remove exactly what one import added. Mappings are saved by name with a key made from
 * the headings, so a file with the same headings finds its mapping again.
 */
#include "engine/imports/Import.h"
#include "engine/claims/ClaimRecord.h"
#include "engine/claims/ScheduleChecks.h"
#include "engine/core/CsvWriter.h"
#include "engine/core/Database.h"
#include "engine/core/Dates.h"
#include "engine/core/KillPoint.h"
#include "engine/core/QuillError.h"
#include "engine/core/TaxRules.h"
#include "engine/donations/Donations.h"
#include "engine/donors/Donors.h"
#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QSqlQuery>
#include <map>
#include <set>

namespace quill {

namespace {

// One row of the field table: the enum value, the name shown to the user, and the key stored in
// saved mappings.
struct FieldInfoRow {
    ImportField field;
    const char *name;
    const char *key; // as kept in [Import Mappings]
};

// The one table that ties fields to names and keys; its order is also the order AllImportFields
// returns, starting with Ignore.
const FieldInfoRow kFields[] = {
    {ImportField::Ignore, "(ignore)", "ignore"},
    {ImportField::DonorNumber, "Donor number", "donor"},
    {ImportField::BankReference, "Bank reference", "bankref"},
    {ImportField::Title, "Title", "title"},
    {ImportField::FirstNames, "First names", "first"},
    {ImportField::Surname, "Surname", "surname"},
    {ImportField::AddressLine1, "Address line 1", "address1"},
    {ImportField::AddressLine2, "Address line 2", "address2"},
    {ImportField::AddressLine3, "Address line 3", "address3"},
    {ImportField::Town, "Town or county", "town"},
    {ImportField::Postcode, "Postcode", "postcode"},
    {ImportField::DeclarationFrom, "Declaration from", "declfrom"},
    {ImportField::Date, "Date", "date"},
    {ImportField::Amount, "Amount", "amount"},
    {ImportField::Credit, "Credit (money in)", "credit"},
    {ImportField::Debit, "Debit (money out)", "debit"},
    {ImportField::Reference, "Reference", "reference"},
    {ImportField::Fund, "Fund", "fund"},
};

// A field absent from the table is saved as "ignore".
QString KeyOf(ImportField f)
{
    for (const FieldInfoRow &r : kFields)
        if (r.field == f)
            return QString::fromLatin1(r.key);
    return QStringLiteral("ignore");
}

// Any key not in the table loads as Ignore, so that column is read as nothing.
ImportField FieldOfKey(const QString &key)
{
    for (const FieldInfoRow &r : kFields)
        if (key == QLatin1String(r.key))
            return r.field;
    return ImportField::Ignore;
}

// Headings are matched with blanks collapsed and letters lowered, so "  Donor   NAME" and "donor
// name" give the same key. Tabs join them, so the key also depends on how many headings there are
// and their order.
QString HeadingsKey(const QStringList &headings)
{
    QStringList out;
    for (const QString &h : headings)
        out << h.simplified().toLower();
    return out.join(u'\t');
}

// The donors matching a row: by donor number, else by bank reference, else by surname and
// postcode (compared without regard to case or blanks).
std::vector<qint32> MatchDonors(Database &db, const ImportRow &row, const QString &numberText)
{
    std::vector<qint32> out;
    // Runs a cached query with its binds and appends every donor number it returns to out.
    const auto collect = [&](const QString &sql, const QVariantList &binds) {
        QSqlQuery &q = db.cached(sql);
        db.run(q, binds);
        while (q.next())
            out.push_back(q.value(0).toInt());
        q.finish();
    };
    // A given donor number decides alone: text that is not a whole number, or a number no donor
    // has, gives no match, and no other test is tried.
    if (!numberText.isEmpty()) {
        bool ok = false;
        const qint32 n = numberText.trimmed().toInt(&ok);
        if (ok)
            collect(QStringLiteral("SELECT [Donor Number] FROM [Donors] WHERE [Donor Number] = ?"), {n});
        return out;
    }
    // Bank references are compared with spaces removed and letters upper-cased on both sides, so
    // "ab 12 34" matches "AB1234".
    if (!row.bankReference.isEmpty()) {
        collect(QStringLiteral("SELECT [Donor Number] FROM [Donors] WHERE [Bank Reference] IS NOT NULL AND "
                               "upper(replace([Bank Reference], ' ', '')) = ? ORDER BY [Donor Number]"),
                {row.bankReference.toUpper().remove(u' ')});
        // Only when no bank reference matches does the search go on to surname and postcode.
        if (!out.empty())
            return out;
    }
    // The surname is compared with NOCASE, which folds only ASCII letters; the postcode is
    // compared the same way as the bank reference.
    if (!row.surname.isEmpty() && !row.postcode.isEmpty())
        collect(QStringLiteral("SELECT [Donor Number] FROM [Donors] WHERE [Surname] = ? COLLATE NOCASE AND "
                               "upper(replace([PostCode], ' ', '')) = ? ORDER BY [Donor Number]"),
                {row.surname, row.postcode.toUpper().remove(u' ')});
    return out;
}

QString TooLong(const QString &what, const QString &value, int width)
{
    // Empty when the value fits: a surname of 17 characters against a width of 16 gives "the
    // surname is longer than 16 characters".
    return value.size() > width ? QStringLiteral("%1 is longer than %2 characters").arg(what).arg(width) : QString();
}

// What is wrong with a new donor made of the row, in plain words; empty when nothing is.
QString DonorProblem(const ImportRow &r)
{
    // Only the first problem found is reported, and a missing surname is checked first.
    if (r.surname.isEmpty())
        return QStringLiteral("no surname for a new donor");
    // Each label, with the field it checks and the most characters that field may hold.
    const std::pair<QString, std::pair<const QString *, int>> checks[] = {
        {QStringLiteral("the title"), {&r.title, 10}},
        {QStringLiteral("the surname"), {&r.surname, 16}},
        {QStringLiteral("the first names"), {&r.firstNames, 32}},
        {QStringLiteral("address line 1"), {&r.address1, 32}},
        {QStringLiteral("address line 2"), {&r.address2, 32}},
        {QStringLiteral("address line 3"), {&r.address3, 32}},
        {QStringLiteral("the town or county"), {&r.town, 32}},
        {QStringLiteral("the bank reference"), {&r.bankReference, 18}},
    };
    for (const auto &[what, value] : checks)
        if (const QString p = TooLong(what, *value.first, value.second); !p.isEmpty())
            return p;
    // The postcode is optional; a given one is tested upper-cased.
    if (!r.postcode.isEmpty() && !IsUkPostcode(r.postcode.toUpper()))
        return QStringLiteral("the postcode \"%1\" is not a UK postcode").arg(r.postcode);
    if (r.declarationFrom.isValid() && r.declarationFrom < SchemeStart())
        return QStringLiteral("the declaration date is before 6 April 2000");
    return {};
}

} // namespace

// The name shown for a field; empty for a value not in the table.
QString ImportFieldName(ImportField field)
{
    for (const FieldInfoRow &r : kFields)
        if (r.field == field)
            return QString::fromLatin1(r.name);
    return {};
}

std::vector<ImportField> AllImportFields()
{
    std::vector<ImportField> out;
    for (const FieldInfoRow &r : kFields)
        out.push_back(r.field);
    return out;
}

// Fields are stored as their keys joined by tabs, in column order, beside the headings key of the
// file they were made for.
void SaveImportMapping(Database &db, const ImportMapping &mapping, const QStringList &headings)
{
    QStringList keys;
    for (ImportField f : mapping.columns)
        keys << KeyOf(f);
    // The delete and the insert run in one transaction, so a name saved again, in any case,
    // replaces the old mapping rather than adding a second one.
    Transaction t(db);
    db.exec(QStringLiteral("DELETE FROM [Import Mappings] WHERE [Name] = ? COLLATE NOCASE"), {mapping.name});
    db.exec(QStringLiteral("INSERT INTO [Import Mappings] ([Name], [Headings], [Fields]) VALUES (?, ?, ?)"),
            {mapping.name, HeadingsKey(headings), keys.join(u'\t')});
    t.commit();
}

QStringList ImportMappingNames(Database &db)
{
    QStringList out;
    QSqlQuery q = db.exec(QStringLiteral("SELECT [Name] FROM [Import Mappings] ORDER BY [Name] COLLATE NOCASE"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// The name is matched without regard to case, and the returned name is the one stored. Columns are
// rebuilt in position order, one field per tab-separated key.
std::optional<ImportMapping> LoadImportMapping(Database &db, const QString &name)
{
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT [Name], [Fields] FROM [Import Mappings] WHERE [Name] = ? COLLATE NOCASE"),
                {name});
    if (!q.next())
        return std::nullopt;
    ImportMapping m;
    m.name = q.value(0).toString();
    for (const QString &key : q.value(1).toString().split(u'\t'))
        m.columns.push_back(FieldOfKey(key));
    return m;
}

// Among the mappings saved with the same headings key, the one with the highest rowid is used; it
// is then loaded by its name.
std::optional<ImportMapping> MappingForHeadings(Database &db, const QStringList &headings)
{
    const QVariant name =
        db.scalar(QStringLiteral(
                      "SELECT [Name] FROM [Import Mappings] WHERE [Headings] = ? ORDER BY rowid DESC LIMIT 1"),
                  {HeadingsKey(headings)});
    if (name.isNull())
        return std::nullopt;
    return LoadImportMapping(db, name.toString());
}

// How many rows of the preview ended with the given action.
int ImportPreview::count(ImportAction action) const
{
    int n = 0;
    for (const ImportRow &r : rows)
        n += r.action == action ? 1 : 0;
    return n;
}

ImportPreview PreviewImport(Database &db, const ImportTable &table, const ImportMapping &mapping,
                            const QString &filePath, const QDate &today, const QString &defaultFund)
{
    ImportPreview out;
    // One read of the register for the whole preview (never committed: it writes nothing).
    Transaction read(db);
    out.fileName = filePath;
    // No file path gives no hash.
    out.sha256 = filePath.isEmpty() ? QString() : FileSha256(filePath);
    out.source = mapping.name;
    std::set<QString> funds;
    {
        // Fund names are kept lower-cased so the fund check below ignores case.
        QSqlQuery q = db.exec(QStringLiteral("SELECT [Fund Name] FROM [Funds]"));
        while (q.next())
            funds.insert(q.value(0).toString().toLower());
    }
    const auto has = [&](ImportField f) {
        return std::find(mapping.columns.begin(), mapping.columns.end(), f) != mapping.columns.end();
    };
    // Rows carry donations only when the mapping has a date, amount or credit column; otherwise
    // every row is a donor row.
    const bool donations = has(ImportField::Date) || has(ImportField::Amount) || has(ImportField::Credit);
    // A line is a likely repeat only of an earlier import from the same source.
    const bool sourceSeen =
        db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM [Imports] WHERE [Source] = ? COLLATE NOCASE AND "
                                 "[State] = 'imported')"),
                  {mapping.name})
            .toBool();
    // Prepared once and bound per row: it looks for a donation of this donor, date and amount that
    // came in through an import still marked imported from the same source.
    QSqlQuery repeat = db.prepare(QStringLiteral(
        "SELECT 1 FROM [Donations] d JOIN [Import Rows] r ON r.[Table] = 'Donations' AND r.[Row] = d.[Donation "
        "Number] JOIN [Imports] i ON i.[Import Number] = r.[Import Number] AND i.[State] = 'imported' AND "
        "i.[Source] = ? COLLATE NOCASE WHERE d.[Donor Number] = ? AND d.[Date] = ? AND d.[Amount] = ? LIMIT 1"));

    for (size_t i = 0; i < table.rows.size(); ++i) {
        const QStringList &cells = table.rows[i];
        ImportRow r;
        r.line = table.headingRow + 2 + int(i); // the headings stand on line headingRow + 1
        QString number, date, amount, credit, debit;
        // Stops at the shorter of the mapping and the row: extra cells are ignored, and missing
        // ones leave their fields empty.
        for (size_t c = 0; c < mapping.columns.size() && c < size_t(cells.size()); ++c) {
            const QString v = cells[qsizetype(c)].trimmed();
            switch (mapping.columns[c]) {
            case ImportField::Ignore: break;
            case ImportField::DonorNumber: number = v; break;
            case ImportField::BankReference: r.bankReference = v; break;
            case ImportField::Title: r.title = v; break;
            case ImportField::FirstNames: r.firstNames = v; break;
            case ImportField::Surname: r.surname = v; break;
            case ImportField::AddressLine1: r.address1 = v; break;
            case ImportField::AddressLine2: r.address2 = v; break;
            case ImportField::AddressLine3: r.address3 = v; break;
            case ImportField::Town: r.town = v; break;
            // Upper-cased here, so the postcode checks and the donor that is written both use the
            // upper-case form.
            case ImportField::Postcode: r.postcode = v.toUpper(); break;
            case ImportField::DeclarationFrom:
                if (!v.isEmpty()) {
                    r.declarationFrom = ParseImportDate(v).value_or(QDate());
                    if (!r.declarationFrom.isValid()) {
                        // The reason is recorded but reading carries on; the row then fails before
                        // any other check.
                        r.why = QStringLiteral("the declaration date \"%1\" is not a date").arg(v.left(40));
                    }
                }
                break;
            case ImportField::Date: date = v; break;
            case ImportField::Amount: amount = v; break;
            case ImportField::Credit: credit = v; break;
            case ImportField::Debit: debit = v; break;
            case ImportField::Reference: r.reference = v; break;
            case ImportField::Fund: r.fund = v; break;
            }
        }
        // Records the action and any reason, then adds the row. Repeat and ChooseDonor rows start
        // excluded, and every other row starts included.
        const auto finish = [&](ImportAction a, const QString &why = {}) {
            r.action = a;
            if (!why.isEmpty())
                r.why = why;
            r.include = a != ImportAction::Repeat && a != ImportAction::ChooseDonor;
            out.rows.push_back(r);
        };
        if (!r.why.isEmpty()) {
            finish(ImportAction::Failing);
            continue;
        }

        if (donations) {
            // The amount: a signed amount, or money in and out in two columns.
            std::optional<Money> value;
            // An amount column wins over a credit column; the debit column is looked at only when
            // both are empty.
            const QString given = !amount.isEmpty() ? amount : !credit.isEmpty() ? credit : QString();
            if (!given.isEmpty()) {
                value = ParseImportAmount(given);
                if (!value) {
                    finish(ImportAction::Failing, QStringLiteral("\"%1\" is not an amount").arg(given.left(40)));
                    continue;
                }
            } else if (!debit.isEmpty()) {
                // A debit with no amount or credit is skipped, not failed.
                finish(ImportAction::Skipped, QStringLiteral("a debit (money out)"));
                continue;
            }
            if (!value || value->isZero()) {
                finish(ImportAction::Skipped, QStringLiteral("no amount"));
                continue;
            }
            // A negative signed amount is treated as money out as well.
            if (*value < Money()) {
                finish(ImportAction::Skipped, QStringLiteral("a debit (money out)"));
                continue;
            }
            const std::optional<QDate> d = ParseImportDate(date);
            if (!d) {
                finish(ImportAction::Failing, date.isEmpty()
                                                  ? QStringLiteral("no date")
                                                  : QStringLiteral("\"%1\" is not a date").arg(date.left(40)));
                continue;
            }
            // Checked against the today passed in, and then against the scheme's start.
            if (*d > today) {
                finish(ImportAction::Failing, QStringLiteral("the date is in the future"));
                continue;
            }
            if (*d < SchemeStart()) {
                finish(ImportAction::Failing, QStringLiteral("the date is before 6 April 2000"));
                continue;
            }
            // An empty fund takes the default fund, which must exist like any other fund.
            if (r.fund.isEmpty())
                r.fund = defaultFund;
            if (!funds.count(r.fund.toLower())) {
                finish(ImportAction::Failing,
                       QStringLiteral("there is no fund \"%1\": add it in Funds first").arg(r.fund.left(40)));
                continue;
            }
            if (r.reference.size() > 12)
                r.reference = r.reference.left(12); // the reference column holds 12 characters
            r.hasDonation = true;
            r.date = *d;
            r.amount = *value;
        }

        // Donor rows and donation rows both go through matching; by now a donation row's values
        // are already set on r.
        const std::vector<qint32> matches = MatchDonors(db, r, number);
        // A number that is given but not found fails the row, even when the bank reference or the
        // name would have matched.
        if (!number.isEmpty() && matches.empty()) {
            finish(ImportAction::Failing, QStringLiteral("there is no donor number %1").arg(number.left(12)));
            continue;
        }
        if (matches.size() == 1) {
            r.donor = matches.front();
            // A donor row whose donor already exists adds nothing.
            if (!r.hasDonation) {
                finish(ImportAction::Skipped, QStringLiteral("the donor is in the register already"));
                continue;
            }
            bool seen = false;
            // Asked only when this source has an import still marked imported. The query is
            // finished each time so the prepared statement can be bound again.
            if (sourceSeen) {
                db.run(repeat, {out.source, r.donor, DateToDb(r.date), r.amount.toDb()});
                seen = repeat.next();
                repeat.finish();
            }
            if (seen) {
                finish(ImportAction::Repeat, QStringLiteral("the same amount on the same day for this donor was "
                                                            "imported from this source before"));
                continue;
            }
            finish(ImportAction::AddDonation);
            continue;
        }
        // Several matches: r.matches keeps them for the user to choose from, and the row waits,
        // excluded.
        if (matches.size() > 1) {
            r.matches = matches;
            finish(ImportAction::ChooseDonor,
                   QStringLiteral("%1 donors match: choose one, or a new donor").arg(matches.size()));
            continue;
        }
        // No donor matches: a new one, if the row names one well enough.
        if (const QString p = DonorProblem(r); !p.isEmpty()) {
            // A donation row with no surname can still go to an existing donor that the user
            // picks; every other problem fails the row.
            finish(r.hasDonation && r.surname.isEmpty() ? ImportAction::ChooseDonor : ImportAction::Failing,
                   r.hasDonation && r.surname.isEmpty() ? QStringLiteral("no donor matches: choose one") : p);
            continue;
        }
        // Nothing matched and nothing is wrong: the row becomes a new donor, with its donation
        // when it has one.
        finish(r.hasDonation ? ImportAction::AddDonorAndDonation : ImportAction::AddDonor);
    }
    return out;
}

// Settles a row for a chosen donor, or for a new one when donor is 0, and includes it. Only a
// ChooseDonor row changes its action; a Repeat row keeps its action and is now written too.
void ChooseImportDonor(ImportRow &row, qint32 donor)
{
    row.donor = donor;
    row.matches.clear();
    row.include = true;
    if (row.action == ImportAction::ChooseDonor)
        row.action = donor ? ImportAction::AddDonation
                           : (row.hasDonation ? ImportAction::AddDonorAndDonation : ImportAction::AddDonor);
    // A new donor needs a surname, so a row without one gets "Unknown".
    if (!donor && row.surname.isEmpty())
        row.surname = QStringLiteral("Unknown");
}

// Writes every included row whose action adds something, in one transaction that also records the
// import and links each new row to it; Failing, Skipped and excluded rows are passed over.
ImportDone RunImport(Database &db, const ImportPreview &preview, const QDateTime &at)
{
    ImportDone done;
    Transaction t(db);
    // The import number is one past the highest, or 1 when there has been no import.
    done.number = db.scalar(QStringLiteral("SELECT coalesce(max([Import Number]), 0) + 1 FROM [Imports]")).toInt();
    // The file name and source are cut to 255 and 64 characters.
    db.exec(QStringLiteral("INSERT INTO [Imports] ([Import Number], [File Name], [SHA-256], [Source], [At], [State]) "
                           "VALUES (?, ?, ?, ?, ?, 'imported')"),
            {done.number, preview.fileName.left(255), preview.sha256, preview.source.left(64),
             at.toString(Qt::ISODate)});
    QSqlQuery link =
        db.prepare(QStringLiteral("INSERT INTO [Import Rows] ([Import Number], [Table], [Row]) VALUES (?, ?, ?)"));
    QSqlQuery donor = db.prepare(QStringLiteral(
        "INSERT INTO [Donors] ([Donor Number], [Title], [Surname], [First Names], [Address Line 1], [Address Line 2], "
        "[Address Line 3], [Town or County], [PostCode], [One Off?], [Declaration?], [Declaration date], "
        "[Declaration From], [Declaration To], [Outside UK?], [Bank Reference]) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, 0, ?)"));
    QSqlQuery donation = db.prepare(QStringLiteral(
        "INSERT INTO [Donations] ([Donation Number], [Donor Number], [Date], [Tax Year], [Reference], [Fund], "
        "[Amount], [Tax Recoverable], [Claimed?], [Acknowledged?]) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0)"));
    // Both numbers are taken once inside the transaction and then counted up here, one for each
    // donor or donation added.
    qint32 nextDonor = NextDonorNumber(db);
    qint32 nextDonation = NextDonationNumber(db);
    // An empty text is written as no value rather than as an empty string.
    const auto text = [](const QString &v) { return v.isEmpty() ? QVariant() : QVariant(v); };
    // For 5 rows half is 2, so the KillPoint call comes before the third row; with no rows it
    // never comes.
    const size_t half = preview.rows.size() / 2;
    for (size_t i = 0; i < preview.rows.size(); ++i) {
        if (i == half)
            KillPoint("import-half-written");
        const ImportRow &r = preview.rows[i];
        const bool adds = r.action == ImportAction::AddDonor || r.action == ImportAction::AddDonation ||
                          r.action == ImportAction::AddDonorAndDonation || r.action == ImportAction::Repeat;
        if (!adds || !r.include)
            continue;
        qint32 who = r.donor;
        // A row that adds a donor uses the next free number, while an AddDonation or Repeat row
        // uses the donor it was matched with.
        if (r.action == ImportAction::AddDonor || r.action == ImportAction::AddDonorAndDonation) {
            who = nextDonor++;
            const bool declared = r.declarationFrom.isValid();
            // The declaration date and the declaration start are both declarationFrom, and the end
            // is the open-ended date even without a declaration; One Off and Outside UK are
            // written as 0.
            db.run(donor, {who, text(r.title), r.surname, text(r.firstNames), text(r.address1), text(r.address2),
                           text(r.address3), text(r.town), text(r.postcode), YesNo(declared),
                           declared ? DateToDb(r.declarationFrom) : QVariant(),
                           declared ? DateToDb(r.declarationFrom) : QVariant(), DateToDb(OpenEndedDate()),
                           text(r.bankReference)});
            db.run(link, {done.number, QStringLiteral("Donors"), who});
            ++done.donors;
        }
        if (r.hasDonation) {
            const qint32 n = nextDonation++;
            // The donor row is written before this, so a donor added from the same row is already
            // in the register when its tax is worked out.
            const Money tax = TaxForDonation(db, who, r.date, r.amount);
            db.run(donation, {n, who, DateToDb(r.date), TaxYearOf(r.date), text(r.reference), r.fund, r.amount.toDb(),
                              tax.toDb()});
            db.run(link, {done.number, QStringLiteral("Donations"), n});
            ++done.donations;
        }
    }
    // The counts are stored on the import row once all rows are written.
    db.exec(QStringLiteral("UPDATE [Imports] SET [Donors] = ?, [Donations] = ? WHERE [Import Number] = ?"),
            {done.donors, done.donations, done.number});
    KillPoint("import-before-commit");
    t.commit();
    return done;
}

std::vector<ImportRecord> LoadImports(Database &db)
{
    std::vector<ImportRecord> out;
    QSqlQuery q = db.exec(QStringLiteral("SELECT [Import Number], [File Name], [SHA-256], [Source], [At], [State], "
                                         "[Donors], [Donations] FROM [Imports] ORDER BY [Import Number]"));
    while (q.next())
        out.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                       q.value(4).toString(), q.value(5).toString(), q.value(6).toInt(), q.value(7).toInt()});
    return out;
}

// Empty when the import can be undone; otherwise the reason, as a full sentence for the user.
QString UndoImportBlocker(Database &db, qint32 number)
{
    const QVariant state =
        db.scalar(QStringLiteral("SELECT [State] FROM [Imports] WHERE [Import Number] = ?"), {number});
    if (state.isNull())
        return QStringLiteral("There is no import %1.").arg(number);
    if (state.toString() != QLatin1String("imported"))
        return QStringLiteral("Import %1 was undone already.").arg(number);
    // Counts the import's donations that are flagged as claimed or belong to a claim that is not
    // in the withdrawn state.
    const qint64 claimed =
        db.scalar(QStringLiteral("SELECT count(*) FROM [Donations] d JOIN [Import Rows] r ON r.[Table] = 'Donations' "
                                 "AND r.[Row] = d.[Donation Number] WHERE r.[Import Number] = ? AND (d.[Claimed?] <> 0 "
                                 "OR EXISTS (SELECT 1 FROM [Claims] c WHERE c.[Claim Number] = d.[Claim Number] AND "
                                 "c.[State] <> ?))"),
                  {number, ClaimState::Withdrawn})
            .toLongLong();
    if (claimed > 0)
        return QStringLiteral("Import %1 cannot be undone: %2 of its donations %3 in a tax claim. Undo the claim's "
                              "reconciliation first, or leave the import as it is.")
            .arg(number)
            .arg(claimed)
            .arg(claimed == 1 ? QStringLiteral("is") : QStringLiteral("are"));
    // Counts donations of donors this import added that were not themselves added by this import.
    const qint64 others =
        db.scalar(QStringLiteral(
                      "SELECT count(*) FROM [Donations] d JOIN [Import Rows] r ON r.[Table] = 'Donors' AND r.[Row] = "
                      "d.[Donor Number] WHERE r.[Import Number] = ? AND NOT EXISTS (SELECT 1 FROM [Import Rows] x "
                      "WHERE x.[Import Number] = r.[Import Number] AND x.[Table] = 'Donations' AND x.[Row] = "
                      "d.[Donation Number])"),
                  {number})
            .toLongLong();
    if (others > 0)
        return QStringLiteral("Import %1 cannot be undone: donors it added have %2 donations entered since. Delete "
                              "those donations first, or leave the import as it is.")
            .arg(number)
            .arg(others);
    return {};
}

void UndoImport(Database &db, qint32 number)
{
    // The check runs in the same transaction as the deletes; a reason from it becomes a
    // QuillError, and nothing is deleted.
    Transaction t(db);
    if (const QString why = UndoImportBlocker(db, number); !why.isEmpty())
        throw QuillError(why);
    // Donations go first, so no donation of an added donor is left when the donors are deleted;
    // the blocker has already made sure all such donations came from this import.
    db.exec(QStringLiteral("DELETE FROM [Donations] WHERE [Donation Number] IN (SELECT [Row] FROM [Import Rows] WHERE "
                           "[Import Number] = ? AND [Table] = 'Donations')"),
            {number});
    db.exec(QStringLiteral("DELETE FROM [Donors] WHERE [Donor Number] IN (SELECT [Row] FROM [Import Rows] WHERE "
                           "[Import Number] = ? AND [Table] = 'Donors')"),
            {number});
    // The import row and its links stay, marked undone, so the same import cannot be undone twice.
    db.exec(QStringLiteral("UPDATE [Imports] SET [State] = 'undone' WHERE [Import Number] = ?"), {number});
    t.commit();
}

void WriteFailingRows(const ImportPreview &preview, const ImportTable &table, const QString &path)
{
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failure leaves
    // any earlier file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw QuillError(QStringLiteral("The failing rows could not be saved to %1: check that the folder can be "
                                        "written to, then try again.")
                             .arg(path),
                         f.errorString());
    f.write("\xEF\xBB\xBF");
    CsvWriter w(&f);
    // The file's own headings come first, then a Problem column for the reason.
    for (const QString &h : table.headings)
        w.WriteCsvField(h, true);
    w.WriteCsvField(QStringLiteral("Problem"), false);
    for (const ImportRow &r : preview.rows) {
        if (r.action != ImportAction::Failing)
            continue;
        const size_t i = size_t(r.line - table.headingRow - 2);
        if (i >= table.rows.size())
            continue;
        for (const QString &cell : table.rows[i])
            w.WriteCsvField(cell, true);
        w.WriteCsvField(r.why, false);
    }
    // A failed write or commit throws with the file's error text.
    if (!w.ok() || !f.commit())
        throw QuillError(QStringLiteral("The failing rows could not be saved to %1: check that the disk has room, then "
                                        "try again.")
                             .arg(path),
                         f.errorString());
}

} // namespace quill
