#include "app/shell/frmMain.h"
#include "app/admin/frmAbout.h"
#include "app/admin/frmBackRest.h"
#include "app/admin/frmFunds.h"
#include "app/admin/ExportRegisterCommand.h"
#include "app/admin/UpdateCommand.h"
#include "app/base/Activation.h"
#include "app/base/Controls.h"
#include "app/base/WindowSkeleton.h"
#include "app/claims/frmCleanUpTax.h"
#include "app/claims/frmCollections.h"
#include "app/claims/frmOldTaxClaims.h"
#include "app/claims/frmTaxRate.h"
#include "app/claims/frmUnReconcile.h"
#include "app/claims/frmTaxStatus.h"
#include "app/claims/frmTopUpSettings.h"
#include "app/claims/frmViewTaxNew.h"
#include "app/claims/OnlineProgress.h"
#include "engine/online/OnlineClaim.h"
#include "engine/claims/ClaimLines.h"
#include "engine/core/Settings.h"
#include "engine/admin/BackupReminder.h"
#include "engine/donors/SortOrder.h"
#include "app/base/DonorList.h"
#include "app/base/LineList.h"
#include "engine/core/Session.h"
#include "app/core/frmInitialise.h"
#include "app/core/frmOptions.h"
#include "app/donations/frmDonation.h"
#include "app/donations/frmViewDonations.h"
#include "app/donations/frmAcknowledge.h"
#include "app/donations/frmNewSmallDonation.h"
#include "app/donations/frmStatements.h"
#include "app/donations/frmViewSmallDonations.h"
#include "app/donors/frmDonor.h"
#include "app/donors/frmFindDonor.h"
#include "app/donors/frmNewOneOff.h"
#include "app/regular/frmDoRegularDonations.h"
#include "engine/donors/DeleteDonor.h"
#include <QCloseEvent>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

