// The claim message: the IRmark as the authority computes it (its published digests and the
// marks of its sample messages), the schemas' verdict on the authority's samples, and the
// message the program builds: valid, marked, and every row where the schemas place it.
#include "engine/online/ClaimMessage.h"
#include "engine/core/QuillError.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

using namespace quill;

// Lets a GasdsSection travel in a QTest data column. gasdsIsValid_data adds a column of that type
// and gasdsIsValid fetches it, and both pass through QVariant, which needs the type declared.
Q_DECLARE_METATYPE(quill::GasdsSection)

namespace {

// The path is joined at compile time, so QUILL_REFERENCE_DIR must be a string literal. rel is
// appended as given, with no separator added, e.g. "samples/submission-1.xml".
QString Reference(const QString &rel)
{
    return QStringLiteral(QUILL_REFERENCE_DIR "/online-claim/") + rel;
}

// Reads a reference file whole. A file that cannot be opened ends the whole run through qFatal
// rather than yielding empty bytes, which would otherwise show up as a wrong digest or an odd
// schema verdict. It is also called from publishedDigests_data, so a missing sample stops the run
// before any row of that test executes.
QByteArray Read(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return f.readAll();
}

// The folder that CheckClaimMessage and PrepareClaimMessage read the schemas from;
// missingSchemasAreSaid gives the temporary folder instead.
QString SchemaFolder()
{
    return Reference(QStringLiteral("xsd"));
}

// The samples are indented for reading; the authority marked them as sent, without the blanks
// between elements.
QByteArray Unindented(const QByteArray &xml)
{
    // Only whitespace between a '>' and the next '<' goes, so "<A>\n  <B>x y</B>" becomes "<A><B>x
    // y</B>" and the blank inside the text stays. Only the samples checked with IRmarkOf pass
    // through here, not the whole-document digests.
    return QString::fromUtf8(xml).replace(QRegularExpression(QStringLiteral(">\\s+<")), QStringLiteral("><")).toUtf8();
}

QString MarkIn(const QByteArray &message)
{
    // Takes the text of the first generic IRmark element only. With no such element, captured(1)
    // is an empty string, which publishedDigests refuses before comparing.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("<IRmark Type=\"generic\">([^<]*)</IRmark>"))
                                          .match(QString::fromUtf8(message));
    return m.captured(1);
}

// A named donor row whose earliest date is the gift's own date. The amount is in pence: 1000 is
// written as 10.00.
ScheduleRow Donor(const QString &title, const QString &first, const QString &last, const QString &house,
                  const QString &postcode, QDate date, qint64 pence)
{
    ScheduleRow r;
    r.title = title;
    r.firstName = first;
    r.lastName = last;
    r.house = house;
    r.postcode = postcode;
    r.date = date;
    r.earliest = date;
    r.amount = Money::fromPence(pence);
    return r;
}

// A row for pooled gifts with no donor. Its description is expected as AggDonation, and 25050
// pence as 250.50.
ScheduleRow Aggregated(const QString &description, QDate date, qint64 pence)
{
    ScheduleRow r;
    r.aggregated = true;
    r.description = description;
    r.date = date;
    r.earliest = date;
    r.amount = Money::fromPence(pence);
    return r;
}

// The baseline input every test copies and changes. testMessage true is expected to add
// GatewayTest 1, and the password's '&', '<' and '>' check that values are escaped. The second
// donor, untitled with postcode "X", is expected with no Ttl and no Postcode, marked Overseas.
ClaimMessageInput Input()
{
    ClaimMessageInput in;
    in.settings.officialTitle = QStringLiteral("Mrs");
    in.settings.officialFirstName = QStringLiteral("Ruth");
    in.settings.officialLastName = QStringLiteral("Penrose");
    in.settings.officialPostcode = QStringLiteral("TR1 2AB");
    in.settings.officialPhone = QStringLiteral("01872 555123");
    in.settings.regulator = RegulatorCode::EnglandWales;
    in.settings.regulatorNumber = QStringLiteral("1012345");
    in.settings.vendorId = QStringLiteral("8888");
    in.settings.productName = QStringLiteral("Quillmere");
    in.settings.testMessage = true;
    in.charityName = QStringLiteral("St Piran's Church");
    in.taxReference = QStringLiteral("AB12345");
    in.credentials = {QStringLiteral("treasurer1"), QStringLiteral("s3cret & <more>")};
    in.periodEnd = QDate(2025, 3, 31);
    in.earliest = QDate(2024, 4, 6);
    in.productVersion = QStringLiteral("1.0");
    in.rows = {Donor(QStringLiteral("Mr"), QStringLiteral("John"), QStringLiteral("Smith"), QStringLiteral("1 High St"),
                     QStringLiteral("TR1 1AA"), QDate(2024, 4, 6), 1000),
               Donor({}, QStringLiteral("Zoë"), QStringLiteral("O'Brien"), QStringLiteral("Rue 5"), QStringLiteral("X"),
                     QDate(2024, 12, 25), 123456),
               Aggregated(QStringLiteral("Sunday collections"), QDate(2025, 3, 30), 25050)};
    return in;
}

// A tax year and its amount in pence, as GasdsSection holds them.
GasdsAmount Year(int year, qint64 pence)
{
    return {year, Money::fromPence(pence)};
}

// The claims are moved in and kept in the order given; gasdsIsValid_data shows that the written
// order does not follow it.
GasdsBuilding Building(const QString &name, const QString &address, const QString &postcode,
                       std::vector<GasdsAmount> claims)
{
    return {name, address, postcode, std::move(claims)};
}

// Schema results as text for failure messages: the reading error first when the schemas were not
// read, then each finding with its line number.
QStringList Findings(const SchemaCheck &check)
{
    QStringList found;
    if (!check.schemasRead)
        found << check.error;
    for (const SchemaFinding &f : check.findings)
        found << QStringLiteral("line %1: %2").arg(f.line).arg(f.text);
    return found;
}

// The GASDS element of a message, as its path and text line by line: "GASDS/Building/BldgName
// YMCA". Blanks between elements are not part of it.
QStringList GasdsLines(const QByteArray &message)
{
    // Collection starts only at an element named GASDS, since the path is empty outside it, and
    // anything after that element closes is skipped. A leaf gets its text after its path, while a
    // parent gets only its path. For example, "<GASDS><Adj>56.89</Adj></GASDS>" gives "GASDS" and
    // "GASDS/Adj 56.89".
    QStringList lines, path;
    // lineOf and hasChildren are stacks kept in step with path: pushed on each start, popped on
    // each end.
    std::vector<qsizetype> lineOf; // each open element's line
    std::vector<bool> hasChildren;
    QString text;
    QXmlStreamReader r(message);
    // Stops at the end of the document or at the first parse error; the error is then added as a
    // last line so that a comparison shows it.
    while (r.readNext() != QXmlStreamReader::Invalid && !r.atEnd()) {
        if (r.isStartElement() && (!path.isEmpty() || r.name() == QLatin1String("GASDS"))) {
            // A child marks its parent, so the blanks gathered inside the parent are never
            // appended to its line.
            if (!hasChildren.empty())
                hasChildren.back() = true;
            path << r.name().toString();
            lineOf.push_back(lines.size());
            hasChildren.push_back(false);
            lines << path.join(u'/');
            // Drops the blanks gathered before this start tag, so only the element's own text is
            // kept.
            text.clear();
        } else if (r.isCharacters() && !path.isEmpty()) {
            // Text can arrive in more than one piece; the pieces are joined.
            text += r.text();
        } else if (r.isEndElement() && !path.isEmpty()) {
            // An empty leaf still gets a trailing space: "<Adj></Adj>" gives "GASDS/Adj ".
            if (!hasChildren.back())
                lines[lineOf.back()] += u' ' + text;
            text.clear();
            path.removeLast();
            lineOf.pop_back();
            hasChildren.pop_back();
        }
    }
    if (r.hasError())
        lines << QStringLiteral("not XML: ") + r.errorString();
    return lines;
}

} // namespace

