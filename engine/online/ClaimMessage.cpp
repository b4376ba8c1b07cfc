/*
 * Writes a charity's repayment claim as a GovTalk XML message, works out its IRmark and checks the
 * message against the schemas. WriteClaimMessage writes the message with a placeholder in the
 * IRmark element. The mark is the Base64 SHA-1 of the canonical Body with that element removed, so
 * it never depends on its own text, and PutMark swaps it into the bytes afterwards. Schemas are
 * compiled once per folder into a shared cache guarded by a mutex. Validation errors carry the
 * index of the GAD line they fall in.
 */
#include "engine/online/ClaimMessage.h"
#include "engine/core/QuillError.h"
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QUrl>
#include <QXmlStreamWriter>
#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>
#include <algorithm>
#include <map>
#include <memory>

namespace quill {

namespace {

// Stands in the IRmark element while the mark is worked out; the mark never contains it.
const QByteArray kMarkPlaceholder = QByteArrayLiteral("IRMARK-TO-COME");

// Money's units are treated here as hundredths of a penny. Dividing by 100 gives whole pence and
// the sign is written separately, so units of -123456 give 1234 pence and the text "-12.34". Any
// fraction of a penny is dropped.
QString Amount(const Money &m)
{
    const std::int64_t units = m.units();
    const std::int64_t pence = (units < 0 ? -units : units) / 100;
    return (units < 0 ? QStringLiteral("-") : QString()) + QString::number(pence / 100) + u'.' +
           QString::number(pence % 100).rightJustified(2, u'0');
}

// ISO form, for example 2025-12-31.
QString IsoDate(const QDate &d)
{
    return d.toString(Qt::ISODate);
}

void Text(QXmlStreamWriter &w, const QString &name, const QString &value)
{
    w.writeTextElement(name, value);
}

// One of the three known regulator codes goes in RegName, no regulator gives NoReg, and any other
// text is written as it stands in OtherReg. A registration number is written only beside a named
// regulator, never with NoReg.
void WriteRegulator(QXmlStreamWriter &w, const OnlineSettings &s)
{
    const QString reg = s.regulator.trimmed();
    w.writeStartElement(QStringLiteral("Regulator"));
    if (reg == RegulatorCode::EnglandWales || reg == RegulatorCode::NorthernIreland || reg == RegulatorCode::Scotland)
        Text(w, QStringLiteral("RegName"), reg);
    else if (reg.isEmpty())
        Text(w, QStringLiteral("NoReg"), QStringLiteral("yes"));
    else
        Text(w, QStringLiteral("OtherReg"), reg);
    if (!reg.isEmpty() && !s.regulatorNumber.trimmed().isEmpty())
        Text(w, QStringLiteral("RegNo"), s.regulatorNumber.trimmed());
    w.writeEndElement();
}

// An aggregated row carries only its description and no donor. Otherwise the donor's details are
// written, and a postcode of exactly "X" means a donor abroad, giving Overseas instead of
// Postcode. The title is left out when empty, but the other donor fields are always written, even
// when empty.
void WriteGad(QXmlStreamWriter &w, const ScheduleRow &row)
{
    w.writeStartElement(QStringLiteral("GAD"));
    if (row.aggregated) {
        Text(w, QStringLiteral("AggDonation"), row.description);
    } else {
        w.writeStartElement(QStringLiteral("Donor"));
        if (!row.title.isEmpty())
            Text(w, QStringLiteral("Ttl"), row.title);
        Text(w, QStringLiteral("Fore"), row.firstName);
        Text(w, QStringLiteral("Sur"), row.lastName);
        Text(w, QStringLiteral("House"), row.house);
        if (row.postcode == QLatin1String("X"))
            Text(w, QStringLiteral("Overseas"), QStringLiteral("yes"));
        else
            Text(w, QStringLiteral("Postcode"), row.postcode);
        w.writeEndElement();
    }
    Text(w, QStringLiteral("Date"), IsoDate(row.date));
    Text(w, QStringLiteral("Total"), Amount(row.amount));
    w.writeEndElement();
}

// At most `n` characters, a pair of surrogates never split, as the schemas count characters.
QString Cut(const QString &text, int n)
{
    // Blanks are trimmed before counting. With n = 160 and a surrogate pair at units 159 and 160,
    // truncating leaves a lone high surrogate at unit 159, and chopping it gives 159 units.
    QString s = text.trimmed();
    if (s.size() > n) {
        s.truncate(n);
        if (s.back().isHighSurrogate())
            s.chop(1);
    }
    return s;
}

void WriteYears(QXmlStreamWriter &w, const QString &element, std::vector<GasdsAmount> years, bool newestFirst)
{
    // `years` is a copy, so sorting leaves the caller's section as it was. The stable sort keeps
    // equal years in the order they were given.
    std::stable_sort(years.begin(), years.end(), [newestFirst](const GasdsAmount &a, const GasdsAmount &b) {
        return newestFirst ? a.year > b.year : a.year < b.year;
    });
    for (const GasdsAmount &y : years) {
        w.writeStartElement(element);
        Text(w, QStringLiteral("Year"), QString::number(y.year));
        Text(w, QStringLiteral("Amount"), Amount(y.amount));
        w.writeEndElement();
    }
}

// The top-ups, in the order the authority's own filled-in claim gives them: the years outside
// the community buildings newest first, each building's years oldest first.
void WriteGasds(QXmlStreamWriter &w, const GasdsSection &g)
{
    w.writeStartElement(QStringLiteral("GASDS"));
    // ConnectedCharities is always written, and the Charity elements follow only when it is "yes".
    Text(w, QStringLiteral("ConnectedCharities"), g.connected ? QStringLiteral("yes") : QStringLiteral("no"));
    if (g.connected)
        for (const auto &[name, reference] : g.charities) {
            w.writeStartElement(QStringLiteral("Charity"));
            Text(w, QStringLiteral("Name"), Cut(name, 160));
            Text(w, QStringLiteral("HMRCref"), reference.trimmed());
            w.writeEndElement();
        }
    WriteYears(w, QStringLiteral("GASDSClaim"), g.years, true);
    // CommBldgs says whether any Building elements follow.
    Text(w, QStringLiteral("CommBldgs"), g.buildings.empty() ? QStringLiteral("no") : QStringLiteral("yes"));
    for (const GasdsBuilding &b : g.buildings) {
        w.writeStartElement(QStringLiteral("Building"));
        Text(w, QStringLiteral("BldgName"), Cut(b.name, 160));
        Text(w, QStringLiteral("Address"), Cut(b.address, 40));
        Text(w, QStringLiteral("Postcode"), b.postcode.trimmed());
        WriteYears(w, QStringLiteral("BldgClaim"), b.claims, false);
        w.writeEndElement();
    }
    // An adjustment is written only when it is not zero.
    if (!g.adjustment.isZero())
        Text(w, QStringLiteral("Adj"), Amount(g.adjustment));
    w.writeEndElement();
}

// More years than one claim can carry is the caller's error, said before anything is written.
void RefuseTooManyYears(const GasdsSection &g)
{
    // The lambda throws, so the first list found too long ends the check. The years outside
    // buildings are checked before any building's years.
    const auto refuse = [](const QString &where, size_t count) {
        throw QuillError(QStringLiteral("The top-ups on small donations %1 cover %2 tax years, and one claim can carry "
                                        "at most %3. Put the other years in a claim of their own.")
                             .arg(where)
                             .arg(count)
                             .arg(kGasdsMaxYears));
    };
    if (g.years.size() > size_t(kGasdsMaxYears))
        refuse(QStringLiteral("collected outside community buildings"), g.years.size());
    for (const GasdsBuilding &b : g.buildings)
        if (b.claims.size() > size_t(kGasdsMaxYears))
            refuse(QStringLiteral("collected in %1").arg(b.name.trimmed()), b.claims.size());
}

struct DocFree {
    void operator()(xmlDoc *d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

// XML_PARSE_NONET stops the parser from fetching anything over the network, the NOERROR and
// NOWARNING flags stop libxml2 from printing its messages, and XML_PARSE_HUGE lifts its size
// limits. On failure, the last libxml2 error, or "not XML", goes to `error` when one is given. The
// returned Doc frees the tree when it goes out of scope.
Doc Parse(const QByteArray &bytes, QString *error)
{
    xmlDoc *doc = xmlReadMemory(bytes.constData(), int(bytes.size()), "message.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
    if (!doc && error) {
        const xmlError *e = xmlGetLastError();
        *error = e && e->message ? QString::fromUtf8(e->message).trimmed() : QStringLiteral("not XML");
    }
    return Doc(doc);
}

bool Named(const xmlNode *n, const char *name)
{
    return n && n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST name) == 0;
}

// Only direct children are searched, and a null parent gives null, so calls can be chained as
// MarkOf chains them.
const xmlNode *Child(const xmlNode *parent, const char *name)
{
    for (const xmlNode *c = parent ? parent->children : nullptr; c; c = c->next)
        if (Named(c, name))
            return c;
    return nullptr;
}

QString Sha1Base64(const xmlChar *bytes, int size)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char *>(bytes), size), QCryptographicHash::Sha1)
            .toBase64());
}

