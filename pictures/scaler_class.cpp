// Class "Scaler": renders the picture at another resolution than it is
// written, by whole factors in x and y. Supersampling: the render makes a
// picture fx times wider and fy times higher and each fx x fy block is
// averaged into one written pixel. Replicating: the render makes a picture
// fx times narrower and fy times lower and every pixel is repeated fx times
// and every row fy times. Message 10 sets the factors; negative factors
// choose supersampling.
#include "pictures/output_classes.h"

#include "core/checked_alloc.h"
#include "core/class_calls.h"
#include "model/class_system.h"
#include "model/message_id.h"
#include "pictures/post_processor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// On attach it rewrites the picture geometry before the superclass sees it. Rows then arrive one
// at a time and go to the next output in the chain as averaged blocks or repeated copies. The
// factors must be set before RO_ATTACH, because attach derives the output sizes from them and
// RO_OPEN sizes its buffers from those. The requests saved at attach decide how each row is read,
// and between open and close the sums and the output row carry a partly gathered block from one
// row to the next.
constexpr const char *kModule = "pictures\\scaler";

// The superclass gets the same object pointer, so base has to stay the first member.
struct Scaler {
    PostProcessor base;
    // Copied from the geometry at attach; selects preview or RenOutPixel rows and the optional
    // channels that are processed.
    uint32_t savedRequests;
    // Magnitudes from 0 to 32767; the sign only survives as supersample. Read them through Factor,
    // since 0 is possible.
    int16_t factorX, factorY;
    int16_t outWidth;
    int16_t outHeight;
    // Pixels per incoming row, set and read only when replicating.
    int16_t srcWidth;
    int16_t supersample;
    // Product of the two factors, at most 32767 * 32767 = 1073676289, which still fits 32 bits.
    int32_t blockSize;
    // Built for one picture between open and close. The output row is
    // RenOutPixel records, or 32-bit values for preview rows; the sums are
    // wide enough for any block.
    RenOutPixel *outRow;
    int64_t *sums;  // outWidth each: red, green, blue, alpha, extra1, extra2
    size_t outRowBytes, sumBytes;
};

// Each value is the position of a channel's run in sums. SUM_CHANNELS sizes the allocation, so a
// new channel goes before it.
enum { SUM_RED, SUM_GREEN, SUM_BLUE, SUM_ALPHA, SUM_EXTRA1, SUM_EXTRA2, SUM_CHANNELS };

// A factor of 0 (never set, or only the other factor was above 1) counts
// as 1, so nothing divides by it.
int Factor(int16_t value)
{
    return value > 0 ? value : 1;
}

bool Fits16(long value)
{
    return value >= -32768 && value <= 32767;
}

// Keeps the current factor when the tag is absent; a given value is cut to 16 bits with its sign.
int16_t TagFactor(const ArgTag *tags, uint32_t tag, int16_t current)
{
    uintptr_t value = 0;
    return TagVal(tags, tag, &value) ? static_cast<int16_t>(value) : current;
}

void SetFactors(Scaler *self, const ArgTag *tags)
{
    if (!tags)
        return;
    // Stored factors are never negative, so when only one tag is given its sign alone decides the
    // mode.
    int x = TagFactor(tags, PP_PARAM1, self->factorX), y = TagFactor(tags, PP_PARAM2, self->factorY);
    // One negative factor is enough to supersample in both directions: -2 and 3 give blocks of 2 x
    // 3, a blockSize of 6.
    self->supersample = (x < 0 || y < 0) ? 1 : 0;
    // The absolute value of -32768 is 32768, which would not fit the field, hence the bound.
    self->factorX = static_cast<int16_t>(std::min(std::abs(x), 32767));
    self->factorY = static_cast<int16_t>(std::min(std::abs(y), 32767));
    self->blockSize = Factor(self->factorX) * Factor(self->factorY);
}

