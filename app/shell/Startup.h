#pragma once
#include <QString>
#include <memory>

class QLockFile;
class QWidget;

namespace quill {

struct Session;

// The program's start: the date reading checked, quillbook.mdb found in the working
// directory (or made from the template beside the executable), locked against a second copy
// of the program, opened and checked, the charity's details asked for on first use, and the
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

    static QString LockPath(const QString &databasePath);

    // The texts of the start.
    static inline const QString kDateFormatWrong = QStringLiteral(
        "The system date format is incorrect - please ensure that your regional settings\r\n"
        "are such that dates are read in the format dd/mm/yy or dd/mm/yyyy");
    static inline const QString kProgramAbandoned = QStringLiteral("Program abandoned");
    static inline const QString kCopyTemplate = QStringLiteral("quillbook.mdb does not exist - OK to copy from template?");
    static inline const QString kNotInitialised = QStringLiteral("Program not yet initialised");

private:
    bool lockDatabase();
    bool copyTemplate();
    Result refuse(const QString &why);

    Session &m_s;
    QString m_workingDirectory;
    QString m_executableDirectory;
    std::unique_ptr<QLockFile> m_lock;
};

// True when the program's date reading takes "1/2/2003" as 1 February 2003.
bool DatesReadDayFirst();

} // namespace quill
