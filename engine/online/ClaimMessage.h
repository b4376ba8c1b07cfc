#pragma once
#include "engine/claims/ScheduleChecks.h"
#include "engine/core/Money.h"
#include "engine/core/Seams.h"
#include "engine/online/OnlineSettings.h"
#include <QByteArray>
#include <QDate>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace quill {

// The claim as the tax authority's online service takes it: a GovTalk message (class
// HMRC-CHAR-CLM) around the R68 claim, one GAD line per row of the schedule, marked with its
// IRmark and checked against the authority's schemas before it is sent.

namespace GovTalk {
inline const QString EnvelopeNs = QStringLiteral("http://www.govtalk.gov.uk/CM/envelope");
inline const QString R68Ns = QStringLiteral("http://www.govtalk.gov.uk/taxation/charities/r68/2");
inline const QString ClaimClass = QStringLiteral("HMRC-CHAR-CLM");
// The schema files the message is checked against, as the authority publishes them.
inline const QString EnvelopeSchema = QStringLiteral("envelope-v2-0-HMRC.xsd");
inline const QString R68Schema = QStringLiteral("r68-v2-0.xsd");
inline const QString SignatureSchema = QStringLiteral("xmldsig-core-schema.xsd");
} // namespace GovTalk

// Top-ups on small donations (cash and contactless gifts of the Gift Aid Small Donations
// Scheme), as the claim's GASDS element carries them.
//
// A year is named as everywhere in the program: by the 5 April that ends the tax year (2025 is
// the year 6 April 2024 to 5 April 2025). The authority's message names it the same way: its
// schedule for community buildings heads the column "Tax year ending 5 April" (the example row
// "2014" is 2013-14), and its published guidance on that schedule asks for "the end of the tax
// year date for which you're claiming".
//
// The amount is the small donations the top-up is claimed on, not the top-up: the same schedule
// heads it "Amount of donations received in tax year", warns not to enter more than the
// scheme's limit on donations (5,000 pounds before 6 April 2016, 8,000 from then), and the
// guidance asks for "the amount of all small donations ... collected in each community
// building"; the authority works the top-up out from it.
struct GasdsAmount {
    int year = 0;
    Money amount;
};
struct GasdsBuilding {
    QString name;                    // up to 160 characters; longer is cut
    QString address;                 // the first line, up to 40 characters; longer is cut
    QString postcode;                // a UK postcode, as the schemas take it
    std::vector<GasdsAmount> claims; // one to three years
};
struct GasdsSection {
    bool connected = false;                             // the charity is connected with others, who share its limit
    std::vector<std::pair<QString, QString>> charities; // name, tax reference; written only when connected
    std::vector<GasdsAmount> years;                     // collected outside community buildings: up to three years
    std::vector<GasdsBuilding> buildings;
    Money adjustment; // top-ups over-claimed before, taken off this claim; zero: none
};

struct ClaimMessageInput {
    OnlineSettings settings;
    QString charityName;
    QString taxReference; // the charity's reference with the authority (CHARID)
    Credentials credentials;
    QDate periodEnd;               // the claim's last day
    QDate earliest;                // the earliest gift in the claim
    std::vector<ScheduleRow> rows; // checked and mended as for the schedule
    QString productVersion;
    std::optional<GasdsSection> gasds; // none: the claim carries no top-ups
};

// The most years a claim's top-ups name, outside community buildings and in each building.
constexpr int kGasdsMaxYears = 3;

// The submit message, with the IRmark in place. Nothing of it is indented, so the mark is that
// of the body as sent. Top-ups over more than kGasdsMaxYears years (outside the buildings, or in
// one building) cannot be put in one claim: QuillError saying so, and no message.
QByteArray BuildClaimMessage(const ClaimMessageInput &input);

// The IRmark of a message: its Body without the IRmark element, in inclusive canonical XML 1.0
// (the Body keeping the namespace it inherits), SHA-1, Base64. Empty, with `error` set, when
// the message cannot be read.
QString IRmarkOf(const QByteArray &message, QString *error = nullptr);
// The digest of a whole document in canonical form (the authority publishes some to check by).
QString CanonicalDigest(const QByteArray &document, QString *error = nullptr);

// A place where a message breaks the authority's schemas: the schema's own words, the line, and
// the GAD line it falls in (its index among the message's GAD lines), or -1 outside them.
struct SchemaFinding {
    int line = 0;
    int gadIndex = -1;
    QString text;
};
struct SchemaCheck {
    bool schemasRead = false;            // false: the schemas could not be read (see `error`)
    QString error;                       // why the schemas or the message could not be read
    std::vector<SchemaFinding> findings; // empty: the message is valid
};
// Checks the message against the envelope and claim schemas in `schemaFolder` (the body is
// checked by the claim schema through the envelope's open Body). Safe to call from any thread.
SchemaCheck CheckClaimMessage(const QByteArray &message, const QString &schemaFolder);

// The message built, checked and marked in one reading of it (a claim of 500,000 lines is
// 90 MB): what BuildClaimMessage gives, with the schemas' verdict.
struct PreparedClaim {
    QByteArray message;
    SchemaCheck check;
};
PreparedClaim PrepareClaimMessage(const ClaimMessageInput &input, const QString &schemaFolder);

} // namespace quill
