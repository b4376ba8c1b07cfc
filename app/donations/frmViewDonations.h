#pragma once
#include "engine/donations/DonationListing.h"
#include "engine/donations/ViewDonations.h"
#include <QDialog>
#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QStringListModel;
class QMenu;
class QPushButton;
class QRadioButton;

namespace quill {

class KeyedLineModel;
struct Session;
class WindowSkeleton;

// Looks at recorded donations: narrowed by donor, claim status and dates, in the order of four
// sort keys, with totals and a summary by fund or by donor; prints them, and amends or deletes
// one of them.
class frmViewDonations : public QDialog {
    Q_OBJECT
public:
    frmViewDonations(Session &s, QWidget *parent = nullptr);

    // The statement of the current selection, with the window's order clause.
    QString SelectionSql() const;
    // Rebuilds the list, its totals and the summary, when the selection differs from the one
    // listed (or always, after the donations themselves changed).
    void RefreshDonations(bool dataChanged = false);
    void RefreshSummary();

private:
    DonationSelection selection() const;
    QStringList sortBoxes() const;
    ListingTitle title() const;
    void startDateLostFocus();
    void endDateLostFocus();
    void claimChosen(ClaimFilter claim);
    void selectAll();
    void selectDeclared();
    void invertSelection();
    void printClicked();
    void previewClicked();
    std::optional<qint32> selectedDonation() const;
    void amendClicked();
    void deleteClicked();

    Session &m_s;
    WindowSkeleton *m_window;
    QListView *lstDonors;
    QRadioButton *optAllDonors, *optSelectedDonors;
    QLabel *lblSummary;
    QListView *lstSummary;
    QStringListModel *m_summaryLines;
    QRadioButton *optAllDonations, *optClaimed, *optUnclaimed;
    QLineEdit *txtStartDate, *txtEndDate;
    std::array<QComboBox *, 4> cmbsort;
    QPushButton *cmdOK;
    QListView *lstDonations;
    KeyedLineModel *m_donations; // the donation numbers of the selection, a line built when shown
    QPushButton *cmdPrint, *cmdPreview, *cmdExit;
    QLineEdit *txtTotal, *txtTotalTax;
    QMenu *mnuDonorPopup, *mnuSummaryPopup, *mnupopup;

    ClaimFilter m_claim = ClaimFilter::Unclaimed;
    QString m_order = DonationSelection::InitialOrderClause();
    SummaryKind m_summary = SummaryKind::Donor;
    QString m_listed;             // the statement the list shows; empty before the first rebuild
    bool m_bulkSelection = false; // a pop-up command changing many lines refreshes once, at its end
};

// The main window's "View/amend donations".
void ShowViewDonations(Session &s, QWidget *parent);

} // namespace quill
