#pragma once
#include "engine/core/CharityDetails.h"
#include "engine/online/OnlineSettings.h"
#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quill {

struct Session;
class WindowSkeleton;

// The charity's details: its name and tax reference, stored as settings, and what a claim sent
// online needs besides: the official who signs it, the charity's regulator, and the sender ID
// and password (kept in the desktop's keyring, never shown again). Shown modally at the first
// start and by the main window's "Change Charity Details".
class frmInitialise : public QDialog {
    Q_OBJECT
public:
    using Outcome = CharityDetailsOutcome;

    explicit frmInitialise(Session &s, QWidget *parent = nullptr);
    Outcome outcome() const { return m_outcome; }

    void reject() override; // Esc and the close box act as Cancel

    static inline const QString kCaption = QStringLiteral("Charity details");
    static inline const QString &kFailed = CharityText::FailedToInitialise;
    static inline const QString kHelpTopic = QStringLiteral("/Admin/Charity_Details");

private:
    void load();
    void okClicked();
    void cancelClicked();
    void forgetClicked();
    void regulatorChosen();
    QLineEdit *boxOf(OnlineField field) const;

    Session &m_s;
    WindowSkeleton *m_window;
    QLabel *Label1;
    QLineEdit *txtCharityName;
    QLineEdit *txtTaxReference;
    QGroupBox *fraOnline;
    QLineEdit *txtOfficialTitle;
    QLineEdit *txtOfficialFirstName;
    QLineEdit *txtOfficialLastName;
    QLineEdit *txtOfficialPostcode;
    QCheckBox *chkOfficialOverseas;
    QLineEdit *txtOfficialPhone;
    QComboBox *cmbRegulator;
    QLineEdit *txtOtherRegulator;
    QLineEdit *txtRegulatorNumber;
    QLineEdit *txtSenderId;
    QLineEdit *txtPassword;
    QPushButton *cmdForget;
    QPushButton *cmdOK;
    QPushButton *cmdCancel;
    QPushButton *cmdHelp;
    Outcome m_outcome = Outcome::Closed;
};

} // namespace quill
