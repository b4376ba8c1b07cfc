#pragma once
#include "engine/core/QuillError.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <vector>

namespace quill {

// The conversation with the authority's transaction engine: a submit is acknowledged with a
// correlation ID, an address to ask at and the seconds to wait; the client asks (polls) no
// faster than that until the answer is a response (accepted) or an error; then it asks the
// engine to delete the conversation.

// A request could not be carried (no connection, a dropped one, no answer in time, an HTTP
// error): the plain cause, and the technical one in the details.
class TransportError : public QuillError {
public:
    using QuillError::QuillError;
};

// How messages travel. The program's own goes over HTTP(S); tests use it too, against a
// gateway of their own on this machine.
class GatewayTransport {
public:
    virtual ~GatewayTransport() = default;
    // Posts the message and returns the answer's bytes; throws TransportError.
    virtual QByteArray post(const QUrl &to, const QByteArray &message) = 0;
};
std::unique_ptr<GatewayTransport> HttpTransport(int timeoutMs = 120000);

// The waits between polls. False: the user cancelled.
class ExchangeWaiter {
public:
    virtual ~ExchangeWaiter() = default;
    virtual bool wait(int seconds, const QString &what) = 0;
};

struct GovTalkError {
    QString raisedBy, number, type, text; // type: fatal, recoverable, business or warning
    QStringList locations;
};

struct GovTalkReply {
    bool readable = false; // false: not a GovTalk message at all
    QString qualifier;     // acknowledgement, response or error
    QString function;
    QString correlationId;
    QString endPoint; // where to poll, when the service gives one
    int pollInterval = 0;
    QString receipt; // a response's IRmark receipt, as the service words it
    std::vector<GovTalkError> errors;
};
GovTalkReply ReadGovTalkReply(const QByteArray &message);

// The poll and delete requests for a correlation ID.
QByteArray BuildPollMessage(const QString &correlationId, bool test);
QByteArray BuildDeleteMessage(const QString &correlationId, bool test);
// The message as it is kept: the password in its authentication replaced by asterisks.
QByteArray WithoutPassword(const QByteArray &message);

} // namespace quill
