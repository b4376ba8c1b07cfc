#pragma once
#include "engine/claims/ClaimOds.h"
#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace quill {

struct Session;
class WindowSkeleton;

// "Claim Schedule Checks": the rows of a claim that the tax authority's online service would
// refuse, each with its donor (or aggregated donation) and the rule it breaks. The list can be
// printed or saved; then the user goes back to correct the rows (Cancel) or writes the
// schedule without them.
class frmScheduleChecks : public QDialog {
    Q_OBJECT
public:
    frmScheduleChecks(Session &s, const ScheduleReview &review, QWidget *parent = nullptr);

    // True when the user chose to write the schedule without the failing rows.
    bool writeWithout() const { return m_write; }

private:
    Session &m_s;
    WindowSkeleton *m_window;
    const ScheduleReview &m_review;
    bool m_write = false;

    QLabel *lblSummary;
    QLabel *lblAggregatedLimit;
    QTreeWidget *lstProblems;
    QPushButton *cmdPrint;
    QPushButton *cmdPreview;
    QPushButton *cmdSave;
    QPushButton *cmdWrite;
    QPushButton *cmdCancel;
    QPushButton *cmdHelp;
};

// The reviewer the claim window hands to the schedule export: the checks window, modal.
bool ReviewScheduleChecks(Session &s, QWidget *parent, const ScheduleReview &review);

} // namespace quill
