// The set-up sequence of one picture. Progress goes from 5 to 100 % in fixed
// steps; the first step that fails ends the sequence with its code, and the
// Render object's close frees whatever was built.
#include "ren/setup/prepare_context.h"

#include "core/class_calls.h"
#include "core/engine_globals.h"
#include "core/error.h"
#include "core/host.h"
#include "core/name_format.h"
#include "core/tag_list.h"
#include "core/vector_ops.h"
#include "model/material.h"
#include "model/material_instance.h"
#include "model/mod_record.h"
#include "model/obj_props.h"
#include "model/object_node.h"
#include "pictures/picture.h"
#include "pictures/ren_out.h"
#include "platform/vorn/vorn.h"
#include "ren/light_record.h"
#include "ren/render_context.h"
#include "ren/render_record.h"
#include "ren/setup/clip_lists.h"
#include "ren/setup/coverage_mask.h"
#include "ren/setup/item_lists.h"
#include "ren/setup/light_buffers.h"
#include "ren/setup/render_tree.h"
#include "ren/setup/screen_outline.h"
#include "ren/trace/light_shading.h"
#include "ren/trace/medium_list.h"
#include "ren/trace/patch_cache.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr const char *kModule = "ren\\rensetup";

// The ranges of the tables the loops index by these settings.
constexpr int kMaxAntiAlias = 8;
constexpr int kMaxPatchQuality = 10;

void Progress(RenderContext *context, int percent)
{
    if (context->progress)
        ProgressUpdate(context->hostWindow, context->progress, nullptr, percent);
}

int Refuse(const char *what)
{
    SetErrorPos(kModule, __LINE__);
    ShowError(2280, what);
    return RENDER_REFUSED;
}

// Types 0 to 3 are walked through their child list, even if such a node carries the light flag.
bool IsLevelType(uint16_t type) { return type <= 3; }

// Triangles a batch record stands for: at least as many as the budget
// needs to hold the picture's records, and at least as many as the picture
// needs. Records much smaller than a cell of the coverage grid cost a
// record, an outline and its masks each and tell no more cells apart, while
// every batch tests all its triangles; the two balance near
// 2 sqrt(triangles / grid cells) triangles a batch. (64-bit so that large
// estimates cannot wrap.)
int64_t BatchSize(const RenderContext *context)
{
    // PrepareObject adds up this estimate, so the batch size can be worked out only after the
    // render tree is built.
    const RenderSettings &s = context->settings;
    int64_t T = context->recordEstimate;
    if (s.renderMode != RENDER_GREY && s.renderMode != RENDER_SHADED_SIMPLE)
        T *= 2;
    // An estimate of 6000, doubled to 12000, with a budget of 4000000 gives 12000 * 1000 / 4000000
    // = 3. Without a budget T is 0 and the grid rule below decides alone.
    T = s.memoryBudget > 0 ? T * 1000 / s.memoryBudget : 0;
    const double cells = static_cast<double>(context->gridW) * static_cast<double>(context->gridH);
    if (cells > 0.0 && context->trisetTriangles > 0) {
        // For 1000000 triangles on a 200 by 150 grid the ratio is about 33.3, so wanted is
        // ceil(11.55) = 12. The limit is applied while the value is still a double, so the cast
        // stays in range.
        const double wanted = std::ceil(2.0 * std::sqrt(static_cast<double>(context->trisetTriangles) / cells));
        T = std::max(T, static_cast<int64_t>(std::min(wanted, 255.0)));
    }
    // A batch's count byte holds at most 255 triangles.
    return std::min<int64_t>(T, 255);
}

}  // namespace

