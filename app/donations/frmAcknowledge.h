#pragma once
#include <QAbstractListModel>
#include <QDialog>
#include <QHash>
#include <vector>

class QListView;
class QPushButton;

namespace quill {

struct Session;
class WindowSkeleton;

// The donations not yet acknowledged, one line each with its donation number as item data
// (Qt::UserRole). The model holds only the numbers; a line's text is read when the list shows
// it, so a register where thousands wait for a letter opens at once.
class UnacknowledgedModel : public QAbstractListModel {
    Q_OBJECT
public:
    UnacknowledgedModel(Session &s, QObject *parent) : QAbstractListModel(parent), m_s(s) {}
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    void setNumbers(std::vector<qint32> numbers);

private:
    Session &m_s;
    std::vector<qint32> m_numbers;
    mutable QHash<qint32, QString> m_lines;
};

// Lists the donations not yet acknowledged; OK writes the mail-merge data file for the chosen
// ones (when asked to) and marks them acknowledged. Exit hides the window: the main window
// keeps one, refreshed each time it is shown.
class frmAcknowledge : public QDialog {
    Q_OBJECT
public:
    frmAcknowledge(Session &s, QWidget *parent = nullptr);

    static inline const QString kCaption = QStringLiteral("Acknowledge Donations");

private:
    void RefreshUnacknowledged();
    void okClicked();

    Session &m_s;
    WindowSkeleton *m_window;
    UnacknowledgedModel *m_model;
    QListView *lstDonations;
    QPushButton *cmdOK;
    QPushButton *cmdExit;
};

// The main window's "Acknowledge Donations".
void ShowAcknowledge(Session &s, QWidget *parent);

} // namespace quill