// The nodes of the Body's subtree, the Body included: the document subset that is canonicalised.
int InBody(void *body, xmlNodePtr node, xmlNodePtr parent)
{
    // Namespace nodes come with their element as the parent.
    const xmlNode *n = node && node->type == XML_NAMESPACE_DECL ? parent : node;
    // Walks up through the ancestors, keeping a node when it is the Body or lies under it. This
    // keeps the GovTalk header outside the Body out of the canonical form.
    for (; n; n = n->parent)
        if (n == body)
            return 1;
    return 0;
}

// The schemas, compiled once per folder for the whole run: a small schema of our own imports
// the three, giving the signature schema the place the envelope's import leaves open.
class CompiledSchemas {
public:
    // The key is the folder's absolute path, so relative and absolute spellings of one folder
    // share an entry. Only compiled schemas are stored: a missing file or a failed parse sets
    // `error` and returns null, and the next call tries again. The lock is held throughout, so two
    // threads never compile the same folder at once.
    xmlSchema *get(const QString &folder, QString *error)
    {
        QMutexLocker lock(&m_mutex);
        const QString key = QDir(folder).absolutePath();
        auto it = m_schemas.find(key);
        if (it != m_schemas.end())
            return it->second;
        // All three files are checked before compiling, so a missing one gives a plain message
        // rather than a parser error.
        for (const QString &f : {GovTalk::EnvelopeSchema, GovTalk::R68Schema, GovTalk::SignatureSchema})
            if (!QFileInfo::exists(QDir(key).filePath(f))) {
                *error = QStringLiteral("The schema file %1 is not in %2.").arg(f, QDir::toNativeSeparators(key));
                return nullptr;
            }
        const auto url = [&](const QString &f) {
            return QUrl::fromLocalFile(QDir(key).filePath(f)).toEncoded().toStdString();
        };
        // The schemas are named by file URLs, so libxml2 resolves each import to the file in this
        // folder.
        const std::string wrapper = "<xsd:schema xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
                                    "<xsd:import namespace=\"http://www.w3.org/2000/09/xmldsig#\" schemaLocation=\"" +
                                    url(GovTalk::SignatureSchema) +
                                    "\"/>"
                                    "<xsd:import namespace=\"" +
                                    GovTalk::R68Ns.toStdString() + "\" schemaLocation=\"" + url(GovTalk::R68Schema) +
                                    "\"/>"
                                    "<xsd:import namespace=\"" +
                                    GovTalk::EnvelopeNs.toStdString() + "\" schemaLocation=\"" +
                                    url(GovTalk::EnvelopeSchema) +
                                    "\"/>"
                                    "</xsd:schema>";
        QStringList problems;
        xmlSchemaParserCtxt *ctxt = xmlSchemaNewMemParserCtxt(wrapper.data(), int(wrapper.size()));
        // The lambda captures nothing, so it converts to libxml2's C callback. Each parser message
        // is gathered into `problems` for the error text.
        xmlSchemaSetParserStructuredErrors(
            ctxt,
            [](void *out, xmlError *e) {
                if (e && e->message)
                    static_cast<QStringList *>(out)->append(QString::fromUtf8(e->message).trimmed());
            },
            &problems);
        xmlSchema *schema = xmlSchemaParse(ctxt);
        xmlSchemaFreeParserCtxt(ctxt);
        if (!schema) {
            *error = QStringLiteral("The schemas in %1 could not be read (%2).")
                         .arg(QDir::toNativeSeparators(key), problems.join(QStringLiteral("; ")));
            return nullptr;
        }
        m_schemas.emplace(key, schema);
        return schema;
    }
    // The compiled schemas live as long as the static instance, so the pointers that get hands out
    // stay valid for the rest of the run.
    ~CompiledSchemas()
    {
        for (auto &[k, s] : m_schemas)
            xmlSchemaFree(s);
    }

private:
    QMutex m_mutex;
    std::map<QString, xmlSchema *> m_schemas;
};

