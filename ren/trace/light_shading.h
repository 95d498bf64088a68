// Light shading: how much light reaches a surface point and how much of it
// the surface scatters toward the viewer.
#ifndef VORN_REN_TRACE_LIGHT_SHADING_H
#define VORN_REN_TRACE_LIGHT_SHADING_H

#include "ren/trace_types.h"

struct LightRecord;

// One entry of a record's own light list (a planar record that keeps the
// lights of each of its sides apart).
struct LightListNode {
    LightListNode *next;
    LightRecord *light;
};

// Light slots of modes 3 and 4 (light objects) and 1 and 2 (the view light).
void ShadeLights(RenderContext *context, RenderRecord *hit, SurfaceProperties *props, const V3 &mirror,
                 const V3 &transmitted, LightSum &frontDiffuse, LightSum &backDiffuse, LightSum &frontSpecular,
                 LightSum &backSpecular);
void ShadeViewLight(RenderContext *context, RenderRecord *hit, SurfaceProperties *props, const V3 &mirror,
                    const V3 &transmitted, LightSum &frontDiffuse, LightSum &backDiffuse, LightSum &frontSpecular,
                    LightSum &backSpecular);
// Medium light slot.
void ShadeSpecularLights(RenderContext *context, SurfaceProperties *medium, const V3 &view, LightSum &sum);
// Falloff and spot factor of the current light at the point; 0 when it
// does not reach it.
double LightAttenuation(RenderContext *context, const V3 &point);
// The light of one light reaching the point (zeros when blocked or
// attenuated to nothing); non-zero when it is visible there.
int LightContribution(RenderContext *context, const V3 &point, LightRecord *light, LightSum &out);

#endif
