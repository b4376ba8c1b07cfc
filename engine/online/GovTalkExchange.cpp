/*
 * Carries GovTalk messages to and from the authority's transaction engine and reads what comes
 * back. Http posts one message and blocks until the reply ends. Request writes the bare envelope
 * that poll and delete requests share; they differ only in qualifier, function and the test flag.
 * ReadGovTalkReply pulls the header fields, poll address, receipt and errors out of any answer in
 * one streaming pass. WithoutPassword masks the authentication value before a message is kept.
 */
#include "engine/online/GovTalkExchange.h"
#include "engine/online/ClaimMessage.h"
#include <QBuffer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace quill {

namespace {

class Http : public GatewayTransport {
public:
    explicit Http(int timeoutMs) : m_timeout(timeoutMs) {}
    QByteArray post(const QUrl &to, const QByteArray &message) override
    {
        QNetworkRequest request(to);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/xml; charset=UTF-8"));
        // The timeout is on a stalled transfer, not on the whole post: Qt aborts only when no data
        // moves for that many milliseconds, so a large claim that keeps uploading is not cut off.
        request.setTransferTimeout(m_timeout);
        // Redirects are followed only when they do not go from HTTPS down to HTTP.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply *reply = m_net.post(request, message);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The local event loop keeps the call synchronous for its caller while the network manager
        // works. It ends when the reply finishes, which also happens on a timeout or an error.
        loop.exec();
        const QByteArray body = reply->readAll();
        const QNetworkReply::NetworkError error = reply->error();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QString detail = reply->errorString();
        // Everything needed is copied out of the reply first, since it is freed later by the event
        // loop.
        reply->deleteLater();
        // An HTTP error that still carries a body returns that body, so a GovTalk error document
        // sent with an error status reaches ReadGovTalkReply. Only a failure with nothing to read
        // throws. The user info is stripped from the address in the text, and the status reads 0
        // when no HTTP answer came at all.
        if (error != QNetworkReply::NoError && body.isEmpty())
            throw TransportError(QStringLiteral("The tax authority's service at %1 could not be reached.")
                                     .arg(to.toString(QUrl::RemoveUserInfo)),
                                 QStringLiteral("HTTP status %1: %2").arg(status).arg(detail));
        return body;
    }

private:
    QNetworkAccessManager m_net;
    int m_timeout;
};

// Builds the envelope of a poll or delete request: the claim's class, empty sender and GovTalk
// details, and an empty body. The conversation is named only by its correlation ID.
QByteArray Request(const QString &qualifier, const QString &function, const QString &correlationId, bool test)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter w(&buffer);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("GovTalkMessage"));
    // Declared as the default namespace on the root, so every element written after it falls in
    // the envelope namespace without a prefix.
    w.writeDefaultNamespace(GovTalk::EnvelopeNs);
    w.writeTextElement(QStringLiteral("EnvelopeVersion"), QStringLiteral("2.0"));
    w.writeStartElement(QStringLiteral("Header"));
    w.writeStartElement(QStringLiteral("MessageDetails"));
    w.writeTextElement(QStringLiteral("Class"), GovTalk::ClaimClass);
    w.writeTextElement(QStringLiteral("Qualifier"), qualifier);
    w.writeTextElement(QStringLiteral("Function"), function);
    w.writeTextElement(QStringLiteral("CorrelationID"), correlationId);
    w.writeTextElement(QStringLiteral("Transformation"), QStringLiteral("XML"));
    // Written only for test messages, so a live request carries no GatewayTest element.
    if (test)
        w.writeTextElement(QStringLiteral("GatewayTest"), QStringLiteral("1"));
    w.writeEndElement(); // MessageDetails
    w.writeEmptyElement(QStringLiteral("SenderDetails"));
    w.writeEndElement(); // Header
    w.writeEmptyElement(QStringLiteral("GovTalkDetails"));
    w.writeEmptyElement(QStringLiteral("Body"));
    w.writeEndElement();
    w.writeEndDocument();
    return bytes;
}

} // namespace

std::unique_ptr<GatewayTransport> HttpTransport(int timeoutMs)
{
    return std::make_unique<Http>(timeoutMs);
}

