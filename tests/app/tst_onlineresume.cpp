// The main window, opened on a register with a claim sent online whose answer had not come:
// it asks the service again, with its progress window, until the answer.
#include "tests/support/ScriptedSeams.h"
#include "tests/support/TestGateway.h"
#include "tests/support/TestSession.h"
#include "app/shell/frmMain.h"
#include "engine/claims/ClaimRecord.h"
#include "engine/claims/TaxStatus.h"
#include "engine/online/OnlineClaim.h"
#include <QProgressDialog>
#include <QTest>
#include <QTimer>

using namespace quill;
using namespace quill::test;
using Answer = Prompter::Answer;
using Buttons = Prompter::Buttons;
using Icon = Prompter::Icon;

namespace {

const QDate kToday(2015, 6, 1);

// The user's Cancel at the first wait: the claim is left waiting.
struct CancelAtOnce : ExchangeWaiter {
    bool wait(int, const QString &) override { return false; }
};

} // namespace

class TestOnlineResume : public QObject {
    Q_OBJECT
private slots:
    void waitingClaimIsAskedAfterAtStart();
};

void TestOnlineResume::waitingClaimIsAskedAfterAtStart()
{
    TestGateway::Rules rules;
    rules.schemaFolder = QStringLiteral(QUILL_REFERENCE_DIR "/online-claim/xsd");
    rules.pollsBeforeAnswer = 1;
    TestGateway gateway(rules);
    TestSession t(kToday);
    MemoryCredentials keyring;
    keyring.kept = Credentials{QStringLiteral("treasurer1"), QStringLiteral("correct horse")};
    t.s.credentials = &keyring;
    SetUpOnlineClaim(t, gateway, rules.schemaFolder);

    CancelAtOnce cancel;
    const std::unique_ptr<GatewayTransport> transport = HttpTransport(10000);
    const ClaimPeriods periods = ClaimPeriodsFor(QStringLiteral("Company"), QStringLiteral("12"), kToday, t.prompter);
    t.prompter.expectOpening(QStringLiteral("The claim has been sent and the tax authority's service has not answered "
                                            "yet"),
                             Answer::Ok, Buttons::Ok, Icon::Information);
    const OnlineResult sent = SendClaimOnline(t.s, periods, QDate(2000, 4, 6), kToday, nullptr, *transport, cancel);
    QVERIFY(t.prompter.done());
    QCOMPARE(WaitingSubmissions(t.s.Db), std::vector<qint32>{sent.claim});

    // The program starts again: its main window asks after the claim.
    t.prompter.expectOpening(QStringLiteral("The tax authority's service accepted the claim"), Answer::Ok, Buttons::Ok,
                             Icon::Information);
    frmMain w(t.s);
    // The waits run inside the start's own event handling: a timer looks for the progress window
    // while they do.
    bool progressShown = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (auto *p = w.findChild<QProgressDialog *>(QStringLiteral("dlgOnlineProgress")))
            progressShown = progressShown || p->isVisible();
    });
    probe.start(100);
    w.show();
    QTRY_VERIFY_WITH_TIMEOUT(t.prompter.done(), 20000);
    QVERIFY(progressShown);
    QVERIFY(WaitingSubmissions(t.s.Db).empty());
    QCOMPARE(LoadClaimRecord(t.s.Db, sent.claim)->state, ClaimState::Sent);
    QCOMPARE(gateway.earlyPolls(), 0);
    QTRY_VERIFY(!w.findChild<QProgressDialog *>(QStringLiteral("dlgOnlineProgress")));
}

QTEST_MAIN(TestOnlineResume)
#include "tst_onlineresume.moc"
