/*
 * Sends a claim to the authority online and follows it to an answer, keeping each step in the
 * database so the conversation can be picked up again. SendClaimOnline reviews the rows, builds
 * and schema-checks the message, and drops rows the schemas refuse. It then records the claim and
 * a Claim Submissions row before posting. Exchange posts with retries and logs both directions in
 * Claim Messages. An acknowledgement leads to Await, which polls until Finish records either an
 * acceptance or a refusal that withdraws the claim, then asks for the conversation to be deleted.
 * ResumeSubmission restarts polling for a claim left Waiting.
 */
#include "engine/online/OnlineClaim.h"
#include "engine/claims/ClaimRecord.h"
#include "engine/claims/TaxStatus.h"
#include "engine/core/CharityDetails.h"
#include "engine/core/Database.h"
#include "engine/core/Dates.h"
#include "engine/core/Format.h"
#include "engine/core/KillPoint.h"
#include "engine/core/Session.h"
#include "engine/core/StoredKinds.h"
#include "engine/core/Version.h"
#include "engine/online/ClaimGasds.h"
#include "engine/online/ClaimMessage.h"
#include "engine/online/OnlineSettings.h"
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QXmlStreamReader>

namespace quill {

namespace {

// A dropped connection or a garbled answer is tried again this often, a wait apart, before the
// exchange is left for later.
constexpr int kTries = 3;
constexpr int kRetryWaitSeconds = 2;
// What the service asks for when it gives no interval.
constexpr int kDefaultPollSeconds = 10;

QString Now()
{
    // UTC in one fixed ISO form with milliseconds, so stored times sort as text in time order, as
    // WaitingSubmissions relies on. OnlineClaimLines turns them back into local time.
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

void Keep(Database &db, qint32 claim, const QString &direction, const QByteArray &message)
{
    // What the list of messages shows is all in the envelope's header: a claim's body of many
    // megabytes is not read again for it.
    const qsizetype body = message.indexOf("<Body");
    const GovTalkReply r = ReadGovTalkReply(body < 0 ? message : message.left(body));
    // Qualifier, function and correlation ID get their own columns for listing and for
    // SentClaimMessage's lookup. The message itself is stored with its password masked.
    db.exec(QStringLiteral("INSERT INTO [Claim Messages] ([Claim Number], [At], [Direction], [Qualifier], [Function], "
                           "[Correlation ID], [Message]) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {claim, Now(), direction, r.qualifier, r.function, r.correlationId,
             QString::fromUtf8(WithoutPassword(message))});
}

void Update(Database &db, qint32 claim, const QString &assignments, const QVariantList &values)
{
    // The claim number goes last to fill the WHERE placeholder after those of the assignments, so
    // `assignments` must hold exactly one ? per value.
    QVariantList all = values;
    all << claim;
    db.exec(QStringLiteral("UPDATE [Claim Submissions] SET %1 WHERE [Claim Number] = ?").arg(assignments), all);
}

QString ErrorsText(const std::vector<GovTalkError> &errors, const QStringList &rowNames)
{
    // A location naming a GAD line, with its index counted from 1.
    static const QRegularExpression gad(QStringLiteral("GAD\\[(\\d+)\\]"));
    QStringList lines;
    for (const GovTalkError &e : errors) {
        // An error without a number is shown by its text alone.
        QString line = e.number.isEmpty() ? e.text : QStringLiteral("%1 (error %2)").arg(e.text, e.number);
        QStringList rows;
        for (const QString &where : e.locations) {
            const QRegularExpressionMatch m = gad.match(where);
            // The index counts from 1: a location ending GAD[3]/Total names rowNames[2]. An index
            // outside the names adds nothing.
            const int index = m.hasMatch() ? m.captured(1).toInt() - 1 : -1;
            if (index >= 0 && index < rowNames.size())
                rows << rowNames[index];
        }
        if (!rows.isEmpty())
            line += QStringLiteral(" - in the row of ") + rows.join(QStringLiteral(", "));
        lines << line;
    }
    // One line per error.
    return lines.join(QLatin1Char('\n'));
}

// The rows of the claim as sent, named as the checks window names them, in GAD order.
QStringList RowNamesOf(const QByteArray &message)
{
    QStringList names;
    QXmlStreamReader x(message);
    QString fore;
    // Set on a GAD's start and cleared on its end, so only elements inside GAD lines are read.
    bool inGad = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.name() == QLatin1String("GAD"))
            inGad = x.isStartElement();
        if (!x.isStartElement() || !inGad)
            continue;
        // A person's row is named "Fore Sur" when its Sur is reached; an aggregated row is named
        // by its description. Names come in GAD order, so ErrorsText can index them by GAD number.
        if (x.name() == QLatin1String("Fore"))
            fore = x.readElementText();
        else if (x.name() == QLatin1String("Sur"))
            names << fore + QLatin1Char(' ') + x.readElementText();
        else if (x.name() == QLatin1String("AggDonation"))
            names << x.readElementText();
    }
    return names;
}

QByteArray SentClaimMessage(Database &db, qint32 claim)
{
    // The first submit request kept for the claim. Retries keep the same message again, and ORDER
    // BY rowid LIMIT 1 takes the earliest copy. Its body is intact, since only the header is
    // masked.
    return db
        .scalar(QStringLiteral("SELECT [Message] FROM [Claim Messages] WHERE [Claim Number] = ? AND [Direction] = "
                               "'sent' AND [Function] = 'submit' AND [Qualifier] = 'request' ORDER BY rowid LIMIT 1"),
                {claim})
        .toString()
        .toUtf8();
}

// One request, tried again when the connection drops or the answer cannot be read. Both
// messages are kept. Empty when every try failed (the cause in `why`).
std::optional<GovTalkReply> Exchange(Session &s, qint32 claim, GatewayTransport &transport, ExchangeWaiter &waiter,
                                     const QUrl &to, const QByteArray &message, QString *why)
{
    // Up to kTries posts. The wait before each repeat can be cancelled, which ends the exchange
    // with the previous try's cause still in `why`.
    for (int attempt = 1; attempt <= kTries; ++attempt) {
        if (attempt > 1 && !waiter.wait(kRetryWaitSeconds, QStringLiteral("Trying the service again...")))
            return std::nullopt;
        // The request is logged before each post, so a program that stops during the post still
        // has it on record. A retried request is kept once per try.
        Keep(s.Db, claim, QStringLiteral("sent"), message);
        try {
            const QByteArray answer = transport.post(to, message);
            Keep(s.Db, claim, QStringLiteral("received"), answer);
            GovTalkReply reply = ReadGovTalkReply(answer);
            // A readable GovTalk answer with any qualifier ends the tries, an error answer
            // included; only transport failures and unreadable answers are tried again.
            if (reply.readable && !reply.qualifier.isEmpty())
                return reply;
            *why = QStringLiteral("The service's answer could not be read.");
        } catch (const TransportError &e) {
            *why = e.userText() + (e.details().isEmpty() ? QString() : QStringLiteral(" (") + e.details() + u')');
        }
    }
    return std::nullopt;
}

// Tells the service to forget a finished conversation, as its protocol asks; a failure here
// costs nothing but a note (the service clears old ones itself).
void Forget(Session &s, qint32 claim, GatewayTransport &transport, ExchangeWaiter &waiter, const Submission &sub)
{
    // With no correlation ID or no address there is no conversation to delete.
    if (sub.correlationId.isEmpty() || sub.endPoint.isEmpty())
        return;
    QString why;
    const std::optional<GovTalkReply> r = Exchange(s, claim, transport, waiter, QUrl(sub.endPoint),
                                                   BuildDeleteMessage(sub.correlationId, sub.test), &why);
    // Only a response marks the submission deleted; -1 is stored as true, as for [Test].
    if (r && r->qualifier == QLatin1String("response"))
        Update(s.Db, claim, QStringLiteral("[Deleted] = -1"), {});
}

// `held`: the service acknowledged the claim and holds the conversation until told to delete it.
OnlineResult Finish(Session &s, qint32 claim, const GovTalkReply &reply, GatewayTransport &transport,
                    ExchangeWaiter &waiter, bool held)
{
    Prompter &p = *s.prompter;
    // Any qualifier other than response falls through to the refusal path below.
    if (reply.qualifier == QLatin1String("response")) {
        {
            // Submission and claim change together. The claim moves from Prepared to Sent only if
            // it is still Prepared, so a claim that has already moved on keeps its state.
            Transaction t(s.Db);
            Update(s.Db, claim, QStringLiteral("[State] = ?, [Answered At] = ?, [Receipt] = ?"),
                   {SubmissionState::Accepted, Now(), reply.receipt});
            s.Db.exec(QStringLiteral("UPDATE [Claims] SET [State] = ? WHERE [Claim Number] = ? AND [State] = ?"),
                      {ClaimState::Sent, claim, ClaimState::Prepared});
            t.commit();
        }
        // held is true when polling led here. Forget runs after the commit, so a failed delete
        // cannot undo the acceptance, and the submission is loaded again afterwards for the
        // message.
        if (held)
            Forget(s, claim, transport, waiter, *LoadSubmission(s.Db, claim));
        p.message(OnlineText::Accepted(*LoadSubmission(s.Db, claim)), Prompter::Icon::Information);
        return {OnlineOutcome::Accepted, claim};
    }
    // An error: the claim was not made. It is withdrawn and its rows are free to be sent again
    // once put right; Reconcile will not offer to mark it.
    const QString text = ErrorsText(reply.errors, RowNamesOf(SentClaimMessage(s.Db, claim)));
    {
        // Refusal and withdrawal share one transaction, so the rows are never left tied to a
        // refused claim. The row names in the text come from the message as sent, read back from
        // the log.
        Transaction t(s.Db);
        Update(s.Db, claim, QStringLiteral("[State] = ?, [Answered At] = ?, [Error] = ?"),
               {SubmissionState::Refused, Now(), text});
        WithdrawClaimRecord(s.Db, claim);
        t.commit();
    }
    if (held)
        Forget(s, claim, transport, waiter, *LoadSubmission(s.Db, claim));
    // Business outranks recoverable: one business error among recoverable ones gives the business
    // wording. With neither, for example only fatal errors, the advice is to check credentials and
    // details.
    bool business = false, recoverable = false;
    for (const GovTalkError &e : reply.errors) {
        business = business || e.type == QLatin1String("business");
        recoverable = recoverable || e.type == QLatin1String("recoverable");
    }
    const QString what =
        business      ? QStringLiteral("The tax authority's service refused the claim because of what it holds:")
        : recoverable ? QStringLiteral("The tax authority's service could not take the claim just now:")
                      : QStringLiteral("The tax authority's service refused the claim:");
    const QString todo =
        business ? QStringLiteral("Correct what it names, then send the claim again.")
        : recoverable
            ? QStringLiteral("Send the claim again later.")
            : QStringLiteral("Check the sender ID and password and the charity's details, then send the claim again.");
    p.message(what + QStringLiteral("\n\n") + (text.isEmpty() ? QStringLiteral("(no reason given)") : text) +
                  QStringLiteral("\n\n") + todo + QStringLiteral(" The claim has not been made."),
              Prompter::Icon::Exclamation);
    return {OnlineOutcome::Refused, claim};
}

// Polls until the answer comes, the user stops waiting, or the service cannot be reached.
OnlineResult Await(Session &s, qint32 claim, GatewayTransport &transport, ExchangeWaiter &waiter)
{
    Prompter &p = *s.prompter;
    for (;;) {
        // Loaded afresh each round, so a poll interval or address given by the last
        // acknowledgement applies to the next poll.
        const Submission sub = *LoadSubmission(s.Db, claim);
        const int interval = sub.pollInterval > 0 ? sub.pollInterval : kDefaultPollSeconds;
        // The wait comes before every poll, as the service asks. Cancelling leaves the submission
        // Waiting, to be resumed later.
        if (!waiter.wait(interval, QStringLiteral("Waiting for the tax authority's answer..."))) {
            p.message(OnlineText::StillWaiting(sub), Prompter::Icon::Information);
            return {OnlineOutcome::StillWaiting, claim};
        }
        QString why;
        const std::optional<GovTalkReply> reply = Exchange(s, claim, transport, waiter, QUrl(sub.endPoint),
                                                           BuildPollMessage(sub.correlationId, sub.test), &why);
        // The service could not be reached after every try; the submission stays Waiting and the
        // cause is shown as details.
        if (!reply) {
            p.detailedMessage(OnlineText::StillWaiting(sub), why, Prompter::Icon::Exclamation);
            return {OnlineOutcome::StillWaiting, claim};
        }
        // Still acknowledged: the answer time is noted, and the interval and address are replaced
        // only when given. An answer with PollInterval 30 and no address keeps the old address.
        if (reply->qualifier == QLatin1String("acknowledgement")) {
            QStringList set{QStringLiteral("[Answered At] = ?")};
            QVariantList values{Now()};
            if (reply->pollInterval > 0) {
                set << QStringLiteral("[Poll Interval] = ?");
                values << reply->pollInterval;
            }
            if (!reply->endPoint.isEmpty()) {
                set << QStringLiteral("[End Point] = ?");
                values << reply->endPoint;
            }
            Update(s.Db, claim, set.join(QStringLiteral(", ")), values);
            KillPoint("online polled");
            continue;
        }
        // A response or an error. held is true because an acknowledgement came first.
        return Finish(s, claim, *reply, transport, waiter, true);
    }
}

QUrl EndPointFor(const OnlineSettings &settings)
{
    // The test address when test messages are chosen in the settings, otherwise the live one.
    return QUrl(settings.testMessage ? settings.testEndPoint : settings.liveEndPoint);
}

// Schema findings in rows, put as the checks window puts a failing row's rule.
QString PlainFinding(const QString &libxmlText)
{
    // The element's local name in the validator's text, skipping any {namespace} in front of it.
    static const QRegularExpression element(QStringLiteral("Element '(?:\\{[^}]*\\})?([A-Za-z]+)'"));
    static const QHash<QString, QString> names{
        {QStringLiteral("Ttl"), QStringLiteral("Title")},
        {QStringLiteral("Fore"), QStringLiteral("First name")},
        {QStringLiteral("Sur"), QStringLiteral("Last name")},
        {QStringLiteral("House"), QStringLiteral("House name or number")},
        {QStringLiteral("Postcode"), QStringLiteral("Postcode")},
        {QStringLiteral("AggDonation"), QStringLiteral("Aggregated donation's description")},
        {QStringLiteral("Date"), QStringLiteral("Donation date")},
        {QStringLiteral("Total"), QStringLiteral("Amount")},
    };
    // An unlisted element reads as "A value". Text naming Element '{...}Sur' with a maxLength
    // facet gives "Last name is longer than the tax authority takes".
    const QString name = names.value(element.match(libxmlText).captured(1), QStringLiteral("A value"));
    // Length facets are told apart first; any other breach, such as a pattern, gets the general
    // wording.
    if (libxmlText.contains(QLatin1String("maxLength")))
        return name + QStringLiteral(" is longer than the tax authority takes");
    if (libxmlText.contains(QLatin1String("minLength")))
        return name + QStringLiteral(" is missing");
    return name + QStringLiteral(" is not in a form the tax authority takes");
}

} // namespace

