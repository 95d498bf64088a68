// Creation, picture and close of a Render object: the shader interpreter,
// the settings copy, the output chain (filter copies, "Scaler", "Depth of
// Field", "Foregr. blend", main output), the choice of the picture loop and
// the orderly close of the outputs. The set-up sequence that fills the rest
// of the context (prepare_context.cpp) follows once the outputs are attached.
#include "ren/render_entry.h"

#include "anim/gp_context.h"
#include "core/class_calls.h"
#include "core/engine_globals.h"
#include "core/error.h"
#include "core/host.h"
#include "core/vector_ops.h"
#include "model/class_system.h"
#include "model/message_id.h"
#include "model/render_settings.h"
#include "pictures/post_processor.h"
#include "pictures/ren_out.h"
#include "ren/render_context.h"
#include "ren/setup/prepare_context.h"
#include "ren/trace/accept_hit.h"
#include "ren/trace/outline_loop.h"
#include "ren/trace/picture_loop.h"
#include "ren/trace/quick_preview.h"
#include "vnl/expr_eval.h"
#include "vnl/vnl.h"

#include <cstddef>
#include <cstring>

// Declares 24 double variables and three integer ones (R, G, B), then names all 27 so that their
// addresses stay on the stack with relz on top. A variable added here needs its declaration, its
// name in the closing list, a matching pop in CreateShaderEnv and a higher count in the check
// there.
const char *const kShaderVariablesText =
    "FORGET (LITERAL) \"Master\" "
    "INHERIT FVARIABLE x FVARIABLE y FVARIABLE z FVARIABLE r FVARIABLE s FVARIABLE a FVARIABLE b "
    "FVARIABLE bx FVARIABLE by VARIABLE R VARIABLE G VARIABLE B FVARIABLE br FVARIABLE tr FVARIABLE sp "
    "FVARIABLE sb FVARIABLE tu FVARIABLE ts FVARIABLE gb FVARIABLE gs FVARIABLE ri FVARIABLE bh "
    "FVARIABLE sz FVARIABLE t FVARIABLE relx FVARIABLE rely FVARIABLE relz x y z r s a b bx by R G B br "
    "tr sp sb tu ts gb gs ri bh sz t relx rely relz";

int CreateShaderEnv(RenderContext *context)
{
    const GlobalContext *g = g_vorn;
    if (!g)
        return 0;
    VnlContext *shader = VnlCreate(static_cast<int>(g->dataStackCells), static_cast<int>(g->returnStackCells),
                                   static_cast<int>(g->controlFlowCells), static_cast<int>(g->dictionaryCells),
                                   static_cast<int>(g->stringSlots));
    if (!shader)
        return 0;
    shader->host = context->hostWindow;
    // Fewer than 27 items would make the pops below run past the addresses the text left. The
    // context has no pointer to the interpreter yet, so freeing it here leaves nothing dangling.
    if (!VnlInterpret(shader, kShaderVariablesText) || VnlItemCount(shader) < 27) {
        VnlFree(shader);
        return 0;
    }
    auto cell = [shader]() { return reinterpret_cast<double *>(VnlPopInt(shader)); };
    auto intCell = [shader]() { return reinterpret_cast<intptr_t *>(VnlPopInt(shader)); };
    // Last named first.
    context->varRelz = cell();
    context->varRely = cell();
    context->varRelx = cell();
    context->varT = cell();
    context->varSz = cell();
    context->varBh = cell();
    context->varRi = cell();
    context->varGs = cell();
    context->varGb = cell();
    context->varTs = cell();
    context->varTu = cell();
    context->varSb = cell();
    context->varSp = cell();
    context->varTr = cell();
    context->varBr = cell();
    // R, G and B were declared with VARIABLE, so their cells hold integers and must not be written
    // as doubles like their neighbours.
    context->varBlue = intCell();
    context->varGreen = intCell();
    context->varRed = intCell();
    context->varBy = cell();
    context->varBx = cell();
    context->varB = cell();
    context->varA = cell();
    context->varS = cell();
    context->varR = cell();
    context->varZ = cell();
    context->varY = cell();
    context->varX = cell();
    context->shader = shader;
    // Both fields name the same interpreter, which is why FreeShaderEnv frees it once and clears
    // both.
    context->shader2 = shader;
    // Material formulas name the shader variables of this interpreter.
    context->formulas = ExprState{};
    context->formulas.interpreter = shader;
    return 1;
}

