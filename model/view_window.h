// The view-window chunk "QWIN": a window of the modeller that saved the
// project. A view window gives the camera, the projection, its own render
// settings with their filter objects and the memory size; its name becomes
// the view name unless GlobalContext flag 8 pins the name given with -w.
#ifndef VORN_MODEL_VIEW_WINDOW_H
#define VORN_MODEL_VIEW_WINDOW_H

#include "core/iff.h"
#include "core/vector.h"
#include "model/render_settings.h"

#include <cstdio>

struct ObjectNode;

// GlobalContext::flags bit: the view name is pinned (set by -w).
constexpr uint32_t GC_VIEW_NAME_PINNED = 8;

// Bytes of the window header on disk.
constexpr long kWindowHeaderBytes = 336;

struct WindowHeader {
    int32_t kind;           // 3, 4, 5 and 10 are view windows
    char name[128];         // zero-terminated
    int32_t recordFlag;     // 0: no record to take
    int32_t recordLength;   // bytes of the window record
};

// The parts of a view-window record the renderer takes.
struct ViewWindowRecord {
    int32_t projection;     // 3 perspective, else parallel
    V3 vectors[10];         // [3] horizontal axis, [5] aim point to camera, [9] aim point
    double distance;        // aim point to camera
    double viewSize;
    int32_t memoryKb;
    RenderSettings settings;  // the view's own settings and filter objects
};

int ReadViewWindow(FILE *stream, ChunkHeader *header, LoadRequest *request);
int ReadWindowHeader(FILE *stream, WindowHeader *header);
int ReadEnvironment(FILE *stream, ViewWindowRecord *record);
int ReadCameraRecord(ViewWindowRecord *record, FILE *stream);

// What FindViewObject looks for: an object of `type` (36 viewpoint, 37
// aimpoint) for the view `name`; `found` receives it.
struct ViewObjectSearch {
    uint16_t type;
    const char *name;
    ObjectNode *found;
};

// The walk callback of FindViewObject: 0 (found, stored in the search
// record) when the object has the type and either no "SWND" tag or one whose
// text is exactly the name; 1 to go on.
int MatchWindowName(ObjectNode *object, ViewObjectSearch *search);

// The memory budget in bytes for a window memory size in kilobytes: never
// negative and never beyond the 32-bit field.
int32_t MemoryBudgetFromKb(int64_t kilobytes);

#endif