// Walks the siblings and recurses through child lists, adding to sums without clearing them;
// ComputeLightScale relies on this by storing the ambient colour there first.
int SumLightColors(ObjectNode *first, double sums[3])
{
    int found = 0;
    for (ObjectNode *o = first; o; o = o->next) {
        // Tested before the descent, so a hidden level takes its whole subtree out of the sums.
        if (o->flag & OF_HIDDEN)
            continue;
        if (!(o->flag & OF_LIGHT) || IsLevelType(o->type)) {
            found |= SumLightColors(o->child, sums);
            continue;
        }
        found = 1;
        int32_t value = 0;
        // Without this tag the brightness is 40. A colour component of 200 then adds 200 * 40 / 80
        // = 100 in mode 1 and 200 in mode 2.
        const double b = TagGet(o->tags, TagId("ILBR"), &value, 0) ? value : 40.0;
        int32_t mode = 0;
        TagGet(o->tags, TagId("ILMP"), &mode, 0);
        double d;
        if ((mode & 0xFF) == 1) {
            d = 80.0;
        } else if ((mode & 0xFF) == 2) {
            d = 40.0;
        } else {
            // Other modes fade with the centre's distance from the origin. The 0.01 keeps the
            // divisor above zero for a light at the origin itself.
            ObjProps props{};
            props.flags = kPropCentre;
            ObjGetProps(&props, o);
            d = (VecLength(&props.centre) + 0.01) * 40.0;
        }
        const uint8_t colour[3] = {o->prim ? o->prim->r : uint8_t{0}, o->prim ? o->prim->g : uint8_t{0},
                                   o->prim ? o->prim->b : uint8_t{0}};
        for (int i = 0; i < 3; ++i)
            sums[i] += colour[i] * b / d;
    }
    return found;
}

// Divides by viewLight, so PrepareRenderContext must already have scaled that setting and replaced
// a zero by 1. Modes without lights keep a scale of 1.
void ComputeLightScale(RenderContext *context, ObjectNode *scene)
{
    context->lightScale = 1.0;
    const int mode = context->settings.renderMode;
    if (mode != RENDER_LIGHTS && mode != RENDER_LIGHTS_SHADOWS)
        return;
    double sums[3];
    for (int i = 0; i < 3; ++i)
        sums[i] = context->settings.ambientColour[i];
    SumLightColors(scene, sums);
    const double m = std::fmax(sums[0], std::fmax(sums[1], sums[2]));
    const double level = context->settings.viewLight;
    // With level 20 and a largest sum of 120 the scale is 6. If that sum is zero, 0.1 replaces it
    // so the scale does not become zero. Without the flag the lights do not count, and level 20
    // gives 1.
    if (context->settings.flags & RS_SCALE_BY_BRIGHTEST)
        context->lightScale = m != 0.0 ? m / level : 0.1 / level;
    else
        context->lightScale = 20.0 / level;
}

