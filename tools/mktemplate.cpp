// Writes the empty database template from the engine's schema (run by the build).
#include "engine/core/Database.h"
#include "engine/core/Schema.h"
#include <QCoreApplication>
#include <QFile>
#include <cstdio>

// Builds the empty database template at the one path given on the command line. The template is
// first made at a .tmp path beside the output and only then renamed over it, so a failed run never
// leaves a half-written file under the final name.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: quill_mktemplate OUTPUT\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString tmp = out + QStringLiteral(".tmp");
    try {
        // Clears a .tmp left by an earlier failed run before writing a new one.
        QFile::remove(tmp);
        quill::Schema::WriteTemplate(tmp);
        QFile::remove(out);
        // QFile::rename will not overwrite an existing file, which is why the output is removed
        // just before.
        if (!QFile::rename(tmp, out))
            throw std::runtime_error("cannot move the template into place");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "quill_mktemplate: %s\n", e.what());
        QFile::remove(tmp);
        return 1;
    }
    return 0;
}
