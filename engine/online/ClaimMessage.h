#pragma once
#include "engine/claims/ScheduleChecks.h"
#include "engine/core/Seams.h"
#include "engine/online/OnlineSettings.h"
#include <QByteArray>
#include <QDate>
#include <QString>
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

struct ClaimMessageInput {
    OnlineSettings settings;
    QString charityName;
    QString taxReference; // the charity's reference with the authority (CHARID)
    Credentials credentials;
    QDate periodEnd;               // the claim's last day
    QDate earliest;                // the earliest gift in the claim
    std::vector<ScheduleRow> rows; // checked and mended as for the schedule
    QString productVersion;
};

// The submit message, with the IRmark in place. Nothing of it is indented, so the mark is that
// of the body as sent.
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
