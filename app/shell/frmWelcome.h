#pragma once
#include "app/shell/frmMain.h"
#include <QPointer>
#include <QWidget>

class QFrame;
class QLabel;
class QTimer;

namespace quill {

struct Session;
class WindowSkeleton;

// The welcome window of the start: the program's name, version and licence, without a
// border. After two seconds, or at a click on the window, it gives way to the main window.
class frmWelcome : public QWidget {
    Q_OBJECT
public:
    explicit frmWelcome(Session &s, QWidget *parent = nullptr);
    ~frmWelcome() override;

    // The main window, once this window has shown it.
    frmMain *mainWindow() const { return m_main; }

    static inline const QString kCaption = QStringLiteral("Welcome");
    static constexpr int kInterval = 2000;

protected:
    void closeEvent(QCloseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Closes this window and shows the main window, once only (the timer may fire after a
    // click has already done it).
    void showMainWindow();
    // Makes the main window and its list while this window is up, so it shows at once.
    void activated();
    void prepareMainWindow();

    Session &m_s;
    WindowSkeleton *m_window;
    QFrame *Shape1;
    QLabel *Label1;
    QLabel *lblVersion;
    QLabel *lblLegalNotice;
    QTimer *Timer1;
    QPointer<frmMain> m_main;
    QPointer<frmMain> m_prepared;
    bool m_done = false;
};

} // namespace quill
