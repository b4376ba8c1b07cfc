/*
 * Does the work behind the regular donation windows: listing plans, taking or skipping a due
 * payment, setting up a plan, and amending or deleting one. Each action reads [Regular Donations]
 * through Database, checks the form's text boxes, reports problems through the session's prompter,
 * and only then writes. Most actions return an outcome or an optional value that says whether
 * anything was stored. Processing a payment stores the donation and either moves the plan on or
 * deletes it, all in one transaction. Typed dates go through ParseDate and are shown in the
 * session's default format, and amounts go through Money::parse and format.
 */
#include "engine/regular/RegularPlans.h"
#include "engine/core/Database.h"
#include "engine/core/Dates.h"
#include "engine/core/Format.h"
#include "engine/core/Session.h"
#include "engine/core/TypedEntry.h"
#include "engine/donations/Donations.h"
#include "engine/donors/DonorNames.h"
#include <limits>

namespace quill {

using Icon = Prompter::Icon;

namespace {

// The table name passed to Money::fromDb, so a bad stored amount is reported with its table.
const QString kTable = QStringLiteral("Regular Donations");
// The widths of the stored texts; a text is cut to its column when written.
constexpr int kReferenceWidth = 50;
constexpr int kFundWidth = 32;

// A number in a column of its own: right-aligned, and never cut (a cut amount would show
// another amount).
QString RightIn(const QString &text, int width)
{
    // rightJustified does not truncate: 12.50 in width 11 gains six leading spaces, and a text
    // longer than width is returned whole.
    return text.rightJustified(width, u' ');
}

// Reads nine columns from at onward, in kPlanColumns order; a change to one must be made to the
// other.
Plan PlanFrom(const QSqlQuery &q, int at)
{
    Plan p;
    p.rdReference = q.value(at).toInt();
    p.donor = q.value(at + 1).toInt();
    p.next = DateFromDb(q.value(at + 2));
    p.numberOfPayments = q.value(at + 3).toInt();
    p.interval = q.value(at + 4).toString();
    p.reference = q.value(at + 5).toString();
    p.fund = q.value(at + 6).toString();
    p.amount = Money::fromDb(q.value(at + 7), kTable, p.rdReference, QStringLiteral("Amount"));
    p.last = DateFromDb(q.value(at + 8));
    return p;
}

const QString kPlanColumns = QStringLiteral(
    "r.[RD Reference], r.[Donor Number], r.[Next Payment], r.[Number of Payments], r.[Interval], r.[Reference], "
    "r.[Fund], r.[Amount], r.[Last Payment]");

// A number as a person types it, rounded to a whole number with a half going to the even
// neighbour (2.5 is 2, 3.5 is 4). Nothing when the text is not a number.
std::optional<qint64> ReadWholeNumber(const QString &text)
{
    const auto m = Money::parse(text);
    if (!m)
        return std::nullopt;
    const qint64 units = m->units();
    // Division truncates toward zero, so whole is the integer part and rest the fraction in scale
    // units.
    qint64 whole = units / Money::kScale;
    const qint64 rest = units % Money::kScale; // carries the sign of units
    const qint64 twice = 2 * (rest < 0 ? -rest : rest);
    const int sign = units < 0 ? -1 : 1;
    // For 3.5, whole is 3 and twice equals kScale; 3 is odd, so the result is 4. For -2.5, whole
    // is -2, which is even, so the result stays -2.
    if (twice > Money::kScale || (twice == Money::kScale && (whole % 2) != 0))
        whole += sign;
    return whole;
}

bool DonorExists(Database &db, qint32 donor)
{
    // True when the lookup returns a value, that is when a donor row with that number is found.
    return !db.scalar(QStringLiteral("SELECT 1 FROM [Donors] WHERE [Donor Number] = ?"), {donor}).isNull();
}

} // namespace

std::optional<Plan> LoadPlan(Database &db, qint32 rdReference)
{
    // Gives nothing when no row has that reference; callers report this as the plan having gone.
    QSqlQuery q = db.exec(QStringLiteral("SELECT ") + kPlanColumns +
                              QStringLiteral(" FROM [Regular Donations] r WHERE r.[RD Reference] = ?"),
                          {rdReference});
    if (!q.next())
        return std::nullopt;
    return PlanFrom(q, 0);
}

// ---- The plan list ----

QString PlanLineText(const Session &s, const Plan &plan, const QString &donorName)
{
    QString line;
    line.reserve(96);
    // A star marks a plan whose next payment is today or already past.
    line += plan.next <= s.Today ? QLatin1String("* ") : QLatin1String("  ");
    line += FormatFixed(donorName, QStringLiteral("!@@@@@@@@@@@@@@@@@@@@@@@"));
    line += FormatFixed(FormatDate(plan.next, s.DefaultDateFormat), QStringLiteral("!@@@@@@@@@@@@"));
    line += FormatFixed(plan.reference, QStringLiteral("!@@@@@@@@@@@@"));
    line += FormatFixed(plan.fund, QStringLiteral("!@@@@@@@@@@@@@@@@@@"));
    // The amount is right-aligned in 12 characters so figures line up in the list.
    line += RightFigure(plan.amount.format(), 12);
    // The final marker is added when the next payment is within three days of the last payment, or
    // after it.
    if (IsFinalPayment(plan.next, plan.last))
        line += RegularText::FinalPayment;
    return line;
}

namespace {

// A stored date read as the number yyyymmdd the statement makes of it: the list reads
// thousands, and a number costs no text to build. Anything else stored there is no date.
QDate ListDate(const RowStream &q, int column)
{
    if (q.isNull(column))
        return QDate();
    const qint64 n = q.integer(column);
    // 20050228 splits into 2005, 2 and 28; numbers that make no real date give an invalid QDate.
    return QDate(int(n / 10000), int(n / 100 % 100), int(n % 100));
}

} // namespace

std::vector<PlanListRow> PlanListRows(Session &s, const PlanFilter &filter)
{
    // The codes are the program's own constants, never typed by anyone.
    QStringList codes;
    // Each ticked frequency adds its code as a quoted SQL literal for the IN list.
    if (filter.annual)
        codes << QStringLiteral("'yyyy'");
    if (filter.quarterly)
        codes << QStringLiteral("'q'");
    if (filter.monthly)
        codes << QStringLiteral("'m'");
    if (filter.weekly)
        codes << QStringLiteral("'ww'");
    std::vector<PlanListRow> rows;
    // With no frequency ticked, an empty list is returned without querying.
    if (codes.isEmpty())
        return rows;
    // Dashes are dropped from the stored yyyy-mm-dd dates so they come back as yyyymmdd integers.
    // Column 7 is 1 when the amount is stored as an integer or is null, and ordering by the date
    // text follows date order.
    const QString sql =
        QStringLiteral("SELECT [RD Reference], [Donor Number], CAST(replace([Next Payment], '-', '') AS INTEGER), "
                       "CAST(replace([Last Payment], '-', '') AS INTEGER), [Reference], [Fund], [Amount], "
                       "typeof([Amount]) IN ('integer', 'null') FROM [Regular Donations] WHERE [Interval] IN (") +
        codes.join(u',') + QStringLiteral(") ORDER BY [Next Payment], [Reference]");
    RowStream q(s.Db, sql);
    while (q.next()) {
        PlanListRow r;
        r.rdReference = qint32(q.integer(0));
        r.donor = qint32(q.integer(1));
        r.next = ListDate(q, 2);
        r.last = ListDate(q, 3);
        r.reference = q.text(4);
        r.fund = q.text(5);
        // An integer amount is taken directly as Money units; any other stored form goes through
        // fromDb.
        if (q.integer(7) != 0)
            r.amount = Money::fromUnits(q.integer(6));
        else // not an amount we can take: refused with the row and column named
            r.amount = Money::fromDb(q.text(6), kTable, r.rdReference, QStringLiteral("Amount"));
        rows.push_back(std::move(r));
    }
    return rows;
}

QString PlanRowText(const Session &s, const PlanListRow &row, const QString &donorName)
{
    // Only the fields PlanLineText reads are filled; the rest keep Plan's defaults.
    Plan p;
    p.next = row.next;
    p.last = row.last;
    p.reference = row.reference;
    p.fund = row.fund;
    p.amount = row.amount;
    return PlanLineText(s, p, donorName);
}

std::vector<PlanListLine> PlanListLines(Session &s, const PlanFilter &filter)
{
    std::vector<PlanListLine> lines;
    // A plan whose donor has gone shows no name, as the donor's display name of nobody.
    for (const PlanListRow &r : PlanListRows(s, filter))
        lines.push_back({PlanRowText(s, r, DonorDisplayName(s.Db, r.donor)), r.rdReference});
    return lines;
}

// ---- Processing ----

PaymentForm ShowPayment(Session &s, const Plan &plan, const QString &frequencyBefore)
{
    PaymentForm f;
    f.donorName = DonorDisplayName(s.Db, plan.donor);
    // Padded to 11 characters so the amount sits right-aligned in its box.
    f.amount = RightIn(plan.amount.format(), 11);
    f.reference = plan.reference;
    f.fund = plan.fund;
    f.actualDate = FormatDate(plan.next, s.DefaultDateFormat);
    // An unknown code keeps the frequency word the box showed before.
    f.frequency = IntervalWord(plan.interval).value_or(frequencyBefore);
    return f;
}

QString ActualDateText(Session &s, const QString &text, const QDate &due)
{
    // A valid typed date is redisplayed in the default format; otherwise the box falls back to the
    // due date, or empty when there is none.
    if (ValidateDate(s, text, RegularText::Caption))
        return FormatDate(*ParseDate(text), s.DefaultDateFormat);
    return due.isValid() ? FormatDate(due, s.DefaultDateFormat) : QString();
}

QString ShiftedDateText(const Session &s, const QString &text, int days)
{
    const auto d = ParseDate(text);
    // Text that is not a date is returned unchanged, so shifting an empty or bad box does nothing;
    // days may be negative.
    if (!d)
        return text;
    return FormatDate(d->addDays(days), s.DefaultDateFormat);
}

QString ActualAmountText(Session &s, const QString &text)
{
    // An empty box stays empty with no message, and ProcessPayment refuses it later.
    if (text.trimmed().isEmpty())
        return QString();
    if (const auto m = Money::parse(text))
        return m->format();
    s.prompter->message(QStringLiteral("Actual amount - invalid format"));
    return QString();
}

PaymentOutcome ProcessPayment(Session &s, const std::optional<SelectedPayment> &selected, const PaymentForm &form,
                              bool skip)
{
    Prompter &p = *s.prompter;
    Database &db = s.Db;
    if (!selected) {
        p.message(QStringLiteral("You must select a donation"));
        return PaymentOutcome::Refused;
    }
    // A payment due after today can be neither taken nor skipped.
    if (selected->due > s.currentDate()) {
        p.message(RegularText::NotYetDue);
        return PaymentOutcome::Refused;
    }
    // The typed date, amount and donor are checked only when paying; a skip needs just a selected,
    // due plan that still exists.
    if (!skip) {
        if (!ParseDate(form.actualDate)) {
            p.message(QStringLiteral("You must enter an actual date"));
            return PaymentOutcome::Refused;
        }
        if (form.amount.isEmpty()) {
            p.message(QStringLiteral("No amount entered"));
            return PaymentOutcome::Refused;
        }
        // A box that never lost the focus may still hold something that is not a number.
        const auto amount = Money::parse(form.amount);
        if (!amount || *amount <= Money()) {
            p.message(QStringLiteral("Amount not valid"));
            return PaymentOutcome::Refused;
        }
        if (!DonorExists(db, selected->donor)) {
            p.message(RegularText::DonorGone);
            return PaymentOutcome::Refused;
        }
    }
    // The plan is read again, so the step is taken from the row as it now stands and not from the
    // list.
    const std::optional<Plan> plan = LoadPlan(db, selected->plan);
    if (!plan) {
        p.message(RegularText::PlanGone);
        return PaymentOutcome::Refused;
    }
    // Finality is decided first, because a final plan is deleted and its interval is never used,
    // so an unknown code does not stop it.
    const bool final = IsFinalPayment(plan->next, plan->last);
    // The following due date: monthly from 31/01/2005 gives 28/02/2005.
    const QDate following = AddInterval(plan->interval, 1, plan->next);
    if (!final && !following.isValid()) {
        // Written by some other tool: the plan cannot be moved on, so no payment is taken from it.
        p.message(QStringLiteral("This regular donation has a frequency (\"%1\") that Quillmere does not know, so it "
                                 "cannot be moved on - nothing was stored. Delete it and set it up again.")
                      .arg(plan->interval));
        return PaymentOutcome::Refused;
    }

    // The donation and the plan's next step are one piece of work: both are stored or neither.
    Transaction t(db);
    if (!skip)
        AddDonation(s, QString::number(selected->donor), form.actualDate, form.reference.trimmed(),
                    CutTo(form.fund, 16), form.amount);
    if (final)
        db.exec(QStringLiteral("DELETE FROM [Regular Donations] WHERE [RD Reference] = ?"), {plan->rdReference});
    else
        db.exec(QStringLiteral("UPDATE [Regular Donations] SET [Next Payment] = ? WHERE [RD Reference] = ?"),
                {DateToDb(following), plan->rdReference});
    t.commit();
    // The last-payment message is shown only after the commit.
    if (final) {
        p.message(RegularText::LastPaymentDeleting);
        return PaymentOutcome::Finished;
    }
    return PaymentOutcome::Advanced;
}

// ---- Set-up ----

std::optional<std::pair<QString, QString>> DonorBoxes(Database &db, qint32 donor)
{
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT [Surname],[First Names] FROM [Donors] WHERE [Donor Number] = ?"), {donor});
    if (!q.next())
        return std::nullopt;
    // The first box gets the donor number and the second gets "Surname, First Names".
    return std::make_pair(QString::number(donor), q.value(0).toString() + QStringLiteral(", ") + q.value(1).toString());
}

void ShowFinalPayment(PlanSetupForm &form)
{
    form.finalPayment.clear();
    // With no count, which means an unlimited plan, or no first date, the final payment box stays
    // empty.
    if (form.paymentCount == 0 || form.firstPayment.isEmpty())
        return;
    const auto first = ParseDate(form.firstPayment);
    if (!first)
        return;
    // An unknown interval gives an invalid date, and the box stays empty.
    const QDate last = FinalPaymentDate(form.intervalCode, form.paymentCount, *first);
    if (last.isValid())
        form.finalPayment = FormatDate(last, kShortDateFormat);
}

void NumberOfPaymentsLostFocus(Session &s, PlanSetupForm &form)
{
    if (form.numberOfPayments.isEmpty()) {
        form.paymentCount = 0;
        return;
    }
    const auto n = ReadWholeNumber(form.numberOfPayments);
    // Values outside qint32 are refused as well as non-numbers; the box is cleared and the count
    // reset to 0.
    if (n && *n >= std::numeric_limits<qint32>::min() && *n <= std::numeric_limits<qint32>::max()) {
        form.paymentCount = qint32(*n);
    } else {
        s.prompter->message(QStringLiteral("Invalid number"));
        form.numberOfPayments.clear();
        form.paymentCount = 0;
    }
    // Runs after a refusal too, so with the count at 0 the final payment box is left empty.
    ShowFinalPayment(form);
}

void ClearPlanFields(const Session &s, PlanSetupForm &form)
{
    // Every box returns to its default, and the fund to the session's default fund.
    form = PlanSetupForm();
    form.fund = s.DefaultFundName;
}

bool FormHasData(const PlanSetupForm &f)
{
    // The fund is not checked, because a cleared form already holds the default fund.
    for (const QString *box :
         {&f.donorRef, &f.donorName, &f.amount, &f.reference, &f.firstPayment, &f.numberOfPayments})
        if (!box->isEmpty())
            return true;
    return false;
}

std::optional<qint32> SavePlan(Session &s, PlanSetupForm &form)
{
    Prompter &p = *s.prompter;
    Database &db = s.Db;
    if (form.donorRef.isEmpty()) {
        p.message(QStringLiteral("No donor selected"));
        return std::nullopt;
    }
    // The list may have been filled before the donor was deleted.
    const auto donor = ParseInt32(form.donorRef, 1);
    if (!donor || !DonorExists(db, *donor)) {
        p.message(QStringLiteral("This donor no longer exists - please choose the donor again"));
        return std::nullopt;
    }
    const auto first = ParseDate(form.firstPayment);
    if (!first) {
        p.message(QStringLiteral("Invalid first payment date"));
        return std::nullopt;
    }
    const auto amount = Money::parse(form.amount);
    if (!amount || *amount <= Money()) {
        p.message(QStringLiteral("Invalid amount"));
        return std::nullopt;
    }
    qint32 count = 0;
    if (!form.numberOfPayments.isEmpty()) {
        const auto n = ReadWholeNumber(form.numberOfPayments);
        if (!n) {
            p.message(QStringLiteral("Number of payments - invalid input"));
            return std::nullopt;
        }
        // Rounding comes first, so 0.4 becomes 0 and is refused, while 2.5 becomes 2; counts from
        // 1 to 32767 are accepted.
        if (*n <= 0) {
            p.message(QStringLiteral("Number of payments - must not be zero or negative"));
            return std::nullopt;
        }
        // The count is kept as a 16-bit number.
        if (*n > std::numeric_limits<qint16>::max()) {
            p.message(QStringLiteral("Number of payments - must not be more than 32767"));
            return std::nullopt;
        }
        count = qint32(*n);
        form.paymentCount = count;
    } else {
        // An empty count means unlimited only once the user confirms it; count stays 0 and last
        // stays an invalid date.
        if (!p.yes(QStringLiteral("Assuming unlimited number of donations - is this correct?"), Icon::Question)) {
            p.message(QStringLiteral("No regular donation created"));
            return std::nullopt;
        }
        form.paymentCount = 0;
    }
    QDate last;
    if (count > 0) {
        last = FinalPaymentDate(form.intervalCode, count, *first);
        // Dates are stored as yyyy-mm-dd.
        if (!last.isValid() || last.year() > 9999) {
            p.message(QStringLiteral("Number of payments - the last payment would fall after the year 9999"));
            return std::nullopt;
        }
    }
    db.exec(QStringLiteral("INSERT INTO [Regular Donations] ([Donor Number], [Next Payment], [Number of Payments], "
                           "[Interval], [Reference], [Fund], [Amount], [Last Payment]) VALUES (?,?,?,?,?,?,?,?)"),
            {*donor, DateToDb(*first), count, form.intervalCode, CutTo(form.reference, kReferenceWidth),
             CutTo(form.fund, kFundWidth), amount->toDb(), DateToDb(last)});
    // last_insert_rowid gives the RD Reference the insert just made on this connection.
    const qint32 rd = db.scalar(QStringLiteral("SELECT last_insert_rowid()")).toInt();
    // The form is cleared only once the row is stored.
    ClearPlanFields(s, form);
    return rd;
}

// ---- Amend and delete ----

AmendForm ShowPlan(Session &s, const Plan &plan, const QString &frequencyBefore)
{
    AmendForm f;
    f.donor = DonorDisplayName(s.Db, plan.donor);
    f.reference = plan.reference;
    f.fund = plan.fund;
    f.frequency = IntervalWord(plan.interval).value_or(frequencyBefore);
    f.amount = plan.amount.format();
    f.nextPayment = FormatDate(plan.next, s.DefaultDateFormat);
    // An unlimited plan shows an empty last payment box.
    f.lastPayment = plan.last.isValid() ? FormatDate(plan.last, s.DefaultDateFormat) : QString();
    return f;
}

bool PlanChanged(const Plan &plan, const AmendForm &form)
{
    if (form.reference != plan.reference || form.fund != plan.fund)
        return true;
    const auto amount = Money::parse(form.amount);
    // An amount or date that no longer parses counts as a change, so SaveAmendment goes on to
    // refuse it with a message.
    if (!amount || *amount != plan.amount)
        return true;
    const auto next = ParseDate(form.nextPayment);
    return !next || *next != plan.next;
}

QString AmendAmountText(Session &s, const Plan &plan, const QString &text)
{
    const auto m = Money::parse(text);
    if (m && *m > Money())
        return m->format();
    s.prompter->message(m ? QStringLiteral("Amount must be greater than 0.00")
                          : QStringLiteral("Amount must be a number"));
    return plan.amount.format();
}

QString AmendNextPaymentText(Session &s, const Plan &plan, const QString &text)
{
    if (const auto d = ParseDate(text))
        return FormatDate(*d, s.DefaultDateFormat);
    s.prompter->message(QStringLiteral("Next payment must be a valid date"));
    return FormatDate(plan.next, s.DefaultDateFormat);
}

AmendOutcome SaveAmendment(Session &s, qint32 rdReference, const AmendForm &form)
{
    Prompter &p = *s.prompter;
    Database &db = s.Db;
    const std::optional<Plan> plan = LoadPlan(db, rdReference);
    if (!plan) {
        p.message(RegularText::PlanGone);
        return AmendOutcome::Refused;
    }
    if (!PlanChanged(*plan, form))
        return AmendOutcome::Unchanged;
    const auto next = ParseDate(form.nextPayment);
    if (!next) {
        p.message(QStringLiteral("Next payment - invalid date"));
        return AmendOutcome::Refused;
    }
    const auto amount = Money::parse(form.amount);
    if (!amount) {
        p.message(QStringLiteral("Amount - not a valid number"));
        return AmendOutcome::Refused;
    }
    // A box that never lost the focus is checked here as leaving it would have: a plan of
    // no money would make donations of nothing.
    if (*amount <= Money()) {
        p.message(QStringLiteral("Amount must be greater than 0.00"));
        return AmendOutcome::Refused;
    }
    QDate last = plan->last;
    // When the next payment moves and limited() holds, the last payment moves by the same number
    // of days, but only if the user presses OK. Moving next from 01/03 to 08/03 moves last from
    // 01/12 to 08/12.
    if (*next != plan->next && plan->limited()) {
        const qint64 shift = plan->next.daysTo(*next);
        last = plan->last.addDays(shift);
        const QString question = QStringLiteral("This action will change the last payment date from ") +
                                 FormatDate(plan->last, kShortDateFormat) + QStringLiteral(" to ") +
                                 FormatDate(last, kShortDateFormat) + QStringLiteral(" - OK to continue");
        if (p.ask(question, Prompter::Buttons::OkCancel) != Prompter::Answer::Ok)
            return AmendOutcome::Refused;
    }
    Plan changed = *plan;
    // The reference is compared trimmed, so a change in spaces alone keeps the stored text.
    if (form.reference.trimmed() != plan->reference.trimmed())
        changed.reference = CutTo(form.reference.trimmed(), kReferenceWidth);
    if (form.fund != plan->fund)
        changed.fund = CutTo(form.fund, 16);
    changed.amount = *amount;
    changed.next = *next;
    changed.last = last;
    // The whole row is rewritten from the changed copy, so untouched fields keep their stored
    // values.
    db.exec(QStringLiteral("UPDATE [Regular Donations] SET [Reference] = ?, [Fund] = ?, [Amount] = ?, "
                           "[Next Payment] = ?, [Last Payment] = ? WHERE [RD Reference] = ?"),
            {changed.reference, changed.fund, changed.amount.toDb(), DateToDb(changed.next), DateToDb(changed.last),
             rdReference});
    return AmendOutcome::Saved;
}

bool DeletePlan(Session &s, qint32 rdReference)
{
    // Checked first, so a plan deleted elsewhere is reported and no question is asked about it.
    if (!LoadPlan(s.Db, rdReference)) {
        s.prompter->message(RegularText::PlanGone);
        return false;
    }
    // Nothing is deleted unless the user answers yes.
    if (!s.prompter->yes(QStringLiteral("Are you sure you wish to delete this regular donation?")))
        return false;
    s.Db.exec(QStringLiteral("DELETE FROM [Regular Donations] WHERE [RD Reference] = ?"), {rdReference});
    return true;
}

} // namespace quill