// Builds the camera axes, then changes the scene in place so that the eye lies at the origin. The
// checks that refuse a setting come before the first change, so a refused camera leaves the scene
// unmoved. The world axes are stored before the parallel branch replaces d and U, because the
// world picture axes at the end are built from them.
int SetupCamera(RenderContext *context, ObjectNode *scene)
{
    RenderSettings &s = context->settings;
    const RenOutGeometry &g = context->geometry;
    if (g.width <= 0 || g.height <= 0 || g.frameWidth <= 0 || g.frameHeight <= 0)
        return Refuse("render window");
    // The negated comparison also refuses a NaN.
    if (!(s.pixelAspect > 0.0))
        return Refuse("pixel aspect");
    context->focal = s.focalFactor;
    context->worldEye = s.cameraPos;
    V3 A;
    VecSub(&A, &s.cameraPos, &s.aimPoint);
    context->eye = V3{};
    context->parallelOrigin = V3{};
    context->lightLevel = s.viewLight;
    const double distance = VecNormalize(&A);
    if (distance == 0.0)
        return Refuse("aim point");
    context->aimDistance = distance;
    V3 d = A;
    context->worldD0 = d;
    V3 U;
    // U is the part of the camera axis at right angles to d. If the axis runs along d nothing
    // remains; the replacement (-d.z, 0, d.x) is perpendicular because its product with d is -d.z
    // * d.x + d.x * d.z = 0.
    VecReject(&U, &s.cameraAxis, &d);
    if (VecNormalize(&U) == 0.0) {
        U = V3{-d.z, 0.0, d.x};
        VecNormalize(&U);
    }
    context->axisU = U;
    context->worldU0 = U;

    ModRecord move{};
    move.method = MOD_MOVE;
    move.flags = 0x80;
    VecNegateTo(&move.geo.vec1, &s.cameraPos);
    if (scene && !VisitObjects(&ModMove, scene, &move))
        return RENDER_NO_MEMORY;
    const bool parallel = s.flags & RS_PARALLEL;
    if (parallel) {
        // The vectors interleave U, r and d component by component, so the turn carries U to (1,
        // 0, 0) and d to (0, 0, 1). That is why d and U are reset to these unit axes afterwards,
        // while toWorld keeps the unturned ones.
        V3 r;
        VecCross(&r, &d, &U);
        ModRecord turn{};
        turn.method = MOD_ROTATE;
        turn.flags = 0x80;
        turn.geo.vec1 = V3{U.x, r.x, d.x};
        turn.geo.vec2 = V3{U.y, r.y, d.y};
        turn.geo.vec3 = V3{U.z, r.z, d.z};
        if (scene && !VisitObjects(&ModRotate, scene, &turn))
            return RENDER_NO_MEMORY;
        VecScale(&context->parallelRotation[0], 0.9999, &U);
        VecScale(&context->parallelRotation[1], 0.9999, &r);
        context->parallelRotation[2] = d;
        context->toWorld[0] = context->worldU0;
        context->toWorld[2] = context->worldD0;
        d = V3{0, 0, 1};
        U = V3{1, 0, 0};
        context->axisU = U;
    } else {
        // The scene was only moved, so directions are the same in both spaces and toWorld is the
        // identity; the cross product below supplies (0, 1, 0).
        context->toWorld[0] = V3{1, 0, 0};
        context->toWorld[2] = V3{0, 0, 1};
    }
    VecCross(&context->toWorld[1], &context->toWorld[2], &context->toWorld[0]);
    context->viewDir = d;
    context->worldEye2 = context->worldEye;
    // Picture axes in render space and in the world.
    VecScale(&context->loopAxisX, g.frameWidth * s.focalFactor, &U);
    VecCross(&context->loopAxisY, &d, &context->loopAxisX);
    VecDivBy(&context->loopAxisY, s.pixelAspect);
    VecScale(&context->loopAxisU0, g.frameWidth * s.focalFactor, &context->worldU0);
    VecCross(&context->loopAxisD0, &context->worldD0, &context->loopAxisU0);
    VecDivBy(&context->loopAxisD0, s.pixelAspect);
    // The frame centre in window pixels: a 640 wide frame whose window starts at column 100 gives
    // 320 - 100 = 220.
    context->centreX = static_cast<int32_t>(g.frameWidth / 2.0 - g.originX);
    context->centreY = static_cast<int32_t>(g.frameHeight / 2.0 - g.originY);
    return RENDER_DONE;
}

