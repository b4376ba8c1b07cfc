#pragma once
#include <QDate>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

class QIODevice;

namespace quill {

class Database;
struct Session;

// The first letter of every space-separated word, in capitals, joined by single spaces.
QString Initials(const QString &text);

// Surname + ", " + Title + " " + initials of the first names.
QString FormatDonorName(const QString &title, const QString &surname, const QString &firstNames);
QString FormatDonorName(const QSqlRecord &row);

// Address lines that are not empty, each followed by ", ", then town, two spaces, postcode.
QString FormatAddress(const QString &line1, const QString &line2, const QString &line3, const QString &town,
                      const QString &postcode);
QString FormatAddress(const QSqlRecord &row);

// The donor's formatted name, or the empty text when there is no such donor.
QString DonorDisplayName(Database &db, qint32 donor);

// The one-line donor entry of every donor list, with the donor number as item data.
struct DonorListLine {
    QString text;
    qint32 donorNumber = 0;
};
enum DonorListMode : int { OneOffDonorsOnly = 1, AllButOneOffDonors = 2, AllDonors = 3 };
// Lines in the list's order: by surname and first names when sortOrder is "Surname",
// otherwise by donor number.
std::vector<DonorListLine> DonorListLines(Database &db, int mode, const QString &sortOrder);
QString DonorListText(qint32 number, bool oneOff, bool declaration, const QString &name, const QString &address);

// The donor whose surname begins with surname and whose postcode begins with postcode
// (without regard to case; a "%" or "_" typed is taken literally). Several: the lowest
// number. None, or both texts empty: -1.
qint32 FindDonors(Database &db, const QString &surname, const QString &postcode);

// The lookup half of CheckFund: the stored spelling of a fund, or nothing when unknown
// (the caller then opens the funds window).
std::optional<QString> LookupFund(Database &db, const QString &fund);

// Checks a typed date: empty is false without a message; unreadable, before 6 April 2000,
// or after the current date each give their message (OK, exclamation icon, the title).
bool ValidateDate(Session &s, const QString &text, const QString &title);

// A readable date rewritten in DefaultDateFormat; anything else unchanged.
QString FormatDateText(const Session &s, const QString &text);

// Trimmed; the first character and every character after a space in capitals.
QString CapitaliseWords(const QString &text);

// A mail-merge data file: every field quoted, a quote inside a value doubled,
// lines ending CR LF, written in UTF-8. Dates in the short form dd/mm/yyyy;
// a value with no value gives "".
class CsvWriter {
public:
    explicit CsvWriter(QIODevice *device) : m_device(device) {}
    void WriteCsvField(const QVariant &value, bool more);
    bool ok() const { return m_ok; }
    static QByteArray Field(const QVariant &value);

private:
    QIODevice *m_device;
    bool m_ok = true;
};

} // namespace quill
