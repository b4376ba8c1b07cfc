#pragma once
#include <QMainWindow>
#include <optional>

class QAction;
class QLabel;
class QListView;
class QMenu;

namespace quill {

struct Session;
class DonorListModel;
class WindowSkeleton;

// The program's one long-lived window: the register of donors and the menu from which
// every other window opens. Closing it, after a reminder to back up, ends the program.
class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(Session &s, QWidget *parent = nullptr);

    // The donor list, refilled (FillDonorList for all donors in the session's SortOrder).
    void fillList();

    // Ends the program at once, without the exit question or the backup reminder.
    void endProgram();

    QListView *donorList() const { return lstDonors; }

    static inline const QString kExitQuestion = QStringLiteral("Do you wish to exit the Quillmere?");
    static inline const QString kListTip = QStringLiteral("Double click on a donor to edit his or her details");

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct MenuCommand;
    static const std::vector<MenuCommand> &commands();
    void buildMenus();
    void activated();
    void askAfterSentClaims();
    std::optional<QSize> listSizeFor(QSize outer) const;
    void resizeList();
    void showPopup(const QPoint &at);
    void listDoubleClicked();
    // Shows the donor form for a donor (or a new one).
    void showDonorForm(qint32 donor, bool insertingDonor);
    bool backupReminder(); // true: the window may close
    // The "Donations" menu and "Edit Donor Details", greyed while there are no donors.
    void enableDonorCommands(bool on);

    // Menu commands.
    void exitClicked();
    void createDonorClicked();
    void editDonorClicked();
    void deleteDonorClicked();
    void findDonorClicked();
    void addDonationClicked();
    void oneOffClicked();
    void regularDonationsClicked();
    void createAggregatedClicked();
    void viewAggregatedClicked();
    void acknowledgeClicked();
    void collectionsClicked();
    void topUpSettingsClicked();
    void statementsClicked();
    void viewDonationsClicked();
    void changeDetailsClicked();
    void fundsClicked();
    void viewTaxClicked();
    void taxStatusClicked();
    void taxRateClicked();
    void oldTaxClaimsClicked();
    void unReconcileClicked();
    void cleanUpTaxClicked();
    void updateDatabaseClicked();
    void backRestClicked();
    void exportRegisterClicked();
    void optionsClicked();
    void helpContentsClicked();
    void aboutClicked();
    void sortRefClicked();
    void sortSurnameClicked();

    Session &m_s;
    WindowSkeleton *m_window;
    QWidget *m_client;
    QLabel *Label1;
    QListView *lstDonors;
    QMenu *mnuPopup;
    bool m_exitCommand = false;
    bool m_ending = false;
    bool m_askedAfterSentClaims = false;
    bool m_resizeRefillPending = false;
};

} // namespace quill
