// Starting another program from a script: the command line's first word
// names the program (looked up on PATH), the others are its arguments; no
// shell sees the text. While waiting, window messages keep being handled so
// Cancel, painting and the tool windows stay alive.
#ifndef VORN_STAND_RUN_PROCESS_H
#define VORN_STAND_RUN_PROCESS_H

#include <string>
#include <vector>

// Words split at blanks; a double-quoted run is one word (quotes dropped).
std::vector<std::string> SplitProgramWords(const char *commandLine);
// 0 when the program could not be started (nothing reported); otherwise,
// with `wait`, non-zero once it has ended.
int RunProcessWait(void *host, const char *commandLine, int wait);

#endif
