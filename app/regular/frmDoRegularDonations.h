#pragma once
#include "engine/regular/RegularPlans.h"
#include <QDialog>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace quill {

class KeyedLineModel;
struct Session;
class WindowSkeleton;

// Where the payments of the standing plans become donations: the plans, filtered by
// frequency and marked when due; OK records the payment picked and moves its plan on, Skip
// moves it on without a donation. New, Amend, Delete and Print work on the plans themselves.
// Exit hides the window; each activation shows every frequency again and rebuilds the list.
class frmDoRegularDonations : public QDialog {
    Q_OBJECT
public:
    frmDoRegularDonations(Session &s, QWidget *parent = nullptr);

    void FillPlanList();
    void ClearPaymentFields();

private:
    void activated();
    std::optional<qint32> selectedLine() const;
    void listClicked();
    void actualDateLostFocus();
    void amountLostFocus();
    void shiftDate(int days);
    void processPayment(bool skip);
    void newClicked();
    void amendClicked();
    void deleteClicked();
    void printClicked();
    void previewClicked();

    Session &m_s;
    WindowSkeleton *m_window;
    KeyedLineModel *m_model; // the plans' lines, each with its [RD Reference] as item data
    QLabel *lblHeadings;
    QListView *lstRegularDonations;
    QCheckBox *chkAnnual, *chkQuarterly, *chkMonthly, *chkWeekly;
    QPushButton *cmdNew, *cmdAmend, *cmdDelete, *cmdPrint, *cmdPreview;
    QLineEdit *txtDonorName, *txtDonationReference, *txtFund, *txtFrequency, *txtAmount, *txtActualDate;
    QPushButton *cmdPlusDate, *cmdMinusDate;
    QPushButton *cmdOK, *cmdSkip, *cmdExit, *cmdHelp;
    // The plan last clicked (SelectedPlan, SelectedPlanDonor, SelectedDueDate); kept while the
    // list is rebuilt, though a payment needs a line selected again.
    SelectedPayment m_selected;
    bool m_filling = false;
};

// The main window's "Regular Donations".
void ShowDoRegularDonations(Session &s, QWidget *parent);

} // namespace quill