GovTalkReply ReadGovTalkReply(const QByteArray &message)
{
    GovTalkReply r;
    QXmlStreamReader x(message);
    // The local names from the root down to the current element. With them one pass can tell the
    // header's Qualifier from a same-named element elsewhere.
    QStringList path;
    // Points into r.errors at the Error being filled, and is null between errors, so children of
    // other elements never land in one. It is set right after emplace_back and used only until
    // that Error closes.
    GovTalkError *error = nullptr;
    QString receiptMessage;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            const QString name = x.name().toString();
            path << name;
            if (path.size() == 1 && name == QLatin1String("GovTalkMessage"))
                r.readable = true;
            // ResponseEndPoint is taken wherever it appears. A missing or non-numeric PollInterval
            // gives 0, which callers treat as no interval given.
            if (name == QLatin1String("ResponseEndPoint")) {
                const QString interval = x.attributes().value(QStringLiteral("PollInterval")).toString();
                r.pollInterval = interval.toInt();
                r.endPoint = x.readElementText().trimmed();
                // readElementText consumes the element's end tag, so the end-element branch never
                // sees it. The name is popped here instead, and every branch below that reads text
                // does the same.
                path.removeLast();
            } else if (name == QLatin1String("Error") && path.contains(QStringLiteral("GovTalkErrors"))) {
                r.errors.emplace_back();
                error = &r.errors.back();
            } else if (x.isStartElement() && path.size() >= 2 && path[path.size() - 2] == QLatin1String("Error") &&
                       error) {
                const QString text = x.readElementText().trimmed();
                path.removeLast();
                // Several Text children are joined with a space into one text; each Location is
                // kept as its own entry.
                if (name == QLatin1String("RaisedBy"))
                    error->raisedBy = text;
                else if (name == QLatin1String("Number"))
                    error->number = text;
                else if (name == QLatin1String("Type"))
                    error->type = text;
                else if (name == QLatin1String("Text"))
                    error->text += (error->text.isEmpty() ? QString() : QStringLiteral(" ")) + text;
                else if (name == QLatin1String("Location"))
                    error->locations << text;
            } else if (path.size() == 4 && path[1] == QLatin1String("Header") &&
                       path[2] == QLatin1String("MessageDetails")) {
                // Depth four under Header/MessageDetails: the envelope's own Qualifier, Function
                // and CorrelationID, not same-named elements in the body.
                const QString text = x.readElementText().trimmed();
                path.removeLast();
                if (name == QLatin1String("Qualifier"))
                    r.qualifier = text;
                else if (name == QLatin1String("Function"))
                    r.function = text;
                else if (name == QLatin1String("CorrelationID"))
                    r.correlationId = text;
            } else if (path.contains(QStringLiteral("IRmarkReceipt")) && name == QLatin1String("Message")) {
                // Only the Message inside an IRmarkReceipt is kept, as the receipt's wording.
                receiptMessage = x.readElementText().trimmed();
                path.removeLast();
            }
        } else if (x.isEndElement()) {
            if (!path.isEmpty())
                path.removeLast();
            // Closing an Error ends its filling.
            if (x.name() == QLatin1String("Error"))
                error = nullptr;
        }
    }
    // An answer that breaks off or is not well-formed is unreadable even when its root looked
    // right; Exchange then tries again.
    if (x.hasError())
        r.readable = false;
    r.receipt = receiptMessage;
    return r;
}

QByteArray BuildPollMessage(const QString &correlationId, bool test)
{
    // A poll asks after a submit, so the function stays submit and only the qualifier says poll.
    return Request(QStringLiteral("poll"), QStringLiteral("submit"), correlationId, test);
}

QByteArray BuildDeleteMessage(const QString &correlationId, bool test)
{
    return Request(QStringLiteral("request"), QStringLiteral("delete"), correlationId, test);
}

QByteArray WithoutPassword(const QByteArray &message)
{
    // Lazy matches across newlines: the first Value after each Authentication, up to its own
    // closing tag.
    static const QRegularExpression value(QStringLiteral("(<Authentication>.*?<Value>)(.*?)(</Value>)"),
                                          QRegularExpression::DotMatchesEverythingOption);
    // Only the header before the first "<Body" is searched and re-encoded. The body, which can run
    // to many megabytes, is appended byte for byte. With no Body, the whole message is masked.
    const qsizetype head = message.indexOf("<Body");
    const QString header = QString::fromUtf8(head < 0 ? message : message.left(head));
    QString masked = header;
    masked.replace(value, QStringLiteral("\\1********\\3"));
    return masked.toUtf8() + (head < 0 ? QByteArray() : message.mid(head));
}

} // namespace quill
