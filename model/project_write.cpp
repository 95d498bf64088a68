// The project writers (see project_write.h). Every number goes through the
// typed streams in the byte order the version chunk announces.
#include "model/project_write.h"

#include "anim/gp_context.h"
#include "core/engine_globals.h"
#include "core/error.h"
#include "model/object_node.h"
#include "model/object_stream.h"
#include "model/project_values.h"
#include "platform/vorn/global_context.h"

#include <cstring>

namespace {

// GlobalContext flag cleared once the scene root has been written.
constexpr uint32_t kSceneChangedFlag = 0x2;

// Runs `body` inside a chunk opened on a fresh request.
template <class Body>
int WriteChunk(FILE *stream, uint32_t flags, uint32_t id, Body body)
{
    // The request starts zeroed apart from the caller's flags, so nothing carries over from one
    // chunk to the next.
    LoadRequest request{};
    request.flags = flags;
    if (!VnIffOpenChunk(&request, stream, id))
        return 0;
    // A failed body returns before the close, which leaves the chunk unfinished; the caller has to
    // give up the whole file.
    if (!body()) {
        SetErrorPos("resio\\resio", __LINE__);
        return ShowError(2062);
    }
    return VnIffCloseChunk(&request, stream);
}

}  // namespace

int WriteVersionChunk(FILE *stream, uint32_t flags)
{
    return WriteChunk(stream, flags, IffId("QVRS"), [&] {
        // The id goes out as four raw bytes, while the two numbers pass through the typed writer
        // and follow its byte order.
        return VnWrite(g_projectValues.machine, 4, stream) && VnWriteI32(&g_projectValues.version, 1, stream) &&
               VnWriteI32(&g_projectValues.revision, 1, stream);
    });
}

int WriteObjectChunk(FILE *stream, uint32_t flags, ObjectNode *node)
{
    int ok = WriteChunk(stream, flags, IffId("QOBJ"), [&] { return ObjWriteTree(stream, node) != 0; });
    // The flag is cleared after the chunk has closed without error; a failed write, or a node
    // other than the scene root, leaves it as it was.
    if (ok && node == g_vorn->sceneRoot)
        g_vorn->flags &= ~kSceneChangedFlag;
    return ok;
}

int WriteMaterialChunk(FILE *stream, uint32_t flags, void *material)
{
    return WriteChunk(stream, flags, IffId("QMTR"),
                      [&] { return VnSendMsg(material, 8, reinterpret_cast<intptr_t>(stream)) != 0; });
}

int WriteRenderSettingsChunk(FILE *stream, uint32_t flags, RenderSettings *settings)
{
    return WriteChunk(stream, flags, IffId("QREN"), [&] { return WriteRenderSettings(stream, settings) != 0; });
}

int WriteAnimationSettings(FILE *f, const GpContext *gp)
{
    const uint8_t pad = 0;
    // The order and widths here are the chunk layout, including the single zero byte between
    // framecmd and currentfrm; the closing 96 words take 384 bytes.
    return VnWriteI32(&gp->frames, 1, f) && VnWriteF64(&gp->time, 1, f) &&
           VnWriteI8(gp->scrfilename, sizeof gp->scrfilename, f) && VnWriteI32(&gp->flags, 1, f) &&
           VnWriteI8(gp->format, sizeof gp->format, f) && VnWriteI8(gp->screen, sizeof gp->screen, f) &&
           VnWriteI8(gp->framecmd, sizeof gp->framecmd, f) && VnWriteI8(&pad, 1, f) &&
           VnWriteI32(&gp->currentfrm, 1, f) && VnWriteF64(&gp->endtime, 1, f) && VnWriteI32(&gp->samples, 1, f) &&
           VnWriteF64(&gp->seconds, 1, f) && VnWriteI32(gp->projectWords, 96, f);
}

int WriteAnimationChunk(FILE *stream, uint32_t flags, const GpContext *gp)
{
    return WriteChunk(stream, flags, IffId("QANI"), [&] { return WriteAnimationSettings(stream, gp) != 0; });
}

int SaveProjectFile(FILE *stream)
{
    // These values must be set before the version chunk, which is written from them. They replace
    // what the last load left, so later layout tests see "WIND" 3.2; native and VnSetNative have
    // to agree.
    std::memcpy(g_projectValues.machine, "WIND", 4);
    g_projectValues.version = 3;
    g_projectValues.revision = 2;
    g_projectValues.native = 1;
    VnSetNative(1);

    LoadRequest form{};
    if (!VnIffWriteForm(&form, stream, IffId("FORM")) || !WriteVersionChunk(stream, form.flags))
        return 0;
    for (ObjectNode *top = g_vorn->sceneRoot; top; top = top->next)
        if (!WriteObjectChunk(stream, form.flags, top))
            return 0;
    // The list ends in a tail node whose succ is null, so that node is not sent a message and an
    // empty list writes nothing.
    for (VnNode *m = g_vorn->materials.head; m && m->succ; m = m->succ)
        if (!WriteMaterialChunk(stream, form.flags, m))
            return 0;
    if (g_vorn->renderSettings && !WriteRenderSettingsChunk(stream, form.flags, g_vorn->renderSettings))
        return 0;
    if (g_vorn->gp && !WriteAnimationChunk(stream, form.flags, g_vorn->gp))
        return 0;
    // An IFF group stores its length ahead of its contents, so the form can close only after the
    // last chunk is written.
    return VnIffCloseForm(&form, stream);
}
