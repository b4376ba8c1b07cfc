/*
 * Sets up the Qt implementations of prompts, file and print choosers, preview, help and
 * credentials, wires them into one Session, and then runs the start-up steps. The welcome window
 * is shown and the event loop entered only when the start-up says Run. Every one of these objects
 * is local to RunProgram. So they, and the Startup's lock and open database, last until app.exec
 * returns.
 */
#include "app/shell/Program.h"
#include "app/shell/frmWelcome.h"
#include "app/base/KeyringCredentials.h"
#include "app/base/QtFileChooser.h"
#include "app/base/QtPrintChooser.h"
#include "app/base/QtPrintPreviewer.h"
#include "app/base/QtPrompter.h"
#include "engine/core/Session.h"
#include "app/shell/Startup.h"
#include "engine/core/Version.h"
#include "app/base/QtHelpViewer.h"
#include <QApplication>
#include <QDir>

namespace quill {

int RunProgram(QApplication &app)
{
    app.setApplicationName(Version::Title);
    // For example, Major 3, Minor 1 and Revision 4 give "3.1.4".
    app.setApplicationVersion(
        QStringLiteral("%1.%2.%3").arg(Version::Major).arg(Version::Minor).arg(Version::Revision));

    // Captured once: every file the program names lies in the folder it was started in.
    const QString workingDirectory = QDir::currentPath();

    QtPrompter prompter;
    Clock clock;
    QtFileChooser fileChooser(workingDirectory);
    QtPrintChooser printChooser;
    QtPrintPreviewer printPreviewer;
    QtHelpViewer helpViewer;
    // The sender ID and password of the register in this folder.
    KeyringCredentials credentials(workingDirectory);

    Session s;
    s.prompter = &prompter;
    s.clock = &clock;
    s.fileChooser = &fileChooser;
    s.printChooser = &printChooser;
    s.printPreviewer = &printPreviewer;
    s.helpViewer = &helpViewer;
    s.credentials = &credentials;

    Startup startup(s, workingDirectory, QCoreApplication::applicationDirPath());
    // A user who ended the start exits with 0; a refused database exits with 1.
    switch (startup.run()) {
    case Startup::Result::Run: break;
    case Startup::Result::Ended: return 0;
    case Startup::Result::Refused: return 1;
    }

    // Shown without waiting; app.exec's return value becomes the process's exit code.
    frmWelcome welcome(s);
    welcome.show();
    return app.exec();
}

} // namespace quill
