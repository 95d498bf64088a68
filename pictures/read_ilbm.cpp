// The ILBM reader: IFF interleaved bitmaps read through the IFF reader into
// the picture's planes, with the header, view mode and colour map found in
// the form itself or inherited from a "PROP" of the "LIST" around it. The
// planes become colours through the colour map (2^depth entries, black
// beyond what "CMAP" gives), extra half-brite, or, for deep pictures
// without a colour map, plane sets per colour; hold-and-modify pictures
// are turned into plane sets once, at load time.
#include "pictures/picture.h"
#include "pictures/picture_readers.h"

#include "core/error.h"
#include "core/iff.h"
#include "pictures/byte_run1.h"
#include "pictures/iff_read.h"
#include "pictures/picture_bytes.h"

#include <cstring>

namespace {

// Walks the groups of an IFF file until an ILBM body is decoded into planes, then settles how
// those planes become colour. ReadIlbmPicture starts the walk with a zeroed frame. Lists and ILBM
// forms work on copies of the frame they are given, so properties found inside one do not reach
// the groups beside it, and ReadBody copies its frame back through `outermost`. ReadIlbmFetch then
// picks a fetch function from colour map, view mode and depth, converting hold-and-modify planes
// first where needed. ReadIlbm frees palette and planes when any of this fails.
constexpr const char *kModule = "pictures\\ilbm";
constexpr int32_t kIlbm = int32_t(IffId("ILBM")), kBmhd = int32_t(IffId("BMHD")), kCamg = int32_t(IffId("CAMG")),
                  kCmap = int32_t(IffId("CMAP")), kBody = int32_t(IffId("BODY"));
constexpr int kScratchBytes = 1024;

enum : uint32_t { VIEW_LACE = 0x0004, VIEW_HALF_BRITE = 0x0080, VIEW_HAM = 0x0800, VIEW_HIRES = 0x8000 };

// The bitmap header as stored, big-endian.
struct BitmapHeader {
    uint8_t bytes[20];
    int Width() const { return int(Big16(bytes)); }
    int Height() const { return int(Big16(bytes + 2)); }
    int Planes() const { return bytes[8]; }
    int Masking() const { return bytes[9]; }
    int Compression() const { return bytes[10]; }
};

struct IlbmFrame {
    // Must stay the first member: FrameOf casts a pointer to this field back to the whole frame.
    IffClientFrame functions;
    int16_t headerFound;
    int16_t colourCount;
    BitmapHeader header;
    // Four bytes per entry, the fourth 0, so that ReadIlbmPicture can copy the entries straight
    // into the palette.
    uint8_t colours[256][4];
    uint32_t viewModeFound;
    uint32_t viewMode;
    Picture *picture;
    // Copying a frame keeps this pointer, so every copy still leads to the frame in
    // ReadIlbmPicture.
    IlbmFrame *outermost;
};

IlbmFrame *FrameOf(IffReadContext *context) { return reinterpret_cast<IlbmFrame *>(context->clientFrame); }

// "BMHD", "CAMG" and "CMAP" into the frame; other chunks are passed over.
int32_t ReadProperty(IffReadContext *context, IlbmFrame *frame, int32_t id)
{
    if (id == kBmhd) {
        frame->headerFound = 1;
        return IffReadBytes(context, frame->header.bytes, sizeof frame->header.bytes);
    }
    if (id == kCamg) {
        uint8_t mode[4];
        frame->viewModeFound = 1;
        const int32_t code = IffReadBytes(context, mode, 4);
        frame->viewMode = Big32(mode);
        return code;
    }
    if (id == kCmap) {
        // Three bytes make one entry: a 48-byte chunk gives 16 colours, and a 1000-byte chunk is
        // cut from 333 to 256, the size of the table.
        const int count = context->chunkSize / 3 < 256 ? context->chunkSize / 3 : 256;
        uint8_t rgb[3];
        for (int i = 0; i < count; ++i) {
            const int32_t code = IffReadBytes(context, rgb, 3);
            if (code != IFF_OK)
                return code;
            frame->colours[i][0] = rgb[0];
            frame->colours[i][1] = rgb[1];
            frame->colours[i][2] = rgb[2];
            frame->colours[i][3] = 0;
        }
        // Set once all entries are in. A chunk shorter than 3 bytes leaves 0 here, which
        // ReadIlbmPicture treats like having no colour map.
        frame->colourCount = int16_t(count);
    }
    return IFF_OK;
}

// The body, row by row and plane by plane, through the scratch buffer:
// planes beyond the bitmap's depth (the mask) go to a scratch row.
int32_t DecodeIlbmBody(IffReadContext *context, PlanarBitmap *bitmap, const BitmapHeader &header, uint8_t *buffer,
                       int bufferSize)
{
    // With masking 1 each picture row carries one more plane row after the colour planes. It has
    // to be consumed as well, or the following rows would be read from the wrong place.
    const int sourcePlanes = header.Planes() + (header.Masking() == 1 ? 1 : 0);
    const int r = PlanarBytesPerRow(header.Width());
    const int p = PackedRowLimit(r);
    const int rows = header.Height() < bitmap->rows ? header.Height() : bitmap->rows;
    if (header.Compression() > 1 || bitmap->bytesPerRow != r || bufferSize < 2 * p || sourcePlanes > 32 + 1 ||
        header.Planes() > 32)
        return IFF_CLIENT_ERROR;
    // The first r bytes take the rows that are thrown away, the rest holds body bytes not yet
    // used. A width of 320 gives r = 40 and leaves 984 of 1024 bytes for data.
    uint8_t *scratch = buffer;
    uint8_t *data = buffer + r;
    const int dataSize = bufferSize - r;
    int held = 0;
    const uint8_t *next = data;
    for (int y = 0; y < rows; ++y)
        for (int k = 0; k < sourcePlanes; ++k) {
            // Refill: the unused tail moves to the front of the data area and the chunk tops it
            // up. `left` keeps the request inside the chunk; at its end `want` is 0 and the
            // remaining rows must come from what is held.
            if (held < p) {
                std::memmove(data, next, size_t(held));
                next = data;
                int32_t want = dataSize - held;
                const int32_t left = context->chunkSize - context->bytesSoFar;
                if (want > left)
                    want = left;
                const int32_t code = IffReadBytes(context, data + held, want);
                if (code != IFF_OK)
                    return code;
                held += want;
            }
            // Worked out afresh for each plane row, since UnpackByteRun1 gets the address of `to`
            // and may move it.
            uint8_t *to = k < bitmap->depth ? bitmap->planes[k] + size_t(y) * r : scratch;
            if (header.Compression() == 0) {
                if (held < r)
                    return IFF_BAD_FORM;
                std::memcpy(to, next, size_t(r));
                next += r;
                held -= r;
            } else {
                const uint8_t *from = next;
                if (UnpackByteRun1(&from, &to, held, r) != 0)
                    return IFF_BAD_FORM;
                held -= int(from - next);
                next = from;
            }
        }
    return IFF_OK;
}

// The fewest body bytes that can hold the picture: every plane row packs
// to at least 2 bytes for each 128 of its bytes.
int64_t SmallestBody(const BitmapHeader &header)
{
    // For 320 x 200 with 5 planes and no mask, r is 40 and there are 1000 plane rows: 40000 bytes
    // unpacked, or at least 2000 packed. The product is 64-bit because large sides with many
    // planes exceed 32 bits.
    const int r = PlanarBytesPerRow(header.Width());
    const int64_t planeRows = int64_t(header.Height()) * (header.Planes() + (header.Masking() == 1 ? 1 : 0));
    return planeRows * (header.Compression() == 0 ? r : 2 * ((r + 127) / 128));
}

int32_t ReadBody(IffReadContext *context, IlbmFrame &frame)
{
    // The header may also have come from a PROP, as the frame starts as a copy of the surrounding
    // one.
    if (!frame.headerFound)
        return IFF_BAD_FORM;
    const BitmapHeader &header = frame.header;
    Picture *picture = frame.picture;
    if (header.Planes() < 1 || header.Planes() > 32 || header.Width() < 1 || header.Width() > kPictureMaxSide ||
        header.Height() < 1 || header.Height() > kPictureMaxSide)
        return IFF_BAD_FORM;
    // A body too short for its rows is not made room for.
    if (context->chunkSize < SmallestBody(header))
        return IFF_BAD_FORM;
    // Must come before AllocPlanes, which overwrites the plane pointers without releasing a block
    // they may refer to.
    FreePlanes(&picture->bitmap);
    picture->width = int16_t(header.Width());
    picture->height = int16_t(header.Height());
    picture->depth = int16_t(header.Planes());
    if (!AllocPlanes(&picture->bitmap, header.Width(), header.Height(), header.Planes()))
        return IFF_CLIENT_ERROR;
    uint8_t scratch[kScratchBytes];
    const int32_t code = DecodeIlbmBody(context, &picture->bitmap, header, scratch, kScratchBytes);
    *frame.outermost = frame;
    // IFF_DONE ends the walk, so the first body decoded is the picture and later forms are not
    // read.
    return code != IFF_OK ? code : IFF_DONE;
}

int32_t IlbmReadForm(IffReadContext *context)
{
    IffReadContext group;
    // A form of another type is only searched for groups nested in it. Reaching its end is no
    // error, so the walk goes on after it; other codes, IFF_DONE among them, are handed up.
    if (context->subtype != uint32_t(kIlbm)) {
        int32_t code = IffOpenGroup(context, &group);
        if (code != IFF_OK)
            return code;
        do
            code = IffGetFormNestedHeader(&group);
        while (code >= 0);
        IffCloseGroup(&group);
        return code == IFF_END_OF_GROUP ? IFF_OK : code;
    }
    // Starts from the inherited properties; the form's own chunks then replace them in this copy
    // alone.
    IlbmFrame local = *FrameOf(context);
    int32_t code = IffOpenGroup(context, &group);
    if (code != IFF_OK)
        return code;
    group.clientFrame = &local.functions;
    while ((code = IffGetFormChunkHeader(&group)) >= 0) {
        // Properties must precede the body: ReadBody uses the frame as it stands, and its result
        // ends the loop.
        code = code == kBody ? ReadBody(&group, local) : ReadProperty(&group, &local, code);
        if (code != IFF_OK)
            break;
    }
    if (code == IFF_END_OF_GROUP)
        return IFF_BAD_FORM;  // a form without a body
    if (code == IFF_DONE)
        IffCloseGroup(&group);
    return code;
}

int32_t IlbmReadProp(IffReadContext *context)
{
    if (context->subtype != uint32_t(kIlbm))
        return IFF_OK;
    // Written in place, not into a copy, so that the forms read later from the same frame inherit
    // these properties.
    IlbmFrame *frame = FrameOf(context);
    IffReadContext group;
    int32_t code = IffOpenGroup(context, &group);
    if (code != IFF_OK)
        return code;
    while ((code = IffGetPropChunkHeader(&group)) >= 0)
        if ((code = ReadProperty(&group, frame, code)) != IFF_OK)
            break;
    IffCloseGroup(&group);
    return code == IFF_END_OF_GROUP ? IFF_OK : code;
}

int32_t IlbmReadList(IffReadContext *context)
{
    // One copy per list keeps its shared properties from reaching whatever follows the list.
    IlbmFrame copy = *FrameOf(context);
    return IffReadGroup(context, &copy.functions);
}

// ---- texels -----------------------------------------------------------------

int FetchPaletteTexel(uint8_t out[4], const Picture *p, int column, int row)
{
    const uint32_t c = ReadPlanarPixel(&p->bitmap, column, row);
    // The palette has 2^depth entries, so no pixel value can index past its end.
    std::memcpy(out, p->palette + size_t(c) * 4, 4);
    return int(c);
}

int FetchHalfBriteTexel(uint8_t out[4], const Picture *p, int column, int row)
{
    const uint32_t c = ReadPlanarPixel(&p->bitmap, column, row);
    // The low five bits choose the colour and bit 5 halves it: value 37 takes entry 5, and a
    // component of 255 becomes 127. The returned index is still 37.
    std::memcpy(out, p->palette + size_t(c & 0x1F) * 4, 4);
    if (c & 0x20)
        for (int i = 0; i < 3; ++i)
            out[i] = (out[i] >> 1) & 0x7F;
    return int(c);
}

int FetchDeepTexel(uint8_t out[4], const Picture *p, int column, int row)
{
    const size_t at = size_t(row) * p->bitmap.bytesPerRow + size_t(column >> 3);
    const int bit = 7 - (column & 7);
    out[0] = out[1] = out[2] = out[3] = 0;
    for (int c = 0; c < 3; ++c) {
        uint8_t *const *planes = p->colourPlanes[c];
        unsigned value = 0;
        for (int i = 0; i < p->planesPerColour; ++i)
            value |= unsigned((planes[i][at] >> bit) & 1) << i;
        // The weight stretches the value towards 8 bits: with 4 planes per colour it is 16, so 11
        // becomes 176 and the largest value, 15, becomes 240.
        out[c] = uint8_t(value * unsigned(p->weight));
    }
    return 1;
}

void SetPlaneSets(Picture *p, int planesPerColour)
{
    p->planesPerColour = int16_t(planesPerColour);
    p->shift = int16_t(8 - planesPerColour);
    p->weight = int16_t(1 << p->shift);
    // Red takes the lowest planes, then green, then blue. The pointers lead into the picture's own
    // plane table, so they are valid only while the picture stays at its address.
    for (int c = 0; c < 3; ++c)
        p->colourPlanes[c] = &p->bitmap.planes[c * planesPerColour];
}

// Hold-and-modify: the two highest planes say whether a pixel takes a
// palette colour or keeps the colour to its left with one component
// changed. The result is three plane sets of depth - 2 planes each.
bool ConvertHoldAndModify(Picture *p)
{
    const int depth = p->depth, d = depth - 2;
    // At depth 6, d is 4, high 0x20, low 0x10 and data 0x0F; at depth 8 they are 6, 0x80, 0x40 and
    // 0x3F.
    const uint32_t high = 0x80u >> (8 - depth), low = high >> 1, data = low - 1;
    PlanarBitmap source = p->bitmap;
    // `source` now owns the old block. Clearing the picture's pointers keeps a failed AllocPlanes
    // from leaving them behind, where ReadIlbm would free the same block a second time.
    InitPlanarBitmap(&p->bitmap, 0, p->width, p->height);
    if (!AllocPlanes(&p->bitmap, p->width, p->height, 3 * d)) {
        FreePlanes(&source);
        return false;
    }
    SetPlaneSets(p, d);
    uint8_t *palette = p->palette;
    // Palette components drop to d bits to match the values that modify them: at d = 4, 0xF0
    // becomes 15.
    for (int i = 0; i < p->paletteCount; ++i)
        for (int c = 0; c < 3; ++c)
            palette[4 * i + c] = uint8_t(palette[4 * i + c] >> (8 - d));
    for (int y = 0; y < p->height; ++y) {
        // Each row starts from palette entry 0, so a held colour does not carry over from the row
        // above.
        uint32_t r = palette[0], g = palette[1], b = palette[2];
        for (int x = 0; x < p->width; ++x) {
            const uint32_t c = ReadPlanarPixel(&source, x, y);
            const uint32_t value = c & data;
            switch (c & (high | low)) {
            case 0:
                r = palette[4 * value], g = palette[4 * value + 1], b = palette[4 * value + 2];
                break;
            default:
                if ((c & (high | low)) == low)
                    b = value;
                else if ((c & (high | low)) == high)
                    r = value;
                else
                    g = value;
            }
            // One pixel value carries all three components: with d = 4, red 15, green 2 and blue 5
            // give 15 + 32 + 1280 = 1327, spread over 12 planes. The picture's `depth` keeps the
            // source depth.
            WritePlanarPixel(&p->bitmap, x, y, r | g << d | b << (2 * d));
        }
    }
    FreePlanes(&source);
    FreePalette(p);
    p->fetch = FetchDeepTexel;
    return true;
}

bool ReadIlbmPicture(FILE *file, Picture *picture)
{
    IlbmFrame frame{};
    frame.functions = {IlbmReadList, IlbmReadProp, IlbmReadForm, IffReadCat};
    frame.picture = picture;
    frame.outermost = &frame;
    // Reaching the end of the file without a decoded body is a failure too, so only IFF_DONE
    // passes.
    if (IffReadFile(file, &frame.functions) != IFF_DONE) {
        SetErrorPos(kModule, __LINE__);
        return ShowError(2044);
    }
    picture->viewMode = frame.viewMode;
    if (frame.colourCount != 0) {
        // A colour map gives 2^depth entries; it cannot index deeper planes.
        if (picture->depth > 8) {
            SetErrorPos(kModule, __LINE__);
            return ShowError(2026);
        }
        if (!AllocPalette(picture, 1 << picture->depth))
            return false;
        // A map longer than the palette is cut: 32 colours for a picture of 4 planes fill only its
        // 16 entries.
        const int given = frame.colourCount < picture->paletteCount ? frame.colourCount : picture->paletteCount;
        std::memcpy(picture->palette, frame.colours, size_t(given) * 4);
    }
    const bool hires = frame.viewMode & VIEW_HIRES, lace = frame.viewMode & VIEW_LACE;
    // The ratio is pixel height to width: high resolution halves the width, interlace halves the
    // height, and together they cancel out.
    picture->pixelAspect = hires ? (lace ? 1.0 : 2.0) : (lace ? 0.5 : 1.0);
    return true;
}

bool ReadIlbmFetch(FILE *file, Picture *p, int mode)
{
    if (!ReadIlbmPicture(file, p))
        return false;
    // Tested before the view mode, so without a colour map the planes are taken as direct colour
    // even if the hold-and-modify bit is set.
    if (p->paletteCount == 0) {
        // From 27 planes on a colour would get 9 or more.
        if (p->depth > 26) {
            SetErrorPos(kModule, __LINE__);
            return ShowError(2026);
        }
        // 24 planes give 8 per colour; with 26 it is still 8, and the top two planes are not read.
        SetPlaneSets(p, p->depth / 3);
        p->fetch = FetchDeepTexel;
        return true;
    }
    if (!(p->viewMode & VIEW_HAM) || mode == LOAD_HAM_AS_INDICES) {
        p->fetch = (p->viewMode & VIEW_HALF_BRITE) ? FetchHalfBriteTexel : FetchPaletteTexel;
        return true;
    }
    // Two planes are control bits, so at least one more is needed to carry data.
    if (p->depth < 3) {
        SetErrorPos(kModule, __LINE__);
        return ShowError(2026);
    }
    return ConvertHoldAndModify(p);
}

}  // namespace

// A form of type ILBM, or a list or concatenation of ILBM forms (whose
// properties a list shares out).
int ProbeIlbm(FILE *file)
{
    uint8_t head[12];
    // Bytes 0 to 3 are the group's id, 4 to 7 its size, which is not looked at, and 8 to 11 its
    // type.
    if (!PeekStart(file, head, sizeof head) || std::memcmp(head + 8, "ILBM", 4) != 0)
        return 0;
    return std::memcmp(head, "FORM", 4) == 0 || std::memcmp(head, "LIST", 4) == 0 ||
                   std::memcmp(head, "CAT ", 4) == 0
               ? 1
               : 0;
}

int ReadIlbm(FILE *file, Picture *picture, int mode)
{
    if (ReadIlbmFetch(file, picture, mode))
        return 1;
    FreePalette(picture);
    FreePlanes(&picture->bitmap);
    return 0;
}