std::optional<Submission> LoadSubmission(Database &db, qint32 claim)
{
    // The newest submission of the claim by rowid, since a claim can have several; nullopt when
    // there is none.
    QSqlQuery q = db.exec(QStringLiteral("SELECT [Correlation ID], [End Point], [State], [Sent At], [Answered At], "
                                         "[IRmark], [Receipt], [Error], [Poll Interval], [Test], [Deleted] FROM "
                                         "[Claim Submissions] WHERE [Claim Number] = ? ORDER BY rowid DESC LIMIT 1"),
                          {claim});
    if (!q.next())
        return std::nullopt;
    Submission sub;
    sub.claim = claim;
    sub.correlationId = q.value(0).toString();
    sub.endPoint = q.value(1).toString();
    sub.state = q.value(2).toString();
    sub.sentAt = q.value(3).toString();
    sub.answeredAt = q.value(4).toString();
    sub.irmark = q.value(5).toString();
    sub.receipt = q.value(6).toString();
    sub.error = q.value(7).toString();
    sub.pollInterval = q.value(8).toInt();
    // Flags are stored as -1 or 0, and any nonzero value reads as true.
    sub.test = q.value(9).toInt() != 0;
    sub.deleted = q.value(10).toInt() != 0;
    return sub;
}

std::vector<qint32> WaitingSubmissions(Database &db)
{
    std::vector<qint32> out;
    // Oldest first by the time sent, with claim number breaking ties.
    QSqlQuery q = db.exec(QStringLiteral("SELECT [Claim Number] FROM [Claim Submissions] WHERE [State] = ? ORDER BY "
                                         "[Sent At], [Claim Number]"),
                          {SubmissionState::Waiting});
    while (q.next())
        out.push_back(q.value(0).toInt());
    return out;
}

