// Plug-in class libraries: every classes/*.so beside the executable is
// loaded at start-up and registers further classes through its exported
// VnExtClInit (GlobalContext) -> non-zero on success; at exit its optional
// VnExtClFree () is called and the library is unloaded.
#ifndef VORN_MODEL_EXT_CLASSES_H
#define VORN_MODEL_EXT_CLASSES_H

#include "platform/vorn/global_context.h"

extern "C" {
typedef int (*VnExtClInitFn)(GlobalContext *context);
typedef void (*VnExtClFreeFn)(void);
}

// One record per library found, in the GlobalContext's library list.
struct ClassLibrary {
    VnNode node;          // name points at `name`
    void *module;         // null until loaded, and when loading failed
    char path[4096];      // the classes directory and the file name
    char name[64];        // the file name up to its first "."
};

// Loads every library of the classes directory in name order; 0 only when
// memory ran out while the directory was read.
int LoadExtClasses();
// Lets every library finish, unloads it and frees its record.
void FreeExtClasses();

// The directory the libraries are taken from: "classes" beside the
// executable, or (for tests) the one given; null restores the default.
void ExtClassesSetDirectory(const char *dir);

#endif
