#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quill {

struct Session;
class FocusOut;

// The charity's details: its name and tax reference, stored as settings. Shown modally at
// the first start and by the main window's "Change Charity Details".
class frmInitialise : public QDialog {
    Q_OBJECT
public:
    enum class Outcome {
        Closed,             // closed without storing (Cancel, or No to a blank tax reference)
        Stored,             // the details were stored
        FailedToInitialise, // cancelled with no charity name stored: the program ends
    };

    explicit frmInitialise(Session &s, QWidget *parent = nullptr);
    Outcome outcome() const { return m_outcome; }

    void reject() override; // Esc and the close box act as Cancel

    static inline const QString kCaption = QStringLiteral("Charity details");
    static inline const QString kNoName = QStringLiteral("Please enter the name of the charity");
    static inline const QString kNameTooLong =
        QStringLiteral("Charity name has a maximum of 40 characters - please abbreviate");
    static inline const QString kBlankReference = QStringLiteral("Blank tax reference - do you wish to continue?");
    static inline const QString kReferenceTooLong = QStringLiteral("Over-long tax reference");
    static inline const QString kFailed = QStringLiteral("Failed to initialise");
    static inline const QString kHelpTopic = QStringLiteral("/Admin/Charity_Details");
    static constexpr int kMaxLength = 40;

private:
    void load();
    void okClicked();
    void cancelClicked();
    void helpClicked();

    Session &m_s;
    QLabel *Label1;
    QLineEdit *txtCharityName;
    QLineEdit *txtTaxReference;
    QPushButton *cmdOK;
    QPushButton *cmdCancel;
    QPushButton *cmdHelp;
    FocusOut *m_focus;
    Outcome m_outcome = Outcome::Closed;
};

} // namespace quill