// The function-local static is created on first use, and C++ makes that creation thread-safe.
CompiledSchemas &Schemas()
{
    static CompiledSchemas schemas;
    return schemas;
}

// The index of the GAD line that holds `node`, among the GAD lines of its Repayment; -1 when
// it is in none.
int GadIndexOf(const xmlNode *node)
{
    // Walks up from the node to the nearest GAD that sits directly in a Repayment, then counts the
    // GAD siblings before it. A finding in the third GAD gives 2, and a node outside any GAD, such
    // as one in the header, gives -1.
    for (; node; node = node->parent) {
        if (Named(node, "GAD") && node->parent && Named(node->parent, "Repayment")) {
            int index = 0;
            for (const xmlNode *c = node->prev; c; c = c->prev)
                if (Named(c, "GAD"))
                    ++index;
            return index;
        }
    }
    return -1;
}

QString MarkOf(xmlDoc *doc, QString *error)
{
    // The document is changed: the IRmark element is unlinked and freed, so after this call the
    // tree no longer holds it. The Body's first element child is taken as the IRenvelope. A
    // missing IRheader or IRmark is passed over because Child returns null.
    xmlNode *root = xmlDocGetRootElement(doc);
    xmlNode *body = const_cast<xmlNode *>(Child(root, "Body"));
    if (!body) {
        if (error)
            *error = QStringLiteral("the message has no Body");
        return {};
    }
    // The IRmark element goes before the body is canonicalised.
    const xmlNode *envelope = nullptr;
    for (const xmlNode *c = body->children; c && !envelope; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            envelope = c;
    if (xmlNode *mark = const_cast<xmlNode *>(Child(Child(envelope, "IRheader"), "IRmark"))) {
        xmlUnlinkNode(mark);
        xmlFreeNode(mark);
    }
    // Canonical XML 1.0 without comments, limited by InBody to the Body's subtree, is written into
    // an in-memory buffer. Its bytes are hashed with SHA-1 and given in Base64. When
    // canonicalisation fails, the mark returned is empty.
    xmlOutputBuffer *buffer = xmlAllocOutputBuffer(nullptr);
    const int rc = xmlC14NExecute(doc, InBody, body, XML_C14N_1_0, nullptr, 0, buffer);
    QString mark;
    if (rc >= 0) {
        const xmlChar *content = xmlOutputBufferGetContent(buffer);
        mark = Sha1Base64(content, int(xmlOutputBufferGetSize(buffer)));
    } else if (error) {
        *error = QStringLiteral("the body could not be put in canonical form");
    }
    xmlOutputBufferClose(buffer);
    return mark;
}

} // namespace

