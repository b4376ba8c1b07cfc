#pragma once
#include "engine/donations/BatchEntry.h"
#include <QDialog>
#include <array>

class QLineEdit;
class QListView;
class QMenu;
class QPushButton;

namespace quill {

struct Session;
class WindowSkeleton;

// Batch entry: up to ten donations from donors already on the register. Each of the six
// columns of boxes is an array of ten, served by one handler that is given the row.
class frmDonation : public QDialog {
    Q_OBJECT
public:
    frmDonation(Session &s, QWidget *parent = nullptr);

    // Whether any box of any row holds text.
    bool FormDirty() const;
    void ClearRows();
    int currentRow() const { return m_currentRow; }

    // Esc, the close box and every other close request: refused while a row holds text.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    BatchRows gather() const;
    void showRows(const BatchRows &rows);
    void fillList();
    void donorPicked();
    void donorRefLostFocus(int row);
    void dateLostFocus(int row);
    void fundLostFocus(int row);
    void amountLostFocus(int row);
    void saveClicked();
    void exitClicked();
    bool refuseClose();

    Session &m_s;
    WindowSkeleton *m_window;
    QListView *lstDonors;
    QMenu *mnuPopup;
    std::array<QLineEdit *, kBatchRows> txtDonorRef, txtDonorName, txtDate, txtDonationRef, txtDetails, txtAmount;
    QPushButton *cmdSave, *cmdCancel, *cmdExit, *cmdHelp;
    int m_currentRow = 0;
    bool m_filling = false;
};

// The main window's "New Donation".
void ShowDonationForm(Session &s, QWidget *parent);

} // namespace quill