std::vector<StoredMessage> SubmissionMessages(Database &db, qint32 claim)
{
    std::vector<StoredMessage> out;
    // In the order kept, which is the order of the exchange.
    QSqlQuery q = db.exec(QStringLiteral("SELECT [At], [Direction], [Qualifier], [Function], [Correlation ID], "
                                         "[Message] FROM [Claim Messages] WHERE [Claim Number] = ? ORDER BY rowid"),
                          {claim});
    while (q.next())
        out.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                       q.value(4).toString(), q.value(5).toString().toUtf8()});
    return out;
}

QStringList OnlineClaimLines(Database &db, const QString &dateFormat)
{
    QStringList lines;
    // The LEFT JOIN keeps a submission listed even when no claim row matches. Newest submission
    // first.
    QSqlQuery q = db.exec(QStringLiteral("SELECT s.[Claim Number], c.[Made On], c.[State], s.[State], s.[Sent At], "
                                         "s.[Correlation ID], s.[Receipt], s.[Error], s.[Test] FROM "
                                         "[Claim Submissions] AS s LEFT JOIN [Claims] AS c ON c.[Claim Number] = "
                                         "s.[Claim Number] ORDER BY s.rowid DESC"));
    while (q.next()) {
        const QDate made = q.value(1).toDate();
        // Stored in UTC and shown in local time, or "-" when it cannot be read.
        const QDateTime sent = QDateTime::fromString(q.value(4).toString(), Qt::ISODateWithMs).toLocalTime();
        // .arg(int) fills %1; the one multi-argument arg then fills %2 to %6 in order.
        QString line =
            QStringLiteral("Claim %1 of %2: %3 (the service: %4%5), sent %6")
                .arg(q.value(0).toInt())
                .arg(FormatDate(made, dateFormat), q.value(2).toString(), q.value(3).toString(),
                     q.value(8).toInt() != 0 ? QStringLiteral(", test message") : QString(),
                     sent.isValid() ? sent.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QStringLiteral("-"));
        if (!q.value(5).toString().isEmpty())
            line += QStringLiteral(", reference ") + q.value(5).toString();
        if (!q.value(6).toString().isEmpty())
            line += QStringLiteral(", receipt: ") + q.value(6).toString();
        if (!q.value(7).toString().isEmpty())
            line += QStringLiteral(", error: ") + QString(q.value(7).toString()).replace(u'\n', QStringLiteral("; "));
        lines << line;
    }
    return lines;
}