namespace {

// The message with the placeholder where its mark goes.
QByteArray WriteClaimMessage(const ClaimMessageInput &in)
{
    // Checked first, so a list with too many years throws before any bytes are written.
    if (in.gasds)
        RefuseTooManyYears(*in.gasds);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter w(&buffer);
    // No indentation is added, so the Body carries no whitespace text nodes that canonical form
    // would keep and hash.
    w.setAutoFormatting(false);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("GovTalkMessage"));
    // The envelope namespace is the default for the outer message. IRenvelope later makes the R68
    // namespace the default, so every element inside the Body is in that namespace.
    w.writeDefaultNamespace(GovTalk::EnvelopeNs);
    Text(w, QStringLiteral("EnvelopeVersion"), QStringLiteral("2.0"));
    w.writeStartElement(QStringLiteral("Header"));
    w.writeStartElement(QStringLiteral("MessageDetails"));
    Text(w, QStringLiteral("Class"), GovTalk::ClaimClass);
    Text(w, QStringLiteral("Qualifier"), QStringLiteral("request"));
    Text(w, QStringLiteral("Function"), QStringLiteral("submit"));
    w.writeEmptyElement(QStringLiteral("CorrelationID"));
    Text(w, QStringLiteral("Transformation"), QStringLiteral("XML"));
    // GatewayTest appears only in test messages.
    if (in.settings.testMessage)
        Text(w, QStringLiteral("GatewayTest"), QStringLiteral("1"));
    w.writeEndElement(); // MessageDetails
    w.writeStartElement(QStringLiteral("SenderDetails"));
    w.writeStartElement(QStringLiteral("IDAuthentication"));
    Text(w, QStringLiteral("SenderID"), in.credentials.senderId);
    w.writeStartElement(QStringLiteral("Authentication"));
    Text(w, QStringLiteral("Method"), QStringLiteral("clear"));
    Text(w, QStringLiteral("Role"), QStringLiteral("principal"));
    Text(w, QStringLiteral("Value"), in.credentials.password);
    w.writeEndElement(); // Authentication
    w.writeEndElement(); // IDAuthentication
    w.writeEndElement(); // SenderDetails
    w.writeEndElement(); // Header
    w.writeStartElement(QStringLiteral("GovTalkDetails"));
    w.writeStartElement(QStringLiteral("Keys"));
    // The tax reference is written twice, once as the envelope's key and once in the IRheader.
    w.writeStartElement(QStringLiteral("Key"));
    w.writeAttribute(QStringLiteral("Type"), QStringLiteral("CHARID"));
    w.writeCharacters(in.taxReference);
    w.writeEndElement();
    w.writeEndElement(); // Keys
    w.writeStartElement(QStringLiteral("ChannelRouting"));
    w.writeStartElement(QStringLiteral("Channel"));
    Text(w, QStringLiteral("URI"), in.settings.vendorId);
    Text(w, QStringLiteral("Product"), in.settings.productName);
    Text(w, QStringLiteral("Version"), in.productVersion);
    w.writeEndElement(); // Channel
    w.writeEndElement(); // ChannelRouting
    w.writeEndElement(); // GovTalkDetails

