#pragma once
#include <QDate>
#include <QString>

namespace quill {

struct Session;

namespace CleanUpText {
inline const QString Caption = QStringLiteral("Clean up tax recorded in database");
inline const QString Notice = QStringLiteral(
    "This operation is provided for users of version 1.2.1 and earlier to clean up the tax held in the database. It "
    "scans all donations that have not been claimed for tax and either zeroes the tax if no declaration is in force "
    "for the donor on that date, or calculates the tax if there is a valid declaration. You are strongly recommended "
    "to ensure that you have backed up your database before carrying out this operation.");
inline const QString Choose = QStringLiteral(
    "Please select which procedure(s) you wish to perform and then press OK. If you wish to do neither, press Cancel.");
// The first scan's word ends with an apostrophe, the second's does not.
inline const QString ClearAbandoned = QStringLiteral("Operation abandoned'");
inline const QString CalculateAbandoned = QStringLiteral("Operation abandoned");
QString ClearQuestion(const QString &donor, const QDate &date, const QString &dateFormat);
QString CalculateQuestion(const QString &donor, const QDate &date, const QString &dateFormat);
} // namespace CleanUpText

// Offers, donation by donation, to set the tax of an unclaimed donation to nothing where no
// declaration covers it. Yes writes at once; Cancel ends the scan, the answers given standing.
void ClearUnwarrantedTax(Session &s);

// Offers, donation by donation, to work out the tax of an unclaimed donation that has none
// although a declaration covers it, where the year's rate is known.
void CalculateMissingTax(Session &s);

} // namespace quill
