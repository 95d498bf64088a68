// Running one queue entry: the kind of the file, the VNL text of its
// action, and the run in the main interpreter.
#ifndef VORN_STAND_QUEUE_ENTRY_H
#define VORN_STAND_QUEUE_ENTRY_H

#include <string>

enum FileKind { FILE_UNREADABLE = 0, FILE_VNL = 1, FILE_PROJECT = 2, FILE_OTHER_IFF = 3 };

// From the first 12 bytes: VNL text, a project (FORM ... VORN), another
// IFF form (reported with 2024), or 0 when the file cannot be opened
// (2066) or is shorter than 12 bytes (2064).
int ProjectFileKind(const char *path);
// The VNL text of an action on a file of a kind; false for an unknown
// action. The path is quoted as a VNL string literal.
bool QueueEntryText(const char *path, int action, int kind, std::string *text);
// Runs one entry; 1 on success, 0 on failure (reported already).
int ProcessQueueEntry(const char *path, int action);

#endif
