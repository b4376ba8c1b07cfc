#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <functional>

namespace quill {

struct Session;

// Annual statements: a mail-merge data file with one line per chosen donor, giving what the
// donor gave in a tax year and the tax reclaimed on it.
namespace StatementText {
inline const QString DateSet = QStringLiteral("Date set to 5th April");
inline const QString InvalidInput = QStringLiteral("Invalid input");
inline const QString NoDate = QStringLiteral("No date set");
inline const QString NoDonors = QStringLiteral("No donors selected");
inline const QString NoDeclaration = QStringLiteral("No declaration received for ");
inline const QString NoDonations = QStringLiteral("No donations from ");
inline const QString Running = QStringLiteral("Running");
inline const QString Complete = QStringLiteral("Complete");
inline const QString DialogTitle = QStringLiteral("MailMerge Data File");
} // namespace StatementText

// The 6 April that begins the tax year containing d; 6 April 1999 for anything up to
// 5 April 2000.
QDate TaxYearStart(const QDate &d);

// What the "Tax year ended" box shows once the user leaves it, always a date in
// DefaultDateFormat: a date not on 5 April is moved to 5 April of its calendar year ("Date set
// to 5th April"); a whole number is a year (100 to 9999, or 0 to 99 as a two-digit year);
// anything else gives "Invalid input" and, like an empty box, the end of the current tax year.
QString TaxYearEndedLeft(Session &s, const QString &text);

enum class StatementOutcome {
    Refused,   // no date or no donor: said, nothing written
    Cancelled, // the file dialog was cancelled: nothing written, nothing said
    Failed,    // the file could not be written: said; whatever was there before stays
    Complete,  // the file is in place
};

// Generate Data File: the donors in list order. Asks for the file (proposing lastFile, which
// then holds the name chosen), calls running() once the work begins, and writes the header and
// one line per donor with a declaration and a non-zero total in the tax year; each donor
// skipped is named in a message. The totals come from one grouped query over the year.
StatementOutcome WriteStatements(Session &s, const QString &taxYearEndedText, const QList<qint32> &donors,
                                 QString &lastFile, const std::function<void()> &running = {});

} // namespace quill
