#pragma once
#include <QDate>
#include <QString>

namespace quill {

class Database;

// A deterministic, realistic charity register made through the engine's own rules:
// UK-style names and addresses, continuing, one-off and missing declarations, basic rates
// (22 to the year ended 5 April 2008, 20 after), donations from 2000 to today with their
// tax, older years claimed, a few funds, aggregated donations and regular plans.
struct SampleOptions {
    int donors = 200;
    int donations = 2000;
    quint32 seed = 1;
    QDate today = QDate::currentDate();
    QString charityName = QStringLiteral("St Aldhelm's Church Restoration Trust");
    QString taxReference = QStringLiteral("XR12345");
};

// Fills an open database made from the template (it must hold no donors yet).
void GenerateSampleData(Database &db, const SampleOptions &options);

} // namespace quill