// Each slot ending in _data supplies the rows for the slot of the same name without the suffix,
// which QTest runs once per row.
class TestClaimMessage : public QObject {
    Q_OBJECT
private slots:
    void publishedDigests_data();
    void publishedDigests();
    void samplesAgainstTheSchemas_data();
    void samplesAgainstTheSchemas();
    void builtMessageIsValidAndMarked();
    void failingRowsArePlaced();
    void missingSchemasAreSaid();
    void gasdsIsValid_data();
    void gasdsIsValid();
    void gasdsRebuildsTheSample();
    void gasdsIsMarked();
    void gasdsOverThreeYearsIsRefused();
};

// wholeDocument picks the function. True rows are digested whole with CanonicalDigest; false rows
// are samples marked with IRmarkOf after their indentation is removed.
void TestClaimMessage::publishedDigests_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("wholeDocument");
    QTest::addColumn<QString>("digest");
    QTest::newRow("body-1") << "irmark/body-1.xml" << true << "KIYpXR8h95dWC6kB6HDq2c0d5TY=";
    QTest::newRow("body-2") << "irmark/body-2.xml" << true << "4YeSgqkJKGEgmCEhasYuwsxqfnM=";
    QTest::newRow("body-3") << "irmark/body-3.xml" << true << "RXvO9aWqS4RSVmxzx9uvPe2FmtI=";
    QTest::newRow("sample 1") << "samples/submission-1.xml" << false << "oCHbGp+XAIi/AYdxWxLNLMmbEno=";
    QTest::newRow("sample 2") << "samples/submission-2.xml" << false << "HgZyqg72ReQKRBo4sTvTn5HZD5w=";
    QTest::newRow("sample 3") << "samples/submission-3.xml" << false << "zU5YSp/yiJMhQUQ0BHF8Qnsw5jo=";
    // The other samples whose marks were made before they were edited carry their own.
    for (int n : {5, 6, 7, 8}) {
        // The expected mark is read from the sample file itself. A file with no generic IRmark
        // gives the row an empty digest, which publishedDigests fails on.
        const QString file = QStringLiteral("samples/submission-%1.xml").arg(n);
        QTest::newRow(qPrintable(QStringLiteral("sample %1").arg(n))) << file << false << MarkIn(Read(Reference(file)));
    }
}