void FreeShaderEnv(RenderContext *context)
{
    if (context->shader)
        VnlFree(context->shader);
    context->shader = nullptr;
    context->shader2 = nullptr;
}

void FillImageDescriptor(const RenderSettings *settings, RenOutGeometry *geometry)
{
    geometry->frameWidth = settings->width;
    geometry->frameHeight = settings->height;
    geometry->originX = settings->windowX;
    geometry->originY = settings->windowY;
    geometry->width = settings->windowW;
    geometry->height = settings->windowH;
    geometry->borderX = 0;
    geometry->borderY = 0;
    geometry->content = 0;
    geometry->requests = 0;
    // Outlines get neither content bit. SetupRenderOutputs therefore has to call this before it
    // rewrites the outline mode to grey, or an outline picture would be described as a preview.
    if (settings->renderMode == RENDER_GREY) {
        geometry->content = RO_CONTENT_PREVIEW;
        geometry->requests = RO_REQUEST_PREVIEW;
    } else if (settings->renderMode != RENDER_OUTLINES) {
        geometry->content |= RO_CONTENT_SHADED;
    }
    geometry->aspect = settings->pixelAspect;
}

void CollectOutputId(RenderContext *context, uint32_t id)
{
    // The table exists only once SetupRenderOutputs has allocated it; an id arriving earlier is
    // dropped. Duplicates are ignored, and so are new ids once kRequestedIdRoom entries are
    // filled.
    if (!context->requestedIds)
        return;
    const int count = context->requestedTagCount < kRequestedIdRoom ? context->requestedTagCount : kRequestedIdRoom;
    for (int i = 0; i < count; ++i)
        if (context->requestedIds[i] == id)
            return;
    if (context->requestedTagCount < kRequestedIdRoom)
        context->requestedIds[context->requestedTagCount++] = id;
}

namespace {

// The address handed to the filter copies with tag 1360.
void CollectOutputIdCallback(RenderContext *context, uint32_t id) { CollectOutputId(context, id); }

// Every output attached here receives the context's one geometry by address, so it can write back
// a new chainHead and add request bits, both of which SetupRenderOutputs reads later.
int Attach(RenderContext *context, void *object, RenderSettings *settings)
{
    return SendMsgTags(object, RO_ATTACH, RO_GEOMETRY, &context->geometry, RO_SETTINGS, settings, 0) != 0;
}

}  // namespace

