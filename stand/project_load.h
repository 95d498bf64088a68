// Loading a project file into the scene: the entry FIL_LOAD calls.
#ifndef VORN_STAND_PROJECT_LOAD_H
#define VORN_STAND_PROJECT_LOAD_H

#include "core/iff.h"

struct VnlContext;

// Opens the file for binary reading and reads it chunk by chunk into the
// scene, the materials, the render and animation settings. The reader's
// result, or 0 after message 2066 when the file cannot be opened.
int LoadProjectFile(VnlContext *interpreter, const char *path, LoadRequest *request);

#endif
