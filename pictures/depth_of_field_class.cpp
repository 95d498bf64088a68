// Class "Depth of Field": blurs every pixel of a shaded picture by how far
// its surface lies from the plane of sharp focus. It asks the render for
// depth values and for a margin of radius pixels around the picture, keeps
// a ring of the last 2 radius + 1 rows with a blur weight per pixel, and
// sends each row on once the radius rows below it have arrived, so rows
// leave radius + margin rows late and the close flushes the rest.
#include "pictures/output_classes.h"

#include "core/checked_alloc.h"
#include "core/class_calls.h"
#include "model/class_system.h"
#include "model/message_id.h"
#include "pictures/post_processor.h"

#include <cmath>
#include <cstring>

// The blur radius in whole pixels, rounded up from a fractional radius x; the lost fraction
// becomes the weight of the window's outermost pixels. A width of 640 with blur 1.5 gives x = 1.5,
// radius 2 and edge weight 0.5 * 255 = 127. A whole x gives 255. On -1 the edge weight is not
// written.
int DepthOfFieldRadius(int frameWidth, double blur, int32_t *edgeWeight)
{
    const double x = frameWidth * std::fmin(std::fabs(blur), 5.0) * 0.0015625;
    // The upper limit keeps 2 * radius + 1 at 32767 or less, so that ringSize fits its 16 bits.
    // Written as a negation, the test also refuses a NaN.
    if (!(x >= 0.0 && x < 16383.0))
        return -1;
    int radius = static_cast<int>(x);
    if (radius < x)
        ++radius;
    *edgeWeight = static_cast<int32_t>((x - radius + 1.0) * 255.0);
    return radius;
}

// The blur weight rises from 0 at the focus distance towards 255 far from it; at a distance of
// exactly falloff the ratio is 0.5 and the weight 127.
uint8_t DepthOfFieldWeight(double depth, double focusDistance, double falloff)
{
    const double d = std::fabs(depth - focusDistance);
    const double ratio = d / (d + falloff);
    // The negated test also catches 0 / 0, which arises when the surface is in focus and the
    // falloff is 0.
    if (!(ratio > 0.0))
        return 0;
    return static_cast<uint8_t>(static_cast<int64_t>(std::fmin(ratio, 1.0) * 255.0) & 0xff);
}