// Reads dx, so the picture steps must be set before the call. A picture that is not found is no
// error and leaves its fields as they were.
void FindFramePictures(RenderContext *context)
{
    const RenderSettings &s = context->settings;
    const RenOutGeometry &g = context->geometry;
    // Odd fields of a field-rendered frame lie half a row lower.
    const double h = (s.flags & RS_FIELD_RENDER) && (s.frame & 1) ? 0.5 : 0.0;
    // The frame's pictures were loaded before the render began; a name not
    // in the list leaves the background its colour or gradient.
    char name[256];
    if (s.flags & RS_BACKGROUND_PICTURE) {
        VnFormatName(name, sizeof name, s.backgroundName, "d", static_cast<int>(s.frame));
        if (Picture *p = name[0] ? FindPicture(name) : nullptr) {
            // Column and row scales that stretch the picture over the full
            // frame, whatever part of it the window shows.
            context->background = p;
            // Entries 0 and 2 are picture pixels per window column and row, 1 and 3 the starting
            // offsets. A 320 wide picture in a 640 wide frame advances 0.5 a column, and a window
            // starting at column 100 begins at 50.
            context->backgroundScale[0] = p->width * context->dx;
            context->backgroundScale[1] = double(p->width) * g.originX / g.frameWidth;
            context->backgroundScale[2] = double(p->height) / g.frameHeight;
            context->backgroundScale[3] = (g.originY + h) * p->height / g.frameHeight;
            context->settings.flags |= RS_BACKGROUND_PRESENT;
        }
    }
    if (s.flags & RS_ENV_MAP) {
        VnFormatName(name, sizeof name, s.envMapName, "d", static_cast<int>(s.frame));
        if (Picture *p = name[0] ? FindPicture(name) : nullptr) {
            // Pixels per radian of azimuth and of polar angle.
            context->environment = p;
            context->environmentScale[0] = p->width / 6.283185308;
            context->environmentScale[1] = p->height / 3.141592654;
        }
    }
    if (s.flags & RS_GRADIENT) {
        // The gradient runs from 0 to 1 over the full frame: a window starting at row 120 of 480
        // begins at 0.25.
        context->gradientOn = 1;
        context->gradientStart = (g.originY + h) / g.frameHeight;
        context->gradientStep = 1.0 / g.frameHeight;
    }
    if (s.flags & RS_BACKGROUND2)
        context->background2On = 1;
}

// Uses the main pool, because the scratch pool is emptied before set-up ends. The element type of
// row follows the first test: RenOutPixel if it holds, otherwise uint32_t, so code that uses row
// must make the same distinction.
int AllocRowBuffers(RenderContext *context)
{
    const int w = context->geometry.width;
    RenderPool *pool = &context->mainPool;
    if (context->settings.renderMode != RENDER_GREY || context->outlineFlag) {
        context->edgeWeights = PoolNew<uint8_t>(context, pool, w);
        // One extra element and a pointer moved up by one make upperSamples[-1] valid, so the
        // first pixel has a left neighbour.
        uint32_t *upper = PoolNew<uint32_t>(context, pool, static_cast<size_t>(w) + 1);
        context->upperSamples = upper ? upper + 1 : nullptr;
        context->row = PoolNew<RenOutPixel>(context, pool, w);
        if (!context->edgeWeights || !upper || !context->row)
            return 0;
    } else {
        if (!(context->row = PoolNew<uint32_t>(context, pool, w)))
            return 0;
    }
    if (context->outlineFlag) {
        for (OutlineSample *&row : context->outlineRows)
            if (!(row = PoolNew<OutlineSample>(context, pool, static_cast<size_t>(w) + 1)))
                return 0;
    }
    return 1;
}