int SetupRenderOutputs(RenderContext *context, RenderSettings *settings)
{
    if (const GpContext *gp = g_vorn ? g_vorn->gp : nullptr) {
        context->frameNumber = gp->currentfrm;
        context->time = gp->time;
        // The first and last frames lie on the ends of the duration, so 5 frames in 8 seconds are
        // 2 seconds apart. A single frame takes the whole duration, which also avoids dividing by
        // zero.
        context->secondsPerFrame = gp->frames > 1 ? gp->seconds / (gp->frames - 1) : gp->seconds;
    }
    context->constant3 = 3;
    context->constant30 = 30;

    // Copies only the fields in front of progress; progress and the filter list are reached
    // through pointers into the caller's settings. The copy also holds the memory budget that the
    // arenas charge, so it must come before the first PoolNew.
    std::memcpy(&context->settings, settings, offsetof(RenderSettings, progress));
    context->progress = settings->progress;
    context->filterList = &settings->filterCopies;
    if (context->progress)
        ProgressUpdate(context->hostWindow, context->progress, context->progress->text, 1);

    FillImageDescriptor(&context->settings, &context->geometry);
    // Outlines run through the grey path, and outlineFlag lets RenderFrame pick the outline loop
    // there. Only the context's copy changes: the outputs are handed the caller's settings and
    // still see the outline mode.
    if (context->settings.renderMode == RENDER_OUTLINES) {
        context->settings.renderMode = RENDER_GREY;
        context->settings.flags &= ~static_cast<uint32_t>(RS_ALPHA);
        context->outlineFlag = 1;
    }

    if (!settings->outputObject || !Attach(context, settings->outputObject, settings))
        return RENDER_REFUSED;
    // Kept before further outputs are attached, while the chain head is still the main output. The
    // foreground step below uses that pointer to find the chain's end.
    context->mainGeometry = context->geometry;
    void *mainOutput = context->mainGeometry.chainHead;

    // Tests the copied mode, so outline pictures, already turned to grey, skip this step too. A
    // range or blur of zero also leaves the object out.
    if (context->settings.renderMode != RENDER_GREY && settings->dofRange != 0.0 && settings->dofBlur != 0.0) {
        context->aimDistance = PointDistance(&settings->cameraPos, &settings->aimPoint);
        context->depthOfField = ObjCreateTags(CLASS_DEPTH_OF_FIELD, 0);
        if (!context->depthOfField)
            return RENDER_REFUSED;
        SendMsgTags(context->depthOfField, MSG_SET_ATTRS, PP_PARAM1, &settings->dofRange, PP_PARAM2,
                    &settings->dofBlur, PP_PARAM3, &context->aimDistance, 0);
        if (!Attach(context, context->depthOfField, settings))
            return RENDER_REFUSED;
    }

    if (settings->scaleX > 1 || settings->scaleY > 1) {
        context->scaler = ObjCreateTags(CLASS_SCALER, 0);
        if (!context->scaler)
            return RENDER_REFUSED;
        int32_t x = settings->scaleX, y = settings->scaleY;
        // The sign tells the scaler which way to work: factors 2 and 1 are sent as 2 and 1
        // normally, but as -2 and -1 with supersampling.
        if (settings->flags & RS_SUPERSAMPLE) {
            x = -x;
            y = -y;
        }
        SendMsgTags(context->scaler, MSG_SET_ATTRS, PP_PARAM1, x, PP_PARAM2, y, 0);
        if (!Attach(context, context->scaler, settings))
            return RENDER_REFUSED;
    }

    // Must precede the filter attachments, because a filter may call CollectOutputId while it
    // attaches and its ids would be lost without the table.
    context->requestedIds = PoolNew<uint32_t>(context, &context->mainPool, kRequestedIdRoom);
    if (!context->requestedIds)
        return RENDER_NO_MEMORY;

    VnList *filters = &settings->filterCopies;
    if (filters->head && filters->tailPred) {
        // Runs from the tail to the head, so the first filter in the list is attached last. In an
        // empty list tailPred leads to the head, whose pred is null, and nothing is attached.
        for (VnNode *node = filters->tailPred; node->pred; node = node->pred) {
            if (!SendMsgTags(node, RO_ATTACH, RO_GEOMETRY, &context->geometry, RO_SETTINGS, settings, RO_CONTEXT,
                             context, RO_IDCALLBACK, &CollectOutputIdCallback, 0))
                return RENDER_REFUSED;
        }
    }

    // Tested after the filters because attaching may set this bit. The blend is linked in by hand
    // just before the main output: A, B, main becomes A, B, blend, main. With the main output
    // alone, link is chainHead itself and the blend becomes the head.
    if (context->geometry.requests & RO_REQUEST_FOREGROUND) {
        void **link = &context->geometry.chainHead;
        while (*link && *link != mainOutput)
            link = &static_cast<PostProcessor *>(*link)->next;
        context->foregroundBlend = ObjCreateTags(CLASS_FOREGROUND_BLEND, 0);
        if (!context->foregroundBlend)
            return RENDER_REFUSED;
        static_cast<PostProcessor *>(context->foregroundBlend)->next = mainOutput;
        *link = context->foregroundBlend;
    }
    return RENDER_DONE;
}