namespace quill {

// One row per menu item, in the order of the menu bar: a menu appears where its first item
// stands. The windows of the donors, donations and claims add their items here, each with an
// access key of its own within its menu (the keys the later items of the Administration menu
// can take: Tax Claim T, Old Tax Claims L, Set tax status S, Tax Rate R, Annual Statements A,
// UnReconcile N, Clean Up Tax E, Top-up settings P).
struct frmMain::MenuCommand {
    QString menu;         // the menu's title
    const char *menuName; // the menu's control name
    const char *name;     // the item's control name
    QString text;
    void (frmMain::*run)();
    const char *submenuName = nullptr; // an item of a submenu of the menu: the submenu's control name
    QString submenu = {};              // and its title
};

const std::vector<frmMain::MenuCommand> &frmMain::commands()
{
    static const QString file = QStringLiteral("&File");
    static const QString donors = QStringLiteral("&Donors");
    static const QString donations = QStringLiteral("Do&nations");
    static const QString admin = QStringLiteral("&Administration");
    static const QString help = QStringLiteral("&Help");
    static const std::vector<MenuCommand> commands{
        {file, "mnuFile", "mnuExit", QStringLiteral("E&xit"), &frmMain::exitClicked},
        {donors, "mnuDonors", "mnuCreateDonor", QStringLiteral("&Create New Donor"), &frmMain::createDonorClicked},
        {donors, "mnuDonors", "mnuEditDonor", QStringLiteral("&Edit Donor Details"), &frmMain::editDonorClicked},
        {donors, "mnuDonors", "mnuDeleteDonor", QStringLiteral("&Delete Donor"), &frmMain::deleteDonorClicked},
        {donors, "mnuDonors", "mnuFindDonor", QStringLiteral("&Find Donor"), &frmMain::findDonorClicked},
        {donations, "mnuDonations", "mnuAddDonation", QStringLiteral("&New Donation"), &frmMain::addDonationClicked},
        {donations, "mnuDonations", "mnuOneOff", QStringLiteral("&One-off donation"), &frmMain::oneOffClicked},
        {donations, "mnuDonations", "mnuDoRegularDonations", QStringLiteral("&Regular Donations"),
         &frmMain::regularDonationsClicked},
        {donations, "mnuDonations", "mnuViewDonations", QStringLiteral("&View/amend donations"),
         &frmMain::viewDonationsClicked},
        {donations, "mnuDonations", "mnuCreateAggregatedDonation",
         QStringLiteral("&Create new aggregated small donation"), &frmMain::createAggregatedClicked,
         "mnuAggregatedDonations", QStringLiteral("&Aggregated donations")},
        {donations, "mnuDonations", "mnuViewAggregatedDonations",
         QStringLiteral("&View / amend aggregated small donations"), &frmMain::viewAggregatedClicked,
         "mnuAggregatedDonations", QStringLiteral("&Aggregated donations")},
        {donations, "mnuDonations", "mnuAcknowledge", QStringLiteral("A&cknowledge Donations"),
         &frmMain::acknowledgeClicked},
        {donations, "mnuDonations", "mnuCollections", QStringLiteral("Small-donation co&llections..."),
         &frmMain::collectionsClicked},
        {admin, "mnuAdministration", "mnuViewTax", QStringLiteral("&Tax Claim"), &frmMain::viewTaxClicked},
        {admin, "mnuAdministration", "mnuOldTaxClaims", QStringLiteral("O&ld Tax Claims"),
         &frmMain::oldTaxClaimsClicked},
        {admin, "mnuAdministration", "mnuChangeDetails", QStringLiteral("&Change Charity Details"),
         &frmMain::changeDetailsClicked},
        {admin, "mnuAdministration", "mnuTaxStatus", QStringLiteral("&Set tax status"), &frmMain::taxStatusClicked},
        {admin, "mnuAdministration", "mnuFunds", QStringLiteral("&Funds"), &frmMain::fundsClicked},
        {admin, "mnuAdministration", "mnuTaxRate", QStringLiteral("Tax &Rate"), &frmMain::taxRateClicked},
        {admin, "mnuAdministration", "mnuStatements", QStringLiteral("&Annual Statements"),
         &frmMain::statementsClicked},
        {admin, "mnuAdministration", "mnuUpdateDatabase", QStringLiteral("&Update / Compress database"),
         &frmMain::updateDatabaseClicked},
        {admin, "mnuAdministration", "mnuBackRest", QStringLiteral("&Backup/Restore"), &frmMain::backRestClicked},
        {admin, "mnuAdministration", "mnuExportRegister", QStringLiteral("E&xport register..."),
         &frmMain::exportRegisterClicked},
        {admin, "mnuAdministration", "mnuUnReconcile", QStringLiteral("U&nReconcile"), &frmMain::unReconcileClicked},
        {admin, "mnuAdministration", "mnuCleanUpTax", QStringLiteral("Cl&ean Up Tax"), &frmMain::cleanUpTaxClicked},
        {admin, "mnuAdministration", "mnuOptions", QStringLiteral("&Options"), &frmMain::optionsClicked},
        {admin, "mnuAdministration", "mnuTopUpSettings", QStringLiteral("To&p-up settings..."),
         &frmMain::topUpSettingsClicked},
        {help, "mnuHelp", "mnuHelpContents", QStringLiteral("&Contents and Index"), &frmMain::helpContentsClicked},
        {help, "mnuHelp", "mnuAbout", QStringLiteral("&About Quillmere"), &frmMain::aboutClicked},
    };
    return commands;
}

namespace {

// Twips (1/1440 inch) to pixels of the window's screen.
int Px(const QWidget *w, int twips)
{
    return qRound(twips * w->logicalDpiX() / 1440.0);
}

} // namespace

frmMain::frmMain(Session &s, QWidget *parent) : QMainWindow(parent), m_s(s), m_window(new WindowSkeleton(s, this))
{
    m_window->frame(QStringLiteral("frmMain"), QStringLiteral("Gift Aid"));

    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("client"));
    setCentralWidget(m_client);

    Label1 = new QLabel(QStringLiteral("Donors"), m_client);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(Px(this, 120), Px(this, 60));
    Label1->adjustSize();

    lstDonors = NamedLineList(m_client, QStringLiteral("lstDonors"), QStringLiteral("Donors"),
                              QAbstractItemView::SingleSelection);
    SetTip(lstDonors, kListTip);
    lstDonors->setContextMenuPolicy(Qt::CustomContextMenu);
    lstDonors->move(Px(this, 120), Px(this, 330));
    Label1->setBuddy(lstDonors);
    DonorListModelOf(lstDonors); // filled on activation
    connect(lstDonors, &QListView::doubleClicked, this,
            [this] { m_window->runCommand([this] { listDoubleClicked(); }); });
    connect(lstDonors, &QWidget::customContextMenuRequested, this, &frmMain::showPopup);
    PopupFromKeyboard(lstDonors);