// Needs viewDir, axisU and focal from SetupCamera. The steps are set before the frustum and the
// pictures that read them.
int SetupCameraGrid(RenderContext *context, ObjectNode *scene)
{
    const RenOutGeometry &g = context->geometry;
    const double W = g.frameWidth, H = g.frameHeight, L = g.originX, T = g.originY, a = g.aspect;
    const int w = g.width, h = g.height;
    // Both axes take the frame width as their unit. A 640 by 480 frame with aspect 1 and the
    // window at its corner has x0 = -0.5 and y0 = -240 / 640 = -0.375.
    context->x0 = (L - W / 2.0) / W;
    context->y0 = (T - H / 2.0) * a / W;
    context->dx = 1.0 / W;
    context->dy = a / W;
    // Half of dy, matching the half row in FindFramePictures. It must precede the frustum, which
    // uses y0.
    if ((context->settings.flags & RS_FIELD_RENDER) && (context->settings.frame & 1))
        context->y0 += 0.5 * a / W;
    int sx = 0, sy = 0;
    // Finds the smallest shift that brings the size below 256: a width of 640 goes through 320 to
    // 160, so sx is 2 and a cell is 4 pixels wide.
    while ((w >> sx) >= 256)
        ++sx;
    while ((h >> sy) >= 256)
        ++sy;
    context->shiftX = static_cast<int16_t>(sx);
    context->shiftY = static_cast<int16_t>(sy);
    // A remainder adds a cell so that the last pixels are covered: 1001 >> 2 is 250, spanning 1000
    // pixels, so gridW is 251. The largest possible count is 256.
    context->gridW = static_cast<int16_t>((w >> sx) + (((w >> sx) << sx) < w ? 1 : 0));
    context->gridH = static_cast<int16_t>((h >> sy) + (((h >> sy) << sy) < h ? 1 : 0));
    context->outlineMargin = static_cast<int16_t>((sx > sy ? sx : sy) + 1);
    context->gridOffsetX = (W / 2.0 - L) / (1 << sx);
    context->gridOffsetY = (H / 2.0 - T) / (1 << sy);
    const V3 &d = context->viewDir;
    V3 X, Y;
    VecScale(&X, context->focal, &context->axisU);
    VecCross(&Y, &d, &X);
    context->pictureX0 = X;
    context->pictureY0 = Y;
    // A point P in front of the eye has picture coordinate P.X / P.d, so its product with X - x0 d
    // is not negative from the left edge on. The operands are swapped for the two far edges, which
    // turns those normals round and makes all four products non-negative inside the window.
    V3 t;
    VecScale(&t, context->x0, &d);
    VecSub(&context->frustum[0], &t, &X);  // X - x0 d
    VecScale(&t, context->y0, &d);
    VecSub(&context->frustum[1], &t, &Y);
    VecScale(&t, w / W + context->x0, &d);
    VecSub(&context->frustum[2], &X, &t);
    VecScale(&t, h * a / W + context->y0, &d);
    VecSub(&context->frustum[3], &Y, &t);
    VecScale(&context->gridAxisX, 1.0 / ((1 << sx) * context->dx), &X);
    VecScale(&context->gridAxisY, 1.0 / ((1 << sy) * context->dy), &Y);
    const int mode = context->settings.renderMode;
    if (mode != RENDER_GREY && mode != RENDER_QUERY)
        FindFramePictures(context);
    if (mode != RENDER_QUERY && !AllocRowBuffers(context))
        return 0;
    context->workCapacity = 20;
    CountRenderables(context, scene);
    context->workCapacity += 12;
    Progress(context, 15);
    return AllocOutlineWork(context);
}

// Expects light positions in render space, since the eye is taken as the origin. Entries follow
// the order of the light list. Without lights it succeeds with a count of 0 and makes no array.
int BuildLightSummary(RenderContext *context)
{
    int count = 0;
    for (LightRecord *l = context->lights; l; l = l->next)
        ++count;
    context->lightCount = count;
    if (count == 0)
        return 1;
    LightSummary *summary = PoolNew<LightSummary>(context, &context->mainPool, count);
    if (!summary)
        return 0;
    context->lightSummary = summary;
    for (LightRecord *l = context->lights; l; l = l->next, ++summary) {
        summary->position = l->position;
        const int samples = l->sampleCount > 0 ? l->sampleCount : 1;
        for (int i = 0; i < 3; ++i) {
            // With several samples the colour is multiplied by their number and divided by four:
            // 100 with 4 samples gives 400 >> 2 = 100.
            uint32_t c = l->colour[i] * static_cast<uint32_t>(samples);
            summary->colour[i] = samples > 1 ? c >> 2 : c;
        }
        summary->mode = l->mode;
        // The colour reaching the camera, for lights in front of it: at the
        // eye, or with parallel rays where the light's own ray meets the
        // picture plane.
        const bool parallel = context->settings.flags & RS_PARALLEL;
        // The loop header advances summary as well, so entries and lights stay paired when one is
        // skipped here.
        if (!parallel && VecDot(&l->position, &context->viewDir) < 0.0)
            continue;
        const V3 at = parallel ? V3{l->position.x, l->position.y, 0.0} : V3{};
        V3 toLight;
        VecSub(&toLight, &l->position, &at);
        // A light exactly at the point has no direction, so the view direction takes its place.
        if (VecNormalizeKeepZero(&toLight) == 0.0)
            toLight = context->viewDir;
        context->ray.direction = toLight;
        LightSum arriving{};
        LightContribution(context, at, l, arriving);
        for (int i = 0; i < 3; ++i)
            summary->arriving[i] = arriving.c[i] > 0 ? static_cast<uint32_t>(arriving.c[i]) : 0u;
    }
    return 1;
}

