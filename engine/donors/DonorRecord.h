#pragma once
#include <QDate>
#include <QString>
#include <array>
#include <optional>

namespace quill {

class Database;
struct Session;

enum class DeclarationKind { None, OneOff, Continuing };

// One [Donors] row as plain values.
struct DonorRecord {
    enum Text { Title, Surname, FirstNames, Salutation, Address1, Address2, Address3, Town, PostCode, TextCount };
    qint32 number = 0;
    std::array<QString, TextCount> text;
    std::array<bool, TextCount> isNull{}; // the stored field has no value
    bool oneOff = false;
    bool declaration = false;
    QDate declarationDate, from, to;
    bool outsideUK = false; // lives abroad: no UK postcode to give

    DeclarationKind kind() const
    {
        return oneOff ? DeclarationKind::OneOff : declaration ? DeclarationKind::Continuing : DeclarationKind::None;
    }
};

std::optional<DonorRecord> LoadDonor(Database &db, qint32 number);

// What the donor form's boxes hold when a button is pressed.
struct DonorForm {
    bool inserting = true;
    QString reference;
    std::array<QString, DonorRecord::TextCount> text;
    DeclarationKind kind = DeclarationKind::None;
    QString declarationDate, startDate, endDate;
    bool outsideUK = false;
};

// A declaration kind chosen in the donor form. A new donor may take any; an existing one-off
// donor cannot become "none", nor a donor with a continuing declaration one-off: the form then
// shows the refusal (OK, exclamation, the title) and goes back to the kind kept.
struct KindChange {
    bool allowed = true;
    DeclarationKind kept = DeclarationKind::None; // the kind shown again when refused
    QString refusal;
};
// stored is the donor being edited, null when inserting.
KindChange DeclarationKindChange(const DonorRecord *stored, DeclarationKind chosen);

// The start date the form proposes for a new continuing declaration: the scheme's first day,
// as d/m/yyyy.
QString DeclarationStartText();

// A reference a new donor may take: a whole number from 1 to 2147483647 that no donor has.
// Each refusal is a message (OK, exclamation, the title). number receives the value.
bool ValidReference(Session &s, const QString &text, const QString &title, qint32 *number = nullptr);

// The declaration dates of a continuing declaration: each must read as a date (the end may be
// empty) and is rewritten in DefaultDateFormat. True at once for the other kinds.
bool CheckDateFields(Session &s, DonorForm &form, const QString &title);

// Title, names, address, town, postcode and the three dates all empty (reference and
// salutation are not looked at).
bool FormEmpty(const DonorForm &form);

// A text box differs from its stored field (exactly; a field without value equals any box),
// or the kind or the "lives outside the UK" flag differs from the stored one. The dates are not
// compared.
bool DonorChanged(const DonorRecord &stored, const DonorForm &form);

// Save of the donor form: the surname and postcode checks, the dates, the reference (again,
// so two donors never share a number), the cover of a one-off donor's donations when it
// becomes continuing, the donor row and the re-pricing of the donor's donations when the
// declaration changed. stored is the donor being edited, null when inserting. Returns the
// number stored, or nothing when a check or the user stopped it (then nothing is stored).
std::optional<qint32> SaveDonor(Session &s, DonorForm &form, qint32 proposed, const DonorRecord *stored,
                                const QString &title);

} // namespace quill
