// The per-render instances of the materials: one for every material of the
// list, made and set up by the material's own class, kept in the render's
// instance list and freed by that class again when the render ends. The
// set-up turns a material's percent fields into the shading values the
// tracer blends and lights with.
#include "model/material.h"

#include "core/saturate.h"
#include "model/material_instance.h"
#include "model/message_id.h"
#include "pictures/picture.h"
#include "ren/trace/image_map.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

double Square(double v) { return v * v; }

}  // namespace

void SetSurfaceProperties(MaterialInstance *instance, double br, double tr, double sp, double sb, double tu,
                          double ts, double gb, double gs, double ri, double bh)
{
    SurfaceProperties &p = instance->props;
    // The shares in 64 bits: products of two shares do not fit 32 bits for
    // values far outside the percent range.
    const int64_t bright = Trunc32(br * 2.55);
    const int64_t clear = Trunc32(tr * 2.55);
    const int64_t notBright = 255 - bright;
    const int64_t notClear = 255 - clear;
    const int64_t litClear = (notBright * clear) >> 8;
    const int64_t litSolid = (notBright * notClear) >> 8;
    const int64_t brightClear = clear - litClear;
    p.bright = SaturateInt32(bright);
    p.notBright = SaturateInt32(notBright);
    p.clear = SaturateInt32(clear);
    p.notClear = SaturateInt32(notClear);
    p.brightClear = SaturateInt32(brightClear);
    p.brightSolid = SaturateInt32(bright - brightClear);
    p.litClear = SaturateInt32(litClear);
    p.litSolid = SaturateInt32(litSolid);
    p.turbulence = Square(tu * 0.05);
    p.tbsaFactor = ts * 0.04;
    p.specular = Square(sp * 0.3);
    p.specularBrightness = Square(sb * 0.5);
    p.refraction = Square(ri * 0.01);
    if (p.refraction == 0.0)
        p.refraction = 0.0001;
    p.roughness = Trunc32(gs);
    p.dither = Trunc32(gb);
    const double bump = bh * 0.005;
    instance->bumpScale = bump * std::fabs(bump);
}

MaterialInstance *SetupImageMap(Material *m, MaterialInstance *instance)
{
    SetSurfaceProperties(instance, m->bril, m->tran, m->spec, m->sbri, m->turb, m->tbsa, m->dith, m->roug, m->refr,
                         m->bump);
    // The picture is looked up in the loaded-picture list, where the frame's
    // picture loading has put it; without one the instance evaluates as the
    // object's colour over a 1 x 1 picture.
    instance->picture = nullptr;
    instance->width = 1;
    instance->height = 1;
    char name[256];
    Picture *picture = nullptr;
    if (FormatMaterialPictureName(name, m) > 0 && (picture = FindPicture(name))) {
        instance->picture = picture;
        instance->width = picture->width;
        instance->height = picture->height;
    }
    instance->lastColumn = static_cast<int16_t>(instance->width - 1);
    instance->lastRow = static_cast<int16_t>(instance->height - 1);
    instance->wrapWidth = instance->width * 65536;
    instance->wrapHeight = instance->height * 65536;
    instance->repeatU = m->frex;
    instance->repeatV = m->frey;
    instance->offsetU = m->splu;
    instance->offsetV = m->splv;
    instance->scaleU = static_cast<double>(instance->repeatU > 1 ? instance->repeatU : 1) * instance->width;
    if (m->splw != 0.0)
        instance->scaleU = instance->width / m->splw;
    instance->scaleV = static_cast<double>(instance->repeatV > 1 ? instance->repeatV : 1) * instance->height;
    if (m->splh != 0.0)
        instance->scaleV = instance->height / m->splh;

    SurfaceProperties &p = instance->props;
    p.materialFlags = static_cast<uint16_t>(m->mapFlags);
    instance->mapFlags = instance->picture ? static_cast<uint16_t>(m->picFlags) : 0;
    const uint16_t uses = instance->mapFlags;
    uint16_t eval = 0;
    if (p.bright != 0 || (uses & (MAPF_BRIGHT | MAPF_HOLE)))
        eval |= EVAL_REFLECTS;
    if (p.notBright != 0)
        eval |= EVAL_LIT;
    if (p.clear != 0 || (uses & (MAPF_CLEAR | MAPF_HOLE)))
        eval |= EVAL_TRANSPARENT;
    if (uses & MAPF_BUMP)
        eval |= EVAL_BUMP;
    if (uses & (MAPF_COLOUR | MAPF_FILTER))
        eval |= EVAL_COLOURS;
    p.evalFlags = eval;
    if (uses != 0 && (p.materialFlags & MATF_PYRAMID) && BuildImagePyramid(instance))
        p.evalFlags |= EVAL_PYRAMID;
    else
        p.materialFlags = static_cast<uint16_t>(p.materialFlags & ~MATF_PYRAMID);
    if (uses != 0 || (p.materialFlags & MATF_NEEDS_MAPPING))
        p.evalFlags |= EVAL_RUN_CHANNELS;

    std::memcpy(instance->keyColour, m->colour, sizeof instance->keyColour);
    // effc above 12799 percent would not fit the 16-bit coverage.
    const int32_t coverage = static_cast<int32_t>(m->effc) * 256 / 100;
    instance->coverage = static_cast<int16_t>(coverage > INT16_MAX ? INT16_MAX : coverage);
    return instance;
}

void DefaultSurfaceProperties(SurfaceProperties *block)
{
    std::memset(block, 0, sizeof *block);
    block->notBright = 255;
    block->notClear = 255;
    block->litSolid = 255;
}

int CreateMaterialInstances(RenderContext *context, VnList *instances, VnList *materials,
                            SurfaceProperties *defaults)
{
    VnNewList(instances);
    if (defaults)
        DefaultSurfaceProperties(defaults);
    for (VnNode *m = materials->head; m->succ; m = m->succ) {
        auto *instance = reinterpret_cast<MaterialInstance *>(VnSendMsg(m, MSG_ALLOC_INSTANCE, 0));
        if (!instance)
            return 0;
        instance->context = context;
        // The class id lets the instance's own class free it, also when the
        // set-up below fails before giving it.
        instance->node.type = m->type;
        intptr_t ok = VnSendMsg(m, MSG_SETUP_INSTANCE, reinterpret_cast<intptr_t>(instance));
        // Listed even when the set-up failed, so that it is freed with the rest.
        VnAddHead(instances, &instance->node);
        if (!ok)
            return 0;
    }
    return 1;
}

void FreeMaterialInstances(VnList *instances)
{
    if (!instances->head)
        return;
    VnNode *node = instances->head;
    while (node->succ) {
        VnNode *next = node->succ;
        VnRemove(node);
        VnSendMsg(node, MSG_FREE_INSTANCE, reinterpret_cast<intptr_t>(node));
        node = next;
    }
}
