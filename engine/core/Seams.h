#pragma once
#include <QDate>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace quill {

class PrintSurface;

// The save dialog. Cancel (or any failure of the dialog) is an empty optional, never thrown.
struct SaveFileRequest {
    QString title;
    QString filter; // "Backup Files (*.bak)|*.bak|All Files (*.*)|*.*|"
    QString defaultExtension;
    QString proposedName; // a file name, or a full path
    bool askBeforeReplace = false;
};

class FileChooser {
public:
    virtual ~FileChooser() = default;
    virtual std::optional<QString> chooseSaveFile(const SaveFileRequest &request) = 0;
};

// The print dialog: a surface on the chosen printer (or PDF file), or nothing when cancelled.
class PrintChooser {
public:
    virtual ~PrintChooser() = default;
    virtual std::unique_ptr<PrintSurface> choosePrinter(QObject *window) = 0;
};

// The print preview: the pages of a report shown as they will print, from where the user can
// print them. paint draws the whole document on the surface it is given and ends it with
// EndDoc; it is called each time the preview lays the pages out, and again to print them. An
// error thrown by paint closes the preview and is thrown on by preview().
class PrintPreviewer {
public:
    virtual ~PrintPreviewer() = default;
    virtual void preview(QObject *window, const std::function<void(PrintSurface &)> &paint) = 0;
};

// The help viewer. An empty topic opens the start page.
class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    virtual void showHelpTopic(QObject *window, const QString &topic) = 0;
};

// Word from a long operation (a copy of the whole database, which takes seconds on a large
// register) on the stage it has reached, so the window can tell the user what is happening.
class ProgressReporter {
public:
    virtual ~ProgressReporter() = default;
    virtual void stage(const QString &what) = 0;
};

// The clock: today's date, as the system clock reads it now.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDate currentDate() const { return QDate::currentDate(); }
};

// A clock that stands on one day (tests, demos).
class FixedClock : public Clock {
public:
    explicit FixedClock(QDate d) : m_date(d) {}
    QDate currentDate() const override { return m_date; }
    void setDate(QDate d) { m_date = d; }

private:
    QDate m_date;
};

// The desktop's keyring, where the sender ID and password the tax authority gave the charity
// for its online services are kept: never in the database, a file in the clear or a log.
// read() is empty when nothing is stored; a keyring that cannot be reached throws a QuillError
// with the plain cause.
struct Credentials {
    QString senderId;
    QString password;
};
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    virtual std::optional<Credentials> read() = 0;
    virtual void write(const Credentials &credentials) = 0;
    virtual void forget() = 0;
};

} // namespace quill
