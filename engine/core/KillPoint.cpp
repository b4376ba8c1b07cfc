/*
 * Kills the process at a named step when the environment asks for it.
 */
#include "engine/core/KillPoint.h"
#include <QByteArray>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace quill {

void KillPoint(const char *name)
{
    // Read once, at the first call.
    static const QByteArray wanted = qgetenv("QUILL_KILL_POINT");
    if (wanted.isEmpty() || wanted != name)
        return;
    std::printf("kill point %s\n", name);
    std::fflush(stdout);
    std::raise(SIGKILL);
}

} // namespace quill
