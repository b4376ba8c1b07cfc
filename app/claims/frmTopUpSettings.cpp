/*
 * Edits the charity's community buildings and connected charities in m_settings, a working copy
 * that load fills from the database. Add, Amend and Remove work on a candidate copy of one list,
 * and the candidate replaces m_settings only after TopUpSettingsProblem finds nothing wrong with
 * it. Each list is then rebuilt from m_settings, so row i of a list is always element i of its
 * vector. Choosing a row copies its fields into the boxes below it. The two check boxes are read
 * only at OK, which checks the whole settings, stores them in one call and accepts. Cancel
 * rejects, and the copy is simply dropped.
 */
#include "app/claims/frmTopUpSettings.h"
#include "app/base/Controls.h"
#include "app/base/WindowSkeleton.h"
#include "engine/core/Session.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quill {

namespace {
// This topic is handed to the WindowSkeleton, and cmdHelp is then registered with it through
// helpCommand.
const QString kHelpTopic = QStringLiteral("/Admin/Top-up_Settings");

// This is the line shown in lstBuildings: a building with name N, address A and postcode P is
// shown as "N, A, P".
QString BuildingLine(const CommunityBuilding &b)
{
    return b.name + QStringLiteral(", ") + b.address + QStringLiteral(", ") + b.postcode;
}

// The charity line reads "name (reference)"; for example, name N and reference R give "N (R)".
QString CharityLine(const ConnectedCharity &c)
{
    return c.name + QStringLiteral(" (") + c.reference + u')';
}

// Returns the row of the first selected item, or -1 when nothing is selected. With single
// selection there is at most one such item, and its row doubles as the index into the matching
// settings vector.
int Chosen(const QListWidget *list)
{
    const QList<QListWidgetItem *> items = list->selectedItems();
    return items.isEmpty() ? -1 : list->row(items.first());
}
} // namespace

