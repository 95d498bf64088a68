// Records for the light and shadow tests, made in the context's pools: a
// bounded sphere appended to a record list and a light of one sample.
#ifndef VORN_TESTS_REN_SETUP_LIGHT_SCENE_RECORDS_H
#define VORN_TESTS_REN_SETUP_LIGHT_SCENE_RECORDS_H

#include "ren/light_record.h"
#include "ren/render_context.h"
#include "ren/render_memory.h"
#include "ren/render_record.h"

// A sphere with a bounding sphere of its own radius, linked at *tail; tail
// moves on to its link.
inline SphereRecord *AppendBoundedSphere(RenderContext *context, RenderRecord **&tail, V3 c, double r)
{
    auto *s = NewRecord<SphereRecord>(context, nullptr, 0);
    s->kind = RK_SPHERE;
    s->centre = c;
    s->boundRadius = r;
    s->inverseRadius = 1.0 / r;
    s->boundKind = BOUND_SPHERE;
    *tail = s;
    tail = &s->next;
    return s;
}

// A light of one sample at the point, put at the head of the context's lights.
inline LightRecord *AddOneSampleLight(RenderContext *context, V3 at)
{
    auto *l = PoolNew<LightRecord>(context, &context->mainPool);
    l->position = l->samplePosition = at;
    l->sampleCount = 1;
    l->next = context->lights;
    context->lights = l;
    return l;
}

#endif
