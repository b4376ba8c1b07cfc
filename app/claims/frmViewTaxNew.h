#pragma once
#include "engine/claims/ClaimSelection.h"
#include "engine/claims/TaxStatus.h"
#include <QDate>
#include <QDialog>

class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QPushButton;
class QStringListModel;

namespace quill {

struct Session;
class WindowSkeleton;

// "View Tax Claim": the donations not yet claimed, between the two date boxes, per claim
// period with their totals; the donors and aggregated donations of the period chosen; and the
// claim's printed schedule, spreadsheet and reconciliation. The claim periods are built once per opening (which
// asks for the tax status first when none is stored); every change of a date box shows the
// claim again from the database.
class frmViewTaxNew : public QDialog {
    Q_OBJECT
public:
    frmViewTaxNew(Session &s, QWidget *parent = nullptr);

    const ClaimPeriods &periods() const { return m_periods; }

    // Everything shown: earliest and latest dates, the periods with their totals, and the two
    // lower lists emptied (no period is chosen after a refresh).
    void RefreshClaim();
    // The period list and the two totals, from the periods' sums.
    void FillClaimPeriods(const std::vector<ClaimTotals> &totals);
    void FillIndividualDonations();
    void FillAggregatedDonations();
    // Per tax year: the small donations collected, the limit that binds and the top-up.
    void FillTopUps();

private:
    void activated();
    void startLostFocus();
    void endLostFocus();
    void dateBoxLeft();
    QDate startDate() const;
    QDate endDate() const;
    int selectedPeriod() const;
    void printClicked();
    void previewClicked();
    void previewListingClicked();
    void spreadsheetClicked();
    void scheduleClicked();
    void sendClicked();
    void reconcileClicked();

    Session &m_s;
    WindowSkeleton *m_window;
    ClaimPeriods m_periods;

    QLineEdit *txtStartDate;
    QLineEdit *txtEndDate;
    QLabel *lblEarliestDonation;
    QLabel *lblLatestDonation;
    QListWidget *lstAccountingPeriods;
    QLabel *lblTotalDonation;
    QLabel *lblTotalTax;
    QLabel *lblTimeLimit;
    QListWidget *lstTopUps;
    QLabel *lblTopUpSummary;
    QLabel *lblIndividualDonationsHeading;
    QListView *lstIndividualDonations;
    QLabel *lblAggregatedDonationsHeading;
    QListView *lstAggregatedDonations;
    QStringListModel *m_individual;
    QStringListModel *m_aggregated;
    QPushButton *cmdPrint;
    QPushButton *cmdPreview;
    QPushButton *cmdPreviewListing;
    QPushButton *cmdSpreadSheet;
    QPushButton *cmdSchedule;
    QPushButton *cmdSend;
    QPushButton *cmdReconcile;
    QPushButton *cmdExit;
    QPushButton *cmdHelp;
};

// The main window's Tax Claim command, after its question about the tax reference.
void ShowTaxClaim(Session &s, QWidget *parent);

} // namespace quill
