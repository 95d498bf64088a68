// The render settings record: its defaults, the range rule applied to values
// read from files, and the "QREN" stream form with its filter objects.
#include "model/render_settings.h"

#include "core/error.h"
#include "model/project_read.h"
#include "pictures/post_processor_list.h"

#include <cmath>
#include <cstring>

namespace {

// Fills, checks, loads and saves the record that describes the next picture. Loading takes the
// fixed fields straight into the record, tests the picture size, clamps the rest, and then
// rebuilds the filter list from the objects that follow in the stream; saving emits the same
// sequence. The fields carry no tags, so the private reader and writer must keep identical order
// and widths, and the stored filter count ties the fixed part to the objects behind it. Since the
// list is released before it is refilled, the record should have been through
// DefaultRenderSettings before a load.
constexpr const char *kModule = "resio\\resio";

// Largest anti-alias level and patch quality later code can shift by.
constexpr int16_t kMaxAntiAlias = 8;
constexpr int16_t kMaxPatchQuality = 10;
constexpr int16_t kMaxScale = 16;

// Expects low <= high; the low bound is tested first and would win if the two crossed.
int16_t Clamp16(int16_t value, int16_t low, int16_t high)
{
    return value < low ? low : (value > high ? high : value);
}

// Reads a fixed text field and keeps it zero-terminated in memory.
bool ReadText(char *field, size_t size, FILE *stream)
{
    // The terminator is set even after a short read, and it replaces the last stored byte: a
    // 256-byte field keeps at most 255 characters.
    bool ok = VnReadI8(field, size, stream) != 0;
    field[size - 1] = 0;
    return ok;
}

// The 13 16-bit fields from width to viewLight, in record order.
int16_t *SizeField(RenderSettings *s, int i)
{
    // This table fixes the stream order for both reader and writer, independent of the struct's
    // layout. The index must lie in 0 to 12.
    int16_t *fields[13] = {&s->width,  &s->height, &s->windowX, &s->windowY,      &s->windowW,
                           &s->windowH, &s->scaleX, &s->scaleY,  &s->spare1,       &s->spare2,
                           &s->lightSamples, &s->reflectDepth, &s->viewLight};
    return fields[i];
}

uint8_t *Colour(RenderSettings *s, int i)
{
    // Reader and writer share this order too; the index must lie in 0 to 4.
    uint8_t *colours[5] = {s->ambientColour, s->backColour, s->gradientColour, s->skyColour1, s->skyColour2};
    return colours[i];
}

// The stored fields up to the filter count.
bool ReadStoredFields(FILE *f, RenderSettings *s, int16_t *filterCount)
{
    // The chain stops at the first failed read, and fields before it have already replaced the old
    // values in the caller's record.
    if (!ReadText(s->backgroundName, sizeof s->backgroundName, f) ||
        !ReadText(s->envMapName, sizeof s->envMapName, f) || !VnReadI16(&s->renderMode, 1, f) ||
        !VnReadI16(&s->outputFormat, 1, f) || !VnReadI8(&s->ditherMode, 1, f) ||
        !VnReadI8(&s->ditherAmount, 1, f) || !VnReadI16(&s->antiAlias, 1, f) || !VnReadV3(&s->cameraPos, 1, f) ||
        !VnReadV3(&s->cameraAxis, 1, f) || !VnReadV3(&s->aimPoint, 1, f) || !VnReadF64(&s->cameraSpare, 1, f) ||
        !VnReadF64(&s->focalFactor, 1, f) || !VnReadI32(&s->flags, 1, f) || !VnReadF64(&s->pixelAspect, 1, f))
        return false;
    for (int i = 0; i < 13; ++i)
        if (!VnReadI16(SizeField(s, i), 1, f))
            return false;
    for (int i = 0; i < 5; ++i)
        if (!VnReadC4(Colour(s, i), 1, f))
            return false;
    // The count sits between outputName and spareBlock, so it is known before the filter objects,
    // which start after spareBlock.
    return VnReadI32(&s->overflowSpread, 1, f) && VnReadI16(&s->patchQuality, 1, f) &&
           VnReadF64(&s->dofRange, 1, f) && VnReadF64(&s->dofBlur, 1, f) && VnReadI16(&s->mediumSteps, 1, f) &&
           ReadText(s->outputName, sizeof s->outputName, f) && VnReadI16(filterCount, 1, f) &&
           VnReadI8(s->spareBlock, sizeof s->spareBlock, f);
}

bool WriteStoredFields(FILE *f, RenderSettings *s, int16_t filterCount)
{
    // Text fields go out at full size, whatever the string length, which keeps the form at a
    // constant width: 666 bytes up to the colours and 470 after them make the 1136 of
    // kRenderSettingsStoredBytes.
    if (!VnWriteI8(s->backgroundName, sizeof s->backgroundName, f) ||
        !VnWriteI8(s->envMapName, sizeof s->envMapName, f) || !VnWriteI16(&s->renderMode, 1, f) ||
        !VnWriteI16(&s->outputFormat, 1, f) || !VnWriteI8(&s->ditherMode, 1, f) ||
        !VnWriteI8(&s->ditherAmount, 1, f) || !VnWriteI16(&s->antiAlias, 1, f) ||
        !VnWriteV3(&s->cameraPos, 1, f) || !VnWriteV3(&s->cameraAxis, 1, f) || !VnWriteV3(&s->aimPoint, 1, f) ||
        !VnWriteF64(&s->cameraSpare, 1, f) || !VnWriteF64(&s->focalFactor, 1, f) || !VnWriteI32(&s->flags, 1, f) ||
        !VnWriteF64(&s->pixelAspect, 1, f))
        return false;
    for (int i = 0; i < 13; ++i)
        if (!VnWriteI16(SizeField(s, i), 1, f))
            return false;
    for (int i = 0; i < 5; ++i)
        if (!VnWriteC4(Colour(s, i), 1, f))
            return false;
    return VnWriteI32(&s->overflowSpread, 1, f) && VnWriteI16(&s->patchQuality, 1, f) &&
           VnWriteF64(&s->dofRange, 1, f) && VnWriteF64(&s->dofBlur, 1, f) && VnWriteI16(&s->mediumSteps, 1, f) &&
           VnWriteI8(s->outputName, sizeof s->outputName, f) && VnWriteI16(&filterCount, 1, f) &&
           VnWriteI8(s->spareBlock, sizeof s->spareBlock, f);
}

}  // namespace

