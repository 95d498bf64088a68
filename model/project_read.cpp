// The per-chunk function of project files and the readers of the version,
// material and object chunks. Each chunk kind has a select bit in the load
// request; unselected and passed-over kinds are skipped. Nested "FORM" and
// "LIST" groups are read with the same mask into a fresh request. A chunk
// that stops the load always says why: the reader's own report, or that
// the file is damaged.
#include "model/project_read.h"

#include "anim/gp_context.h"
#include "core/engine_globals.h"
#include "core/error.h"
#include "core/name_format.h"
#include "model/object_stream.h"
#include "model/object_tree.h"
#include "model/project_values.h"
#include "model/render_settings.h"
#include "model/scene_insert.h"
#include "model/view_window.h"
#include "platform/vorn/global_context.h"

#include <cstring>
#include <vector>

namespace {

constexpr const char *kModule = "resio\\resio";

// Nested groups deeper than this are refused: a file cannot make the reader
// recurse without bound.
constexpr int kMaxGroupDepth = 32;
int g_groupDepth = 0;

int ReadSettingsChunk(FILE *stream, ChunkHeader *header, LoadRequest *)
{
    if (header->size < kRenderSettingsStoredBytes) {
        SetErrorPos(kModule, __LINE__);
        return ShowError(2064);
    }
    return ReadRenderSettings(stream, g_vorn->renderSettings);
}

int ReadAnimationChunk(FILE *stream, ChunkHeader *header, LoadRequest *)
{
    if (header->size < kAnimationSettingsBytes) {
        SetErrorPos(kModule, __LINE__);
        return ShowError(2064);
    }
    return ReadAnimationSettings(stream);
}

// The data of one chunk as a stream of its own.
struct ChunkData {
    std::vector<char> bytes;
    FILE *stream = nullptr;
    ~ChunkData()
    {
        if (stream)
            std::fclose(stream);
    }
};

// Reads `size` bytes from the stream into `data` and opens them; false
// when there are none or the file holds fewer. Read in pieces, so that a
// damaged size fails at the end of the data instead of asking for all of
// it at once.
bool ReadChunkData(FILE *stream, uint32_t size, ChunkData *data)
{
    constexpr size_t kPiece = 65536;
    size_t left = size;
    while (left) {
        const size_t piece = left < kPiece ? left : kPiece;
        const size_t at = data->bytes.size();
        data->bytes.resize(at + piece);
        if (std::fread(data->bytes.data() + at, 1, piece, stream) != piece)
            return false;
        left -= piece;
    }
    if (data->bytes.empty())
        return false;
    data->stream = fmemopen(data->bytes.data(), data->bytes.size(), "rb");
    return data->stream != nullptr;
}

struct ChunkKind {
    char id[5];
    uint32_t selectBit;
    int counter;
    IffChunkFunction reader;  // null: passed over
};

const ChunkKind kChunkKinds[] = {
    {"QOBJ", SEL_QOBJ, LC_QOBJ, ReadObjectChunk},
    {"QMTR", SEL_QMTR, LC_QMTR, ReadMaterialChunk},
    {"QWIN", SEL_QWIN, LC_QWIN, ReadViewWindow},
    {"QREN", SEL_QREN, LC_QREN, ReadSettingsChunk},
    {"QANI", SEL_QANI, LC_QANI, ReadAnimationChunk},
    {"QATT", SEL_QATT, LC_QATT, nullptr},
    {"QSET", SEL_QSET, LC_QSET, nullptr},
    {"QCOL", SEL_QCOL, LC_QCOL, nullptr},
    {"QGRI", SEL_QGRI, LC_QGRI, nullptr},
    {"QFRL", SEL_QFRL, LC_QFRL, nullptr},
    {"QFRT", SEL_QFRT, LC_QFRT, nullptr},
    {"QRSP", SEL_QRSP, LC_QRSP, nullptr},
};

int ReadNestedGroup(FILE *stream, ChunkHeader *header, LoadRequest *request)
{
    if (g_groupDepth >= kMaxGroupDepth) {
        SetErrorPos(kModule, __LINE__);
        return ShowError(2064);
    }
    LoadRequest inner{};
    inner.selectMask = request->selectMask;
    inner.flags = request->flags;
    inner.owner = request->owner;
    ++g_groupDepth;
    int result = VnIffReadForm(stream, ProjectChunkDispatch, &inner, header);
    --g_groupDepth;
    return result;
}

}  // namespace

