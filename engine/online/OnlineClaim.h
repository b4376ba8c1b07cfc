#pragma once
#include "engine/claims/ClaimOds.h"
#include "engine/online/GovTalkExchange.h"
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace quill {

struct ClaimPeriods;
struct Session;

// A claim sent to the tax authority's online service: recorded like every claim, with the
// service's conversation about it kept beside it, message by message.

namespace SubmissionState {
inline const QString Sending = QStringLiteral("sending");   // sent, no acknowledgement yet
inline const QString Waiting = QStringLiteral("waiting");   // acknowledged, the service is still at it
inline const QString Accepted = QStringLiteral("accepted"); // the service took the claim
inline const QString Refused = QStringLiteral("refused");   // the service gave an error
} // namespace SubmissionState

struct Submission {
    qint32 claim = 0;
    QString correlationId, endPoint, state, sentAt, answeredAt, irmark, receipt, error;
    int pollInterval = 0;
    bool test = false;
    bool deleted = false;
};
std::optional<Submission> LoadSubmission(Database &db, qint32 claim);
// Claims acknowledged by the service whose answer has not come yet, oldest first: the program
// asks after them again when it starts.
std::vector<qint32> WaitingSubmissions(Database &db);

struct StoredMessage {
    QString at, direction, qualifier, function, correlationId;
    QByteArray message;
};
std::vector<StoredMessage> SubmissionMessages(Database &db, qint32 claim);

// The claims sent online, newest first, one line each for the claim history: the claim, the
// day it was made, where it stands, when it was sent, the service's reference, and its receipt
// or its error.
QStringList OnlineClaimLines(Database &db, const QString &dateFormat);

enum class OnlineOutcome {
    NotSent,      // no claim was made: not ready, cancelled, nothing to claim, invalid, or never answered
    Accepted,     // the service accepted the claim; it is now "sent"
    Refused,      // the service gave an error; the claim is withdrawn
    StillWaiting, // sent, but the answer has not come (polling cancelled, or the service unreachable)
};
struct OnlineResult {
    OnlineOutcome outcome = OnlineOutcome::NotSent;
    qint32 claim = 0;
};

// The claim window's Send: what is missing before a claim can be sent is said first; then the
// claim is read and checked as for the schedule (the reviewer sees failing rows), built,
// marked, checked against the schemas, recorded with exactly its rows, and sent; the answer is
// awaited, polling at the service's interval, and told to the user in plain words.
OnlineResult SendClaimOnline(Session &s, const ClaimPeriods &periods, const QDate &start, const QDate &end,
                             const ScheduleReviewer &reviewer, GatewayTransport &transport, ExchangeWaiter &waiter);

// Asks again after a claim the service has acknowledged (after a restart, or a cancelled wait).
OnlineResult ResumeSubmission(Session &s, qint32 claim, GatewayTransport &transport, ExchangeWaiter &waiter);

namespace OnlineText {
// What stands in the way, one sentence a line.
QString NotReady(const QStringList &problems);
QString Accepted(const Submission &sub);
QString StillWaiting(const Submission &sub);
} // namespace OnlineText

} // namespace quill