frmTopUpSettings::frmTopUpSettings(Session &s, QWidget *parent)
    : QDialog(parent), m_s(s), m_window(new WindowSkeleton(s, this, kHelpTopic))
{
    m_window->frame(QStringLiteral("frmTopUpSettings"), kCaption, WindowSkeleton::TitleAndClose);

    lstBuildings = NamedList(this, QStringLiteral("lstBuildings"), QStringLiteral("Community buildings"));
    lstBuildings->setSelectionMode(QAbstractItemView::SingleSelection);
    SetTip(lstBuildings, QStringLiteral("Choose a building to amend or remove it"));
    auto *buildingsLabel =
        NamedLabel(this, QStringLiteral("lblBuildings"), QStringLiteral("Community &buildings"), lstBuildings);

    auto *buildingGrid = new QGridLayout;
    FormRows buildingRows(this, buildingGrid);
    // These maximum lengths stop over-long text at the box itself, before any check runs.
    txtBuildingName = buildingRows.box(QStringLiteral("txtBuildingName"), QStringLiteral("&Name"),
                                       {.maxLength = 160, .tip = {}, .accessibleName = {}});
    txtBuildingAddress = buildingRows.box(QStringLiteral("txtBuildingAddress"), QStringLiteral("&Address"),
                                          {.maxLength = 40,
                                           .tip = QStringLiteral("The first line of its address"),
                                           .accessibleName = {}});
    txtBuildingPostcode = buildingRows.box(QStringLiteral("txtBuildingPostcode"), QStringLiteral("&Postcode"),
                                           {.maxLength = 8, .tip = {}, .accessibleName = {}});
    CapitalsAsTyped(txtBuildingPostcode);

    cmdAddBuilding = NamedButton(this, QStringLiteral("cmdAddBuilding"), QStringLiteral("A&dd building"));
    cmdAmendBuilding = NamedButton(this, QStringLiteral("cmdAmendBuilding"), QStringLiteral("A&mend building"));
    cmdRemoveBuilding = NamedButton(this, QStringLiteral("cmdRemoveBuilding"), QStringLiteral("&Remove building"));

    chkConnected = NamedCheckBox(this, QStringLiteral("chkConnected"),
                                 QStringLiteral("This charity is &connected with other charities"));
    chkConnectedByBuildings = NamedCheckBox(this, QStringLiteral("chkConnectedByBuildings"),
                                            QStringLiteral("The connected charities claim by community b&uildings"));

    lstCharities = NamedList(this, QStringLiteral("lstCharities"), QStringLiteral("Connected charities"));
    lstCharities->setSelectionMode(QAbstractItemView::SingleSelection);
    SetTip(lstCharities, QStringLiteral("Choose a charity to amend or remove it"));
    auto *charitiesLabel =
        NamedLabel(this, QStringLiteral("lblCharities"), QStringLiteral("Connected charit&ies"), lstCharities);

    auto *charityGrid = new QGridLayout;
    FormRows charityRows(this, charityGrid);
    txtCharityName = charityRows.box(QStringLiteral("txtCharityName"), QStringLiteral("Charity nam&e"),
                                     {.maxLength = 160, .tip = {}, .accessibleName = {}});
    txtCharityReference = charityRows.box(QStringLiteral("txtCharityReference"), QStringLiteral("Re&ference"),
                                          {.maxLength = 7,
                                           .tip = QStringLiteral("Its reference with HMRC, such as AB12345"),
                                           .accessibleName = {}});
    CapitalsAsTyped(txtCharityReference);

    cmdAddCharity = NamedButton(this, QStringLiteral("cmdAddCharity"), QStringLiteral("Add charit&y"));
    cmdAmendCharity = NamedButton(this, QStringLiteral("cmdAmendCharity"), QStringLiteral("Amend chari&ty"));
    cmdRemoveCharity = NamedButton(this, QStringLiteral("cmdRemoveCharity"), QStringLiteral("Remo&ve charity"));

    cmdOK = NamedButton(this, QStringLiteral("cmdOK"), QStringLiteral("&OK"));
    cmdCancel = NamedButton(this, QStringLiteral("cmdCancel"), QStringLiteral("Cance&l"));
    cmdHelp = NamedButton(this, QStringLiteral("cmdHelp"), QStringLiteral("&Help"));
    // With auto-default off, a focused command button does not take over the Enter key, so Enter
    // in any box presses OK, the one default button.
    for (QPushButton *b : {cmdAddBuilding, cmdAmendBuilding, cmdRemoveBuilding, cmdAddCharity, cmdAmendCharity,
                           cmdRemoveCharity, cmdCancel, cmdHelp})
        b->setAutoDefault(false);
    cmdOK->setDefault(true);

    // This lays the given widgets out left to right, with a trailing stretch that keeps them
    // packed at the left edge.
    const auto row = [](std::initializer_list<QWidget *> widgets) {
        auto *r = new QHBoxLayout;
        for (QWidget *w : widgets)
            r->addWidget(w);
        r->addStretch(1);
        return r;
    };
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdHelp);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildingsLabel);
    layout->addWidget(lstBuildings, 1);
    layout->addLayout(buildingGrid);
    layout->addLayout(row({cmdAddBuilding, cmdAmendBuilding, cmdRemoveBuilding}));
    layout->addSpacing(8);
    layout->addWidget(chkConnected);
    layout->addWidget(chkConnectedByBuildings);
    layout->addWidget(charitiesLabel);
    layout->addWidget(lstCharities, 1);
    layout->addLayout(charityGrid);
    layout->addLayout(row({cmdAddCharity, cmdAmendCharity, cmdRemoveCharity}));
    layout->addLayout(buttons);
    resize(560, 600);

    m_window->command(cmdAddBuilding, [this] { addBuildingClicked(); });
    m_window->command(cmdAmendBuilding, [this] { amendBuildingClicked(); });
    m_window->command(cmdRemoveBuilding, [this] { removeBuildingClicked(); });
    m_window->command(cmdAddCharity, [this] { addCharityClicked(); });
    m_window->command(cmdAmendCharity, [this] { amendCharityClicked(); });
    m_window->command(cmdRemoveCharity, [this] { removeCharityClicked(); });
    m_window->command(cmdOK, [this] { okClicked(); });
    m_window->command(cmdCancel, [this] { QDialog::reject(); });
    m_window->helpCommand(cmdHelp);
    // Any change of selection, whether by the user or by FillBuildings or FillCharities choosing a
    // row, copies the chosen entry into its boxes.
    connect(lstBuildings, &QListWidget::itemSelectionChanged, this, [this] { buildingChosen(); });
    connect(lstCharities, &QListWidget::itemSelectionChanged, this, [this] { charityChosen(); });

    setTabOrder(lstBuildings, txtBuildingName);
    setTabOrder(txtBuildingName, txtBuildingAddress);
    setTabOrder(txtBuildingAddress, txtBuildingPostcode);
    setTabOrder(txtBuildingPostcode, cmdAddBuilding);
    setTabOrder(cmdAddBuilding, cmdAmendBuilding);
    setTabOrder(cmdAmendBuilding, cmdRemoveBuilding);
    setTabOrder(cmdRemoveBuilding, chkConnected);
    setTabOrder(chkConnected, chkConnectedByBuildings);
    setTabOrder(chkConnectedByBuildings, lstCharities);
    setTabOrder(lstCharities, txtCharityName);
    setTabOrder(txtCharityName, txtCharityReference);
    setTabOrder(txtCharityReference, cmdAddCharity);
    setTabOrder(cmdAddCharity, cmdAmendCharity);
    setTabOrder(cmdAmendCharity, cmdRemoveCharity);
    setTabOrder(cmdRemoveCharity, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    setTabOrder(cmdCancel, cmdHelp);
    // On activation, load replaces m_settings with the stored values, so edits that were never
    // passed through OK do not survive it.
    m_window->activated([this] { load(); });
}