QString OnlineText::NotReady(const QStringList &problems)
{
    return QStringLiteral("The claim cannot be sent online yet:\n\n") + problems.join(QLatin1Char('\n')) +
           QStringLiteral("\n\nPut these right, then press Send online again. Nothing was sent.");
}

QString OnlineText::Accepted(const Submission &sub)
{
    return QStringLiteral("The tax authority's service accepted the claim") +
           (sub.test ? QStringLiteral(" as a test message (nothing will be paid for it)") : QString()) +
           QStringLiteral(". Its reference for it is ") + sub.correlationId +
           (sub.receipt.isEmpty() ? QString() : QStringLiteral(", and its receipt reads: ") + sub.receipt) +
           QStringLiteral(".\n\nThe claim is now \"sent\". When the repayment arrives, use Reconcile to mark its "
                          "donations as claimed.");
}

QString OnlineText::StillWaiting(const Submission &sub)
{
    return QStringLiteral("The claim has been sent and the tax authority's service has not answered yet (its reference "
                          "is ") +
           sub.correlationId +
           QStringLiteral("). Quillmere will ask again the next time it starts; the claim history shows where it "
                          "stands.");
}

OnlineResult SendClaimOnline(Session &s, const ClaimPeriods &periods, const QDate &start, const QDate &end,
                             const ScheduleReviewer &reviewer, GatewayTransport &transport, ExchangeWaiter &waiter)
{
    Prompter &p = *s.prompter;
    RefuseWrongKindsInSpan(s.Db, QStringLiteral("The claim"), start, end, true);
    const OnlineSettings settings = LoadOnlineSettings(s.Db);
    // With no credential store in the session, the credentials stay empty and are passed that way
    // to the readiness check.
    const std::optional<Credentials> credentials = s.credentials ? s.credentials->read() : std::nullopt;
    if (const QStringList notReady = OnlineClaimNotReady(s.Db, credentials); !notReady.isEmpty()) {
        p.message(OnlineText::NotReady(notReady), Prompter::Icon::Exclamation);
        return {};
    }
    const QString nothingSent = QStringLiteral("Nothing was sent.");
    // Any outcome but Ready ends here with nothing recorded. ReviewClaimRows is given the "Nothing
    // was sent." wording for its own messages.
    ReviewedClaim reviewed = ReviewClaimRows(s, periods, start, end, reviewer, nothingSent);
    if (reviewed.outcome != ReviewedClaim::Outcome::Ready)
        return {};

    const CharityDetails charity = StoredCharityDetails(s.Db);
    ClaimMessageInput input;
    input.settings = settings;
    input.charityName = charity.name;
    input.taxReference = charity.reference.trimmed();
    input.credentials = *credentials;
    input.productVersion = QStringLiteral("%1.%2").arg(Version::Major).arg(Version::Minor);

    QByteArray message;
    // Each round builds the message from the rows still good. Rows the schemas refuse are dropped
    // and the message is built again, until it passes or the claim is stopped.
    for (;;) {
        input.rows = reviewed.good;
        input.periodEnd = {};
        input.earliest = {};
        // periodEnd is the latest row date and earliest the earliest valid earliest-gift date.
        // Rows dated 3 May and 9 June give a periodEnd of 9 June.
        for (const ScheduleRow &r : input.rows) {
            if (!input.periodEnd.isValid() || r.date > input.periodEnd)
                input.periodEnd = r.date;
            if (r.earliest.isValid() && (!input.earliest.isValid() || r.earliest < input.earliest))
                input.earliest = r.earliest;
        }
        // Top-ups on small donations, per tax year and building: as the claim will record them
        // with the rows it sends (the Gift Aid it holds decides how much may be claimed).
        WithClaimRecordedForAMoment(s.Db, ReviewedContent(start, end, ClaimForm::Online, reviewed), s.Today,
                                    [&](qint32 number) {
                                        // A number of 0 means no claim was recorded, and the claim
                                        // then carries no top-ups.
                                        input.gasds = number ? GasdsForClaim(s.Db, number) : std::nullopt;
                                    });
        // Rows, period and top-ups are all worked out again each round, since dropping a row can
        // change them.
        PreparedClaim prepared = PrepareClaimMessage(input, settings.schemaFolder);
        message = std::move(prepared.message);
        const SchemaCheck &check = prepared.check;
        // Without the schemas, the claim is not sent unchecked.
        if (!check.schemasRead) {
            p.detailedMessage(QStringLiteral("The tax authority's claim schemas could not be read, so the claim cannot "
                                             "be checked before it is sent. Put the schemas in the folder named in "
                                             "Options (see Help, Sending a claim online). ") +
                                  nothingSent,
                              check.error, Prompter::Icon::Exclamation);
            return {};
        }
        if (check.findings.empty())
            break;
        // Rows the schemas refuse are shown as failing rows; anything else stops the claim.
        std::vector<size_t> badRows;
        QStringList elsewhere;
        ScheduleReview review = reviewed.review;
        for (const SchemaFinding &f : check.findings) {
            // A finding outside every GAD line, or past the last row, is not a row's fault. It is
            // collected and stops the whole claim.
            if (f.gadIndex < 0 || size_t(f.gadIndex) >= input.rows.size()) {
                elsewhere << QStringLiteral("line %1: %2").arg(f.line).arg(f.text);
                continue;
            }
            const ScheduleRow &row = input.rows[size_t(f.gadIndex)];
            // Each finding adds one problem, so a row can show several; badRows holds each row
            // index once.
            review.problems.push_back({row.who, row.date, row.amount, PlainFinding(f.text)});
            if (std::find(badRows.begin(), badRows.end(), size_t(f.gadIndex)) == badRows.end())
                badRows.push_back(size_t(f.gadIndex));
        }
        if (!elsewhere.isEmpty()) {
            p.detailedMessage(QStringLiteral("The claim does not follow the tax authority's schemas, so it was not "
                                             "sent. Check the charity's details and the settings for claims sent "
                                             "online. ") +
                                  nothingSent,
                              elsewhere.join(QLatin1Char('\n')), Prompter::Icon::Exclamation);
            return {};
        }
        // The counts move by distinct rows: two findings in one row move one row from good to
        // failing.
        review.failingRows += int(badRows.size());
        review.goodRows -= int(badRows.size());
        // The reviewer sees the updated review and must agree to go on without these rows; with no
        // reviewer the claim stops.
        if (!reviewer || !reviewer(review))
            return {};
        std::sort(badRows.begin(), badRows.end());
        // Rows are erased from the highest index down so lower indexes stay valid: bad rows 2 and
        // 5 erase 5, then 2. input.rows was copied from reviewed.good this round, so GAD indexes
        // match.
        for (auto it = badRows.rbegin(); it != badRows.rend(); ++it) {
            const ScheduleRow &row = reviewed.good[*it];
            // Dropped rows are recorded as left out: an aggregated row by its number, any other
            // row by its donations.
            if (row.aggregated)
                reviewed.leftOutAggregated.push_back(row.aggregatedNumber);
            else
                reviewed.leftOutDonations.insert(reviewed.leftOutDonations.end(), row.donations.begin(),
                                                 row.donations.end());
            reviewed.good.erase(reviewed.good.begin() + std::ptrdiff_t(*it));
        }
        reviewed.review = review;
        // With no rows left there is nothing to send; otherwise the loop builds the message again.
        if (reviewed.good.empty()) {
            p.message(QStringLiteral("Every row of the claim fails the checks. ") + nothingSent,
                      Prompter::Icon::Exclamation);
            return {};
        }
    }

    // Recorded with exactly the rows sent, with the message, before it goes: a program that
    // stops mid-way knows what it sent.
    qint32 claim = 0;
    {
        Transaction t(s.Db);
        // RecordClaim gets exactly the rows in the message. The submission starts as Sending, with
        // the IRmark of the message about to go and [Test] -1 for a test message.
        claim = RecordClaim(s.Db, ReviewedContent(start, end, ClaimForm::Online, reviewed), s.Today).claim.number;
        s.Db.exec(QStringLiteral("INSERT INTO [Claim Submissions] ([Claim Number], [State], [Sent At], [IRmark], "
                                 "[Test], [Deleted], [End Point]) VALUES (?, ?, ?, ?, ?, 0, ?)"),
                  {claim, SubmissionState::Sending, Now(), IRmarkOf(message), settings.testMessage ? -1 : 0,
                   EndPointFor(settings).toString()});
        t.commit();
    }

    QString why;
    // The submit goes to the address in the settings; later polls go wherever the service says.
    const std::optional<GovTalkReply> reply =
        Exchange(s, claim, transport, waiter, EndPointFor(settings), message, &why);
    if (!reply) {
        // Never answered: as for a refusal, the claim is taken as not made.
        Transaction t(s.Db);
        // Refused and withdrawn in one transaction, so the rows are free to send again; the
        // outcome is NotSent.
        Update(s.Db, claim, QStringLiteral("[State] = ?, [Error] = ?"), {SubmissionState::Refused, why});
        WithdrawClaimRecord(s.Db, claim);
        t.commit();
        p.detailedMessage(QStringLiteral("The claim could not be sent: the tax authority's service did not answer. "
                                         "Check the connection to the internet and send the claim again."),
                          why, Prompter::Icon::Exclamation);
        return {OnlineOutcome::NotSent, claim};
    }
    if (reply->qualifier == QLatin1String("acknowledgement")) {
        // An acknowledgement opens the conversation. Its correlation ID and address are kept,
        // falling back to the address posted to. A poll interval of 0 stored here makes Await use
        // kDefaultPollSeconds.
        Update(s.Db, claim,
               QStringLiteral("[State] = ?, [Correlation ID] = ?, [End Point] = ?, [Poll Interval] = ?, "
                              "[Answered At] = ?"),
               {SubmissionState::Waiting, reply->correlationId,
                reply->endPoint.isEmpty() ? EndPointFor(settings).toString() : reply->endPoint, reply->pollInterval,
                Now()});
        return Await(s, claim, transport, waiter);
    }
    // Any answer other than an acknowledgement, such as an immediate error, keeps its correlation
    // ID if it has one. Finish is told nothing is held, so no delete is sent.
    if (!reply->correlationId.isEmpty())
        Update(s.Db, claim, QStringLiteral("[Correlation ID] = ?"), {reply->correlationId});
    return Finish(s, claim, *reply, transport, waiter, false);
}

OnlineResult ResumeSubmission(Session &s, qint32 claim, GatewayTransport &transport, ExchangeWaiter &waiter)
{
    const std::optional<Submission> sub = LoadSubmission(s.Db, claim);
    // Only a claim whose latest submission is Waiting is polled; anything else returns NotSent
    // with no message.
    if (!sub || sub->state != SubmissionState::Waiting)
        return {OnlineOutcome::NotSent, claim};
    return Await(s, claim, transport, waiter);
}

} // namespace quill