// The geometry as the render must make it; 0 (geometry unchanged) when a
// size would not fit its 16-bit field.
int ScaleGeometry(Scaler *self, RenOutGeometry *g)
{
    const long fx = Factor(self->factorX), fy = Factor(self->factorY);
    if (self->supersample) {
        // The products are formed as long and checked before anything is stored, so a refusal
        // leaves both the geometry and this object's sizes as they were.
        const long frameWidth = g->frameWidth * fx, originX = g->originX * fx, width = g->width * fx;
        const long frameHeight = g->frameHeight * fy, originY = g->originY * fy, height = g->height * fy;
        if (!Fits16(frameWidth) || !Fits16(originX) || !Fits16(width) || !Fits16(frameHeight) ||
            !Fits16(originY) || !Fits16(height))
            return 0;
        // The written size has to be taken before the geometry is overwritten with the enlarged
        // one.
        self->outWidth = g->width;
        self->outHeight = g->height;
        g->frameWidth = static_cast<int16_t>(frameWidth);
        g->originX = static_cast<int16_t>(originX);
        g->width = static_cast<int16_t>(width);
        g->frameHeight = static_cast<int16_t>(frameHeight);
        g->originY = static_cast<int16_t>(originY);
        g->height = static_cast<int16_t>(height);
        g->aspect = g->aspect * static_cast<double>(fx) / static_cast<double>(fy);
        return 1;
    }
    // Rounds up so the whole width is covered: 101 pixels at factor 2 need 51 source pixels, which
    // make an output row of 102. That product can pass 32767 even when the width itself does not,
    // so it is checked too.
    const long srcWidth = (g->width + fx - 1) / fx;
    if (!Fits16(fx * srcWidth))
        return 0;
    // Kept before the height is reduced; Replicate uses it to drop surplus rows.
    self->outHeight = g->height;
    g->frameWidth = static_cast<int16_t>(g->frameWidth / fx);
    g->originX = static_cast<int16_t>(g->originX / fx);
    g->frameHeight = static_cast<int16_t>(g->frameHeight / fy);
    g->originY = static_cast<int16_t>(g->originY / fy);
    g->width = static_cast<int16_t>(srcWidth);
    g->height = static_cast<int16_t>((g->height + fy - 1) / fy);
    self->srcWidth = g->width;
    self->outWidth = static_cast<int16_t>(fx * srcWidth);
    g->aspect = g->aspect * static_cast<double>(fy) / static_cast<double>(fx);
    return 1;
}

intptr_t Attach(Scaler *self, ClassRecord *cls, intptr_t argument)
{
    uintptr_t geometry = 0;
    if (!argument || !TagVal(reinterpret_cast<const ArgTag *>(argument), RO_GEOMETRY, &geometry) || !geometry)
        return 0;
    auto *g = reinterpret_cast<RenOutGeometry *>(geometry);
    // Read before the superclass handles the same geometry, and stored only once scaling has
    // succeeded.
    const uint32_t requests = g->requests;
    if (!ScaleGeometry(self, g))
        return 0;
    self->savedRequests = requests;
    self->blockSize = Factor(self->factorX) * Factor(self->factorY);
    return VnInherit(cls, self, RO_ATTACH, argument);
}

// Can be called repeatedly, as the pointers are cleared. The byte counts must still be those of
// the allocation, because VnFree is given them.
void FreeBuffers(Scaler *self)
{
    if (self->outRow)
        VnFree(kModule, __LINE__, self->outRow, self->outRowBytes);
    if (self->sums)
        VnFree(kModule, __LINE__, self->sums, self->sumBytes);
    self->outRow = nullptr;
    self->sums = nullptr;
}

bool PreviewRows(const Scaler *self)
{
    return (self->savedRequests & RO_REQUEST_PREVIEW) != 0;
}

intptr_t Open(Scaler *self, ClassRecord *cls, intptr_t argument)
{
    // Has to come before the new sizes are stored, or an earlier buffer would be released with the
    // wrong byte count.
    FreeBuffers(self);
    const size_t width = static_cast<size_t>(std::max<int16_t>(self->outWidth, 0));
    // Sized for RenOutPixel records in either format; a 32-bit preview value is smaller, so
    // preview rows fit as well.
    self->outRowBytes = std::max<size_t>(width, 1) * sizeof(RenOutPixel);
    self->outRow = static_cast<RenOutPixel *>(CheckedAlloc(kModule, __LINE__, self->outRowBytes, 1));
    if (!self->outRow)
        return 0;
    if (self->supersample) {
        // Preview rows sum their grey values in the red sums.
        self->sumBytes = std::max<size_t>(width, 1) * SUM_CHANNELS * sizeof(int64_t);
        self->sums = static_cast<int64_t *>(CheckedAlloc(kModule, __LINE__, self->sumBytes, 1));
        if (!self->sums) {
            // Leaves no output row behind, so Row refuses lines after a failed open.
            FreeBuffers(self);
            return 0;
        }
    }
    return VnInherit(cls, self, RO_OPEN, argument);
}

