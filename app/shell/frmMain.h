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

// The program's one long-lived window: the register of donors and the menu from which
// every other window opens. Closing it, after a reminder to back up, ends the program.
class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(Session &s, QWidget *parent = nullptr);

    // The donor list, refilled (FillDonorList for all donors in the session's SortOrder).
    void FillList();

    // Ends the program at once, without the exit question or the backup reminder.
    void EndProgram();

    QListView *donorList() const { return lstDonors; }

    // The list's size for a window of the given outer size, in pixels, or nothing when the
    // window is too small for a list.
    std::optional<QSize> ListSizeFor(QSize outer) const;

    static inline const QString kExitQuestion = QStringLiteral("Do you wish to exit the Quillmere?");
    static inline const QString kListTip = QStringLiteral("Double click on a donor to edit his or her details");

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct MenuCommand;
    static const std::vector<MenuCommand> &Commands();
    void buildMenus();
    void activated();
    void resizeList();
    void showPopup(const QPoint &at);
    void listDoubleClicked();
    // Shows the donor form for a donor (or a new one); nothing yet: the donor form is
    // built with the donors' own windows and plugs in here.
    void ShowDonorForm(qint32 donor, bool insertingDonor);
    bool backupReminder(); // true: the window may close

    // Menu commands.
    void mnuExit_Click();
    void mnuChangeDetails_Click();
    void mnuFunds_Click();
    void mnuUpdateDatabase_Click();
    void mnuBackRest_Click();
    void mnuOptions_Click();
    void mnuHelpContents_Click();
    void mnuAbout_Click();
    void mnuSortRef_Click();
    void mnuSortSurname_Click();

    Session &m_s;
    QWidget *m_client;
    QLabel *Label1;
    QListView *lstDonors;
    QMenu *mnuPopup;
    bool m_exitCommand = false;
    bool m_ending = false;
    bool m_resizeRefillPending = false;
};

} // namespace quill