bool ClassDerivesFrom(unsigned id, unsigned ancestor)
{
    // The registry refuses cycles, but a bounded walk costs nothing.
    int steps = 0;
    for (ClassRecord *cls = VnFindClass(id); cls && steps < 256; cls = cls->superclass, ++steps)
        if (cls->id == ancestor)
            return true;
    return false;
}

int ProjectChunkDispatch(FILE *stream, ChunkHeader *header, LoadRequest *request)
{
    const uint32_t id = IffHeaderId(header);
    if (id == IffId("FORM") || id == IffId("LIST"))
        return ReadNestedGroup(stream, header, request);

    int result = 1;
    if (id == IffId("QVRS")) {
        if (!ReadVersionChunk(stream, header, request))
            return 0;
    } else if (id == IffId("QINF") || id == IffId("QSCR")) {
        result = VnIffSkipChunk(header, stream, request);
    } else {
        const ChunkKind *kind = nullptr;
        for (const ChunkKind &k : kChunkKinds)
            if (id == IffId(k.id))
                kind = &k;
        if (!kind) {
            char text[5];
            IffIdText(header->id, text);
            SetErrorPos(kModule, __LINE__);
            ShowError(2046, text);
            result = VnIffSkipChunk(header, stream, request);
        } else if (!(request->selectMask & kind->selectBit)) {
            result = VnIffSkipChunk(header, stream, request);
        } else {
            const unsigned reports = ErrorReportCount();
            if (kind->reader)
                result = kind->reader(stream, header, request);
            else
                result = VnIffSkipChunk(header, stream, request);
            if (result <= 0) {
                // A reader that ran out of data may fail without a word;
                // the load still says why it stopped.
                if (ErrorReportCount() == reports) {
                    SetErrorPos(kModule, __LINE__);
                    ShowError(2064);
                }
                return 0;
            }
            ++request->counters[kind->counter];
        }
    }
    if (result <= 0)
        return 0;
    ++request->total;
    return 1;
}

int ReadVersionChunk(FILE *stream, ChunkHeader *header, LoadRequest *request)
{
    unsigned char bytes[12];
    if (header->size < sizeof bytes || std::fread(bytes, 1, sizeof bytes, stream) != sizeof bytes) {
        SetErrorPos(kModule, __LINE__);
        return ShowError(2062);
    }
    std::memcpy(request->machine, bytes, 4);
    std::memcpy(&request->version, bytes + 4, 4);
    std::memcpy(&request->revision, bytes + 8, 4);
    int native = 1;
    if (request->version < 1 || request->version > 0xFFFE) {
        VnSwap(&request->version, 4);
        VnSwap(&request->revision, 4);
        native = 0;
    }
    VnSetNative(native);
    std::memcpy(g_projectValues.machine, request->machine, 4);
    g_projectValues.version = request->version;
    g_projectValues.revision = request->revision;
    g_projectValues.native = native;
    return 1;
}

int ReadObjectHeader(FILE *stream)
{
    int32_t zero1, zero2, zero3;
    uint16_t id;
    if (!VnReadI32(&zero1, 1, stream) || !VnReadI32(&zero2, 1, stream) || !VnReadI16(&id, 1, stream) ||
        !VnReadI32(&zero3, 1, stream))
        return -1;
    return id == 0 ? static_cast<int>(CLASS_EXTMAT) : static_cast<int>(id);
}

int ReadMaterialChunk(FILE *stream, ChunkHeader *header, LoadRequest *)
{
    // The material reads from its chunk's bytes alone: one whose data is
    // short meets their end, not the chunks behind it, and only it is lost.
    ChunkData data;
    if (!ReadChunkData(stream, header->size, &data)) {
        SetErrorPos(kModule, __LINE__);
        return ShowError(2064);
    }
    int id = ReadObjectHeader(data.stream);
    if (id < 0) {
        SetErrorPos(kModule, __LINE__);
        return ShowError(2064);
    }
    // Only a material class may make the object of a material chunk.
    if (!ClassDerivesFrom(static_cast<unsigned>(id), CLASS_MATERIAL)) {
        SetErrorPos(kModule, __LINE__);
        return ShowError(2282, id);
    }
    void *material = VnObjCreate(static_cast<unsigned>(id), nullptr);
    if (!material)
        return 0;
    if (VnSendMsg(material, 9, reinterpret_cast<intptr_t>(data.stream)))
        VnSendMsg(material, 18, reinterpret_cast<intptr_t>(&g_vorn->materials));
    else
        VnSendMsg(material, 2, 0);
    return 1;
}

