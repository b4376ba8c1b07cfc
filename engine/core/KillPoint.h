#pragma once

namespace quill {

// Test seam for the reliability tests: with the environment variable QUILL_KILL_POINT set to
// `name`, the process writes "kill point NAME" to its standard output and kills itself there
// (SIGKILL), so a test stops a multi-row operation at a chosen step, knows the step was
// reached, and checks the file holds all of the operation or none of it. Unset (always, outside
// those tests) it costs one look at a cached flag.
void KillPoint(const char *name);

} // namespace quill
