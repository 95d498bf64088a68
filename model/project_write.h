// Writing project files: one writer per chunk, each opening its chunk on a
// fresh request that carries the caller's flags word, and a save path that
// writes a whole project in the layout the readers take.
#ifndef VORN_MODEL_PROJECT_WRITE_H
#define VORN_MODEL_PROJECT_WRITE_H

#include "core/iff.h"
#include "model/render_settings.h"

#include <cstdio>

struct GpContext;
struct ObjectNode;

// "QVRS": machine id, version and revision of the shared project values.
int WriteVersionChunk(FILE *stream, uint32_t flags);
// "QOBJ": one object with its subtree; writing the scene root clears bit
// 0x2 of the GlobalContext flags.
int WriteObjectChunk(FILE *stream, uint32_t flags, ObjectNode *node);
// "QMTR": one material object through its message 8.
int WriteMaterialChunk(FILE *stream, uint32_t flags, void *material);
// "QREN": the settings and their filter objects.
int WriteRenderSettingsChunk(FILE *stream, uint32_t flags, RenderSettings *settings);
// "QANI": the animation settings in the "WIND" layout.
int WriteAnimationSettings(FILE *stream, const GpContext *gp);
int WriteAnimationChunk(FILE *stream, uint32_t flags, const GpContext *gp);

// A whole project: "FORM" "VORN" with "QVRS" first ("WIND", version 3.2,
// numbers in host order), then the scene (one "QOBJ" per top-level node),
// the materials, the settings and the animation settings of the engine. 1, or 0 after a report.
int SaveProjectFile(FILE *stream);

#endif
