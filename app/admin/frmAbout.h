#pragma once
#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace quill {

struct Session;
class WindowSkeleton;

// The about box: the program's name, version and licence, and the database in use.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(Session &s, QWidget *parent = nullptr);

    static inline const QString kNoSysInfo = QStringLiteral("System Information Is Unavailable At This Time");

private:
    // There is no system information tool to start on this platform; the user is told so.
    void StartSysInfo();

    Session &m_s;
    WindowSkeleton *m_window;
    QLabel *lblTitle;
    QLabel *lblVersion;
    QLabel *lblLegalNotice;
    QLabel *lblDatabase;
    QFrame *Line1;
    QPushButton *cmdOK;
    QPushButton *cmdSysInfo;
};

} // namespace quill
