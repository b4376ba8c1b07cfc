#pragma once
#include <QString>
#include <memory>
#include <optional>

class QWidget;

namespace quill {

struct Session;
class DatabaseLock;

// The program's start: quillbook.mdb found in the working directory (symbolic links followed
// to the real file) or made from the template beside the executable, locked against a second
// copy of the program, opened and checked, the charity's details asked for on first use, and the
// charity name and options read into the session. The welcome window comes next.
//
// The session's prompter and clock must be set. The lock is held, and the database open,
// for as long as this object lives.
class Startup {
public:
    enum class Result {
        Run,     // go on: the welcome window, then the main window
        Ended,   // the user ended it (declined the copy, no charity details)
        Refused, // the database could not be used; the user was told why
    };

    Startup(Session &s, QString workingDirectory, QString executableDirectory);
    ~Startup();
    Startup(const Startup &) = delete;
    Startup &operator=(const Startup &) = delete;

    // The start-up steps in order, every message through the session's prompter.
    Result run(QWidget *dialogParent = nullptr);

    // The lock beside the database (see DatabaseLock).
    static QString LockPath(const QString &databasePath);

    // The texts of the start. (Typed dates are read by the program's own reader, always day
    // first, so there is no regional setting to check.)
    static inline const QString kCopyTemplate =
        QStringLiteral("quillbook.mdb does not exist - OK to copy from template?");
    static inline const QString kNotInitialised = QStringLiteral("Program not yet initialised");

private:
    std::optional<Result> lockDatabase();
    void copyTemplate();
    Result refuse(const QString &why, const QString &details = {});

    Session &m_s;
    QString m_workingDirectory;
    QString m_executableDirectory;
    std::unique_ptr<DatabaseLock> m_lock;
};

} // namespace quill