void frmTopUpSettings::load()
{
    m_settings = LoadTopUpSettings(m_s.Db);
    // The check boxes show the stored flags, but m_settings takes new flags from them only in
    // okClicked.
    chkConnected->setChecked(m_settings.connected);
    chkConnectedByBuildings->setChecked(m_settings.connectedByBuildings);
    FillBuildings();
    FillCharities();
    txtBuildingName->setFocus(Qt::OtherFocusReason);
}

// Rebuilds the list from m_settings. A non-negative select makes that row current, which in single
// selection also selects it, so buildingChosen refills the boxes from it. The default of -1 leaves
// nothing selected.
void frmTopUpSettings::FillBuildings(int select)
{
    lstBuildings->clear();
    for (const CommunityBuilding &b : m_settings.buildings)
        lstBuildings->addItem(BuildingLine(b));
    if (select >= 0)
        lstBuildings->setCurrentRow(select);
}

void frmTopUpSettings::FillCharities(int select)
{
    lstCharities->clear();
    for (const ConnectedCharity &c : m_settings.charities)
        lstCharities->addItem(CharityLine(c));
    if (select >= 0)
        lstCharities->setCurrentRow(select);
}

void frmTopUpSettings::buildingChosen()
{
    const int i = Chosen(lstBuildings);
    // The range check keeps a row with no matching element from indexing past the end of the
    // vector.
    if (i < 0 || i >= int(m_settings.buildings.size()))
        return;
    const CommunityBuilding &b = m_settings.buildings[i];
    txtBuildingName->setText(b.name);
    txtBuildingAddress->setText(b.address);
    txtBuildingPostcode->setText(b.postcode);
}

void frmTopUpSettings::charityChosen()
{
    const int i = Chosen(lstCharities);
    if (i < 0 || i >= int(m_settings.charities.size()))
        return;
    txtCharityName->setText(m_settings.charities[i].name);
    txtCharityReference->setText(m_settings.charities[i].reference);
}

CommunityBuilding frmTopUpSettings::typedBuilding() const
{
    // The number is 0 here, so Amend copies the existing number back over it, and Add gives a new
    // building 0. Trimming keeps leading and trailing spaces out of the check and out of the
    // stored values.
    return {0, txtBuildingName->text().trimmed(), txtBuildingAddress->text().trimmed(),
            txtBuildingPostcode->text().trimmed()};
}

ConnectedCharity frmTopUpSettings::typedCharity() const
{
    return {0, txtCharityName->text().trimmed(), txtCharityReference->text().trimmed()};
}

bool frmTopUpSettings::buildingsAccepted(const std::vector<CommunityBuilding> &candidate)
{
    // Only the candidate list is filled in, and every other part of the settings is left
    // default-constructed. The check here therefore bears on this one list, and the whole settings
    // are checked again at OK.
    TopUpSettings only;
    only.buildings = candidate;
    const QString problem = TopUpSettingsProblem(only);
    if (!problem.isEmpty())
        m_s.prompter->message(problem, Prompter::Icon::Exclamation);
    return problem.isEmpty();
}

bool frmTopUpSettings::charitiesAccepted(const std::vector<ConnectedCharity> &candidate)
{
    TopUpSettings only;
    only.charities = candidate;
    const QString problem = TopUpSettingsProblem(only);
    if (!problem.isEmpty())
        m_s.prompter->message(problem, Prompter::Icon::Exclamation);
    return problem.isEmpty();
}

