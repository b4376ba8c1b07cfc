// Quillmere: the desktop program.
#include "app/shell/Program.h"
#include <QApplication>
#include <QIcon>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // An installed program's windows carry the icon and name of its menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral(QUILL_APP_ID));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("quillmere")));
    return quill::RunProgram(app);
}
