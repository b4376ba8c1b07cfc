#include "tests/support/TestGateway.h"
#include "engine/online/ClaimMessage.h"
#include "engine/online/GovTalkExchange.h"
#include "engine/online/OnlineSettings.h"
#include "engine/core/Settings.h"
#include "tests/support/TestSession.h"
#include <QMetaObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUuid>
#include <QXmlStreamReader>
#include <future>
#include <map>

namespace quill::test {

namespace {

// What the gateway keeps for one correlation ID from submission to delete. The outcome and bad row
// are fixed at submission, polls counts only on-time polls, and lastContact moves with every poll
// that is not dropped, early ones included.
struct Conversation {
    QString outcome; // accept, business or fatal
    int badRow = 0;  // 1-based GAD of the planted row
    QString charId, irmark;
    int polls = 0;
    QDateTime lastContact;
};

// Trimmed text of the first element with this local name in document order, whatever its namespace
// or depth; empty when there is none.
QString Field(const QByteArray &xml, const QString &name)
{
    QXmlStreamReader x(xml);
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == name)
            return x.readElementText().trimmed();
    }
    return {};
}

// A reply envelope. ResponseEndPoint and its PollInterval appear only when endPoint is non-empty,
// so fatal replies (built with an empty endPoint) tell the client nothing to poll. errorsXml and
// body go in as given.
QByteArray Envelope(const QString &qualifier, const QString &function, const QString &correlationId,
                    const QString &endPoint, int interval, const QString &errorsXml, const QString &body)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><GovTalkMessage "
                                 "xmlns=\"http://www.govtalk.gov.uk/CM/envelope\"><EnvelopeVersion>2.0</"
                                 "EnvelopeVersion><Header><MessageDetails><Class>HMRC-CHAR-CLM</Class><Qualifier>") +
                  qualifier + QStringLiteral("</Qualifier><Function>") + function +
                  QStringLiteral("</Function><CorrelationID>") + correlationId + QStringLiteral("</CorrelationID>");
    if (!endPoint.isEmpty())
        xml +=
            QStringLiteral("<ResponseEndPoint PollInterval=\"%1\">%2</ResponseEndPoint>").arg(interval).arg(endPoint);
    xml += QStringLiteral("<GatewayTimestamp>") + QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) +
           QStringLiteral("</GatewayTimestamp></MessageDetails><SenderDetails/></Header><GovTalkDetails><Keys/>") +
           errorsXml + QStringLiteral("</GovTalkDetails><Body>") + body + QStringLiteral("</Body></GovTalkMessage>");
    return xml.toUtf8();
}

// Only the text is escaped. The multi-argument arg() fills %1 to %4 in one pass, so a '%' inside
// the text is not substituted again. An empty location leaves out the Location element.
QString ErrorXml(const QString &number, const QString &type, const QString &text, const QString &location = {})
{
    return QStringLiteral("<GovTalkErrors><Error><RaisedBy>Department</RaisedBy><Number>%1</Number><Type>%2</"
                          "Type><Text>%3</Text>%4</Error></GovTalkErrors>")
        .arg(number, type, text.toHtmlEscaped(),
             location.isEmpty() ? QString() : QStringLiteral("<Location>%1</Location>").arg(location));
}

} // namespace

// Shared through shared_ptr by the test thread (the TestGateway accessors) and the gateway thread
// (answer). Every field is read or written only under mutex.
struct TestGateway::State {
    mutable QMutex mutex;
    Rules rules;
    QUrl url;
    std::vector<Request> requests;
    std::map<QString, Conversation> conversations;
    bool dropped = false;