// Goes straight to the next output, not through the superclass. The background accompanies preview
// rows only.
intptr_t Send(Scaler *self, int32_t row, const void *pixels, bool preview, uintptr_t background)
{
    if (preview)
        return SendMsgTags(self->base.next, RO_LINE, RO_ROW, row, RO_PIXELS, pixels, RO_BACKGROUND, background, 0);
    return SendMsgTags(self->base.next, RO_LINE, RO_ROW, row, RO_PIXELS, pixels, 0);
}

// Adds one input row to the sums and sends the average once the block's last row is in. With fy =
// 3, rows 0 and 1 only return 1, and row 2 sends output row 0. Rows must therefore come in order
// without gaps. Colour averages are cut, not rounded: 10, 20, 30 and 41 give 101 / 4 = 25.
intptr_t SupersamplePixels(Scaler *self, int32_t r, const RenOutPixel *in)
{
    const int fx = Factor(self->factorX), fy = Factor(self->factorY), w = self->outWidth;
    const uint32_t req = self->savedRequests;
    int64_t *red = self->sums + SUM_RED * w, *green = self->sums + SUM_GREEN * w, *blue = self->sums + SUM_BLUE * w;
    int64_t *alpha = self->sums + SUM_ALPHA * w;
    int64_t *extra1 = self->sums + SUM_EXTRA1 * w, *extra2 = self->sums + SUM_EXTRA2 * w;
    RenOutPixel *out = self->outRow;
    for (int i = 0; i < w; ++i) {
        const RenOutPixel *p = in + static_cast<size_t>(i) * fx;
        for (int k = 0; k < fx; ++k) {
            red[i] += p[k].red;
            green[i] += p[k].green;
            blue[i] += p[k].blue;
            if (req & RO_REQUEST_ALPHA)
                alpha[i] += p[k].alpha;
            // Depth has no run in sums; it gathers in the output row itself, which must therefore
            // survive from one input row to the next.
            if (req & RO_REQUEST_DEPTH)
                out[i].depth += p[k].depth;
            if (req & RO_REQUEST_EXTRA) {
                extra1[i] += p[k].extra1;
                extra2[i] += p[k].extra2;
            }
        }
    }
    if (r % fy != fy - 1)
        return 1;
    const int64_t n = self->blockSize;
    const double scale = 1.0 / static_cast<double>(n);
    for (int i = 0; i < w; ++i) {
        out[i].red = static_cast<uint8_t>(red[i] / n);
        out[i].green = static_cast<uint8_t>(green[i] / n);
        out[i].blue = static_cast<uint8_t>(blue[i] / n);
        if (req & RO_REQUEST_ALPHA)
            out[i].alpha = static_cast<uint8_t>(alpha[i] / n);
        out[i].depth *= scale;
        out[i].extra1 = static_cast<int16_t>(extra1[i] / n);
        out[i].extra2 = static_cast<int16_t>(extra2[i] / n);
    }
    // The result is held back so that sums and depths are cleared for the next block even when the
    // send fails.
    const intptr_t taken = Send(self, r / fy, out, false, 0);
    std::memset(self->sums, 0, self->sumBytes);
    for (int i = 0; i < w; ++i)
        out[i].depth = 0.0;
    return taken;
}

intptr_t SupersamplePreview(Scaler *self, int32_t r, const int32_t *in, uintptr_t background)
{
    const int fx = Factor(self->factorX), fy = Factor(self->factorY), w = self->outWidth;
    int64_t *sum = self->sums;
    for (int i = 0; i < w; ++i)
        for (int k = 0; k < fx; ++k)
            sum[i] += in[static_cast<size_t>(i) * fx + k];
    if (r % fy != fy - 1)
        return 1;
    auto *out = reinterpret_cast<int32_t *>(self->outRow);
    // An average of 32-bit values lies within their range, so the narrowing loses nothing.
    for (int i = 0; i < w; ++i)
        out[i] = static_cast<int32_t>(sum[i] / self->blockSize);
    const intptr_t taken = Send(self, r / fy, out, true, background);
    std::memset(self->sums, 0, self->sumBytes);
    return taken;
}

