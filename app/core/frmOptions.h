#pragma once
#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace quill {

struct Session;
class WindowSkeleton;

// The user's options: how dates are shown, the fund proposed for an empty fund box, and
// whether names and addresses are capitalised. They take effect at once and are stored. Below
// them, the program's registration with the tax authority for claims sent online.
class frmOptions : public QDialog {
    Q_OBJECT
public:
    explicit frmOptions(Session &s, QWidget *parent = nullptr);

    static inline const QString kCaption = QStringLiteral("Options");

private:
    void load();
    void okClicked();

    Session &m_s;
    WindowSkeleton *m_window;
    QComboBox *cmbDateFormat;
    QLineEdit *txtDefaultFundName;
    QLineEdit *txtAggregatedGiftLimit;
    QCheckBox *chkCapitalisation;
    QGroupBox *fraOnline;
    QLineEdit *txtVendorId;
    QLineEdit *txtProductName;
    QLineEdit *txtTestEndPoint;
    QLineEdit *txtLiveEndPoint;
    QCheckBox *chkTestMessage;
    QLineEdit *txtSchemaFolder;
    QPushButton *cmdOK;
    QPushButton *cmdCancel;
};

} // namespace quill
