#pragma once
#include <QDialog>

class QLabel;
class QListWidget;
class QMenu;
class QPushButton;

namespace quill {

struct Session;
class WindowSkeleton;

// Lists the aggregated small donations; the list's pop-up menu amends or deletes one (never
// one whose tax has been claimed).
class frmViewSmallDonations : public QDialog {
    Q_OBJECT
public:
    frmViewSmallDonations(Session &s, QWidget *parent = nullptr);

    static inline const QString kCaption = QStringLiteral("View / amend aggregated donations");
    static inline const QString kListTip = QStringLiteral("Right click to amend or delete a donation");

private:
    void RefreshAggregates();
    std::optional<qint32> selected() const;
    void showPopup(const QPoint &at);
    void amendClicked();
    void deleteClicked();

    Session &m_s;
    WindowSkeleton *m_window;
    QLabel *lblHeadings;
    QListWidget *lstSmallDonations;
    QPushButton *cmdExit;
    QPushButton *cmdHelp;
    QMenu *mnuPopup;
};

// The main window's "View / amend aggregated small donations".
void ShowSmallDonations(Session &s, QWidget *parent);

} // namespace quill
