#pragma once
#include "engine/core/Money.h"
#include "engine/regular/Intervals.h"
#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace quill {

class Database;
struct Session;

// A standing plan: one row of [Regular Donations]. [Next Payment] is the due date of the next
// payment not yet processed; [Number of Payments] keeps the count given at set-up (0 for an
// unlimited plan) and is never counted down.
struct Plan {
    qint32 rdReference = 0;
    qint32 donor = 0;
    QDate next;
    qint32 numberOfPayments = 0;
    QString interval;
    QString reference;
    QString fund;
    Money amount;
    QDate last; // invalid for an unlimited plan

    // A plan ends only when it has a last payment; the count alone does not make it limited.
    bool limited() const { return last.isValid(); }
};

std::optional<Plan> LoadPlan(Database &db, qint32 rdReference);

namespace RegularText {
inline const QString Caption = QStringLiteral("Regular Donations");
inline const QString SetupCaption = QStringLiteral("Setup Regular Donations");
inline const QString AmendCaption = QStringLiteral("Amend Regular Donation");
inline const QString FinalPayment = QStringLiteral(" Final Payment");
inline const QString LastPaymentDeleting = QStringLiteral("That was the last payment - deleting");
inline const QString NotYetDue = QStringLiteral("This payment is not yet due - operation abandoned");
inline const QString PlanGone = QStringLiteral("This regular donation no longer exists - it may have been deleted");
inline const QString DonorGone =
    QStringLiteral("The donor of this regular donation no longer exists - no donation was stored");
} // namespace RegularText

// ---- The plan list of the processing window ----

// Which frequencies the list shows (the window's four check boxes).
struct PlanFilter {
    bool annual = true, quarterly = true, monthly = true, weekly = true;
};

// What a plan's line is built from, but its donor's name.
struct PlanListRow {
    qint32 rdReference = 0;
    qint32 donor = 0;
    QDate next, last;
    QString reference, fund;
    Money amount;
};

struct PlanListLine {
    QString text;
    qint32 rdReference = 0;
};

// The plans of the chosen frequencies, ordered by next payment and reference: one query on
// the plans alone, read straight from the engine. The donors' names are looked up only for the
// lines a list draws (thousands of lookups scattered over the donor table would cost many
// times the query).
std::vector<PlanListRow> PlanListRows(Session &s, const PlanFilter &filter);
// A plan's line, given its donor's display name: "* " when it is due on or before Today;
// " Final Payment" at the end when its next payment is its last.
QString PlanRowText(const Session &s, const PlanListRow &row, const QString &donorName);
// Every line at once, each with its donor's name.
std::vector<PlanListLine> PlanListLines(Session &s, const PlanFilter &filter);

// ---- Processing a due payment ----

// The plan picked in the list, as the window remembers it when the line is clicked.
struct SelectedPayment {
    qint32 plan = 0;
    qint32 donor = 0;
    QDate due;
};

// The boxes the processing window fills when a plan is clicked.
struct PaymentForm {
    QString donorName, reference, fund, frequency, amount, actualDate;
};

// The boxes for a plan just clicked; frequency keeps what it showed for a code it does not know.
PaymentForm ShowPayment(Session &s, const Plan &plan, const QString &frequencyBefore);

// The actual-date box losing the focus: a date ValidateDate accepts (its warnings titled
// "Regular Donations") in DefaultDateFormat; otherwise the due date (empty when no plan has
// been picked).
QString ActualDateText(Session &s, const QString &text, const QDate &due);
// The "+" and "-" buttons: the box's date moved by days; a box without a date is left alone.
QString ShiftedDateText(const Session &s, const QString &text, int days);
// The amount box losing the focus: a number with "#,##0.00"; anything else gives "Actual
// amount - invalid format" and an empty box. An empty box stays empty without a word.
QString ActualAmountText(Session &s, const QString &text);

enum class PaymentOutcome { Refused, Advanced, Finished };

// OK (skip false) and Skip (skip true) on the selected plan: the checks with their messages
// (nothing selected, not yet due by the system clock, the actual date and amount), then the
// donation with its tax (OK only), and the plan moved on by one interval or, after its last
// payment, deleted - all in one transaction, so a failure or a killed program leaves either
// both or neither.
PaymentOutcome ProcessPayment(Session &s, const std::optional<SelectedPayment> &selected, const PaymentForm &form,
                              bool skip);

// ---- Set-up of a new plan ----

struct PlanSetupForm {
    QString donorRef, donorName, amount, reference, fund, firstPayment, numberOfPayments, finalPayment;
    QString intervalCode = IntervalCode::Monthly;
    qint32 paymentCount = 0; // the number last read from the number of payments box; 0: unlimited
};

// The donor boxes for a donor picked in the list: the number as plain digits, and
// "Surname, First names". Nothing when the donor no longer exists.
std::optional<std::pair<QString, QString>> DonorBoxes(Database &db, qint32 donor);

// ShowFinalPayment: the last payment's date in the short date form when a count is given and
// the first payment box is not empty; empty otherwise (and while the first payment is no date).
void ShowFinalPayment(PlanSetupForm &form);
// The number of payments box losing the focus: empty gives a count of 0 and nothing else; a
// number is rounded to a whole one (a half to the even neighbour); anything else gives
// "Invalid number" and an empty box. Then ShowFinalPayment (not for an empty box).
void NumberOfPaymentsLostFocus(Session &s, PlanSetupForm &form);
// ClearPlanFields: every box empty, the fund the default fund, the frequency monthly.
void ClearPlanFields(const Session &s, PlanSetupForm &form);
// FormHasData: any box but the fund and the final payment holds text.
bool FormHasData(const PlanSetupForm &form);

// Save of the set-up window: the checks in order, the question for an unlimited plan, the new
// row, then the boxes cleared. The new plan's [RD Reference], or nothing when refused.
std::optional<qint32> SavePlan(Session &s, PlanSetupForm &form);

// ---- Amending and deleting a plan ----

struct AmendForm {
    QString donor, reference, fund, frequency, amount, nextPayment, lastPayment;
};

// ShowPlan: the boxes for the plan; frequency keeps what it showed for a code it does not know.
AmendForm ShowPlan(Session &s, const Plan &plan, const QString &frequencyBefore);
// PlanChanged: the reference exactly (blanks count), the fund, the amount read as currency or
// the next payment read as a date differs from the plan.
bool PlanChanged(const Plan &plan, const AmendForm &form);
// The amend window's amount box losing the focus: a positive number with "#,##0.00"; otherwise
// its message and the stored amount again.
QString AmendAmountText(Session &s, const Plan &plan, const QString &text);
// The next payment box losing the focus: a date in DefaultDateFormat; otherwise its message
// and the stored date again.
QString AmendNextPaymentText(Session &s, const Plan &plan, const QString &text);

enum class AmendOutcome { Unchanged, Refused, Saved };

// OK of the amend window: nothing when nothing changed; the checks; for a limited plan whose
// next payment moves, the question that moves its last payment by the same days; then the row.
AmendOutcome SaveAmendment(Session &s, qint32 rdReference, const AmendForm &form);

// Delete: the question, then the plan's row; donations already made are never touched.
// True when the plan was deleted.
bool DeletePlan(Session &s, qint32 rdReference);

} // namespace quill