void DefaultRenderSettings(RenderSettings *s)
{
    s->renderMode = 2;
    s->outputFormat = 2;
    s->ditherMode = 2;
    s->ditherAmount = 64;
    s->antiAlias = 1;
    s->cameraPos = {0, 0, 10};
    s->cameraAxis = {1, 0, 0};
    s->aimPoint = {0, 0, 0};
    s->cameraSpare = 1.0;
    s->focalFactor = 4.0;
    // Plain assignment, so the other flag bits are cleared.
    s->flags = RS_SCALE_BY_BRIGHTEST;
    s->pixelAspect = 1.0;
    s->width = 640;
    s->height = 512;
    s->windowX = 0;
    s->windowY = 0;
    // The window covers the whole 640 by 512 picture, which passes RenderSizeOutOfRange.
    s->windowW = 640;
    s->windowH = 512;
    s->scaleX = 1;
    s->scaleY = 1;
    s->spare1 = 1;
    s->spare2 = 1;
    s->lightSamples = 0;
    s->reflectDepth = 3;
    s->viewLight = 50;
    s->overflowSpread = 1;
    s->patchQuality = 0;
    s->dofRange = 0;
    s->dofBlur = 0;
    s->mediumSteps = 1;
    std::snprintf(s->outputName, sizeof s->outputName, "%s", "noname.pic");
    // A list left by an earlier load gives its objects back first.
    if (s->filters.head)
        FreePostProcessorList(&s->filters);
    // Needed after the release as well as on first use, because the list walks and message 18
    // expect an initialised list.
    VnNewList(&s->filters);
}

const char *RenderSizeOutOfRange(int64_t width, int64_t height, int64_t windowX, int64_t windowY, int64_t windowW,
                                 int64_t windowH)
{
    // The window limits depend on earlier rows: with width 640 and windowX 600, windowW may be at
    // most 40, so 41 returns "windowW". The 64-bit type keeps these subtractions from wrapping at
    // 16 bits.
    const struct {
        const char *name;
        int64_t value, low, high;
    } ranges[] = {
        {"width", width, 1, INT16_MAX},
        {"height", height, 1, INT16_MAX},
        {"windowX", windowX, 0, width - 1},
        {"windowY", windowY, 0, height - 1},
        {"windowW", windowW, 0, width - windowX},
        {"windowH", windowH, 0, height - windowY},
    };
    // The first failing row decides the name, so a bad width is reported before the window limits
    // computed from it count.
    for (const auto &r : ranges)
        if (r.value < r.low || r.value > r.high)
            return r.name;
    return nullptr;
}

