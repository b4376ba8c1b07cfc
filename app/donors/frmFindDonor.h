#pragma once
#include <QDialog>

class QLineEdit;
class QListView;
class QPushButton;

namespace quill {

struct Session;
class WindowSkeleton;

// Finds a donor by the beginning of the surname and of the postcode; the list refills as
// the user types. One window per owner, hidden rather than closed, so SelectedDonor keeps
// its last value between showings (a close with the close box leaves it as it was).
class frmFindDonor : public QDialog {
    Q_OBJECT
public:
    frmFindDonor(Session &s, QWidget *parent = nullptr);

    // Result: the donor chosen with OK, -1 after Cancel, otherwise as it was (0 at first).
    qint32 SelectedDonor = 0;
    // "Surname" orders by surname and first names; anything else by donor number.
    QString SortDonorsBy;

    QLineEdit *surnameBox() const { return txtSurname; }
    QLineEdit *postcodeBox() const { return txtPostcode; }

private:
    void activated();
    void refresh();
    void okClicked();

    Session &m_s;
    WindowSkeleton *m_window;
    QLineEdit *txtSurname, *txtPostcode;
    QPushButton *cmdClear, *OKButton, *CancelButton;
    QListView *lstDonors;
};

// Shows the find window of owner modally, first putting the texts given (if any) in its
// boxes; returns its SelectedDonor.
qint32 FindDonorFor(Session &s, QWidget *owner, const QString *surname = nullptr, const QString *postcode = nullptr);

} // namespace quill
