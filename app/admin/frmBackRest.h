#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace quill {

struct Session;
class WindowSkeleton;

// Backup and restore of the whole database file. Exit hides the window rather than closing
// it (each owner keeps one, OwnedWindow); every showing puts the backup file back to
// quillbook.bak in the working directory.
class frmBackRest : public QDialog {
    Q_OBJECT
public:
    frmBackRest(Session &s, QWidget *parent = nullptr);

private:
    void activate();
    void changeFileClicked();
    void backupClicked();
    void restoreClicked();

    Session &m_s;
    WindowSkeleton *m_window;
    QLineEdit *txtDatabase;
    QLineEdit *txtBackup;
    QPushButton *cmdChangeFile;
    QPushButton *cmdBackup;
    QPushButton *cmdRestore;
    QPushButton *cmdExit;
    QPushButton *cmdhelp;
};

// The main window's Backup/Restore command, and the backup reminder's Yes.
void ShowBackRest(Session &s, QWidget *parent);

} // namespace quill
