#pragma once
#include "tests/support/ScriptedPrompter.h"
#include "engine/core/Session.h"
#include <QTemporaryDir>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

namespace quill::test {

// A donation as a test sets it up: amounts as typed ("12.50"), the tax year from the date, and
// every other field as most tests want it. Name only what differs: {.number = 5, .donor = 1, ...}.
struct DonationRow {
    int number = 0;
    int donor = 0;
    QDate date;
    std::optional<int> taxYear; // [Tax Year] when a test wants other than the date's
    QString amount = QStringLiteral("0");
    QString tax = QStringLiteral("0");
    bool claimed = false;
    QDate claimedOn; // [Date Claimed]; empty when not given
    bool acknowledged = false;
    QVariant reference; // NULL unless given
    QVariant fund = QStringLiteral("General");
};

// An aggregated donation (a line of small gifts over a span of days); its tax year is that of the
// span's last day.
struct SmallDonationRow {
    int number = 0;
    QString details;
    QDate from, to;
    QString amount = QStringLiteral("0");
    QString tax = QStringLiteral("0");
    bool claimed = false;
    QDate claimedOn; // [Date Claimed]; empty when not given
    QString fund = QStringLiteral("General");
};

// A fresh working folder with quillbook.mdb copied from the real template, opened as
// the session's Db, with a scripted prompter and a clock standing on a fixed day.
class TestSession {
public:
    explicit TestSession(QDate today = QDate(2005, 3, 7));
    ~TestSession();

    Session s;
    ScriptedPrompter prompter;
    FixedClock clock;

    QString dir() const { return m_dir.path(); }
    static QString templatePath();

    // Small helpers for setting up rows.
    void addDonor(qint32 number, const QString &surname, const QString &firstNames = {}, const QString &title = {},
                  bool declaration = false, QDate from = {}, QDate to = {}, bool oneOff = false);
    void setRate(int yearEnded, int rate);
    void addDonation(const DonationRow &row);
    void addDonation(int number, int donor, QDate date, const QString &amount, const QString &tax = QStringLiteral("0"),
                     bool claimed = false);
    void addSmallDonation(const SmallDonationRow &row);
    void addSmallDonation(int number, const QString &details, QDate from, QDate to, const QString &amount,
                          const QString &tax = QStringLiteral("0"), bool claimed = false);
    // Many rows at once, for a large register: one statement, one transaction.
    void addDonations(const std::vector<DonationRow> &rows);
    void addSmallDonations(const std::vector<SmallDonationRow> &rows);

private:
    QTemporaryDir m_dir;
};

} // namespace quill::test
