#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace quill {

struct Session;
class WindowSkeleton;

// The charity's funds: lists them and adds new ones. Two callers set its caption and show
// it modally: the main window's Funds command ("Funds") and CheckFund ("Unrecognised Fund").
// OK and Cancel hide the window rather than close it, so each owner keeps one window
// (OwnedWindow) whose fund box holds its text between showings (Cancel empties it).
class frmFunds : public QDialog {
    Q_OBJECT
public:
    frmFunds(Session &s, QWidget *parent = nullptr);

    QString fund() const;
    void setFund(const QString &text);

    // Lists every fund in name order.
    void FillFundList();

    void reject() override; // Esc and the close box act as Cancel

private:
    void activated();
    void fundLostFocus();
    void listClicked();
    void addFundClicked();
    void okClicked();
    void cancelClicked();

    Session &m_s;
    WindowSkeleton *m_window;
    QLabel *Label1;
    QListWidget *lstFunds;
    QLineEdit *txtFund;
    QPushButton *cmdAddFund;
    QPushButton *cmdOK;
    QPushButton *cmdCancel;
    QPushButton *Command2;
    bool m_filling = false;
};

// The main window's Funds command.
void ShowFunds(Session &s, QWidget *parent);

} // namespace quill
