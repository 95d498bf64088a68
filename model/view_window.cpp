// Reading the view-window chunk. Only view windows (kinds 3, 4, 5 and 10)
// with a record are taken; the settings change only after the whole record
// was read, so a damaged window leaves the previous camera in place.
#include "model/view_window.h"

#include "core/checked_alloc.h"
#include "core/engine_globals.h"
#include "core/error.h"
#include "core/tag_list.h"
#include "model/object_node.h"
#include "model/project_values.h"
#include "pictures/post_processor_list.h"
#include "platform/vorn/global_context.h"

#include <cstddef>
#include <cstring>

namespace {

// Reads a view window from a project stream and turns its stored view into the engine's render
// settings and camera. ReadViewWindow reads the fixed header, decides whether the window is
// wanted, and either skips the record or reads it into a temporary one that TakeView copies from.
// The reads are strictly sequential, so skipped fields must still be consumed at their exact
// width. The pinned-name flag and g_viewName decide which window is taken; without a pinned name,
// a later view window replaces an earlier one. MatchWindowName separately tests objects against a
// type and window name.
constexpr const char *kModule = "resio\\prjio";
constexpr const char *kRecordModule = "io\\envio";

// Reads and discards instead of seeking, so a stream that ends early is noticed. For 1300 bytes it
// reads 512, 512 and 276.
bool Drop(FILE *stream, size_t count)
{
    char buffer[512];
    while (count) {
        size_t n = count < sizeof buffer ? count : sizeof buffer;
        if (std::fread(buffer, 1, n, stream) != n)
            return false;
        count -= n;
    }
    return true;
}

int Damaged(int line)
{
    SetErrorPos(kModule, line);
    return ShowError(2064);
}

bool IsViewKind(int32_t kind)
{
    return kind == 3 || kind == 4 || kind == 5 || kind == 10;
}

// The filter list goes first because its head lies inside the record.
void FreeRecord(ViewWindowRecord *record)
{
    FreePostProcessorList(&record->settings.filters);
    VnFree(kRecordModule, __LINE__, record, sizeof *record);
}

// Takes the view's settings into the engine's settings (see ReadViewWindow).
int TakeView(RenderSettings *rs, ViewWindowRecord *record)
{
    FreePostProcessorList(&rs->filters);
    const RenderSettings &view = record->settings;
    // The copy stops before the filter list: copied as bytes, it would share nodes with the
    // record, and FreeRecord releases those afterwards. The list is cloned below instead.
    std::memcpy(rs, &view, offsetof(RenderSettings, filters));
    std::memcpy(rs->spareBlock, view.spareBlock, sizeof rs->spareBlock);
    VnNewList(&rs->filters);
    if (!ClonePostProcessorList(&record->settings.filters, &rs->filters))
        return Damaged(__LINE__);
    // One zero dimension resets both: a 0 by 200 window in a 640 by 480 picture becomes 640 by
    // 480.
    if (rs->windowW == 0 || rs->windowH == 0) {
        rs->windowW = rs->width;
        rs->windowH = rs->height;
    }
    // The stored view size is scaled only for projection 3: a size of 0.5 gives a focal factor of
    // 4.0 there, and 0.5 with the parallel flag set otherwise.
    if (record->projection == 3) {
        rs->flags &= ~RS_PARALLEL;
        rs->focalFactor = record->viewSize * 8.0;
    } else {
        rs->flags |= RS_PARALLEL;
        rs->focalFactor = record->viewSize;
    }
    const V3 &aim = record->vectors[9];
    const V3 &dir = record->vectors[5];
    rs->aimPoint = aim;
    // The camera sits at the aim point plus distance times the direction as read, without
    // normalising: aim (0, 0, 0), direction (0, -1, 0) and distance 500 give (0, -500, 0).
    rs->cameraPos = {aim.x + record->distance * dir.x, aim.y + record->distance * dir.y,
                     aim.z + record->distance * dir.z};
    rs->cameraAxis = record->vectors[3];
    // The record's memory value is applied only when no budget was given.
    if (!g_memoryBudgetGiven)
        rs->memoryBudget = MemoryBudgetFromKb(record->memoryKb);
    return 1;
}

}  // namespace

int32_t MemoryBudgetFromKb(int64_t kilobytes)
{
    if (kilobytes <= 0)
        return 0;
    // The product is formed in 64 bits so it can be capped instead of wrapping: 2097152 KB is 2^31
    // bytes, one more than INT32_MAX.
    int64_t bytes = kilobytes * 1024;
    return bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes);
}

