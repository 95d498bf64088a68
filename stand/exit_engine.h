// The orderly end of the program: report, release in reverse order of
// creation, exit with the status.
#ifndef VORN_STAND_EXIT_ENGINE_H
#define VORN_STAND_EXIT_ENGINE_H

// Exit statuses.
enum ExitStatus {
    EXIT_NORMAL = 0,
    EXIT_NO_MEMORY = 1,
    EXIT_BAD_START = 2,        // classes, command line, a failed -c text
    EXIT_NO_ANIMATION = 3,
    EXIT_NO_INTERPRETER = 4,   // also no memory for the render settings
    EXIT_STARTUP_TEXT = 5,
    EXIT_VARIABLES = 6,
    EXIT_QUEUE_FAILED = 7,     // headless: a queue entry failed (reported by the entry)
    EXIT_DISPLAY_LOST = 8,     // the connection to the display was lost
};

// For a status other than 0 shows catalogue message `number` (formatted with
// the arguments) inside message 2202; releases everything; never returns.
[[noreturn]] void ExitEngine(int status, int number, ...);

// Releases everything ExitEngine releases, without reporting or exiting.
void ReleaseEngine();

#endif
