#pragma once
#include <QList>
#include <QString>
#include <vector>

namespace quill {

class Database;
struct Session;

// Acknowledgements: the donations not yet thanked for, a mail-merge data file for the letters
// (one line per donation), and the marking of the chosen donations as acknowledged.
namespace AcknowledgeText {
inline const QString NoneSelected = QStringLiteral("No donations selected");
inline const QString Question = QStringLiteral("Do you wish to generate data for letters?");
inline const QString Abandoned = QStringLiteral("Abandoned");
inline const QString DialogTitle = QStringLiteral("MailMerge Data File");
inline const QString ListTip = QStringLiteral("Select the donations you wish to acknowledge");
} // namespace AcknowledgeText

// The numbers of the donations not yet acknowledged (each with its donor), in the list's order:
// the order in which they were recorded.
std::vector<qint32> UnacknowledgedDonations(Database &db);

// The list line of one donation: donor name (20), "Yes  " or "No   " for the declaration, the
// date (12), reference (14), fund (30), the amount right-aligned in 12, "  Yes" or "  No" for
// claimed. Empty when the donation or its donor is no longer there.
QString AcknowledgeLine(Session &s, qint32 donation);

// Writes the mail-merge data file: the header line, then one line per donation in the order
// given. Through a temporary file put in place only once every byte is written, so a failure
// leaves whatever was there before. False with the system's reason in *why when it failed.
bool WriteAcknowledgementFile(Database &db, const QString &path, const QList<qint32> &donations, QString *why);

// The window's OK on the donations selected, in list order: asks whether to write the data
// file, writes it, and only then marks every selected donation acknowledged, all in one
// transaction. True when they were marked (the list is to be refilled); false when nothing
// was selected, the file dialog was cancelled or the file could not be written - each said
// through the prompter - and then nothing is marked.
bool AcknowledgeDonations(Session &s, const QList<qint32> &donations);

} // namespace quill
