// The claim message: the IRmark as the authority computes it (its published digests and the
// marks of its sample messages), the schemas' verdict on the authority's samples, and the
// message the program builds: valid, marked, and every row where the schemas place it.
#include "engine/online/ClaimMessage.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace quill;

namespace {

QString Reference(const QString &rel)
{
    return QStringLiteral(QUILL_REFERENCE_DIR "/online-claim/") + rel;
}

QByteArray Read(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return f.readAll();
}

QString SchemaFolder()
{
    return Reference(QStringLiteral("xsd"));
}

// The samples are indented for reading; the authority marked them as sent, without the blanks
// between elements.
QByteArray Unindented(const QByteArray &xml)
{
    return QString::fromUtf8(xml).replace(QRegularExpression(QStringLiteral(">\\s+<")), QStringLiteral("><")).toUtf8();
}

QString MarkIn(const QByteArray &message)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("<IRmark Type=\"generic\">([^<]*)</IRmark>"))
                                          .match(QString::fromUtf8(message));
    return m.captured(1);
}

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

} // namespace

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
};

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
    const QString got = wholeDocument ? CanonicalDigest(xml, &error) : IRmarkOf(Unindented(xml), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(got, digest);
}

void TestClaimMessage::samplesAgainstTheSchemas_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("valid");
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
    QVERIFY2(check.findings.empty() == valid, qPrintable(found.join(u'\n')));
}

void TestClaimMessage::builtMessageIsValidAndMarked()
{
    const QByteArray message = BuildClaimMessage(Input());
    const SchemaCheck check = CheckClaimMessage(message, SchemaFolder());
    QVERIFY2(check.schemasRead, qPrintable(check.error));
    QStringList found;
    for (const SchemaFinding &f : check.findings)
        found << f.text;
    QVERIFY2(check.findings.empty(), qPrintable(found.join(u'\n')));

    // The mark in the message is the mark of the message.
    const QString mark = MarkIn(message);
    QCOMPARE(mark.size(), 28);
    QCOMPARE(IRmarkOf(message), mark);
    // Nothing is indented: the body as sent is the body marked.
    const QByteArray root = message.mid(message.indexOf("<GovTalkMessage")).trimmed();
    QVERIFY(!root.contains('\n') && !root.contains("> <"));

    const QString text = QString::fromUtf8(message);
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
    other.settings.regulator = QStringLiteral("Charity Regulator of Elsewhere");
    other.settings.officialOverseas = true;
    other.settings.testMessage = false;
    const QByteArray second = BuildClaimMessage(other);
    QVERIFY(second.contains("<OtherReg>Charity Regulator of Elsewhere</OtherReg><RegNo>1012345</RegNo>"));
    QVERIFY(second.contains("<OffID><Overseas>yes</Overseas></OffID>"));
    QVERIFY(!second.contains("GatewayTest"));
    QVERIFY(CheckClaimMessage(second, SchemaFolder()).findings.empty());
    other.settings.regulator.clear();
    const QByteArray third = BuildClaimMessage(other);
    QVERIFY(third.contains("<Regulator><NoReg>yes</NoReg></Regulator>"));
    QVERIFY(CheckClaimMessage(third, SchemaFolder()).findings.empty());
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
    in.rows[1].lastName = QString(36, u'a');
    in.rows.push_back(Donor(QStringLiteral("Mr"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("1"),
                            QStringLiteral("tr1 1aa"), QDate(2024, 5, 1), 500));
    const SchemaCheck check = CheckClaimMessage(BuildClaimMessage(in), SchemaFolder());
    QCOMPARE(PrepareClaimMessage(in, SchemaFolder()).check.findings.size(), check.findings.size());
    std::vector<int> rows;
    for (const SchemaFinding &f : check.findings)
        rows.push_back(f.gadIndex);
    QCOMPARE(rows, (std::vector<int>{1, 3}));
    QVERIFY(check.findings[0].text.contains(QLatin1String("Sur")));
}

void TestClaimMessage::missingSchemasAreSaid()
{
    const SchemaCheck check = CheckClaimMessage(BuildClaimMessage(Input()), QDir::tempPath());
    QVERIFY(!check.schemasRead);
    QVERIFY2(check.error.contains(GovTalk::EnvelopeSchema), qPrintable(check.error));
}

QTEST_GUILESS_MAIN(TestClaimMessage)
#include "tst_claimmessage.moc"