    // The answer to one request; empty to drop the connection.
    QByteArray answer(const QByteArray &body)
    {
        // The lock is held for the whole reply, including the schema check in submit, so requests
        // are answered one at a time.
        QMutexLocker lock(&mutex);
        Request r{QDateTime::currentDateTimeUtc(),
                  Field(body, QStringLiteral("Qualifier")),
                  Field(body, QStringLiteral("Function")),
                  Field(body, QStringLiteral("CorrelationID")),
                  false,
                  body};
        const QString endPoint = url.toString();
        // A submission is recognised by its qualifier and function alone. It is recorded before
        // any check, so rejected submissions also show in requests().
        if (r.qualifier == QLatin1String("request") && r.function == QLatin1String("submit")) {
            requests.push_back(r);
            return submit(body, endPoint);
        }
        // Every other message must name a live conversation; an unknown or already deleted ID gets
        // fatal error 2000 with no end point.
        auto it = conversations.find(r.correlationId);
        if (it == conversations.end()) {
            requests.push_back(r);
            return Envelope(QStringLiteral("error"), r.function, r.correlationId, {}, 0,
                            ErrorXml(QStringLiteral("2000"), QStringLiteral("fatal"),
                                     QStringLiteral("Unknown correlation ID")),
                            {});
        }
        Conversation &c = it->second;
        // After the delete, later messages with this ID fall into the unknown-ID branch above.
        if (r.function == QLatin1String("delete")) {
            requests.push_back(r);
            conversations.erase(it);
            return Envelope(QStringLiteral("response"), QStringLiteral("delete"), r.correlationId, endPoint,
                            rules.pollInterval, {}, {});
        }
        // A poll.
        r.early = c.lastContact.msecsTo(r.at) < rules.pollInterval * 1000 - 50;
        requests.push_back(r);
        // Only the first poll of any conversation is dropped, once per gateway. It is already
        // recorded, but it moves neither lastContact nor the poll count, so the retry is timed
        // from the earlier contact.
        if (rules.dropFirstPoll && !dropped) {
            dropped = true;
            return {};
        }
        c.lastContact = r.at;
        // Early polls are acknowledged without counting. With pollsBeforeAnswer 2, the first two
        // on-time polls get another acknowledgement and the third gets the outcome. Later polls
        // keep getting the outcome until the client deletes the conversation.
        if (r.early || ++c.polls <= rules.pollsBeforeAnswer)
            return Envelope(QStringLiteral("acknowledgement"), QStringLiteral("submit"), r.correlationId, endPoint,
                            rules.pollInterval, {}, {});
        // The business error's Location names the GAD index recorded at submission, so the client
        // can tell which donation row failed.
        if (c.outcome == QLatin1String("business"))
            return Envelope(QStringLiteral("error"), QStringLiteral("submit"), r.correlationId, endPoint,
                            rules.pollInterval,
                            ErrorXml(QStringLiteral("7040"), QStringLiteral("business"),
                                     QStringLiteral("The donor's last name is not one the service can accept"),
                                     QStringLiteral("/GovTalkMessage[1]/Body[1]/IRenvelope[1]/R68[1]/Claim[1]/"
                                                    "Repayment[1]/GAD[%1]/Donor[1]/Sur[1]")
                                         .arg(c.badRow)),
                            {});
        // Acceptance quotes back the HMRCref and the IRmark taken from the submission.
        return Envelope(QStringLiteral("response"), QStringLiteral("submit"), r.correlationId, endPoint,
                        rules.pollInterval, {},
                        QStringLiteral(
                            "<SuccessResponse xmlns=\"http://www.inlandrevenue.gov.uk/SuccessResponse\"><IRmarkReceipt>"
                            "<Message code=\"0000\">The HMRC-CHAR-CLM document ref %1 was received. Its IRmark was "
                            "%2.</Message></IRmarkReceipt></SuccessResponse>")
                            .arg(c.charId, c.irmark));
    }

