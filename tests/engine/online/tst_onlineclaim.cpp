// Sending a claim online, end to end against a gateway on this machine that checks what it
// gets as the authority's would: accepted, refused for a row, refused for the credentials, a
// dropped connection, a cancelled wait taken up again, and every message kept without the
// password.
#include "tests/support/KillHarness.h"
#include "tests/support/ScriptedSeams.h"
#include "tests/support/TestGateway.h"
#include "tests/support/TestSession.h"
#include "engine/claims/ClaimRecord.h"
#include "engine/claims/ClaimTopUps.h"
#include "engine/claims/Reconcile.h"
#include "engine/claims/TaxStatus.h"
#include "engine/core/Dates.h"
#include "engine/core/Money.h"
#include "engine/core/Settings.h"
#include "engine/online/ClaimMessage.h"
#include "engine/online/OnlineSettings.h"
#include "engine/online/OnlineClaim.h"
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTest>

using namespace quill;
using quill::test::ChildRun;
using quill::test::KillHarness;
using quill::test::SetUpOnlineClaim;
using quill::test::TestGateway;
using quill::test::TestSession;
using Icon = Prompter::Icon;
using Answer = Prompter::Answer;
using Buttons = Prompter::Buttons;

namespace {

const QDate kToday(2015, 6, 1);

QString SchemaFolder()
{
    return QStringLiteral(QUILL_REFERENCE_DIR "/online-claim/xsd");
}

// Waits as the program does, for real; told to, it stops waiting at the given wait (the user's
// Cancel).
class Waiter : public ExchangeWaiter {
public:
    int cancelAt = 0; // 0: never
    int waits = 0;
    bool wait(int seconds, const QString &) override
    {
        if (++waits == cancelAt)
            return false;
        QTest::qWait(seconds * 1000);
        return true;
    }
};

struct Fixture {
    TestSession t{kToday};
    quill::test::MemoryCredentials credentials;
    std::unique_ptr<TestGateway> gateway;
    std::unique_ptr<GatewayTransport> transport = HttpTransport(10000);
    Waiter waiter;
    ClaimPeriods periods;

    explicit Fixture(TestGateway::Rules rules = {})
    {
        rules.schemaFolder = SchemaFolder();
        gateway = std::make_unique<TestGateway>(rules);
        t.s.credentials = &credentials;
        credentials.kept = Credentials{QStringLiteral("treasurer1"), QStringLiteral("correct horse")};
        SetUpOnlineClaim(t, *gateway, SchemaFolder());
        periods = ClaimPeriodsFor(QStringLiteral("Company"), QStringLiteral("12"), t.s.Today, t.prompter);
    }

    OnlineResult send()
    {
        return SendClaimOnline(t.s, periods, QDate(2000, 4, 6), kToday, nullptr, *transport, waiter);
    }

