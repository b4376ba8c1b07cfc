#pragma once
#include "engine/claims/Collections.h"
#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace quill {

struct Session;
class WindowSkeleton;

// The collections of small donations a top-up is claimed on: one tax year's collections with
// their total, and the boxes to add a collection, or amend or delete the one chosen in the list.
class frmCollections : public QDialog {
    Q_OBJECT
public:
    frmCollections(Session &s, QWidget *parent = nullptr);

    static inline const QString kCaption = QStringLiteral("Small-donation collections");
    static inline const QString kListTip = QStringLiteral("Choose a collection to amend or delete it");
    static inline const QString kChooseFirst = QStringLiteral("Choose a collection in the list first.");
    // Followed by the collection's date and amount, then "?".
    static inline const QString kAskDelete = QStringLiteral("Delete the collection of ");

    // The tax year shown (the year ended 5 April).
    int shownYear() const;

private:
    void activated();
    void FillBuildings();
    void FillYears(int show);
    void FillCollections(std::optional<qint32> select = std::nullopt);
    std::optional<qint32> selected() const;
    void rowChosen();
    // The boxes as a collection, or nothing (and the user told why) when they cannot be one.
    std::optional<Collection> typed();
    void dateLostFocus();
    void amountLostFocus();
    void addClicked();
    void amendClicked();
    void deleteClicked();

    Session &m_s;
    WindowSkeleton *m_window;
    TopUpSettings m_settings;
    std::vector<Collection> m_shown;
    QComboBox *cboYear;
    QLabel *lblTotal;
    QLabel *lblHeadings;
    QListWidget *lstCollections;
    QLineEdit *txtDate;
    QLineEdit *txtAmount;
    QComboBox *cboBuilding;
    QComboBox *cboKind;
    QLineEdit *txtNote;
    QPushButton *cmdAdd;
    QPushButton *cmdAmend;
    QPushButton *cmdDelete;
    QPushButton *cmdClose;
    QPushButton *cmdHelp;
    bool m_filling = false;
};

// The main window's "Small-donation collections".
void ShowCollections(Session &s, QWidget *parent);

} // namespace quill
