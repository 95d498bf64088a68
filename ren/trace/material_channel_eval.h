// The channels of an ExtMat at every hit: the coordinate channel before the
// image map reads its texel, then coverage, bump and colour on what the
// image map delivered. Channels talk to the shading through the shader
// variables of the render's shading interpreter; formulas run through the
// expression evaluator and texts through the interpreter, and a failing
// one stops the picture (reported once: after the abort, texts no longer
// run).
#ifndef VORN_REN_TRACE_MATERIAL_CHANNEL_EVAL_H
#define VORN_REN_TRACE_MATERIAL_CHANNEL_EVAL_H

#include <cstdint>

struct ExtMatInstance;
struct MaterialInstance;
struct RenderContext;

// The coordinate channel, then the relative coordinates when asked for.
void EvalCoordinateChannel(ExtMatInstance *instance);
// Coverage, bump and colour channels; the coverage (0 ends the evaluation
// before bump and colour, a negative value is a hole).
int32_t EvalMaterialChannels(ExtMatInstance *instance);
// The instance's surface properties into the shader variables br ... bh
// and s (the inverse of SetSurfaceProperties up to truncation).
void LoadShaderProperties(RenderContext *context, const MaterialInstance *instance);
// R, G, B into 0 to 255.
void ClampShaderRgb(RenderContext *context);

#endif
