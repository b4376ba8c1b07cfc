#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace quill {

struct Session;
class FocusOut;

// Backup and restore of the whole database file. Exit hides the window rather than closing
// it; every showing puts the backup file back to quillbook.bak in the working directory.
class frmBackRest : public QDialog {
    Q_OBJECT
public:
    frmBackRest(Session &s, QWidget *parent = nullptr);

    // The one backup window of an owner window, made on first use.
    static frmBackRest *ForOwner(Session &s, QWidget *owner);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void activate();
    void changeFileClicked();
    void backupClicked();
    void restoreClicked();
    void helpClicked();

    Session *m_s;
    QLineEdit *txtDatabase;
    QLineEdit *txtBackup;
    QPushButton *cmdChangeFile;
    QPushButton *cmdBackup;
    QPushButton *cmdRestore;
    QPushButton *cmdExit;
    QPushButton *cmdhelp;
    FocusOut *m_focus;
};

// The main window's Backup/Restore command, and the backup reminder's Yes.
void ShowBackRest(Session &s, QWidget *parent);

} // namespace quill