    QStringList column(const QString &sql)
    {
        QStringList out;
        QSqlQuery q = t.s.Db.exec(sql);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    // The kept conversation: direction, qualifier and function of each message.
    QStringList conversation(qint32 claim)
    {
        QStringList out;
        for (const StoredMessage &m : SubmissionMessages(t.s.Db, claim))
            out << m.direction + u' ' + m.qualifier + u' ' + m.function;
        return out;
    }
};

} // namespace

class TestOnlineClaim : public QObject {
    Q_OBJECT
private slots:
    void acceptedClaimIsSentAndKept();
    void plantedRowIsRefusedByName();
    void unknownCredentialsAreRefused();
    void droppedConnectionIsTriedAgain();
    void cancelledWaitIsTakenUpAgain();
    void killedWhilePollingIsTakenUpAgain();
    void unansweredSubmitIsNotAClaim();
    void missingCredentialsStopBeforeAnything();
    void preparedClaimsTopUpsAreSent();
};

void TestOnlineClaim::acceptedClaimIsSentAndKept()
{
    Fixture f;
    f.t.prompter.expectOpening(QStringLiteral("The tax authority's service accepted the claim as a test message"),
                               Answer::Ok, Buttons::Ok, Icon::Information);
    const OnlineResult r = f.send();
    QVERIFY(f.t.prompter.done());
    QCOMPARE(r.outcome, OnlineOutcome::Accepted);

    const std::optional<ClaimRecord> claim = LoadClaimRecord(f.t.s.Db, r.claim);
    QVERIFY(claim);
    QCOMPARE(claim->state, ClaimState::Sent);
    QCOMPARE(claim->form, ClaimForm::Online);
    QCOMPARE(claim->donations, 3);
    QCOMPARE(claim->aggregated, 1);
    const Submission sub = *LoadSubmission(f.t.s.Db, r.claim);
    QCOMPARE(sub.state, SubmissionState::Accepted);
    QVERIFY(!sub.correlationId.isEmpty());
    QVERIFY2(sub.receipt.contains(sub.irmark) && sub.receipt.contains(QLatin1String("AB12345")),
             qPrintable(sub.receipt));
    QVERIFY(sub.test && sub.deleted);

    // Submit, acknowledged; polls answered "not yet" twice, then the response; then the delete.
    QCOMPARE(f.conversation(r.claim),
             QStringList({"sent request submit", "received acknowledgement submit", "sent poll submit",
                          "received acknowledgement submit", "sent poll submit", "received acknowledgement submit",
                          "sent poll submit", "received response submit", "sent request delete",
                          "received response delete"}));
    QCOMPARE(f.gateway->earlyPolls(), 0);
    QVERIFY(f.gateway->pending().isEmpty());
    // The password went to the service, and nowhere else.
    QVERIFY(f.gateway->requests().front().body.contains("<Value>correct horse</Value>"));
    QCOMPARE(f.column("SELECT count(*) FROM [Claim Messages] WHERE [Message] LIKE '%correct horse%'"), {"0"});
    QCOMPARE(f.column("SELECT count(*) FROM [Claim Messages] WHERE [Message] LIKE '%<Value>********</Value>%'"), {"1"});

    // The claim history's line for it.
    const QStringList lines = OnlineClaimLines(f.t.s.Db, QStringLiteral("dd/mm/yyyy"));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith(QStringLiteral("Claim %1 of 01/06/2015: sent (the service: accepted, test message), "
                                                "sent ")
                                     .arg(r.claim)) &&
                 lines[0].contains(QStringLiteral(", reference ") + sub.correlationId + QStringLiteral(", receipt: ")),
             qPrintable(lines[0]));

    // Reconcile offers to mark it as the claim the authority accepted, and marks exactly its rows.
    QVERIFY2(ReconcileText::Question(claim, QStringLiteral("dd/mm/yyyy"))
                 .contains(
                     QLatin1String("The claim sent online on 01/06/2015 and accepted by the tax authority (claim")),
             qPrintable(ReconcileText::Question(claim, QStringLiteral("dd/mm/yyyy"))));
    const ClaimMarked marked = MarkClaimRecord(f.t.s.Db, r.claim, kToday);
    QCOMPARE(marked.donations, 3);
    QCOMPARE(marked.aggregated, 1);
}

void TestOnlineClaim::plantedRowIsRefusedByName()
{
    TestGateway::Rules rules;
    rules.badRowSurname = QStringLiteral("Badrow");
    rules.pollsBeforeAnswer = 0;
    Fixture f(rules);
    f.t.prompter.expect(QStringLiteral("The tax authority's service refused the claim because of what it holds:\n\n"
                                       "The donor's last name is not one the service can accept (error 7040) - in "
                                       "the row of Anne Badrow\n\nCorrect what it names, then send the claim again. "
                                       "The claim has not been made."),
                        Answer::Ok, Buttons::Ok, Icon::Exclamation);
    const OnlineResult r = f.send();
    QVERIFY(f.t.prompter.done());
    QCOMPARE(r.outcome, OnlineOutcome::Refused);
    // Not made: withdrawn, its rows free for the claim sent once the row is put right, and
    // nothing for Reconcile to offer.
    QCOMPARE(LoadClaimRecord(f.t.s.Db, r.claim)->state, ClaimState::Withdrawn);
    QCOMPARE(f.column(QStringLiteral("SELECT count(*) FROM [Donations] WHERE [Claim Number] IS NOT NULL")), {"0"});
    QCOMPARE(f.column(QStringLiteral("SELECT count(*) FROM [Small Donations] WHERE [Claim Number] IS NOT NULL")),
             {"0"});
    QVERIFY(!OpenClaimFor(f.t.s.Db, QDate(2000, 4, 6), kToday));
    const Submission sub = *LoadSubmission(f.t.s.Db, r.claim);
    QCOMPARE(sub.state, SubmissionState::Refused);
    QVERIFY(sub.error.contains(QLatin1String("7040")));
    QVERIFY(sub.deleted);
}

