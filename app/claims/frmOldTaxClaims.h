#pragma once
#include <QDialog>

class QListWidget;

namespace quill {

struct Session;
class WindowSkeleton;

// "Old Tax Claims": the days on which claims of donations were reconciled, oldest first.
class frmOldTaxClaims : public QDialog {
    Q_OBJECT
public:
    frmOldTaxClaims(Session &s, QWidget *parent = nullptr);

private:
    Session &m_s;
    WindowSkeleton *m_window;
    QListWidget *lstClaims;
    QListWidget *lstOnline;
};

void ShowOldTaxClaims(Session &s, QWidget *parent);

} // namespace quill