void ClampRenderSettings(RenderSettings *s)
{
    s->antiAlias = Clamp16(s->antiAlias, 0, kMaxAntiAlias);
    s->patchQuality = Clamp16(s->patchQuality, 0, kMaxPatchQuality);
    // Size, then window origin, then window extent: each bound uses values already clamped. With
    // width 640, a windowX of 700 becomes 639 and a windowW of 100 then becomes 1.
    s->width = Clamp16(s->width, 1, INT16_MAX);
    s->height = Clamp16(s->height, 1, INT16_MAX);
    s->windowX = Clamp16(s->windowX, 0, static_cast<int16_t>(s->width - 1));
    s->windowY = Clamp16(s->windowY, 0, static_cast<int16_t>(s->height - 1));
    s->windowW = Clamp16(s->windowW, 0, static_cast<int16_t>(s->width - s->windowX));
    s->windowH = Clamp16(s->windowH, 0, static_cast<int16_t>(s->height - s->windowY));
    // The Scaler multiplies rows by its factors; 1 means none.
    s->scaleX = Clamp16(s->scaleX, 1, kMaxScale);
    s->scaleY = Clamp16(s->scaleY, 1, kMaxScale);
    s->reflectDepth = Clamp16(s->reflectDepth, 0, 64);
    s->lightSamples = Clamp16(s->lightSamples, 0, 256);
    // The render takes 1 / (m + 1) and 1 / m of the medium steps.
    s->mediumSteps = Clamp16(s->mediumSteps, 0, 1000);
    // The finite test is needed because a NaN would pass the comparison with zero.
    if (!std::isfinite(s->pixelAspect) || s->pixelAspect <= 0)
        s->pixelAspect = 1.0;
}

int ReadRenderSettings(FILE *stream, RenderSettings *s)
{
    int16_t count = 0;
    int16_t *const size[6] = {&s->width, &s->height, &s->windowX, &s->windowY, &s->windowW, &s->windowH};
    // The old size is saved first because ReadStoredFields writes directly into the record.
    int16_t before[6];
    for (int i = 0; i < 6; ++i)
        before[i] = *size[i];
    bool ok = ReadStoredFields(stream, s, &count);
    const char *outOfRange =
        ok ? RenderSizeOutOfRange(*size[0], *size[1], *size[2], *size[3], *size[4], *size[5]) : nullptr;
    // A refused size leaves the one held before.
    for (int i = 0; outOfRange && i < 6; ++i)
        *size[i] = before[i];
    // Clamping comes before the error returns, so a partly read record is also left within range.
    ClampRenderSettings(s);
    if (!ok) {
        SetErrorPos(kModule, __LINE__);
        return ShowError(2064);
    }
    // RSPEC's rule and text: a project cannot make a picture of another size.
    if (outOfRange) {
        // This return, like the one for a short read, comes before the filter list is touched, so
        // the earlier filters remain.
        SetErrorPos(kModule, __LINE__);
        return ShowError(2280, outOfRange);
    }
    // From here on the old filters are gone; a later failure leaves the list with the filters read
    // up to that point.
    FreePostProcessorList(&s->filters);
    VnNewList(&s->filters);
    if (count < 0) {
        SetErrorPos(kModule, __LINE__);
        return ShowError(2064);
    }
    for (int i = 0; i < count; ++i) {
        int id = ReadObjectHeader(stream);
        if (id < 0) {
            SetErrorPos(kModule, __LINE__);
            return ShowError(2064);
        }
        // Only a post-processor may stand in the filter list.
        if (!ClassDerivesFrom(static_cast<unsigned>(id), CLASS_POSTPROCESSOR)) {
            SetErrorPos(kModule, __LINE__);
            return ShowError(2284, id);
        }
        void *filter = VnObjCreate(static_cast<unsigned>(id), nullptr);
        if (!filter)
            return 0;
        // Message 9 lets the filter read its own data. On failure it is not linked yet, so it must
        // be given up here with message 2.
        if (!VnSendMsg(filter, 9, reinterpret_cast<intptr_t>(stream))) {
            VnSendMsg(filter, 2, 0);
            return 0;
        }
        // Linking waits until the filter has read its data, so a half-read one does not enter the
        // list.
        VnSendMsg(filter, 18, reinterpret_cast<intptr_t>(&s->filters));
    }
    return 1;
}

int WriteRenderSettings(FILE *stream, RenderSettings *s)
{
    // Counted in an int so that too long a list is refused before the cast: 32768 would turn into
    // -32768, which the reader rejects.
    int count = 0;
    for (VnNode *n = s->filters.head; n && n->succ; n = n->succ)
        ++count;
    if (count > INT16_MAX || !WriteStoredFields(stream, s, static_cast<int16_t>(count)))
        return 0;
    // List order becomes stream order, and the tail node is skipped just as in the count, so the
    // number stored matches the objects written.
    for (VnNode *n = s->filters.head; n && n->succ; n = n->succ)
        if (!VnSendMsg(n, 8, reinterpret_cast<intptr_t>(stream)))
            return 0;
    return 1;
}