void TestClaimMessage::publishedDigests()
{
    QFETCH(QString, file);
    QFETCH(bool, wholeDocument);
    QFETCH(QString, digest);
    QVERIFY(!digest.isEmpty());
    const QByteArray xml = Read(Reference(file));
    QString error;
    // error is passed in and must still be empty afterwards for the comparison to count.
    const QString got = wholeDocument ? CanonicalDigest(xml, &error) : IRmarkOf(Unindented(xml), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(got, digest);
}

void TestClaimMessage::samplesAgainstTheSchemas_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("valid");
    // Samples 1 to 9 must pass the schemas; the two invalid samples must draw at least one
    // finding.
    for (int n = 1; n <= 9; ++n)
        QTest::newRow(qPrintable(QStringLiteral("sample %1").arg(n)))
            << QStringLiteral("samples/submission-%1.xml").arg(n) << true;
    QTest::newRow("invalid") << "samples/submission-invalid.xml" << false;
    QTest::newRow("invalid, too many") << "samples/submission-invalid-max-occurs.xml" << false;
}

void TestClaimMessage::samplesAgainstTheSchemas()
{
    QFETCH(QString, file);
    QFETCH(bool, valid);
    const SchemaCheck check = CheckClaimMessage(Read(Reference(file)), SchemaFolder());
    QVERIFY2(check.schemasRead, qPrintable(check.error));
    QStringList found;
    for (const SchemaFinding &f : check.findings)
        found << QStringLiteral("line %1: %2").arg(f.line).arg(f.text);
    // Comparing emptiness with valid covers both cases in one check: a valid sample with findings
    // and an invalid one with none both fail, with the findings listed.
    QVERIFY2(check.findings.empty() == valid, qPrintable(found.join(u'\n')));
}

