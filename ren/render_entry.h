// The front door of the render set-up: RenderEntry makes one picture from a
// scene copy and the render settings through an object of class Render,
// whose creation builds the RenderContext, attaches and opens the output
// chain, whose message 700 runs the picture loop and whose message 2 closes
// the outputs and frees everything.
#ifndef VORN_REN_RENDER_ENTRY_H
#define VORN_REN_RENDER_ENTRY_H

#include "platform/vorn/vorn.h"

#include <cstdint>

struct RenderContext;
struct RenderSettings;
struct ObjectNode;
struct RenOutGeometry;

// 1 when the picture was made, 0 otherwise (reported). The scene copy is
// always consumed.
int RenderEntry(RenderSettings *settings, ObjectNode *scene);

// Message 1's work on a cleared instance: result code 0 to 3.
int RenderCreate(RenderContext *context, const ArgTag *tags);
// The shader interpreter with its 27 variables: 1, or 0.
int CreateShaderEnv(RenderContext *context);
void FreeShaderEnv(RenderContext *context);
// The output chain: 0, 2 (an output refused or could not be made) or 3.
int SetupRenderOutputs(RenderContext *context, RenderSettings *settings);
void FillImageDescriptor(const RenderSettings *settings, RenOutGeometry *geometry);
// The id callback of the filter copies: asks for copies of object tags.
void CollectOutputId(RenderContext *context, uint32_t id);
// Message 700: the picture loop's result.
int RenderFrame(RenderContext *context);
// Message 2's work: 0, or 2 when the outputs refused their close or were
// never opened.
int CloseRender(RenderContext *context, int code);

// The text that defines the shader variables in a fresh interpreter.
extern const char *const kShaderVariablesText;

#endif
