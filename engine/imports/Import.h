#pragma once
#include "engine/core/Money.h"
#include "engine/imports/ImportFile.h"
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace quill {

class Database;

// Donors and donations brought in from a table read from a file (ImportFile.h): each column
// mapped to a field, each row matched to a donor and checked as the windows check what is typed,
// shown before anything is written, then written in one transaction as one import that can be
// undone while none of its donations is claimed.

enum class ImportField {
    Ignore,
    DonorNumber,
    BankReference, // the reference a donor's bank payments carry
    Title,
    FirstNames,
    Surname,
    AddressLine1,
    AddressLine2,
    AddressLine3,
    Town,
    Postcode,
    DeclarationFrom, // a continuing declaration from this date (the donor is then a Gift Aid donor)
    Date,            // of the donation
    Amount,          // a signed amount: a debit is negative
    Credit,          // a bank statement's money in
    Debit,           // and money out
    Reference,       // the donation's reference
    Fund,
};
// As the mapping lists show them: "Donor number", "Bank reference", ... "(ignore)".
QString ImportFieldName(ImportField field);
std::vector<ImportField> AllImportFields();

// One field per column of the table, in the table's order; a name to keep it under.
struct ImportMapping {
    QString name;
    std::vector<ImportField> columns;
};

// The mappings kept in [Import Mappings], each with the headings of the file it was made for.
void SaveImportMapping(Database &db, const ImportMapping &mapping, const QStringList &headings);
QStringList ImportMappingNames(Database &db);
std::optional<ImportMapping> LoadImportMapping(Database &db, const QString &name);
// The mapping kept for a file with these headings (compared without regard to case or blanks).
std::optional<ImportMapping> MappingForHeadings(Database &db, const QStringList &headings);

enum class ImportAction {
    AddDonor,            // a new donor, no donation
    AddDonation,         // a donation of a donor in the register
    AddDonorAndDonation, // a new donor and their donation
    ChooseDonor,         // no donor, or more than one, matches: the user picks one or a new donor
    Repeat,              // likely already imported: left out unless chosen
    Skipped,             // a debit or a line of nothing: never imported
    Failing,             // fails a check: never imported
};

struct ImportRow {
    int line = 0; // the row's line in the file, from 1
    ImportAction action = ImportAction::Failing;
    QString why;                 // for Skipped, Failing, ChooseDonor and Repeat, in plain words
    qint32 donor = 0;            // the donor matched or chosen; 0 for a new donor
    std::vector<qint32> matches; // the donors that matched, when more than one did
    bool include = true;         // a Repeat or ChooseDonor row is left out until chosen
    // The donor's fields as the row gives them (a new donor is made of them).
    QString title, firstNames, surname, address1, address2, address3, town, postcode, bankReference;
    QDate declarationFrom;
    // The donation, if the row has one.
    bool hasDonation = false;
    QDate date;
    Money amount;
    QString reference, fund;
};

struct ImportPreview {
    QString fileName, sha256, source; // the source: the mapping's name
    std::vector<ImportRow> rows;
    int count(ImportAction action) const;
};

// Reads every row of `table` through `mapping` and says what importing would do with it;
// writes nothing. `today` bounds donation dates as the windows do.
ImportPreview PreviewImport(Database &db, const ImportTable &table, const ImportMapping &mapping,
                            const QString &filePath, const QDate &today, const QString &defaultFund);

// A ChooseDonor row given a donor (0: a new donor made of the row), then included.
void ChooseImportDonor(ImportRow &row, qint32 donor);

struct ImportDone {
    qint32 number = 0; // [Import Number]
    int donors = 0, donations = 0;
};
// Writes the rows to add (and the chosen ones) in one transaction with the import's record:
// all of them or none. Tax is worked out as for a donation typed in.
ImportDone RunImport(Database &db, const ImportPreview &preview, const QDateTime &at);

struct ImportRecord {
    qint32 number = 0;
    QString fileName, sha256, source, at, state;
    int donors = 0, donations = 0;
};
std::vector<ImportRecord> LoadImports(Database &db);

// Why the import cannot be undone (a donation of it is claimed or in a claim not withdrawn, or a
// donor of it has donations from elsewhere), in plain words; empty when it can.
QString UndoImportBlocker(Database &db, qint32 number);
// Removes exactly the donations and donors the import added, in one transaction; the record stays,
// marked undone. QuillError with the blocker's words when it cannot.
void UndoImport(Database &db, qint32 number);

// The failing rows as a CSV file of the table's own columns with a last column "Problem", to
// correct and import again.
void WriteFailingRows(const ImportPreview &preview, const ImportTable &table, const QString &path);

} // namespace quill
