// "PostProcessor": the base of every output that stands in front of another
// one. It links itself in at the head of the chain on attach and passes
// open, rows and close on unchanged; it also keeps the process-wide
// registry list of post-processors offered to plug-in libraries.
#ifndef VORN_PICTURES_POST_PROCESSOR_H
#define VORN_PICTURES_POST_PROCESSOR_H

#include "pictures/ren_out.h"

enum : uint32_t { PP_REGISTER = 1400, PP_UNREGISTER = 1401, PP_GETLIST = 1402 };
// Tags of message 10 (set) of the built-in post-processors.
enum : uint32_t { PP_PARAM1 = 1551, PP_PARAM2 = 1552, PP_PARAM3 = 1553 };

struct PostProcessor {
    RenOut base;
    void *next;  // the output that receives this one's rows
};

intptr_t PostProcessorDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument);
// Empties the registry list, then registers "PostProcessor" (153,
// superclass "RenOut"); 1 or 0.
int RegisterPostProcessorClass();
// Frees the entries left in the registry list (at exit).
void FreePostProcessorRegistry();

#endif