void TestOnlineClaim::unknownCredentialsAreRefused()
{
    Fixture f;
    f.credentials.kept->password = QStringLiteral("wrong");
    f.t.prompter.expect(QStringLiteral("The tax authority's service refused the claim:\n\nAuthentication Failure "
                                       "(error 1046)\n\nCheck the sender ID and password and the charity's details, "
                                       "then send the claim again. The claim has not been made."),
                        Answer::Ok, Buttons::Ok, Icon::Exclamation);
    const OnlineResult r = f.send();
    QVERIFY(f.t.prompter.done());
    QCOMPARE(r.outcome, OnlineOutcome::Refused);
    QCOMPARE(f.conversation(r.claim), QStringList({"sent request submit", "received error submit"}));
}

void TestOnlineClaim::droppedConnectionIsTriedAgain()
{
    TestGateway::Rules rules;
    rules.dropFirstPoll = true;
    rules.pollsBeforeAnswer = 0;
    Fixture f(rules);
    f.t.prompter.expectOpening(QStringLiteral("The tax authority's service accepted the claim"), Answer::Ok,
                               Buttons::Ok, Icon::Information);
    const OnlineResult r = f.send();
    QVERIFY(f.t.prompter.done());
    QCOMPARE(r.outcome, OnlineOutcome::Accepted);
    // The poll whose connection was dropped was made again, and answered.
    int polls = 0;
    for (const TestGateway::Request &q : f.gateway->requests())
        polls += q.qualifier == QLatin1String("poll") ? 1 : 0;
    QCOMPARE(polls, 2);
    QCOMPARE(f.conversation(r.claim).mid(2, 2), QStringList({"sent poll submit", "received response submit"}));
    QCOMPARE(f.gateway->earlyPolls(), 0);
}

void TestOnlineClaim::cancelledWaitIsTakenUpAgain()
{
    Fixture f;
    f.waiter.cancelAt = 2; // the first poll is made, the second wait cancelled
    f.t.prompter.expectOpening(QStringLiteral("The claim has been sent and the tax authority's service has not "
                                              "answered yet"),
                               Answer::Ok, Buttons::Ok, Icon::Information);
    const OnlineResult r = f.send();
    QVERIFY(f.t.prompter.done());
    QCOMPARE(r.outcome, OnlineOutcome::StillWaiting);
    QCOMPARE(LoadClaimRecord(f.t.s.Db, r.claim)->state, ClaimState::Prepared);
    QCOMPARE(WaitingSubmissions(f.t.s.Db), std::vector<qint32>{r.claim});

    // As at the next start: the held correlation ID is polled until the answer.
    f.waiter.cancelAt = 0;
    f.t.prompter.expectOpening(QStringLiteral("The tax authority's service accepted the claim"), Answer::Ok,
                               Buttons::Ok, Icon::Information);
    QCOMPARE(ResumeSubmission(f.t.s, r.claim, *f.transport, f.waiter).outcome, OnlineOutcome::Accepted);
    QVERIFY(f.t.prompter.done());
    QVERIFY(WaitingSubmissions(f.t.s.Db).empty());
    QCOMPARE(LoadClaimRecord(f.t.s.Db, r.claim)->state, ClaimState::Sent);
    QCOMPARE(f.gateway->earlyPolls(), 0);
}