// The new building goes onto a copy of the list. If the copy is refused, m_settings and the list
// on screen are left exactly as they were.
void frmTopUpSettings::addBuildingClicked()
{
    std::vector<CommunityBuilding> candidate = m_settings.buildings;
    candidate.push_back(typedBuilding());
    if (!buildingsAccepted(candidate))
        return;
    m_settings.buildings = candidate;
    // The new entry is the last one: with three buildings already listed, the candidate holds four
    // and row 3 is selected.
    FillBuildings(int(candidate.size()) - 1);
}

void frmTopUpSettings::amendBuildingClicked()
{
    const int i = Chosen(lstBuildings);
    if (i < 0) {
        m_s.prompter->message(kChooseBuilding, Prompter::Icon::Exclamation);
        return;
    }
    std::vector<CommunityBuilding> candidate = m_settings.buildings;
    // typedBuilding always sets the number to 0, so the chosen entry's number is saved first and
    // put back after the typed fields replace it.
    const qint32 number = candidate[i].number;
    candidate[i] = typedBuilding();
    candidate[i].number = number;
    if (!buildingsAccepted(candidate))
        return;
    m_settings.buildings = candidate;
    FillBuildings(i);
}

void frmTopUpSettings::removeBuildingClicked()
{
    const int i = Chosen(lstBuildings);
    if (i < 0) {
        m_s.prompter->message(kChooseBuilding, Prompter::Icon::Exclamation);
        return;
    }
    // Told now rather than at OK: the building stays in the list.
    if (const QString refusal = BuildingRemovalRefusal(m_s.Db, m_settings.buildings[i]); !refusal.isEmpty()) {
        m_s.prompter->message(refusal, Prompter::Icon::Exclamation);
        return;
    }
    // After the erase the rows are renumbered, so the list is rebuilt with nothing selected. The
    // boxes are cleared so that they do not go on showing the removed building.
    m_settings.buildings.erase(m_settings.buildings.begin() + i);
    FillBuildings();
    txtBuildingName->clear();
    txtBuildingAddress->clear();
    txtBuildingPostcode->clear();
}

void frmTopUpSettings::addCharityClicked()
{
    std::vector<ConnectedCharity> candidate = m_settings.charities;
    candidate.push_back(typedCharity());
    if (!charitiesAccepted(candidate))
        return;
    m_settings.charities = candidate;
    FillCharities(int(candidate.size()) - 1);
}

void frmTopUpSettings::amendCharityClicked()
{
    const int i = Chosen(lstCharities);
    if (i < 0) {
        m_s.prompter->message(kChooseCharity, Prompter::Icon::Exclamation);
        return;
    }
    std::vector<ConnectedCharity> candidate = m_settings.charities;
    // This keeps the chosen charity's number across the amendment, the same way
    // amendBuildingClicked does for buildings.
    const qint32 number = candidate[i].number;
    candidate[i] = typedCharity();
    candidate[i].number = number;
    if (!charitiesAccepted(candidate))
        return;
    m_settings.charities = candidate;
    FillCharities(i);
}

void frmTopUpSettings::removeCharityClicked()
{
    const int i = Chosen(lstCharities);
    if (i < 0) {
        m_s.prompter->message(kChooseCharity, Prompter::Icon::Exclamation);
        return;
    }
    // Charities, unlike buildings, are removed without any database check; nothing is written
    // until OK.
    m_settings.charities.erase(m_settings.charities.begin() + i);
    FillCharities();
    txtCharityName->clear();
    txtCharityReference->clear();
}

void frmTopUpSettings::okClicked()
{
    // The check boxes are copied in now, so the final check sees them together with both edited
    // lists.
    m_settings.connected = chkConnected->isChecked();
    m_settings.connectedByBuildings = chkConnectedByBuildings->isChecked();
    if (const QString problem = TopUpSettingsProblem(m_settings); !problem.isEmpty()) {
        m_s.prompter->message(problem, Prompter::Icon::Exclamation);
        return;
    }
    // The stored settings change only on this path. Cancel, closing the window and a refused check
    // all leave the database untouched.
    StoreTopUpSettings(m_s.Db, m_settings);
    accept();
}

void ShowTopUpSettings(Session &s, QWidget *parent)
{
    // The window is built on the stack, so the settings it holds go away when exec returns.
    frmTopUpSettings w(s, parent);
    w.exec();
}

} // namespace quill