    buildMenus();

    // Opens centred on the screen, wide enough for a donor line and its address.
    resize(Px(this, 11700), Px(this, 8100));
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(), size());
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }

    // Never so small that the list (and its menu bar) cannot be used: room for a donor line's
    // name and a few lines.
    setMinimumSize(Px(this, 5800), Px(this, 3600));

    m_window->activated([this] { activated(); });

    // With no donor yet there is nothing to give or edit, until "Create New Donor" is used.
    m_window->run([this] {
        if (m_s.Db.scalar(QStringLiteral("SELECT 1 FROM [Donors] LIMIT 1")).isNull())
            enableDonorCommands(false);
    });
}

void frmMain::enableDonorCommands(bool on)
{
    if (QMenu *donations = menuBar()->findChild<QMenu *>(QStringLiteral("mnuDonations"), Qt::FindDirectChildrenOnly))
        donations->menuAction()->setEnabled(on);
    if (QAction *edit = findChild<QAction *>(QStringLiteral("mnuEditDonor")))
        edit->setEnabled(on);
}

void frmMain::buildMenus()
{
    for (const MenuCommand &c : commands()) {
        QMenu *menu = menuBar()->findChild<QMenu *>(QLatin1String(c.menuName), Qt::FindDirectChildrenOnly);
        if (!menu) {
            menu = menuBar()->addMenu(c.menu);
            menu->setObjectName(QLatin1String(c.menuName));
        }
        if (c.submenuName) {
            QMenu *sub = menu->findChild<QMenu *>(QLatin1String(c.submenuName), Qt::FindDirectChildrenOnly);
            if (!sub) {
                sub = menu->addMenu(c.submenu);
                sub->setObjectName(QLatin1String(c.submenuName));
            }
            menu = sub;
        }
        QAction *item = menu->addAction(c.text);
        item->setObjectName(QLatin1String(c.name));
        const auto run = c.run;
        m_window->command(item, [this, run] { (this->*run)(); });
    }

    // The list's pop-up menu, never shown in the menu bar.
    mnuPopup = new QMenu(QStringLiteral("Popup"), this);
    mnuPopup->setObjectName(QStringLiteral("mnuPopup"));
    QAction *byReference = mnuPopup->addAction(QStringLiteral("Sort by &Reference"));
    byReference->setObjectName(QStringLiteral("mnuSortRef"));
    m_window->command(byReference, [this] { sortRefClicked(); });
    QAction *bySurname = mnuPopup->addAction(QStringLiteral("Sort by &Surname"));
    bySurname->setObjectName(QStringLiteral("mnuSortSurname"));
    m_window->command(bySurname, [this] { sortSurnameClicked(); });
}

void frmMain::activated()
{
    setWindowTitle(QStringLiteral("Gift Aid - ") + m_s.CharityName);
    if (!m_askedAfterSentClaims) {
        m_askedAfterSentClaims = true;
        QTimer::singleShot(0, this, [this] { askAfterSentClaims(); });
    }
    // Back from a window that changed no donor (About, Options with the same order, a form
    // left without saving), the list already shows what a refill would: it keeps its place.
    m_resizeRefillPending = false;
    RefreshDonorList(lstDonors, m_s, AllDonors);
}

// Claims sent online whose answer had not come when the program last closed: the service is
// asked again, the waiting shown with Cancel as when the claim was sent.
void frmMain::askAfterSentClaims()
{
    m_window->run([this] {
        const std::vector<qint32> waiting = WaitingSubmissions(m_s.Db);
        if (waiting.empty())
            return;
        const std::unique_ptr<GatewayTransport> transport = HttpTransport();
        OnlineProgress progress(m_s, this);
        for (qint32 claim : waiting)
            if (ResumeSubmission(m_s, claim, *transport, progress).outcome == OnlineOutcome::StillWaiting)
                break;
    });
}

void frmMain::fillList()
{
    m_resizeRefillPending = false;
    FillDonorList(lstDonors, m_s, AllDonors);
}