void TestClaimMessage::builtMessageIsValidAndMarked()
{
    const QByteArray message = BuildClaimMessage(Input());
    // The built message must pass the same schemas as the samples, with nothing found.
    const SchemaCheck check = CheckClaimMessage(message, SchemaFolder());
    QVERIFY2(check.schemasRead, qPrintable(check.error));
    QStringList found;
    for (const SchemaFinding &f : check.findings)
        found << f.text;
    QVERIFY2(check.findings.empty(), qPrintable(found.join(u'\n')));

    // The mark in the message is the mark of the message.
    const QString mark = MarkIn(message);
    QCOMPARE(mark.size(), 28);
    // IRmarkOf is given the message with its mark already inside and must return that same mark.
    QCOMPARE(IRmarkOf(message), mark);
    // Nothing is indented: the body as sent is the body marked.
    const QByteArray root = message.mid(message.indexOf("<GovTalkMessage")).trimmed();
    QVERIFY(!root.contains('\n') && !root.contains("> <"));

    const QString text = QString::fromUtf8(message);
    // Each piece must appear as one unbroken run, which fixes the order and adjacency within it,
    // while the pieces may appear in any order relative to each other. Amounts carry no thousands
    // separator here: 123456 pence is 1234.56.
    for (const char *part :
         {"<Class>HMRC-CHAR-CLM</Class><Qualifier>request</Qualifier><Function>submit</Function>",
          "<GatewayTest>1</GatewayTest>", "<Key Type=\"CHARID\">AB12345</Key></Keys><ChannelRouting>",
          "<Keys><Key Type=\"CHARID\">AB12345</Key></Keys><PeriodEnd>2025-03-31</PeriodEnd>",
          "<OffName><Ttl>Mrs</Ttl><Fore>Ruth</Fore><Sur>Penrose</Sur></OffName><OffID><Postcode>TR1 2AB</Postcode>",
          "<Regulator><RegName>CCEW</RegName><RegNo>1012345</RegNo></Regulator>",
          "<GAD><Donor><Ttl>Mr</Ttl><Fore>John</Fore><Sur>Smith</Sur><House>1 High St</House>"
          "<Postcode>TR1 1AA</Postcode></Donor><Date>2024-04-06</Date><Total>10.00</Total></GAD>",
          "<GAD><Donor><Fore>Zoë</Fore><Sur>O'Brien</Sur><House>Rue 5</House><Overseas>yes</Overseas></Donor>"
          "<Date>2024-12-25</Date><Total>1234.56</Total></GAD>",
          "<GAD><AggDonation>Sunday collections</AggDonation><Date>2025-03-30</Date><Total>250.50</Total></GAD>"
          "<EarliestGAdate>2024-04-06</EarliestGAdate>",
          "<Value>s3cret &amp; &lt;more&gt;</Value>"})
        QVERIFY2(text.contains(QString::fromUtf8(part)), part);

    // Another regulator by name, none at all, and an official abroad.
    ClaimMessageInput other = Input();
    // A regulator given by name rather than code is expected as OtherReg, keeping the same RegNo.
    other.settings.regulator = QStringLiteral("Charity Regulator of Elsewhere");
    other.settings.officialOverseas = true;
    // With testMessage false, the GatewayTest element must be absent, not written as 0.
    other.settings.testMessage = false;
    const QByteArray second = BuildClaimMessage(other);
    QVERIFY(second.contains("<OtherReg>Charity Regulator of Elsewhere</OtherReg><RegNo>1012345</RegNo>"));
    QVERIFY(second.contains("<OffID><Overseas>yes</Overseas></OffID>"));
    QVERIFY(!second.contains("GatewayTest"));
    QVERIFY(CheckClaimMessage(second, SchemaFolder()).findings.empty());
    // An empty regulator is expected as NoReg yes, and that message must also pass the schemas.
    other.settings.regulator.clear();
    const QByteArray third = BuildClaimMessage(other);
    QVERIFY(third.contains("<Regulator><NoReg>yes</NoReg></Regulator>"));
    QVERIFY(CheckClaimMessage(third, SchemaFolder()).findings.empty());
    // Changing the input changes the mark.
    QVERIFY(MarkIn(second) != mark);

    // Built, checked and marked in one reading: the same message and verdict.
    const PreparedClaim prepared = PrepareClaimMessage(Input(), SchemaFolder());
    QCOMPARE(prepared.message, message);
    QVERIFY(prepared.check.schemasRead && prepared.check.findings.empty());
}