int RenderCreate(RenderContext *context, const ArgTag *tags)
{
    if (!context)
        return RENDER_REFUSED;
    // The arenas need their empty state before anything allocates from them; SetupRenderOutputs
    // takes the id table from mainPool.
    ResetRenderPools(context);
    context->bestHit = &context->hits[1];
    context->scratchHit = &context->hits[0];
    context->fanOut = 5;
    uintptr_t value = 0;
    if (TagVal(tags, RENDER_TAG_HOST, &value))
        context->hostWindow = reinterpret_cast<void *>(value);
    // The early returns from here on free nothing. What was built stays in the context fields that
    // CloseRender releases.
    if (!CreateShaderEnv(context))
        return RENDER_REFUSED;
    uintptr_t scene = 0, settings = 0;
    TagVal(tags, RENDER_TAG_SCENE, &scene);
    if (!TagVal(tags, RENDER_TAG_SETTINGS, &settings) || !settings)
        return RENDER_REFUSED;
    // Memory stays memory: only a refused or missing output is "refused".
    const int outputs = SetupRenderOutputs(context, reinterpret_cast<RenderSettings *>(settings));
    if (outputs != RENDER_DONE)
        return outputs;
    // The scene copy moves into render space and the records, hierarchies
    // and lights are built; its code is the creation's.
    return PrepareRenderContext(context, reinterpret_cast<ObjectNode *>(scene));
}

int RenderFrame(RenderContext *context)
{
    if (context->progress)
        ProgressUpdate(context->hostWindow, context->progress, CatalogueText(2218), 0);
    const bool parallel = context->settings.flags & RS_PARALLEL;
    // acceptHit has to match the projection and the mode, and is set before the loop starts.
    // Outlines use the quick variant, since their mode was changed to grey.
    if (context->settings.renderMode != RENDER_GREY) {
        context->acceptHit = parallel ? &AcceptHitShadedParallel : &AcceptHitShadedPersp;
        return parallel ? RenderShadedParallel(context) : RenderShadedPerspective(context);
    }
    context->acceptHit = parallel ? &AcceptHitQuickParallel : &AcceptHitQuickPersp;
    if (context->outlineFlag)
        return RenderOutline(context);
    return parallel ? RenderQuickParallel(context) : RenderQuickPerspective(context);
}

int CloseRender(RenderContext *context, int code)
{
    int answer = RENDER_REFUSED;
    // The close goes to the chain head with success 1 only for RENDER_DONE. The answer reports the
    // close alone, so a failed picture whose outputs closed properly still gives RENDER_DONE;
    // RenderEntry keeps the picture's own code.
    if (context->outputsOpened && context->geometry.chainHead) {
        if (SendMsgTags(context->geometry.chainHead, RO_CLOSE, RO_SUCCESS, code == RENDER_DONE ? 1 : 0, 0))
            answer = RENDER_DONE;
    }
    context->outputsOpened = 0;
    FreeRenderPools(context);
    if (context->progress)
        ProgressUpdate(context->hostWindow, context->progress, nullptr, 100);
    FreeShaderEnv(context);
    // These three were created during set-up and belong to the context, unlike the main output and
    // the filter copies, which come from the settings and are not deleted here. They are chain
    // members, so they must outlast the close message above.
    for (void **object : {&context->scaler, &context->depthOfField, &context->foregroundBlend}) {
        if (*object)
            VnSendMsg(*object, MSG_DELETE, 0);
        *object = nullptr;
    }
    return answer;
}