// Must consume exactly kWindowHeaderBytes, since the caller subtracts that constant from the chunk
// size to bound the record.
int ReadWindowHeader(FILE *f, WindowHeader *h)
{
    int32_t skip;
    bool ok = Drop(f, 20) && VnReadI32(&skip, 1, f) && VnReadI32(&h->kind, 1, f) && Drop(f, 20) &&
              VnReadI8(h->name, sizeof h->name, f) && VnReadI32(&h->recordFlag, 1, f) && VnReadI32(&skip, 1, f) &&
              VnReadI32(&h->recordLength, 1, f) && Drop(f, 139 + 1 + 8);
    // The name is later used with strcmp and %s, so a field filled to its last byte still needs a
    // terminator.
    h->name[sizeof h->name - 1] = 0;
    return ok ? 1 : 0;
}

// With 24 bytes to a V3 the fields add up to 14 + 16 + 48 + 32 + 8 + 48 = 166.
int ReadCameraRecord(ViewWindowRecord *, FILE *f)
{
    // I32, I32, I16 class id, I32, a 16-byte name, 2 V3, 4 F64, 4 I16, 12 I32:
    // nothing of it is used.
    return Drop(f, 166) ? 1 : 0;
}

// The record up to the view's settings: 1, 0 on a short read, -1 after a
// report of its own.
static int ReadRecordHead(FILE *f, ViewWindowRecord *r)
{
    int32_t skip;
    double skipF;
    if (!VnReadI32(&r->projection, 1, f) || !VnReadI32(&skip, 1, f) || !VnReadV3(r->vectors, 10, f) ||
        !VnReadF64(&r->distance, 1, f) || !VnReadF64(&skipF, 1, f) || !VnReadF64(&r->viewSize, 1, f) ||
        !Drop(f, 24) || !ReadCameraRecord(r, f) || !VnReadF64(&skipF, 1, f))
        return 0;
    // Both memory values are read to keep the stream in step, 8 bytes in one form and 4 in the
    // other, but only the first is kept.
    if (ProjectIsWind()) {
        int32_t memory[2];
        if (!VnReadI32(memory, 2, f))
            return 0;
        r->memoryKb = memory[0];
    } else if (ProjectIsAmig()) {
        int16_t memory[2];
        if (!VnReadI16(memory, 2, f))
            return 0;
        r->memoryKb = memory[0];
    } else {
        // The memory values' width follows the machine id; without one the
        // rest of the record cannot be placed.
        SetErrorPos(kRecordModule, __LINE__);
        ShowError(2060);
        return -1;
    }
    return Drop(f, 12) ? 1 : 0;
}

int ReadEnvironment(FILE *f, ViewWindowRecord *r)
{
    int head = ReadRecordHead(f, r);
    // A negative head was already reported, so only a short read raises the damage error here.
    if (head <= 0)
        return head < 0 ? 0 : Damaged(__LINE__);
    return ReadRenderSettings(f, &r->settings);
}

int ReadViewWindow(FILE *stream, ChunkHeader *chunk, LoadRequest *)
{
    WindowHeader header{};
    if (chunk->size < kWindowHeaderBytes || !ReadWindowHeader(stream, &header))
        return Damaged(__LINE__);
    // A window without a record is valid and changes nothing.
    if (header.recordFlag == 0 || header.recordLength == 0)
        return 1;
    // The record must lie inside the chunk.
    if (header.recordLength < 0 || header.recordLength > static_cast<int64_t>(chunk->size) - kWindowHeaderBytes)
        return Damaged(__LINE__);
    bool take = IsViewKind(header.kind);
    // With a pinned name, only the window of exactly that name is taken.
    if (take && (g_vorn->flags & GC_VIEW_NAME_PINNED))
        take = std::strcmp(header.name, g_viewName) == 0;
    // An unwanted record is still read past, which also shows whether it is complete.
    if (!take)
        return Drop(stream, static_cast<size_t>(header.recordLength)) ? 1 : Damaged(__LINE__);
    if (!(g_vorn->flags & GC_VIEW_NAME_PINNED))
        std::snprintf(g_viewName, sizeof g_viewName, "%s", header.name);

    auto *record = static_cast<ViewWindowRecord *>(CheckedAlloc(kRecordModule, __LINE__, sizeof(ViewWindowRecord), 1));
    if (!record)
        return 0;
    // The lists must be valid before reading starts, because a failed read goes straight to
    // FreeRecord, which walks the filters.
    VnNewList(&record->settings.filters);
    VnNewList(&record->settings.filterCopies);
    if (!ReadEnvironment(stream, record)) {
        FreeRecord(record);
        return 0;
    }
    int result = TakeView(g_vorn->renderSettings, record);
    FreeRecord(record);
    return result;
}

// Returns 0 once a match is stored in the search and 1 to pass the object over.
int MatchWindowName(ObjectNode *object, ViewObjectSearch *search)
{
    if (object->type != search->type)
        return 1;
    // An object without the tag matches on type alone; a null name on either side compares as an
    // empty one.
    TagItem *window = TagFind(object->tags, TagId("SWND"));
    if (window && std::strcmp(window->value ? reinterpret_cast<const char *>(window->value) : "",
                              search->name ? search->name : "") != 0)
        return 1;
    search->found = object;
    return 0;
}