// The program killed while it waits for the answer: at its next start the claim is waiting,
// and asking again with the correlation ID it holds brings the answer.
void TestOnlineClaim::killedWhilePollingIsTakenUpAgain()
{
    Fixture f;
    QProcessEnvironment job;
    job.insert(QStringLiteral("QUILL_ONLINE_CHILD"), f.t.s.DatabasePath);
    const ChildRun run = KillHarness(job, "start\n").killedAt(QStringLiteral("online polled"));
    QVERIFY2(run.killed && run.output.contains(QLatin1String("kill point online polled")), qPrintable(run.output));

    const std::vector<qint32> waiting = WaitingSubmissions(f.t.s.Db);
    QCOMPARE(waiting.size(), size_t(1));
    QCOMPARE(f.gateway->pending().size(), 1);
    f.t.prompter.expectOpening(QStringLiteral("The tax authority's service accepted the claim"), Answer::Ok,
                               Buttons::Ok, Icon::Information);
    QCOMPARE(ResumeSubmission(f.t.s, waiting[0], *f.transport, f.waiter).outcome, OnlineOutcome::Accepted);
    QVERIFY(f.t.prompter.done());
    QCOMPARE(LoadClaimRecord(f.t.s.Db, waiting[0])->state, ClaimState::Sent);
    QVERIFY(f.gateway->pending().isEmpty());
    QCOMPARE(f.gateway->earlyPolls(), 0);
    // The child's messages and this one's, in one conversation.
    const QStringList kept = f.conversation(waiting[0]);
    QCOMPARE(kept.first(), QStringLiteral("sent request submit"));
    QCOMPARE(kept.last(), QStringLiteral("received response delete"));
}

// No service at the address: tried three times, then said; the claim is taken as not made.
void TestOnlineClaim::unansweredSubmitIsNotAClaim()
{
    Fixture f;
    SetParameter(f.t.s.Db, OnlineParam::TestEndPoint, QStringLiteral("http://127.0.0.1:9/submission"));
    f.t.prompter.expect(QStringLiteral("The claim could not be sent: the tax authority's service did not answer. "
                                       "Check the connection to the internet and send the claim again."),
                        Answer::Ok, Buttons::Ok, Icon::Exclamation);
    const OnlineResult r = f.send();
    QVERIFY(f.t.prompter.done());
    QCOMPARE(r.outcome, OnlineOutcome::NotSent);
    QVERIFY2(f.t.prompter.details().last().contains(QLatin1String("could not be reached")),
             qPrintable(f.t.prompter.details().last()));
    QCOMPARE(LoadClaimRecord(f.t.s.Db, r.claim)->state, ClaimState::Withdrawn);
    QCOMPARE(LoadSubmission(f.t.s.Db, r.claim)->state, SubmissionState::Refused);
    QCOMPARE(f.waiter.waits, 2);
    QCOMPARE(f.conversation(r.claim),
             QStringList({"sent request submit", "sent request submit", "sent request submit"}));
}

void TestOnlineClaim::missingCredentialsStopBeforeAnything()
{
    Fixture f;
    f.credentials.forget();
    f.t.prompter.expect(OnlineText::NotReady({"No sender ID and password are kept for this charity (Charity "
                                              "details)."}),
                        Answer::Ok, Buttons::Ok, Icon::Exclamation);
    QCOMPARE(f.send().outcome, OnlineOutcome::NotSent);
    QVERIFY(f.t.prompter.done());
    QVERIFY(f.gateway->requests().empty());
    QCOMPARE(f.column("SELECT count(*) FROM [Claims]"), {"0"});
}