// Rows the schedule's checks would refuse, sent anyway, are found by the schemas at their GAD
// line: what the checks window lists.
void TestClaimMessage::failingRowsArePlaced()
{
    ClaimMessageInput in = Input();
    // A 36-character surname, which this test expects the schemas to refuse.
    in.rows[1].lastName = QString(36, u'a');
    // A fourth row, index 3, whose lowercase postcode is expected to be refused.
    in.rows.push_back(Donor(QStringLiteral("Mr"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("1"),
                            QStringLiteral("tr1 1aa"), QDate(2024, 5, 1), 500));
    const SchemaCheck check = CheckClaimMessage(BuildClaimMessage(in), SchemaFolder());
    // PrepareClaimMessage must find as many problems as building and checking separately.
    QCOMPARE(PrepareClaimMessage(in, SchemaFolder()).check.findings.size(), check.findings.size());
    std::vector<int> rows;
    for (const SchemaFinding &f : check.findings)
        rows.push_back(f.gadIndex);
    // gadIndex counts the GAD elements from 0 in row order. The long surname is row 1, the
    // aggregated row 2 is clean and the new donor is row 3, so there is exactly one finding for
    // each bad row.
    QCOMPARE(rows, (std::vector<int>{1, 3}));
    // findings[0] belongs to the surname, so its text names the Sur element.
    QVERIFY(check.findings[0].text.contains(QLatin1String("Sur")));
}

void TestClaimMessage::missingSchemasAreSaid()
{
    // The temporary folder is taken to hold no schemas, so reading fails and schemasRead is false.
    // The error must name the envelope schema.
    const SchemaCheck check = CheckClaimMessage(BuildClaimMessage(Input()), QDir::tempPath());
    QVERIFY(!check.schemasRead);
    QVERIFY2(check.error.contains(GovTalk::EnvelopeSchema), qPrintable(check.error));
}

// Top-ups of every shape the claim carries, each checked by the authority's schemas: the
// section where they put it (after the Gift Aid lines, before anything else), the years in order.
void TestClaimMessage::gasdsIsValid_data()
{
    // Relies on the Q_DECLARE_METATYPE at the top of the file.
    QTest::addColumn<GasdsSection>("section");
    QTest::addColumn<QStringList>("expected"); // pieces of the element, in this order

    GasdsSection oneYear;
    // 123450 pence is written as 1234.50. With connected unset and no buildings,
    // ConnectedCharities and CommBldgs are both no. The piece runs from </Repayment> to </Claim>
    // to fix where the element sits.
    oneYear.years = {Year(2025, 123450)};
    QTest::newRow("one year, no building")
        << oneYear
        << QStringList{"</Repayment><GASDS><ConnectedCharities>no</ConnectedCharities><GASDSClaim><Year>2025</Year>"
                       "<Amount>1234.50</Amount></GASDSClaim><CommBldgs>no</CommBldgs></GASDS></Claim>"};

    GasdsSection buildings;
    // Church Hall's years are given as 2025 then 2024 but expected as 2024 then 2025: building
    // years are written oldest first. One penny is written as 0.01.
    buildings.buildings = {Building(QStringLiteral("Church Hall"), QStringLiteral("1 Church Lane"),
                                    QStringLiteral("TR1 2AB"), {Year(2025, 50000), Year(2024, 800000)}),
                           // The address is the first line, cut to the schemas' 40 characters; the name to 160.
                           Building(QString(170, u'N'),
                                    QStringLiteral("The Old Schoolroom, 12 Long Street, Upper Village"),
                                    QStringLiteral("TR2 3CD"), {Year(2024, 1)})};
    // The cut address "The Old Schoolroom, 12 Long Street, Uppe" is exactly 40 characters, and the
    // 170 N's become 160.
    QTest::newRow("two buildings over two years")
        << buildings
        << QStringList{"<ConnectedCharities>no</ConnectedCharities><CommBldgs>yes</CommBldgs>",
                       "<Building><BldgName>Church Hall</BldgName><Address>1 Church Lane</Address>"
                       "<Postcode>TR1 2AB</Postcode><BldgClaim><Year>2024</Year><Amount>8000.00</Amount></BldgClaim>"
                       "<BldgClaim><Year>2025</Year><Amount>500.00</Amount></BldgClaim></Building>",
                       "<BldgName>" + QString(160, u'N') +
                           "</BldgName>"
                           "<Address>The Old Schoolroom, 12 Long Street, Uppe</Address>",
                       "<Amount>0.01</Amount></BldgClaim></Building></GASDS>"};

    GasdsSection connected;
    connected.connected = true;
    // Charities are expected in the order given, not sorted, each as Name and HMRCref and all
    // before the first GASDSClaim.
    connected.charities = {{QStringLiteral("St Mawes Trust"), QStringLiteral("AB123")},
                           {QStringLiteral("Friends of the Lighthouse"), QStringLiteral("X9")}};
    connected.years = {Year(2024, 200000)};
    QTest::newRow("connected, two charities")
        << connected
        << QStringList{"<GASDS><ConnectedCharities>yes</ConnectedCharities><Charity><Name>St Mawes Trust</Name>"
                       "<HMRCref>AB123</HMRCref></Charity><Charity><Name>Friends of the Lighthouse</Name>"
                       "<HMRCref>X9</HMRCref></Charity><GASDSClaim><Year>2024</Year>"};

    // Three years, given in no order, are written newest first (as the authority's own sample
    // does), then a building with its own three years, oldest first, and an adjustment.
    GasdsSection threeYears;
    // 30000 pence is written as 300.00 and the building's 300 as 3.00. The 5689 pence of
    // adjustment becomes Adj 56.89, after the building and last in the element.
    threeYears.years = {Year(2024, 10000), Year(2026, 30000), Year(2025, 20000)};
    threeYears.buildings = {Building(QStringLiteral("Village Hall"), QStringLiteral("2 Green"),
                                     QStringLiteral("TR3 4EF"), {Year(2026, 300), Year(2024, 100), Year(2025, 200)})};
    threeYears.adjustment = Money::fromPence(5689);
    QTest::newRow("three years")
        << threeYears
        << QStringList{"<GASDSClaim><Year>2026</Year><Amount>300.00</Amount></GASDSClaim><GASDSClaim><Year>2025</Year>"
                       "<Amount>200.00</Amount></GASDSClaim><GASDSClaim><Year>2024</Year><Amount>100.00</Amount>"
                       "</GASDSClaim><CommBldgs>yes</CommBldgs>",
                       "<BldgClaim><Year>2024</Year><Amount>1.00</Amount></BldgClaim><BldgClaim><Year>2025</Year>"
                       "<Amount>2.00</Amount></BldgClaim><BldgClaim><Year>2026</Year><Amount>3.00</Amount>"
                       "</BldgClaim></Building><Adj>56.89</Adj></GASDS>"};
}

void TestClaimMessage::gasdsIsValid()
{
    QFETCH(GasdsSection, section);
    QFETCH(QStringList, expected);
    ClaimMessageInput in = Input();
    in.gasds = section;
    const QByteArray message = BuildClaimMessage(in);
    const SchemaCheck check = CheckClaimMessage(message, SchemaFolder());
    // On failure, the findings list, or the read error, is shown.
    QVERIFY2(check.schemasRead && check.findings.empty(), qPrintable(Findings(check).join(u'\n')));
    const QString text = QString::fromUtf8(message);
    qsizetype from = 0;
    for (const QString &piece : expected) {
        // Each piece is searched from where the previous one ended, so the pieces must appear in
        // the listed order and may not overlap.
        const qsizetype at = text.indexOf(piece, from);
        QVERIFY2(at >= 0, qPrintable(piece));
        from = at + piece.size();
    }
    // Checked in one reading, the same message and verdict.
    const PreparedClaim prepared = PrepareClaimMessage(in, SchemaFolder());
    QCOMPARE(prepared.message, message);
    QVERIFY(prepared.check.findings.empty());
}

// The authority's filled-in claim, its GASDS element rebuilt from the section it holds:
// element by element, the same names, order and values.
void TestClaimMessage::gasdsRebuildsTheSample()
{
    // Built to match the sample's section: five connected charities, two years outside buildings
    // and three buildings.
    GasdsSection g;
    g.connected = true;
    for (int n = 1; n <= 5; ++n)
        g.charities.emplace_back(QStringLiteral("Charity ") + QStringList{"One", "Two", "Three", "Four", "Five"}[n - 1],
                                 QStringLiteral("X9544%1").arg(n + 1));
    g.years = {Year(2023, 46034), Year(2024, 6709)};
    g.buildings = {Building(QStringLiteral("YMCA"), QStringLiteral("123 New Street"), QStringLiteral("AB12 3CD"),
                            {Year(2024, 125721)}),
                   Building(QStringLiteral("The Vault"), QStringLiteral("22 Liberty Place"), QStringLiteral("L20 3UD"),
                            {Year(2025, 200000), Year(2023, 150000), Year(2024, 250000)}),
                   Building(QStringLiteral("Bootle Village Hall"), QStringLiteral("11A Grange Road"),
                            QStringLiteral("L20 1KL"), {Year(2023, 175000)})};
    g.adjustment = Money::fromPence(5689);
    ClaimMessageInput in = Input();
    in.gasds = g;

    // Only the GASDS element is compared, so the sample's other parts need not match the built
    // message.
    const QStringList sample = GasdsLines(Read(Reference(QStringLiteral("samples/submission-2.xml"))));
    // Requires more than 40 lines, so that two empty or near-empty results cannot compare equal
    // without proving anything.
    QVERIFY(sample.size() > 40);
    QCOMPARE(GasdsLines(BuildClaimMessage(in)), sample);
}

// A message with top-ups is marked as any other: the mark in it is its own, the same input gives
// the same mark, and a penny more in one year gives another.
void TestClaimMessage::gasdsIsMarked()
{
    ClaimMessageInput in = Input();
    // gasds is optional; assigning an empty section engages it so the arrow writes into it.
    in.gasds = GasdsSection{};
    in.gasds->years = {Year(2025, 123450), Year(2024, 99)};
    in.gasds->buildings = {Building(QStringLiteral("Church Hall"), QStringLiteral("1 Church Lane"),
                                    QStringLiteral("TR1 2AB"), {Year(2025, 50000)})};
    const QByteArray message = BuildClaimMessage(in);
    const QString mark = MarkIn(message);
    QCOMPARE(mark.size(), 28);
    QCOMPARE(IRmarkOf(message), mark);
    // Building the same input again gives the same mark.
    QCOMPARE(MarkIn(BuildClaimMessage(in)), mark);
    // The same claim without top-ups gives a different mark.
    QVERIFY(MarkIn(BuildClaimMessage(Input())) != mark);

    ClaimMessageInput penny = in;
    // The copy holds its own section, so only penny changes: the first building's 500.00 becomes
    // 500.01.
    penny.gasds->buildings[0].claims[0].amount += Money::fromPence(1);
    const QByteArray other = BuildClaimMessage(penny);
    // The changed message must still carry its own mark.
    QCOMPARE(IRmarkOf(other), MarkIn(other));
    QVERIFY(MarkIn(other) != mark);
}

// More years than the schemas allow is the caller's error: refused in plain words, no message.
void TestClaimMessage::gasdsOverThreeYearsIsRefused()
{
    // Runs once with the four years outside buildings and once inside one building, 2022 to 2025
    // each time.
    for (bool inBuilding : {false, true}) {
        ClaimMessageInput in = Input();
        in.gasds = GasdsSection{};
        const std::vector<GasdsAmount> four{Year(2022, 100), Year(2023, 100), Year(2024, 100), Year(2025, 100)};
        if (inBuilding)
            in.gasds->buildings = {Building(QStringLiteral("Church Hall"), QStringLiteral("1 Church Lane"),
                                            QStringLiteral("TR1 2AB"), four)};
        else
            in.gasds->years = four;
        try {
            BuildClaimMessage(in);
            QFAIL("four years were written");
        } catch (const QuillError &e) {
            // The refusal must state the count given and the limit.
            QVERIFY2(e.userText().contains(QLatin1String("4 tax years")) &&
                         e.userText().contains(QLatin1String("at most 3")),
                     qPrintable(e.userText()));
            // The building is named only when the years belong to one.
            QCOMPARE(e.userText().contains(QLatin1String("Church Hall")), inBuilding);
        }
        // PrepareClaimMessage must refuse the same input with a QuillError too.
        QVERIFY_THROWS_EXCEPTION(QuillError, PrepareClaimMessage(in, SchemaFolder()));
    }
}

// Runs the slots without a GUI application; the .moc include is needed because the Q_OBJECT class
// is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestClaimMessage)
#include "tst_claimmessage.moc"
