#pragma once
#include "app/donors/NameAddressRows.h"
#include "engine/donors/DonorRecord.h"
#include <QDialog>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quill {

struct Session;
class WindowSkeleton;

// Creates new donors, one after another (InsertingDonor), or edits the donor SelectedDonor:
// names, address and the donor's declaration. The rules are the engine's (SaveDonor); the
// window owns its boxes, their key filters and lost-focus rules.
class frmDonor : public QDialog {
    Q_OBJECT
public:
    frmDonor(Session &s, QWidget *parent = nullptr);

    // Set by the caller before showing.
    bool InsertingDonor = true;
    qint32 SelectedDonor = 0;

    void UpdateForm();
    void ClearForm();
    bool CheckDateFields();
    bool FormEmpty() const;

    void reject() override; // Esc and the close box act as Exit

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void activated();
    DonorForm gather() const;
    DeclarationKind selectedKind() const;
    void selectKind(DeclarationKind kind);
    void SetDeclarationDates(bool on);
    void showStoredDates();
    bool DonorChanged() const;
    const DonorRecord *storedDonor() const; // the donor being edited, null when inserting
    void referenceLostFocus();

    void optContinuingClicked();
    void optNoneClicked();
    void optOneOffClicked();
    void saveClicked();
    void cancelClicked();
    void exitClicked();

    Session &m_s;
    std::optional<DonorRecord> m_stored; // the donor being edited
    qint32 m_proposed = 0;
    DeclarationKind m_kind = DeclarationKind::None; // the kind shown before the latest click

    NameAddressBoxes m_names;
    QLineEdit *txtDeclarationDate, *txtStartDate, *txtEndDate;
    QCheckBox *chkOutsideUK;
    QGroupBox *fraDeclaration;
    QRadioButton *optOneOff, *optContinuing, *optNone;
    QPushButton *cmdInsert, *cmdCancel, *cmdExit, *cmdHelp;
    WindowSkeleton *m_window;
};

// The main window's "Create New Donor" (inserting) and double click (editing).
void ShowDonorForm(Session &s, QWidget *parent, qint32 donor, bool insertingDonor);

} // namespace quill