// A claim already prepared for the same dates (a schedule written, say) is the claim sent: the
// top-ups recorded for it go in its message, which the gateway checks by the schemas.
void TestOnlineClaim::preparedClaimsTopUpsAreSent()
{
    TestGateway::Rules rules;
    rules.pollsBeforeAnswer = 0;
    Fixture f(rules);
    Database &db = f.t.s.Db;
    // A prepared claim of the same dates is replaced, its number kept.
    db.exec(QStringLiteral("INSERT INTO [Claims] ([Claim Number], [Made On], [Date From], [Date To], [State]) VALUES "
                           "(4, ?, ?, ?, ?)"),
            {DateToDb(kToday), DateToDb(QDate(2000, 4, 6)), DateToDb(kToday), ClaimState::Prepared});
    db.exec(QStringLiteral("INSERT INTO [Community Buildings] ([Building Number], [Name], [Address], [Postcode]) "
                           "VALUES (1, 'Church Hall', '1 Church Lane', 'TR1 2AB')"));
    // 2014-15, before the rules of 2017: outside the building and in it, each under its own limit.
    f.t.setRate(2015, 20);
    db.exec(QStringLiteral("INSERT INTO [Collections] ([Date], [Tax Year], [Amount], [Building Number], [Kind], "
                           "[Claimed?]) VALUES (?, 2015, ?, NULL, 'cash', 0), (?, 2015, ?, 1, 'cash', 0)"),
            {DateToDb(QDate(2014, 6, 1)), Money::fromPence(40000).toDb(), DateToDb(QDate(2014, 8, 1)),
             Money::fromPence(2000).toDb()});
    f.t.prompter.expectOpening(QStringLiteral("The tax authority's service accepted the claim"), Answer::Ok,
                               Buttons::Ok, Icon::Information);
    const OnlineResult r = f.send();
    QVERIFY(f.t.prompter.done());
    QCOMPARE(r.outcome, OnlineOutcome::Accepted);
    QCOMPARE(r.claim, 4);
    const QByteArray sent = f.gateway->requests().front().body;
    QVERIFY2(sent.contains("</Repayment><GASDS><ConnectedCharities>no</ConnectedCharities><GASDSClaim><Year>2015</Year>"
                           "<Amount>400.00</Amount></GASDSClaim><CommBldgs>yes</CommBldgs><Building><BldgName>Church "
                           "Hall</BldgName><Address>1 Church Lane</Address><Postcode>TR1 2AB</Postcode><BldgClaim>"
                           "<Year>2015</Year><Amount>20.00</Amount></BldgClaim></Building></GASDS></Claim>"),
             sent.constData());
    QCOMPARE(LoadSubmission(db, r.claim)->irmark, IRmarkOf(sent));
    // The claim records what it sent, and holds both collections.
    QCOMPARE(RecordedClaimTopUps(db, r.claim).claimed.format(), QStringLiteral("420.00"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM [Collections] WHERE [Claim Number] = 4")).toInt(), 2);

    // A register without collections: the message has no top-ups, as before.
    Fixture plain(rules);
    plain.t.prompter.expectOpening(QStringLiteral("The tax authority's service accepted the claim"), Answer::Ok,
                                   Buttons::Ok, Icon::Information);
    QCOMPARE(plain.send().outcome, OnlineOutcome::Accepted);
    QVERIFY(!plain.gateway->requests().front().body.contains("GASDS"));
}

namespace {

// The killed program: sends the claim of the register at `path` (its settings name the
// gateway), answering every question with OK.
int RunChild(const QString &path)
{
    struct Quiet : Prompter {
        Answer ask(const QString &, Buttons, Icon, const QString &) override { return Answer::Ok; }
    } quiet;
    FixedClock clock(kToday);
    quill::test::MemoryCredentials credentials;
    credentials.kept = Credentials{QStringLiteral("treasurer1"), QStringLiteral("correct horse")};
    Session s;
    s.Db.open(path);
    s.Today = kToday;
    s.clock = &clock;
    s.prompter = &quiet;
    s.credentials = &credentials;
    Waiter waiter;
    const std::unique_ptr<GatewayTransport> transport = HttpTransport(10000);
    const ClaimPeriods periods = ClaimPeriodsFor(QStringLiteral("Company"), QStringLiteral("12"), kToday, quiet);
    fputs("start\n", stdout);
    fflush(stdout);
    SendClaimOnline(s, periods, QDate(2000, 4, 6), kToday, nullptr, *transport, waiter);
    fputs("done\n", stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (const QString child = qEnvironmentVariable("QUILL_ONLINE_CHILD"); !child.isEmpty())
        return RunChild(child);
    TestOnlineClaim test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_onlineclaim.moc"