namespace {

constexpr const char *kModule = "pictures\\depthfld";

struct Rgba {
    uint8_t red, green, blue, alpha;
};

// The base comes first because the same object pointer is handed to the parent class through
// VnInherit.
struct DepthOfField {
    PostProcessor base;
    double focusRange, focusBlur, focusDistance;
    // What the geometry requested before this class added depth; it decides whether
    // DepthOfFieldRow must keep whole pixels.
    uint32_t savedRequests;
    // Both sizes include the margins added in Attach.
    int16_t rowWidth, rowCount;
    // Only what this class added itself: a border that was already there is not counted, and its
    // rows and columns are sent on like the rest.
    int16_t marginX, marginY;
    int16_t radius;
    int16_t ringSize;
    // The ring: slot radius + j holds the row j rows below the one sent
    // next; the newest row enters the last slot.
    uint8_t **cocRows;
    // The colours as they arrived. They are kept apart from pixelRows, whose middle row is
    // overwritten with blurred colours, because later rows still have to read the unblurred ones.
    Rgba **colourRows;
    RenOutPixel **pixelRows;
    double falloff;
    int32_t edgeWeight;
    // The blocks behind the ring, held from open to close.
    void *block[4];
    // VnFree wants the size of each block back, so it is kept beside the pointer.
    size_t blockBytes[4];
};

bool Fits16(long value)
{
    return value >= -32768 && value <= 32767;
}

// Each tag carries the address of a double, not the number itself. A missing tag or a null address
// leaves the setting as it was.
void SetParameters(DepthOfField *self, const ArgTag *tags)
{
    if (!tags)
        return;
    uintptr_t value = 0;
    if (TagVal(tags, PP_PARAM1, &value) && value)
        self->focusRange = *reinterpret_cast<const double *>(value);
    if (TagVal(tags, PP_PARAM2, &value) && value)
        self->focusBlur = *reinterpret_cast<const double *>(value);
    if (TagVal(tags, PP_PARAM3, &value) && value)
        self->focusDistance = *reinterpret_cast<const double *>(value);
}

// One side's margin: the rows or columns the render adds so that the blur
// reads real pixels at the picture's edge. 0 when the sizes would not fit.
int WidenSide(int radius, int16_t *border, int16_t *size, int16_t *origin, int16_t *margin)
{
    *margin = 0;
    if (*border >= radius)
        return 1;
    const long m = radius - *border;
    // With radius 3, a border of 1, size 100 and origin 0, m is 2: the size becomes 104, the
    // origin -2 and the border 3. The sums are made in long so that they can be checked before
    // they are narrowed.
    const long grown = *size + 2 * m, moved = *origin - m;
    if (!Fits16(grown) || !Fits16(moved))
        return 0;
    *margin = static_cast<int16_t>(m);
    *size = static_cast<int16_t>(grown);
    *origin = static_cast<int16_t>(moved);
    *border = static_cast<int16_t>(radius);
    return 1;
}

// Works out radius, margins and falloff and widens the geometry. Everything that can be refused is
// tested on a copy first, so a refusal by this class leaves both the caller's geometry and the
// object unchanged. The copy is written back before the inherited attach, which therefore sees the
// widened picture.
intptr_t Attach(DepthOfField *self, ClassRecord *cls, intptr_t argument)
{
    uintptr_t geometry = 0;
    if (!argument || !TagVal(reinterpret_cast<const ArgTag *>(argument), RO_GEOMETRY, &geometry) || !geometry)
        return 0;
    auto *g = reinterpret_cast<RenOutGeometry *>(geometry);
    const double range = std::fabs(self->focusRange);
    int32_t edgeWeight = 0;
    const int radius = DepthOfFieldRadius(g->frameWidth, self->focusBlur, &edgeWeight);
    if (radius < 0)
        return 0;
    RenOutGeometry changed = *g;
    int16_t marginX = 0, marginY = 0;
    if (!WidenSide(radius, &changed.borderX, &changed.width, &changed.originX, &marginX) ||
        !WidenSide(radius, &changed.borderY, &changed.height, &changed.originY, &marginY))
        return 0;
    self->focusRange = range;
    // The 0.1 keeps the divisor at 1 or more when the range is 0. A larger range gives a smaller
    // falloff and so a quicker rise of the blur: at distance 100, range 0 gives 100 and range 0.9
    // gives 10.
    self->falloff = self->focusDistance / ((range + 0.1) * 10.0);
    self->radius = static_cast<int16_t>(radius);
    self->edgeWeight = edgeWeight;
    self->ringSize = static_cast<int16_t>(2 * radius + 1);
    self->savedRequests = g->requests;
    changed.requests |= RO_REQUEST_DEPTH;
    self->marginX = marginX;
    self->marginY = marginY;
    self->rowWidth = changed.width;
    self->rowCount = changed.height;
    *g = changed;
    return VnInherit(cls, self, RO_ATTACH, argument);
}

// Can be repeated, since each freed pointer is cleared. The cleared cocRows also tells Row and
// Close that no ring is open.
void FreeRing(DepthOfField *self)
{
    for (int i = 0; i < 4; ++i) {
        if (self->block[i])
            VnFree(kModule, __LINE__, self->block[i], self->blockBytes[i]);
        self->block[i] = nullptr;
    }
    self->cocRows = nullptr;
    self->colourRows = nullptr;
    self->pixelRows = nullptr;
}

// Allocates one block for the three slot tables and one each for weights, colours and pixels, then
// points every slot at its row. If an allocation fails, cocRows is still null, so rows are
// refused, and the blocks already taken wait for the next FreeRing.
intptr_t Open(DepthOfField *self, ClassRecord *cls, intptr_t argument)
{
    FreeRing(self);
    const size_t slots = static_cast<size_t>(self->ringSize > 0 ? self->ringSize : 1);
    const size_t width = static_cast<size_t>(self->rowWidth > 0 ? self->rowWidth : 1);
    const size_t bytes[4] = {slots * 3 * sizeof(void *), slots * width, slots * width * sizeof(Rgba),
                             slots * width * sizeof(RenOutPixel)};
    for (int i = 0; i < 4; ++i) {
        self->blockBytes[i] = bytes[i];
        if (!(self->block[i] = CheckedAlloc(kModule, __LINE__, bytes[i], 1)))
            return 0;
    }
    auto **slotTable = static_cast<void **>(self->block[0]);
    self->cocRows = reinterpret_cast<uint8_t **>(slotTable);
    self->colourRows = reinterpret_cast<Rgba **>(slotTable + slots);
    self->pixelRows = reinterpret_cast<RenOutPixel **>(slotTable + 2 * slots);
    for (size_t s = 0; s < slots; ++s) {
        self->cocRows[s] = static_cast<uint8_t *>(self->block[1]) + s * width;
        self->colourRows[s] = static_cast<Rgba *>(self->block[2]) + s * width;
        self->pixelRows[s] = static_cast<RenOutPixel *>(self->block[3]) + s * width;
    }
    return VnInherit(cls, self, RO_OPEN, argument);
}

// Only pointers move: the oldest row's buffer goes to the last slot, where the next row overwrites
// it. With a single slot nothing changes.
template <class T>
void TurnRing(T **slots, int count)
{
    T *first = slots[0];
    std::memmove(slots, slots + 1, sizeof(T *) * static_cast<size_t>(count - 1));
    slots[count - 1] = first;
}

// Sends the row in the middle of the ring when the ring has filled, then
// turns the ring. 0 when the row was refused (the ring stays).
intptr_t DepthOfFieldEmit(void *object, int32_t y)
{
    auto *self = static_cast<DepthOfField *>(object);
    const int n = self->radius, width = self->rowWidth;
    // Here y is the newest row, or a row number past the end while Close flushes. With radius 2
    // and marginY 2, rows 0 to 3 only fill the ring; row 4 completes the window of row 2, which is
    // sent as row 0.
    if (y >= n + self->marginY) {
        const int c = y - n;
        RenOutPixel *out = self->pixelRows[n];
        const uint8_t *middleCoc = self->cocRows[n];
        const Rgba *middleColour = self->colourRows[n];
        // The window is cut at the first and last row, because slots beyond them hold no row of
        // the picture or, during the flush, old ones. Dividing by the summed weights makes up for
        // the missing pixels.
        const int firstJ = c - n < 0 ? -c : -n;
        const int lastJ = c + n > self->rowCount - 1 ? self->rowCount - 1 - c : n;
        for (int i = self->marginX; i < width - self->marginX; ++i) {
            const int firstK = i - n < 0 ? -i : -n;
            const int lastK = i + n > width - 1 ? width - 1 - i : n;
            int64_t sumE = 0, sumR = 0, sumG = 0, sumB = 0;
            for (int j = firstJ; j <= lastJ; ++j) {
                const uint8_t *coc = self->cocRows[n + j] + i;
                const Rgba *colour = self->colourRows[n + j] + i;
                const bool edgeRow = j == -n || j == n;
                for (int k = firstK; k <= lastK; ++k) {
                    // A neighbour counts by its own blur weight, so a sharp pixel hardly bleeds
                    // into the blurred ones around it.
                    int64_t e = coc[k];
                    // The outline of the square window is scaled by the edge weight, which lets
                    // the blur grow smoothly between whole radii.
                    if (edgeRow || k == -n || k == n)
                        e = (e * self->edgeWeight) >> 8;
                    sumE += e;
                    sumR += e * colour[k].red;
                    sumG += e * colour[k].green;
                    sumB += e * colour[k].blue;
                }
            }
            if (sumE != 0) {
                sumR /= sumE;
                sumG /= sumE;
                sumB /= sumE;
            } else {
                // Avoids a division by zero. With a radius of 1 or more the middle weight is then
                // 0 too, so the pixel keeps its own colour.
                sumR = sumG = sumB = 0;
            }
            // Mixes the average with the pixel's own colour in 256ths: m = 128, average 200 and
            // own colour 100 give 150. With m = 0 the colour comes through exactly.
            const int64_t m = middleCoc[i];
            out[i].red = static_cast<uint8_t>((sumR * m + middleColour[i].red * (256 - m)) >> 8);
            out[i].green = static_cast<uint8_t>((sumG * m + middleColour[i].green * (256 - m)) >> 8);
            out[i].blue = static_cast<uint8_t>((sumB * m + middleColour[i].blue * (256 - m)) >> 8);
        }
        if (!SendMsgTags(self->base.next, RO_LINE, RO_ROW, y - n - self->marginY, RO_PIXELS,
                         out + self->marginX, 0))
            return 0;
    }
    // All three tables turn together, also while the ring is filling, so that one slot index means
    // the same row in each.
    TurnRing(self->cocRows, self->ringSize);
    TurnRing(self->colourRows, self->ringSize);
    TurnRing(self->pixelRows, self->ringSize);
    return 1;
}

// Takes row y into the last slot of the ring: its colours, its blur
// weights and, when the outputs behind asked for them, its other values.
intptr_t DepthOfFieldRow(void *object, int32_t y, const RenOutPixel *row)
{
    auto *self = static_cast<DepthOfField *>(object);
    const int last = self->ringSize - 1;
    uint8_t *coc = self->cocRows[last];
    Rgba *colour = self->colourRows[last];
    for (int i = 0; i < self->rowWidth; ++i) {
        colour[i] = Rgba{row[i].red, row[i].green, row[i].blue, row[i].alpha};
        coc[i] = DepthOfFieldWeight(row[i].depth, self->focusDistance, self->falloff);
    }
    // Must come before the emit, which overwrites the colours of the middle row; with radius 0
    // that is this very row.
    if (self->savedRequests & (RO_REQUEST_DEPTH | RO_REQUEST_ALPHA | RO_REQUEST_EXTRA))
        std::memcpy(self->pixelRows[last], row, sizeof(RenOutPixel) * static_cast<size_t>(self->rowWidth));
    return DepthOfFieldEmit(object, y);
}

intptr_t Row(DepthOfField *self, intptr_t argument)
{
    const auto *tags = reinterpret_cast<const ArgTag *>(argument);
    uintptr_t row = 0, pixels = 0;
    if (!tags || !TagVal(tags, RO_ROW, &row) || !TagVal(tags, RO_PIXELS, &pixels) || !pixels || !self->cocRows)
        return 0;
    return DepthOfFieldRow(self, static_cast<int32_t>(row), reinterpret_cast<const RenOutPixel *>(pixels));
}

// Sends the rows still waiting in the ring, but only after a successful render, then frees the
// ring and passes the close on even if a row was refused. The result is 1 only if both went well.
intptr_t Close(DepthOfField *self, ClassRecord *cls, intptr_t argument)
{
    uintptr_t success = 0;
    if (argument)
        TagVal(reinterpret_cast<const ArgTag *>(argument), RO_SUCCESS, &success);
    intptr_t flushed = 1;
    if (success == 1 && self->cocRows) {
        // With radius 2, no margin and 104 rows, row 103 sent row 101, so two more turns send 102
        // and 103. Rows of the bottom margin are not part of the picture and are not flushed.
        for (int k = 0; k < self->radius - self->marginY && flushed; ++k)
            flushed = DepthOfFieldEmit(self, self->rowCount + k);
    }
    FreeRing(self);
    const intptr_t closed = VnInherit(cls, self, RO_CLOSE, argument);
    return flushed == 1 && closed == 1 ? 1 : 0;
}

intptr_t DepthOfFieldDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    auto *self = static_cast<DepthOfField *>(object);
    switch (message) {
    case 2:
        FreeRing(self);
        return VnInherit(cls, object, message, argument);
    case MSG_SET:
        // Copies the three settings alone. Copying the ring pointers too would make two objects
        // free the same blocks.
        if (argument) {
            const auto *source = reinterpret_cast<const DepthOfField *>(argument);
            self->focusRange = source->focusRange;
            self->focusBlur = source->focusBlur;
            self->focusDistance = source->focusDistance;
        }
        VnInherit(cls, object, message, argument);
        return 0;
    case MSG_SET_ATTRS:
        SetParameters(self, reinterpret_cast<const ArgTag *>(argument));
        return 0;
    case RO_ATTACH:
        return Attach(self, cls, argument);
    case RO_OPEN:
        return Open(self, cls, argument);
    case RO_CLOSE:
        return Close(self, cls, argument);
    // Not passed to the parent class: DepthOfFieldEmit sends the finished rows to the next output
    // itself, later than they came in.
    case RO_LINE:
        return Row(self, argument);
    default:
        return VnInherit(cls, object, message, argument);
    }
}

}  // namespace

int RegisterDepthOfFieldClass()
{
    return ClCreateTags(CLASS_POSTPROCESSOR, CLTAG_DISPATCHER, &DepthOfFieldDispatch, CLTAG_NAME, "Depth of Field",
                        CLTAG_ID, CLASS_DEPTH_OF_FIELD, CLTAG_SIZE, sizeof(DepthOfField), 0) != nullptr;
}