void frmMain::endProgram()
{
    m_ending = true;
    close();
}

std::optional<QSize> frmMain::listSizeFor(QSize outer) const
{
    const int width = outer.width() - Px(this, 400);
    const int height = outer.height() - Px(this, 1500);
    if (width < Px(this, 20) || height < Px(this, 20))
        return std::nullopt;
    return QSize(width, height);
}

void frmMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    resizeList();
}

void frmMain::resizeList()
{
    // The list is sized from the window's outer size, title bar and borders included. Before
    // the window manager has framed the window (or without one) a usual frame is counted, so
    // the margins look the same either way.
    QSize outer = frameGeometry().size();
    if (outer == size())
        outer += QSize(Px(this, 120), Px(this, 450));
    const std::optional<QSize> list = listSizeFor(outer);
    if (!list)
        return;
    lstDonors->resize(*list);
    // Brought up to date after a resize, once the user has finished dragging (the events of
    // one drag come together and cost one look). A new size changes no line, so the list is
    // refilled only when a donor or the order has changed; otherwise it keeps its selection.
    if (isVisible() && !m_resizeRefillPending) {
        m_resizeRefillPending = true;
        QTimer::singleShot(0, this, [this] {
            if (m_resizeRefillPending)
                m_window->run([this] {
                    m_resizeRefillPending = false;
                    RefreshDonorList(lstDonors, m_s, AllDonors);
                });
        });
    }
}

void frmMain::showPopup(const QPoint &at)
{
    mnuPopup->exec(lstDonors->viewport()->mapToGlobal(at));
}

void frmMain::listDoubleClicked()
{
    const std::optional<qint32> donor = SelectedDonor(lstDonors);
    if (!donor)
        return; // nothing selected (an empty list): there is no donor to open
    const int row = lstDonors->currentIndex().row();
    showDonorForm(*donor, false);
    // Back from the donor form (which refilled the list on its return): the same position is
    // selected again, whichever donor the order has put there now.
    const QModelIndex index = lstDonors->model()->index(row, 0);
    if (index.isValid()) {
        lstDonors->setCurrentIndex(index);
        lstDonors->scrollTo(index);
    }
}

void frmMain::showDonorForm(qint32 donor, bool insertingDonor)
{
    OpenChildWindow(this, [&] { ShowDonorForm(m_s, this, donor, insertingDonor); });
}

void frmMain::createDonorClicked()
{
    showDonorForm(0, true);
    enableDonorCommands(true);
}

void frmMain::editDonorClicked()
{
    if (!SelectedDonor(lstDonors)) {
        m_s.prompter->message(QStringLiteral("Please select a donor"));
        return;
    }
    listDoubleClicked();
}

void frmMain::deleteDonorClicked()
{
    const std::optional<qint32> donor = SelectedDonor(lstDonors);
    if (!donor) {
        m_s.prompter->message(QStringLiteral("Please select a donor to delete"), Prompter::Icon::Exclamation);
        return;
    }
    if (DeleteDonor(m_s, *donor))
        fillList();
}

void frmMain::findDonorClicked()
{
    qint32 chosen = -1;
    OpenChildWindow(this, [&] { chosen = FindDonorFor(m_s, this); });
    if (chosen < 0)
        return;
    lstDonors->clearSelection();
    const DonorListModel *model = DonorListModelOf(lstDonors);
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->donorAt(row) == chosen) {
            const QModelIndex index = model->index(row, 0);
            lstDonors->setCurrentIndex(index);
            lstDonors->scrollTo(index);
            return;
        }
    }
}

void frmMain::addDonationClicked()
{
    OpenChildWindow(this, [this] { ShowDonationForm(m_s, this); });
}

void frmMain::viewDonationsClicked()
{
    OpenChildWindow(this, [this] { ShowViewDonations(m_s, this); });
}

void frmMain::oneOffClicked()
{
    OpenChildWindow(this, [this] { ShowNewOneOff(m_s, this); });
}

void frmMain::createAggregatedClicked()
{
    OpenChildWindow(this, [this] { ShowNewSmallDonation(m_s, this); });
}

void frmMain::viewAggregatedClicked()
{
    OpenChildWindow(this, [this] { ShowSmallDonations(m_s, this); });
}

