#pragma once
#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace quill {

struct Session;
class WindowSkeleton;

// The basic rate of tax of each tax year: lists the stored rates and sets or changes the rate
// of one year, which prices that year's donations again. Opened modally by the main window.
class frmTaxRate : public QDialog {
    Q_OBJECT
public:
    frmTaxRate(Session &s, QWidget *parent = nullptr);

    // Every stored rate, oldest year first; with none, says so and leaves the list empty.
    void FillTaxRates();

private:
    void yearLostFocus();
    void okClicked();

    Session &m_s;
    WindowSkeleton *m_window;
    QListWidget *lstTaxRates;
    QLineEdit *txtYearEnded;
    QLineEdit *txtRate;
    QPushButton *cmdOK;
    QPushButton *cmdCancel;
};

// The main window's Tax Rate command.
void ShowTaxRate(Session &s, QWidget *parent);

} // namespace quill
