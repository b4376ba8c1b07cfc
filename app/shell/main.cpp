// Quillmere: the desktop program.
#include "app/shell/Program.h"
#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return quill::RunProgram(app);
}