    // Opens a conversation for a submission. The ID is a fresh UUID as 32 upper-case hex digits
    // without braces. The checks run in this order: credentials (1046), schemas (3001), IRmark
    // (2021). The first that fails answers fatally with no end point, and no conversation is kept.
    QByteArray submit(const QByteArray &body, const QString &endPoint)
    {
        const QString id = QUuid::createUuid().toString(QUuid::Id128).toUpper();
        const auto fatal = [&](const QString &number, const QString &text) {
            return Envelope(QStringLiteral("error"), QStringLiteral("submit"), id, {}, 0,
                            ErrorXml(number, QStringLiteral("fatal"), text), {});
        };
        // The password is the first element named Value anywhere in the message.
        if (Field(body, QStringLiteral("SenderID")) != rules.senderId ||
            Field(body, QStringLiteral("Value")) != rules.password)
            return fatal(QStringLiteral("1046"), QStringLiteral("Authentication Failure"));
        const SchemaCheck check = CheckClaimMessage(body, rules.schemaFolder);
        // A schema folder that could not be read rejects the claim just as a finding does.
        if (!check.schemasRead || !check.findings.empty())
            return fatal(QStringLiteral("3001"), QStringLiteral("The submission does not follow the schemas"));
        const QRegularExpressionMatch mark =
            QRegularExpression(QStringLiteral("<IRmark Type=\"generic\">([^<]*)</IRmark>")).match(body);
        // The mark the client sent is compared with the one IRmarkOf computes from the same body.
        if (IRmarkOf(body) != mark.captured(1))
            return fatal(QStringLiteral("2021"), QStringLiteral("The IRmark is not the mark of the body"));
        Conversation c;
        c.outcome = QStringLiteral("accept");
        c.charId = Field(body, QStringLiteral("HMRCref"));
        c.irmark = mark.captured(1);
        c.lastContact = QDateTime::currentDateTimeUtc();
        // gad counts the GAD elements opened so far, so a matching Sur gets the 1-based index of
        // its row. Example: the surname in the second GAD gives badRow 2. When several rows match,
        // the last one wins.
        if (!rules.badRowSurname.isEmpty()) {
            QXmlStreamReader x(body);
            int gad = 0;
            while (!x.atEnd()) {
                x.readNext();
                if (x.isStartElement() && x.name() == QLatin1String("GAD"))
                    ++gad;
                if (x.isStartElement() && x.name() == QLatin1String("Sur") &&
                    x.readElementText() == rules.badRowSurname) {
                    c.outcome = QStringLiteral("business");
                    c.badRow = gad;
                }
            }
        }
        // Stored before the acknowledgement goes out, so the client's first poll on this ID always
        // finds it.
        conversations[id] = c;
        return Envelope(QStringLiteral("acknowledgement"), QStringLiteral("submit"), id, endPoint, rules.pollInterval,
                        {}, {});
    }
};

namespace {

// One HTTP exchange per connection: the request read whole (by its Content-Length), answered,
// and the connection closed.
class Server : public QTcpServer {
public:
    explicit Server(std::shared_ptr<TestGateway::State> state) : m_state(std::move(state)) {}

protected:
    // The socket is a child of the server, so any still open are deleted with the server when
    // run() returns. The buffer is per connection and gathers the request across readyRead calls.
    void incomingConnection(qintptr handle) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(handle);
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // Nothing is done until the blank line that ends the headers has arrived.
            const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            // Content-Length is found case-insensitively in the headers only; without it the body
            // is taken as empty.
            const QRegularExpressionMatch length = QRegularExpression(QStringLiteral("Content-Length:\\s*(\\d+)"),
                                                                      QRegularExpression::CaseInsensitiveOption)
                                                       .match(QString::fromLatin1(buffer->left(headerEnd)));
            const qsizetype want = length.hasMatch() ? length.captured(1).toLongLong() : 0;
            // Waits for the whole body. Example: headers ending at offset 100 with Content-Length
            // 500 need at least 604 bytes buffered. Bytes beyond that are ignored.
            if (buffer->size() - headerEnd - 4 < want)
                return;
            const QByteArray answer = m_state->answer(buffer->mid(headerEnd + 4, want));
            // An empty answer means drop: the connection is aborted, so the client sees it close
            // with no HTTP response.
            if (answer.isEmpty()) {
                socket->abort();
                socket->deleteLater();
                return;
            }
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=UTF-8\r\nConnection: close\r\n"
                          "Content-Length: " +
                          QByteArray::number(answer.size()) + "\r\n\r\n" + answer);
            // disconnectFromHost closes only after the pending reply is written, and the
            // disconnected signal then deletes the socket.
            socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    std::shared_ptr<TestGateway::State> m_state;
};

} // namespace

// The server lives and answers in a thread of its own, so a test can wait on the program
// while the gateway goes on answering.
class GatewayThread : public QThread {
public:
    // m_port refers to a promise on the constructor's stack. It stays valid because the
    // constructor waits on its future, and run() sets it once, before exec().
    GatewayThread(std::shared_ptr<TestGateway::State> state, std::promise<quint16> &port)
        : m_state(std::move(state)), m_port(port)
    {
    }

protected:
    void run() override
    {
        // Built inside run() so the server and its sockets belong to this thread, and their
        // signals are handled by this thread's event loop.
        Server server(m_state);
        // Port 0 lets the system pick a free port, which serverPort() then reports.
        server.listen(QHostAddress::LocalHost, 0);
        m_port.set_value(server.serverPort());
        exec();
    }

private:
    std::shared_ptr<TestGateway::State> m_state;
    std::promise<quint16> &m_port;
};

