#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QUrl>
#include <memory>
#include <vector>

namespace quill::test {

// The tax authority's transaction engine as tests need it, on 127.0.0.1 in a thread of its
// own: it checks each claim against the authority's schemas and its IRmark, acknowledges it,
// answers polls that come too early with another acknowledgement (and counts them), and
// answers with the outcome it is told to give: accepted, a business error for a planted row, a
// fatal error for credentials it does not know. It can drop a connection once, unanswered.
class TestGateway {
public:
    struct Rules {
        QString schemaFolder;
        QString senderId = QStringLiteral("treasurer1");
        QString password = QStringLiteral("correct horse");
        int pollInterval = 1;       // seconds, as the acknowledgement says
        int pollsBeforeAnswer = 2;  // polls (at the interval) answered "not yet" before the outcome
        QString badRowSurname;      // a donor of this surname gets a business error
        bool dropFirstPoll = false; // close the first poll's connection without an answer
    };
    struct Request {
        QDateTime at;
        QString qualifier, function, correlationId;
        bool early = false; // a poll before the interval had passed
        QByteArray body;
    };

    explicit TestGateway(const Rules &rules);
    ~TestGateway();

    QUrl submitUrl() const;
    std::vector<Request> requests() const;
    int earlyPolls() const;
    // Claims acknowledged whose outcome has not been given yet.
    QStringList pending() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
    std::unique_ptr<QThread> m_thread;
    quint16 m_port = 0;
};

class TestSession;

// A register ready to send its claim to `gateway`: the charity's details, the official, the
// program's registration (the gateway as the test end point, `schemaFolder` for the schemas),
// two donors (one named Badrow, for a planted error) with three donations and an aggregated
// donation in 2014, all claimable on 1 June 2015 by a company whose year ends in December.
void SetUpOnlineClaim(TestSession &t, const TestGateway &gateway, const QString &schemaFolder);

} // namespace quill::test