void frmMain::acknowledgeClicked()
{
    OpenChildWindow(this, [this] { ShowAcknowledge(m_s, this); });
}

void frmMain::statementsClicked()
{
    OpenChildWindow(this, [this] { ShowStatements(m_s, this); });
}

void frmMain::regularDonationsClicked()
{
    OpenChildWindow(this, [this] { ShowDoRegularDonations(m_s, this); });
}

void frmMain::closeEvent(QCloseEvent *event)
{
    if (m_ending) {
        event->accept();
        return;
    }
    // Exit from the File menu does not ask; the close box (or any other close) does.
    if (!m_exitCommand && !m_s.prompter->yes(kExitQuestion, Prompter::Icon::Exclamation)) {
        event->ignore();
        return;
    }
    if (!backupReminder()) {
        event->ignore();
        return;
    }
    event->accept();
}

bool frmMain::backupReminder()
{
    bool backUp = false;
    // A database that cannot be read must not keep the program from closing.
    if (!m_window->run([&] { backUp = AskToBackUp(m_s); }) || !backUp)
        return true;
    // Yes: the backup window; afterwards the main window stays open.
    m_window->run([this] { OpenChildWindow(this, [this] { ShowBackRest(m_s, this); }); });
    return false;
}

void frmMain::exitClicked()
{
    m_exitCommand = true;
    close();
    m_exitCommand = false;
}

void frmMain::changeDetailsClicked()
{
    frmInitialise::Outcome outcome = frmInitialise::Outcome::Closed;
    OpenChildWindow(this, [&] {
        frmInitialise details(m_s, this);
        details.exec();
        outcome = details.outcome();
    });
    if (outcome == frmInitialise::Outcome::FailedToInitialise)
        endProgram();
}

void frmMain::collectionsClicked()
{
    OpenChildWindow(this, [this] { ShowCollections(m_s, this); });
}

void frmMain::topUpSettingsClicked()
{
    OpenChildWindow(this, [this] { ShowTopUpSettings(m_s, this); });
}

void frmMain::fundsClicked()
{
    OpenChildWindow(this, [this] { ShowFunds(m_s, this); });
}

void frmMain::viewTaxClicked()
{
    // A claim can be prepared without the charity's tax reference, but it cannot be sent.
    if (GetParameter(m_s.Db, Param::TaxReference).isEmpty() && !m_s.prompter->yes(ClaimText::NoTaxReference))
        return;
    OpenChildWindow(this, [this] { ShowTaxClaim(m_s, this); });
}

void frmMain::oldTaxClaimsClicked()
{
    OpenChildWindow(this, [this] { ShowOldTaxClaims(m_s, this); });
}

void frmMain::unReconcileClicked()
{
    OpenChildWindow(this, [this] { ShowUnReconcile(m_s, this); });
}

void frmMain::cleanUpTaxClicked()
{
    OpenChildWindow(this, [this] { ShowCleanUpTax(m_s, this); });
}

void frmMain::taxStatusClicked()
{
    OpenChildWindow(this, [this] { ShowTaxStatus(m_s, this); });
}

void frmMain::taxRateClicked()
{
    OpenChildWindow(this, [this] { ShowTaxRate(m_s, this); });
}

void frmMain::updateDatabaseClicked()
{
    OpenChildWindow(this, [this] { RunUpdateAndCompact(m_s, this); });
}

void frmMain::backRestClicked()
{
    OpenChildWindow(this, [this] { ShowBackRest(m_s, this); });
}

void frmMain::exportRegisterClicked()
{
    RunExportRegister(m_s, this);
}

void frmMain::optionsClicked()
{
    OpenChildWindow(this, [this] { frmOptions(m_s, this).exec(); });
}

void frmMain::helpContentsClicked()
{
    m_window->showHelp(); // the main window has no topic of its own: the start page
}

void frmMain::aboutClicked()
{
    OpenChildWindow(this, [this] { frmAbout(m_s, this).exec(); });
}

void frmMain::sortRefClicked()
{
    SetSortOrder(m_s, SortOrderName::Reference);
    fillList();
}

void frmMain::sortSurnameClicked()
{
    SetSortOrder(m_s, SortOrderName::Surname);
    fillList();
}

} // namespace quill