int ReadObjectChunk(FILE *stream, ChunkHeader *, LoadRequest *)
{
    ObjectNode *tree = nullptr;
    if (!ObjReadTree(&tree, stream)) {
        ObjFree(tree);
        return 0;
    }
    // Objects read into an empty scene get a level of their own as root.
    if (!g_vorn->sceneRoot && !ObjIsLevel(tree)) {
        ObjectNode *level = ObjNew(TypeId(ObjectType::UnionLevel), nullptr);
        if (!level) {
            ObjFree(tree);
            return 0;
        }
        SceneInsertNode(g_vorn->currentObject, nullptr, level);
        ObjSetCurrent(level);
    }
    SceneInsertNode(g_vorn->currentObject, nullptr, tree);
    return 1;
}

int ReadAnimationSettings(FILE *f)
{
    GpContext *gp = g_vorn ? g_vorn->gp : nullptr;
    if (!gp)
        return 0;
    const bool wind = ProjectIsWind();
    if (!wind && !ProjectIsAmig())
        return 1;  // a layout this reader does not know: the chunk is passed over
    // The big-endian platform's format field is one byte shorter and its
    // screen text one byte longer; that last byte has no room and is dropped.
    const size_t formatBytes = wind ? 11 : 10;
    const size_t screenBytes = wind ? 138 : 139;
    char screen[139];
    uint8_t pad;
    char previousFormat[sizeof gp->format];
    std::memcpy(previousFormat, gp->format, sizeof previousFormat);
    bool ok = VnReadI32(&gp->frames, 1, f) && VnReadF64(&gp->time, 1, f) &&
              VnReadI8(gp->scrfilename, sizeof gp->scrfilename, f) && VnReadI32(&gp->flags, 1, f) &&
              VnReadI8(gp->format, formatBytes, f) && VnReadI8(screen, screenBytes, f);
    if (ok)
        std::memcpy(gp->screen, screen, sizeof gp->screen);
    ok = ok && VnReadI8(gp->framecmd, sizeof gp->framecmd, f) && VnReadI8(&pad, 1, f) &&
         VnReadI32(&gp->currentfrm, 1, f) && VnReadF64(&gp->endtime, 1, f) && VnReadI32(&gp->samples, 1, f) &&
         VnReadF64(&gp->seconds, 1, f) && VnReadI32(gp->projectWords, 96, f);
    // A format that fills its whole field has no room for its ending zero.
    char formatText[sizeof gp->format + 1];
    std::memcpy(formatText, gp->format, sizeof gp->format);
    formatText[sizeof gp->format] = 0;
    const bool formatFits = std::strlen(formatText) < sizeof gp->format;
    gp->scrfilename[sizeof gp->scrfilename - 1] = 0;
    gp->format[sizeof gp->format - 1] = 0;
    gp->screen[sizeof gp->screen - 1] = 0;
    gp->framecmd[sizeof gp->framecmd - 1] = 0;
    // A format that cannot give each frame its own name never stays: the
    // one held before is kept, and the load fails before any frame is made.
    const bool formatTakes = formatFits && VnNameFormatTakes(gp->format, kGpNameFormatArguments);
    if (!formatTakes)
        std::memcpy(gp->format, previousFormat, sizeof gp->format);
    if (!ok)
        return 0;
    // A sample count above the most a frame may take is a damaged value.
    if (gp->samples > kGpMaxSamples) {
        gp->samples = 1;
        SetErrorPos(kModule, __LINE__);
        return ShowError(2064);
    }
    if (!formatTakes) {
        SetErrorPos(kModule, __LINE__);
        if (!formatFits)
            return ShowError(2288, formatText, static_cast<int>(sizeof gp->format - 1));
        return ShowError(2286, formatText);
    }
    gp->screen[0] = 0;
    return 1;
}
