// Quillmere: the desktop program.
#include <QApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Exits with 0 right after printing the notice; the event loop never starts.
    std::puts("Quillmere: the engine is built; the windows are not yet part of this version.");
    return 0;
}