    w.writeStartElement(QStringLiteral("Body"));
    w.writeStartElement(QStringLiteral("IRenvelope"));
    w.writeDefaultNamespace(GovTalk::R68Ns);
    w.writeStartElement(QStringLiteral("IRheader"));
    w.writeStartElement(QStringLiteral("Keys"));
    w.writeStartElement(QStringLiteral("Key"));
    w.writeAttribute(QStringLiteral("Type"), QStringLiteral("CHARID"));
    w.writeCharacters(in.taxReference);
    w.writeEndElement();
    w.writeEndElement(); // Keys
    Text(w, QStringLiteral("PeriodEnd"), IsoDate(in.periodEnd));
    // IRmark holds the placeholder until PutMark replaces it. The element sits inside the Body,
    // which is why MarkOf removes it before hashing.
    w.writeStartElement(QStringLiteral("IRmark"));
    w.writeAttribute(QStringLiteral("Type"), QStringLiteral("generic"));
    w.writeCharacters(QString::fromLatin1(kMarkPlaceholder));
    w.writeEndElement();
    Text(w, QStringLiteral("Sender"), QStringLiteral("Other"));
    w.writeEndElement(); // IRheader

    const OnlineSettings &s = in.settings;
    w.writeStartElement(QStringLiteral("R68"));
    w.writeStartElement(QStringLiteral("AuthOfficial"));
    w.writeStartElement(QStringLiteral("OffName"));
    if (!s.officialTitle.trimmed().isEmpty())
        Text(w, QStringLiteral("Ttl"), s.officialTitle.trimmed());
    Text(w, QStringLiteral("Fore"), s.officialFirstName.trimmed());
    Text(w, QStringLiteral("Sur"), s.officialLastName.trimmed());
    w.writeEndElement(); // OffName
    w.writeStartElement(QStringLiteral("OffID"));
    if (s.officialOverseas)
        Text(w, QStringLiteral("Overseas"), QStringLiteral("yes"));
    else
        Text(w, QStringLiteral("Postcode"), s.officialPostcode.trimmed());
    w.writeEndElement(); // OffID
    Text(w, QStringLiteral("Phone"), s.officialPhone.trimmed());
    w.writeEndElement(); // AuthOfficial
    Text(w, QStringLiteral("Declaration"), QStringLiteral("yes"));
    w.writeStartElement(QStringLiteral("Claim"));
    Text(w, QStringLiteral("OrgName"), in.charityName.trimmed());
    Text(w, QStringLiteral("HMRCref"), in.taxReference);
    WriteRegulator(w, s);
    w.writeStartElement(QStringLiteral("Repayment"));
    for (const ScheduleRow &row : in.rows)
        WriteGad(w, row);
    // EarliestGAdate is written only when a valid date is given.
    if (in.earliest.isValid())
        Text(w, QStringLiteral("EarliestGAdate"), IsoDate(in.earliest));
    w.writeEndElement(); // Repayment
    if (in.gasds)
        WriteGasds(w, *in.gasds);
    w.writeEndElement(); // Claim
    w.writeEndElement(); // R68
    w.writeEndElement(); // IRenvelope
    w.writeEndElement(); // Body
    w.writeEndElement(); // GovTalkMessage
    w.writeEndDocument();
    buffer.close();
    return bytes;
}

