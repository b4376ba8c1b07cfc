#pragma once
#include "engine/claims/Collections.h"
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace quill {

struct Session;
class WindowSkeleton;

// "Top-up settings": the charity's community buildings and the charities it is connected with.
// Changes are kept in the window until OK, which stores them all in one go; Cancel drops them.
class frmTopUpSettings : public QDialog {
    Q_OBJECT
public:
    frmTopUpSettings(Session &s, QWidget *parent = nullptr);

    static inline const QString kCaption = QStringLiteral("Top-up settings");
    static inline const QString kChooseBuilding = QStringLiteral("Choose a community building in the list first.");
    static inline const QString kChooseCharity = QStringLiteral("Choose a connected charity in the list first.");

    const TopUpSettings &settings() const { return m_settings; }

private:
    void load();
    void FillBuildings(int select = -1);
    void FillCharities(int select = -1);
    void buildingChosen();
    void charityChosen();
    CommunityBuilding typedBuilding() const;
    ConnectedCharity typedCharity() const;
    // Whether the buildings (or charities) may be as in `candidate`; tells the user when not.
    bool buildingsAccepted(const std::vector<CommunityBuilding> &candidate);
    bool charitiesAccepted(const std::vector<ConnectedCharity> &candidate);
    void addBuildingClicked();
    void amendBuildingClicked();
    void removeBuildingClicked();
    void addCharityClicked();
    void amendCharityClicked();
    void removeCharityClicked();
    void okClicked();

    Session &m_s;
    WindowSkeleton *m_window;
    TopUpSettings m_settings;
    QListWidget *lstBuildings;
    QLineEdit *txtBuildingName;
    QLineEdit *txtBuildingAddress;
    QLineEdit *txtBuildingPostcode;
    QPushButton *cmdAddBuilding;
    QPushButton *cmdAmendBuilding;
    QPushButton *cmdRemoveBuilding;
    QCheckBox *chkConnected;
    QCheckBox *chkConnectedByBuildings;
    QListWidget *lstCharities;
    QLineEdit *txtCharityName;
    QLineEdit *txtCharityReference;
    QPushButton *cmdAddCharity;
    QPushButton *cmdAmendCharity;
    QPushButton *cmdRemoveCharity;
    QPushButton *cmdOK;
    QPushButton *cmdCancel;
    QPushButton *cmdHelp;
};

// The main window's "Top-up settings".
void ShowTopUpSettings(Session &s, QWidget *parent);

} // namespace quill