// Sends the output row as rows r * fy, r * fy + 1, ... while they lie in
// the written picture.
intptr_t Replicate(Scaler *self, int32_t r, bool preview, uintptr_t background)
{
    const int fy = Factor(self->factorY);
    for (int j = 0; j < fy; ++j) {
        // Computed in 64 bits, then narrowed only after it is known to be below outHeight. With a
        // height of 101 and fy = 2, source row 50 is sent as row 100, and row 101 is dropped.
        const int64_t row = static_cast<int64_t>(r) * fy + j;
        if (row >= self->outHeight)
            break;
        if (!Send(self, static_cast<int32_t>(row), self->outRow, preview, background))
            return 0;
    }
    return 1;
}

intptr_t ReplicatePixels(Scaler *self, int32_t r, const RenOutPixel *in)
{
    const int fx = Factor(self->factorX);
    const uint32_t req = self->savedRequests;
    RenOutPixel *out = self->outRow;
    // Writes srcWidth * fx records, exactly the outWidth that Open allocated for.
    for (int i = 0; i < self->srcWidth; ++i) {
        for (int k = 0; k < fx; ++k, ++out) {
            out->red = in[i].red;
            out->green = in[i].green;
            out->blue = in[i].blue;
            out->alpha = in[i].alpha;
            if (req & RO_REQUEST_DEPTH)
                out->depth = in[i].depth;
            if (req & RO_REQUEST_EXTRA) {
                out->extra1 = in[i].extra1;
                out->extra2 = in[i].extra2;
            }
        }
    }
    return Replicate(self, r, false, 0);
}

intptr_t ReplicatePreview(Scaler *self, int32_t r, const int32_t *in, uintptr_t background)
{
    const int fx = Factor(self->factorX);
    auto *out = reinterpret_cast<int32_t *>(self->outRow);
    for (int i = 0; i < self->srcWidth; ++i)
        for (int k = 0; k < fx; ++k)
            *out++ = in[i];
    return Replicate(self, r, true, background);
}

intptr_t Row(Scaler *self, intptr_t argument)
{
    const auto *tags = reinterpret_cast<const ArgTag *>(argument);
    uintptr_t row = 0, pixels = 0, background = 0;
    // A missing output row means the object is not open, so the line is refused.
    if (!tags || !TagVal(tags, RO_ROW, &row) || !TagVal(tags, RO_PIXELS, &pixels) || !pixels || !self->outRow)
        return 0;
    // A negative row would break the block arithmetic, whose remainder test expects counting from
    // 0.
    const auto r = static_cast<int32_t>(row);
    if (r < 0)
        return 0;
    if (PreviewRows(self)) {
        TagVal(tags, RO_BACKGROUND, &background);
        const auto *in = reinterpret_cast<const int32_t *>(pixels);
        return self->supersample ? SupersamplePreview(self, r, in, background)
                                 : ReplicatePreview(self, r, in, background);
    }
    const auto *in = reinterpret_cast<const RenOutPixel *>(pixels);
    return self->supersample ? SupersamplePixels(self, r, in) : ReplicatePixels(self, r, in);
}

intptr_t ScalerDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    auto *self = static_cast<Scaler *>(object);
    switch (message) {
    case 2:
        // Done first, as the object is not touched again after the superclass has handled this
        // message.
        FreeBuffers(self);
        return VnInherit(cls, object, message, argument);
    case MSG_SET:
        // A copy does what its source does: the mode and block come along.
        if (argument) {
            const auto *source = reinterpret_cast<const Scaler *>(argument);
            // Buffers and their sizes are not copied: each object frees its own, and a copy gets
            // them from its own attach and open.
            self->factorX = source->factorX;
            self->factorY = source->factorY;
            self->supersample = source->supersample;
            self->blockSize = source->blockSize;
        }
        VnInherit(cls, object, message, argument);
        return 0;
    case MSG_SET_ATTRS:
        SetFactors(self, reinterpret_cast<const ArgTag *>(argument));
        return 0;
    case RO_ATTACH:
        return Attach(self, cls, argument);
    case RO_OPEN:
        return Open(self, cls, argument);
    case RO_CLOSE:
        FreeBuffers(self);
        return VnInherit(cls, object, message, argument);
    // Not passed to the superclass; the row functions send the finished rows on themselves.
    case RO_LINE:
        return Row(self, argument);
    default:
        return VnInherit(cls, object, message, argument);
    }
}

}  // namespace

int RegisterScalerClass()
{
    return ClCreateTags(CLASS_POSTPROCESSOR, CLTAG_DISPATCHER, &ScalerDispatch, CLTAG_NAME, "Scaler",
                        CLTAG_ID, CLASS_SCALER, CLTAG_SIZE, sizeof(Scaler), 0) != nullptr;
}