void PutMark(QByteArray &bytes, const QString &mark)
{
    // Only the first occurrence of the placeholder is replaced, and the bytes are left as they are
    // when none is found. The mark is Base64, so its Latin-1 bytes are exactly its text.
    const qsizetype at = bytes.indexOf(kMarkPlaceholder);
    if (at >= 0)
        bytes.replace(at, kMarkPlaceholder.size(), mark.toLatin1());
}

// Each validation error is collected with its line, the GAD line it falls in (found by GadIndexOf
// from the error's node) and its message. A nonzero result with nothing collected still gets one
// general finding, so a failed check never comes back with an empty list.
void Validate(xmlSchema *schema, xmlDoc *doc, SchemaCheck &check)
{
    xmlSchemaValidCtxt *ctxt = xmlSchemaNewValidCtxt(schema);
    xmlSchemaSetValidStructuredErrors(
        ctxt,
        [](void *out, xmlError *e) {
            if (!e)
                return;
            auto *findings = static_cast<std::vector<SchemaFinding> *>(out);
            findings->push_back({e->line, GadIndexOf(static_cast<const xmlNode *>(e->node)),
                                 QString::fromUtf8(e->message ? e->message : "").trimmed()});
        },
        &check.findings);
    const int rc = xmlSchemaValidateDoc(ctxt, doc);
    xmlSchemaFreeValidCtxt(ctxt);
    if (rc != 0 && check.findings.empty())
        check.findings.push_back({0, -1, QStringLiteral("The message does not follow the schemas.")});
}

} // namespace

// The mark is worked out from the written bytes themselves, placeholder included, because MarkOf
// removes the IRmark element before hashing. The schemas are not consulted.
QByteArray BuildClaimMessage(const ClaimMessageInput &in)
{
    QByteArray bytes = WriteClaimMessage(in);
    PutMark(bytes, IRmarkOf(bytes));
    return bytes;
}

// A schema problem goes into check.error and leaves schemasRead false. A message that does not
// parse is returned with the placeholder still in it, and the parse error in check.error takes the
// place of any schema error.
PreparedClaim PrepareClaimMessage(const ClaimMessageInput &in, const QString &schemaFolder)
{
    PreparedClaim out;
    out.message = WriteClaimMessage(in);
    xmlSchema *schema = Schemas().get(schemaFolder, &out.check.error);
    Doc doc = Parse(out.message, &out.check.error);
    if (!doc)
        return out;
    // The mark does not depend on its own text, and the placeholder is as valid as a mark:
    // the schemas are asked first, the IRmark element then taken out for the mark.
    if (schema) {
        out.check.schemasRead = true;
        Validate(schema, doc.get(), out.check);
    }
    // The mark comes from the same parsed tree the schemas checked, so the message is parsed only
    // once.
    PutMark(out.message, MarkOf(doc.get(), nullptr));
    return out;
}

// Works on any message bytes: they are parsed, the IRmark element is stripped and the Body is
// canonicalised and hashed. A message that cannot be parsed gives an empty string, with the
// parser's text in `error`.
QString IRmarkOf(const QByteArray &message, QString *error)
{
    Doc doc = Parse(message, error);
    if (!doc)
        return {};
    return MarkOf(doc.get(), error);
}

// Unlike MarkOf, this canonicalises the whole document with nothing removed, then gives its SHA-1
// in Base64. The libxml2 buffer is freed after hashing.
QString CanonicalDigest(const QByteArray &document, QString *error)
{
    Doc doc = Parse(document, error);
    if (!doc)
        return {};
    xmlChar *out = nullptr;
    const int size = xmlC14NDocDumpMemory(doc.get(), nullptr, XML_C14N_1_0, nullptr, 0, &out);
    if (size < 0) {
        if (error)
            *error = QStringLiteral("the document could not be put in canonical form");
        return {};
    }
    const QString digest = Sha1Base64(out, size);
    xmlFree(out);
    return digest;
}

SchemaCheck CheckClaimMessage(const QByteArray &message, const QString &schemaFolder)
{
    SchemaCheck check;
    xmlSchema *schema = Schemas().get(schemaFolder, &check.error);
    if (!schema)
        return check;
    check.schemasRead = true;
    Doc doc = Parse(message, &check.error);
    if (!doc) {
        check.findings.push_back({0, -1, QStringLiteral("The message is not well-formed XML: ") + check.error});
        return check;
    }
    Validate(schema, doc.get(), check);
    return check;
}

} // namespace quill