// Meant to run once for a context: it rewrites settings such as viewLight in place, and a second
// run would scale them again. The grid must exist before the tree is built, and the tree's
// estimates before the batch size. Some helpers return a code with 0 for success and others return
// 1 for success, so their tests are not interchangeable.
int PrepareRenderContext(RenderContext *context, ObjectNode *scene)
{
    RenderSettings &s = context->settings;
    // Last guard on the values the tables and shifts below index by.
    if (s.antiAlias < 0 || s.antiAlias > kMaxAntiAlias)
        return Refuse("anti-alias level");
    if (s.patchQuality < 0 || s.patchQuality > kMaxPatchQuality)
        return Refuse("patch quality");
    s.viewLight = static_cast<int16_t>(s.viewLight * 4);
    if (s.viewLight == 0)
        s.viewLight = 1;
    context->fanOut = 5;
    // Level 2 gives a threshold of 255 >> 2 = 63 and a count of 5; level 8 gives 0 and 65.
    context->aaThreshold = static_cast<int16_t>(255 >> s.antiAlias);
    context->aaGridCount = s.antiAlias * s.antiAlias + 1;
    context->mediumInvPlus1 = 1.0 / (s.mediumSteps + 1.0);
    if (s.mediumSteps != 0)
        context->mediumInv = 1.0 / s.mediumSteps;
    if (s.reflectDepth == 0)
        s.reflectDepth = 1;
    context->reflectLimit = static_cast<int16_t>(s.reflectDepth * 8);
    // Quality 0 gives 1/12, and each further level halves the step, down to 1/12288 at quality 10.
    context->patchStep = 1.0 / static_cast<double>(3 << (s.patchQuality + 2));
    // Both point into the context itself, so a plain copy of it would still use the hits of the
    // first one.
    context->bestHit = &context->hits[1];
    context->scratchHit = &context->hits[0];
    // The render's own instances of the materials (freed with the pools)
    // and the default surface of the layer blending.
    if (g_vorn && g_vorn->materials.head) {
        if (!CreateMaterialInstances(context, &context->materialInstances, &g_vorn->materials,
                                     &context->defaultSurface))
            return RENDER_NO_MEMORY;
    } else {
        DefaultSurfaceProperties(&context->defaultSurface);
    }

    if (context->foregroundBlend) {
        const int32_t w = context->mainGeometry.width, h = context->mainGeometry.height;
        auto *fg = PoolNew<ForegroundBuffer>(context, &context->mainPool);
        // Negative sizes count as 0, and at least one pixel is requested so that an empty picture
        // does not ask for a zero-length array.
        const size_t pixels = static_cast<size_t>(w > 0 ? w : 0) * static_cast<size_t>(h > 0 ? h : 0);
        if (!fg || !(fg->pixels = PoolNew<uint32_t>(context, &context->mainPool, pixels ? pixels : 1)))
            return RENDER_NO_MEMORY;
        for (size_t i = 0; i < pixels; ++i)
            fg->pixels[i] = 0xFFFFFFFFu;
        fg->width = w, fg->height = h;
        context->foreground = fg;
    }
    Progress(context, 5);
    ComputeLightScale(context, scene);
    if (int res = SetupCamera(context, scene))
        return res;
    if (s.renderMode == RENDER_SHADED_SIMPLE && scene)
        scene->flag |= OF_NO_SECONDARY;
    Progress(context, 10);
    int result = SetupCameraGrid(context, scene) ? BuildRenderTree(context, scene) : int{RENDER_NO_MEMORY};
    Progress(context, 30);
    if (result)
        return result;
    if (s.renderMode != RENDER_GREY && !InitMediumCells(context))
        return RENDER_NO_MEMORY;
    Progress(context, 35);

    const int64_t T = BatchSize(context);
    context->largeTrisetCount = static_cast<int32_t>(T);
    // Three vectors a triangle: a batch of 12 needs 36, and the cap of 255 limits this to 765.
    // Sizes 0 and 1 need no buffer.
    if (T > 1 && !(context->largeTrisets = PoolNew<V3>(context, &context->scratchPool, static_cast<size_t>(T) * 3)))
        return RENDER_NO_MEMORY;

    RenderRecord *last = nullptr;
    if (int res = BuildClipLists(context, context->tree, &context->boundedRecords, &last, 0))
        return res;
    if (context->progress) {
        // The catalogue text is the format string, so it must take one argument of recordTotal's
        // type.
        std::snprintf(context->progressText, sizeof context->progressText, CatalogueText(2278),
                      context->recordTotal);
        ProgressUpdate(context->hostWindow, context->progress, context->progressText, 50);
    }
    context->outlinedItems = context->firstBucket.first;
    if (int res = BuildGroupHierarchy(context))
        return res;
    Progress(context, 60);
    if (s.renderMode == RENDER_LIGHTS || s.renderMode == RENDER_LIGHTS_SHADOWS)
        if (int res = BuildLightBuffers(context))
            return res;
    Progress(context, 75);
    if (s.renderMode != RENDER_GREY) {
        SplitRecordList(context);
        Progress(context, 76);
        if (int res = BuildBoundHierarchy(context))
            return res;
        Progress(context, 78);
        if (context->meshPresent && !AllocPatchCache(context))
            return RENDER_NO_MEMORY;
    } else if (s.flags & RS_PARALLEL) {
        // Replaces the radius by its square, 3 becoming 9, for spheres in grey parallel pictures.
        // Running this twice over the same records would square it again.
        for (RenderRecord *r = context->boundedRecords; r; r = r->next)
            if (r->kind == RK_SPHERE)
                r->boundRadius *= r->boundRadius;
    }
    Progress(context, 79);
    // The nodes' points, geometry and values also come from this pool and end here. The context's
    // own pointers into it are cleared so that later code cannot reach freed memory through them.
    PoolFreeAll(context, &context->scratchPool);
    context->largeTrisets = nullptr;
    context->workPoints = nullptr;
    context->workX = context->workY = context->hullX = context->hullY = context->hullIndex = nullptr;
    if ((s.renderMode == RENDER_LIGHTS || s.renderMode == RENDER_LIGHTS_SHADOWS) && !BuildLightSummary(context))
        return RENDER_NO_MEMORY;
    // Set before the message is sent, so an opening that is refused is still recorded as
    // attempted.
    context->outputsOpened = 1;
    if (!SendMsgTags(context->geometry.chainHead, RO_OPEN, RO_CONTEXT, context, 0))
        return RENDER_REFUSED;
    Progress(context, 80);
    if (context->maskCount != 0) {
        if (!AllocMaskBands(context))
            return RENDER_NO_MEMORY;
    } else {
        context->bandHeight = 0;
    }
    Progress(context, 100);
    // Without a band height the whole grid becomes one band, and the group root is cleared.
    if (context->bandHeight == 0) {
        context->bandHeight = context->gridH;
        context->groupRoot = nullptr;
    }
    return RENDER_DONE;
}
