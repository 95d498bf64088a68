/*
 * GlobalContext: the one engine-wide record. The engine creates it cleared,
 * hands it to the core library (which fills the class table) and to every
 * plug-in class library, and frees it last. Its fields are shared with code
 * outside the engine, so they keep their order.
 */
#ifndef VORN_PLATFORM_GLOBAL_CONTEXT_H
#define VORN_PLATFORM_GLOBAL_CONTEXT_H

#include "platform/vorn/vorn.h"

#ifdef __cplusplus
extern "C" {
#endif

struct ObjectNode;
struct GpContext;
struct RenderSettings;

typedef struct GlobalContext {
    VnList materials;            /* Material objects in name order */
    VnList unused1;
    VnList classLibraries;       /* loaded plug-in class libraries */
    VnList pictures;             /* loaded Picture records */
    uint8_t unused2[24];
    struct ObjectNode *sceneRoot;
    struct ObjectNode *currentObject;
    void *falloffCurve;          /* never set by the engine */
    uint32_t unused3;
    int32_t framePictureCount;
    struct GpContext *gp;
    uint32_t flags;              /* 8: keep the view name of a view-window chunk */
    uint8_t unused4[260];
    uint32_t dataStackCells;
    uint32_t returnStackCells;
    uint32_t controlFlowCells;
    uint32_t dictionaryCells;
    uint32_t stringSlots;
    uint8_t unused5[1040];
    struct RenderSettings *renderSettings;
    char currentPath[640];
    ClassRecord **classTable;    /* indexed by class id; filled by the core library */
    uint32_t unused6;
} GlobalContext;

#ifdef __cplusplus
}
#endif

#endif
