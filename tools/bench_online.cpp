// The claim sent online at the size the authority's service takes at most: 500,000 GAD lines
// built into the message, marked (IRmark) and checked against the authority's schemas, beside
// libxml2 alone reading and checking the same message.
#include "tools/bench.h"
#include "engine/online/ClaimMessage.h"
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

namespace quill::bench {
namespace {

// The row count built into Claim() and named in the report.
constexpr int kLines = 500000;

QString SchemaFolder()
{
    // A non-empty QUILL_CLAIM_SCHEMAS names the schema folder; unset or empty falls back to the
    // folder relative to the source tree.
    const QByteArray given = qgetenv("QUILL_CLAIM_SCHEMAS");
    return given.isEmpty() ? QStringLiteral(QUILL_SOURCE_DIR "/../shared/reference/online-claim/xsd")
                           : QString::fromLocal8Bit(given);
}

ClaimMessageInput Claim()
{
    ClaimMessageInput in;
    in.settings.officialFirstName = QStringLiteral("Ruth");
    in.settings.officialLastName = QStringLiteral("Penrose");
    in.settings.officialPostcode = QStringLiteral("TR1 2AB");
    in.settings.officialPhone = QStringLiteral("01872 555123");
    in.settings.regulator = RegulatorCode::EnglandWales;
    in.settings.regulatorNumber = QStringLiteral("1012345");
    in.settings.vendorId = QStringLiteral("8888");
    in.settings.productName = QStringLiteral("Quillmere");
    in.charityName = QStringLiteral("St Piran's Church");
    in.taxReference = QStringLiteral("AB12345");
    in.credentials = {QStringLiteral("treasurer1"), QStringLiteral("secret")};
    in.periodEnd = QDate(2026, 4, 5);
    in.earliest = QDate(2025, 4, 6);
    in.productVersion = QStringLiteral("1.0");
    in.rows.reserve(kLines);
    for (int i = 0; i < kLines; ++i) {
        ScheduleRow r;
        // Rows 49, 99, 149 and so on (one in fifty) are aggregated plate collections with only a
        // description; the rest are named donors.
        if (i % 50 == 49) {
            r.aggregated = true;
            r.description = QStringLiteral("Plate collection %1").arg(i);
        } else {
            r.title = QStringLiteral("Mrs");
            r.firstName = QStringLiteral("Donor%1").arg(i);
            r.lastName = QStringLiteral("Surname%1").arg(i % 9973);
            r.house = QStringLiteral("%1 Long Lane").arg(i % 300 + 1);
            // Rows 0, 97, 194 and so on get the postcode "X"; the others cycle through ten
            // postcodes, e.g. row 3 gets "AB1 3CD". Aggregated rows never reach this line.
            r.postcode = i % 97 == 0 ? QStringLiteral("X") : QStringLiteral("AB1 %1CD").arg(i % 10);
        }
        // Dates cycle through 365 days from 6 April 2025, and amounts run from 100 pence upward,
        // e.g. row 123456 gives 100 + 23456 = 23556 pence.
        r.date = QDate(2025, 4, 6).addDays(i % 365);
        r.amount = Money::fromPence(100 + i % 50000);
        in.rows.push_back(r);
    }
    return in;
}

void onlineSection(Context &c)
{
    const QString schemas = SchemaFolder();
    // Only the R68 schema file is looked for; without it the section prints where it looked and
    // returns untimed.
    if (!QFileInfo::exists(QDir(schemas).filePath(GovTalk::R68Schema))) {
        QTextStream(stdout) << "\nOnline claim: skipped, the authority's schemas are not in " << schemas
                            << " (set QUILL_CLAIM_SCHEMAS)\n";
        return;
    }
    // The 500,000 rows are built once, outside any timing.
    const ClaimMessageInput input = Claim();
    QByteArray message;
    const Timed t = Alternate(
        c.runs,
        [&] {
            // The prepared message is kept, both for the baseline to check and for the size in the
            // report.
            PreparedClaim prepared = PrepareClaimMessage(input, schemas);
            message = std::move(prepared.message);
            const SchemaCheck &check = prepared.check;
            if (!check.schemasRead || !check.findings.empty())
                qFatal("the built claim does not follow the schemas");
        },
        [&] {
            // The same message read and checked by libxml2 alone (the schemas already compiled,
            // as ours are after the first run).
            static xmlSchema *schema = [&] {
                CheckClaimMessage(BuildClaimMessage(input), schemas);
                // A schema in memory that imports the body, envelope and signature schemas by
                // namespace, so one compiled schema checks the whole message.
                const QByteArray wrapper =
                    "<xsd:schema xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><xsd:import namespace=\"" +
                    GovTalk::R68Ns.toUtf8() + "\" schemaLocation=\"" +
                    QUrl::fromLocalFile(QDir(schemas).filePath(GovTalk::R68Schema)).toEncoded() +
                    "\"/><xsd:import namespace=\"" + GovTalk::EnvelopeNs.toUtf8() + "\" schemaLocation=\"" +
                    QUrl::fromLocalFile(QDir(schemas).filePath(GovTalk::EnvelopeSchema)).toEncoded() +
                    "\"/><xsd:import namespace=\"http://www.w3.org/2000/09/xmldsig#\" schemaLocation=\"" +
                    QUrl::fromLocalFile(QDir(schemas).filePath(GovTalk::SignatureSchema)).toEncoded() +
                    "\"/></xsd:schema>";
                // The parser context is freed straight away; the compiled schema is held in the
                // static for every later baseline run.
                xmlSchemaParserCtxt *p = xmlSchemaNewMemParserCtxt(wrapper.constData(), int(wrapper.size()));
                xmlSchema *s = xmlSchemaParse(p);
                xmlSchemaFreeParserCtxt(p);
                return s;
            }();
            // If the baseline runs before ours has stored a message, it builds one here and keeps
            // it.
            const QByteArray &m = message.isEmpty() ? (message = BuildClaimMessage(input)) : message;
            // XML_PARSE_NONET stops libxml2 fetching anything over the network, and XML_PARSE_HUGE
            // lifts its size limits for a message this large.
            xmlDoc *doc =
                xmlReadMemory(m.constData(), int(m.size()), "m.xml", nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
            xmlSchemaValidCtxt *v = xmlSchemaNewValidCtxt(schema);
            // Any non-zero result, whether the message is invalid or libxml2 fails internally,
            // stops the bench.
            if (xmlSchemaValidateDoc(v, doc) != 0)
                qFatal("libxml2 finds the claim invalid");
            xmlSchemaFreeValidCtxt(v);
            xmlFreeDoc(doc);
        });
    // The size is whole megabytes by integer division, e.g. 123,456,789 bytes reports 123.
    Report(QStringLiteral("Online claim of %1 GAD lines (%2 MB): built, marked (IRmark) and checked against the "
                          "schemas")
               .arg(kLines)
               .arg(message.size() / 1000000),
           t, QStringLiteral("libxml2 reading and checking it"), Goal{10000, 0});
}

} // namespace

QUILL_BENCH_SECTION("onlineclaim", onlineSection);

} // namespace quill::bench