TestGateway::TestGateway(const Rules &rules) : m_state(std::make_shared<State>())
{
    m_state->rules = rules;
    std::promise<quint16> port;
    m_thread = std::make_unique<GatewayThread>(m_state, port);
    m_thread->start();
    // Blocks until the gateway thread is listening, so submitUrl() is usable as soon as
    // construction ends.
    m_port = port.get_future().get();
    QMutexLocker lock(&m_state->mutex);
    // Set under the lock because answer(), on the gateway thread, reads url for every reply.
    m_state->url = QUrl(QStringLiteral("http://127.0.0.1:%1/submission").arg(m_port));
}

TestGateway::~TestGateway()
{
    // Ends the gateway's event loop and waits, so the Server is destroyed on its own thread before
    // State can go.
    m_thread->quit();
    m_thread->wait();
}

QUrl TestGateway::submitUrl() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->url;
}

// A copy, so a test can inspect it while the gateway goes on answering.
std::vector<TestGateway::Request> TestGateway::requests() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->requests;
}

// Counts every recorded early poll, including a dropped one.
int TestGateway::earlyPolls() const
{
    QMutexLocker lock(&m_state->mutex);
    int n = 0;
    for (const Request &r : m_state->requests)
        n += r.early ? 1 : 0;
    return n;
}

void SetUpOnlineClaim(TestSession &t, const TestGateway &gateway, const QString &schemaFolder)
{
    SetParameter(t.s.Db, Param::CharityName, QStringLiteral("St Piran's Church"));
    SetParameter(t.s.Db, Param::TaxReference, QStringLiteral("AB12345"));
    SetParameter(t.s.Db, Param::TaxStatus, QStringLiteral("Company"));
    SetParameter(t.s.Db, Param::AccountingPeriodEnd, QStringLiteral("12"));
    OnlineSettings o;
    o.officialFirstName = QStringLiteral("Ruth");
    o.officialLastName = QStringLiteral("Penrose");
    o.officialPostcode = QStringLiteral("TR1 2AB");
    o.officialPhone = QStringLiteral("01872 555123");
    o.regulator = RegulatorCode::EnglandWales;
    o.regulatorNumber = QStringLiteral("1012345");
    o.vendorId = QStringLiteral("8888");
    o.productName = QStringLiteral("Quillmere");
    o.testEndPoint = gateway.submitUrl().toString();
    o.testMessage = true;
    o.schemaFolder = schemaFolder;
    StoreOnlineSettings(t.s.Db, o);

    t.addDonor(1, QStringLiteral("Smith"), QStringLiteral("John"), QStringLiteral("Mr"), false, {}, {}, true);
    // The UPDATE has no WHERE and runs while donor 1 is the only donor; it must come before donor
    // 2 is added, or it would overwrite donor 2's address too.
    t.s.Db.exec(QStringLiteral("UPDATE [Donors] SET [Address Line 1] = '12', [PostCode] = 'AB1 2CD'"));
    t.addDonor(2, QStringLiteral("Badrow"), QStringLiteral("Anne"), QStringLiteral("Ms"), false, {}, {}, true);
    t.s.Db.exec(QStringLiteral("UPDATE [Donors] SET [Address Line 1] = '3 Low St', [PostCode] = 'B1 1AA' "
                               "WHERE [Donor Number] = 2"));
    t.addDonation(1, 1, QDate(2014, 5, 1), QStringLiteral("10.00"));
    t.addDonation(2, 1, QDate(2014, 7, 15), QStringLiteral("15.00"));
    // Typed with a thousands separator, so MoneyToDb must parse "1,234.50" or the test set-up
    // aborts.
    t.addDonation(3, 2, QDate(2014, 9, 20), QStringLiteral("1,234.50"));
    t.addSmallDonation(1, QStringLiteral("Plate collection"), QDate(2015, 1, 1), QDate(2015, 1, 31),
                       QStringLiteral("45.00"));
}

// Lists conversations not yet deleted, including those whose outcome has already been answered,
// sorted by ID as the map keeps them.
QStringList TestGateway::pending() const
{
    QMutexLocker lock(&m_state->mutex);
    QStringList out;
    for (const auto &[id, c] : m_state->conversations)
        out << id;
    return out;
}

} // namespace quill::test
