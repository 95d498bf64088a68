// Image-mapped materials at render time (see image_map.h). A texel's centre
// lies at +0.5: a coordinate on a centre reads that texel alone, one on a
// texel's edge half of each neighbour. Every texel that cannot be read is
// the hit object's own colour.
#include "ren/trace/image_map.h"

#include "core/checked_alloc.h"
#include "model/material_instance.h"
#include "pictures/picture.h"
#include "ren/render_context.h"

#include <cmath>
#include <cstring>

namespace {

// Turns the hit's mapping coordinates into texels and the texels into colours, reflecting and
// transparent shares, holes and bump slopes. Coordinates pass through the texel addressing first,
// where a negative index means outside; FetchTexel then reads one texel, and the filtered fetch
// blends up to four of them. ShadeImageMap drives this once per evaluation, writing into the
// instance's properties and the colours the caller attached. BuildImagePyramid and
// FreeImagePyramid bracket that work by swapping the instance's picture pointer, whose real type
// depends on EVAL_PYRAMID.
constexpr const char *kModule = "ren\\imagemap";

// Coordinates this far out cannot be wrapped in 64 bits.
constexpr double kWrapLimit = 4611686018427387904.0;  // 2^62

// The flag alone tells which type the untyped picture pointer has. BuildImagePyramid does not set
// it, so it must be set once that call has answered 1 and before a texel is read.
const Picture *SourceOf(const MaterialInstance *instance)
{
    if (instance->props.evalFlags & EVAL_PYRAMID)
        return static_cast<const ImagePyramid *>(instance->picture)->source;
    return static_cast<const Picture *>(instance->picture);
}

void ObjectColour(const MaterialInstance *instance, uint8_t out[4])
{
    // Without an object colour all four bytes become zero, so out is defined either way.
    if (instance->objectColour)
        std::memcpy(out, instance->objectColour, 4);
    else
        std::memset(out, 0, 4);
}

// One axis of the texel addressing: size texels, repeated `repeat` times
// (0 or less: without limit) when `repeatOn`, every odd tile mirrored when
// `mirror`.
int TexelIndex(double x, int size, int repeat, bool repeatOn, bool mirror)
{
    // Only NaN differs from itself. This test and the range test must come before the cast, which
    // is undefined for values that do not fit in 64 bits.
    if (!(x == x))
        return -1;
    if (std::fabs(x) >= kWrapLimit)
        return (x > 0.0 && !repeatOn) ? -2 : -1;
    const auto t = static_cast<int64_t>(x);
    // The cast truncates toward zero, so a negative coordinate needs one step more: -0.25
    // truncates to 0 and becomes column -1, not a second column 0.
    const int64_t c = x >= 0.0 ? t : t - 1;
    // Tile 0 is settled here, before repeat and mirror are looked at, and is therefore never
    // mirrored.
    if (c >= 0 && c < size)
        return static_cast<int>(c);
    if (!repeatOn)
        return c >= size ? -2 : -1;
    // A floor modulo keeps the texel and the tile's parity for any
    // coordinate, to the left and upward as well.
    int64_t tile = c / size, index = c - tile * size;
    // Division truncates toward zero too. With size 4, c = -1 gives tile 0 and index -1, corrected
    // to index 3 of tile -1; that tile is odd, so mirroring turns index 3 into 0.
    if (index < 0) {
        index += size;
        --tile;
    }
    // A limited repeat counts tiles from the origin to the right or downward only; tiles before
    // the origin are outside.
    if (repeat > 0 && (tile >= repeat || tile < 0))
        return -1;
    if ((tile & 1) && mirror)
        return static_cast<int>(size - 1 - index);
    return static_cast<int>(index);
}

double Fraction(double x)
{
    // fmod keeps the sign of x, so -0.25 is lifted to 0.75, its position measured from the texel's
    // left or upper edge.
    double f = std::fmod(x, 1.0);
    if (f < 0.0)
        f += 1.0;
    return f;
}

// A texel that may be outside: the texel, or the object colour (0).
int TexelOrObject(const MaterialInstance *instance, int column, int row, uint8_t out[4])
{
    if (column < 0 || row < 0) {
        ObjectColour(instance, out);
        return 0;
    }
    return FetchTexel(instance, column, row, out);
}

// The horizontal step on one row: the centre texel into out, blended with
// its neighbour column. Answers the centre's result; *stop is set when a
// strict column ends the whole fetch. A centre column beside the picture is
// the object colour, still blended with the neighbour, so that the picture
// fades into the object at its side edges as it does at the others.
int HorizontalStep(const MaterialInstance *instance, int c, int n, int row, double tx, uint8_t out[4], bool *stop)
{
    // With strict columns, only a centre beside the picture sets *stop. A key-coloured centre
    // answers 0 without it, so the caller may still blend rows, and an unreadable neighbour leaves
    // the centre unblended.
    const bool strictColumns = instance->props.materialFlags & MATF_STRICT_COLUMNS;
    if (row < 0) {
        ObjectColour(instance, out);
        return 0;
    }
    int result = 0;
    if (c < 0) {
        ObjectColour(instance, out);
        if (strictColumns) {
            *stop = true;
            return 0;
        }
    } else {
        result = FetchTexel(instance, c, row, out);
        if (!result && strictColumns)
            return 0;
    }
    uint8_t neighbour[4];
    const int read = TexelOrObject(instance, n, row, neighbour);
    if (!read && strictColumns)
        return result;
    BlendTexel(out, neighbour, 1.0 - tx, tx);
    return result;
}

}  // namespace

int TexelColumn(const MaterialInstance *instance, double x)
{
    const uint16_t f = instance->props.materialFlags;
    return TexelIndex(x, instance->width, instance->repeatU, f & MATF_REPEAT_U, f & MATF_MIRROR_U);
}

int TexelRow(const MaterialInstance *instance, double y)
{
    const uint16_t f = instance->props.materialFlags;
    return TexelIndex(y, instance->height, instance->repeatV, f & MATF_REPEAT_V, f & MATF_MIRROR_V);
}

int FetchTexel(const MaterialInstance *instance, int column, int row, uint8_t out[4])
{
    const Picture *picture = SourceOf(instance);
    picture->fetch(out, picture, column, row);
    if (instance->props.evalFlags & EVAL_PYRAMID) {
        const auto *pyramid = static_cast<const ImagePyramid *>(instance->picture);
        // The footprint scaled by the extent gives the texels covered along the larger side. The
        // texel keeps a share of 1/f and the average takes the rest: with f = 4, average 100 and
        // texel 200, the result is (100 x 3 + 200) / 4 = 125.
        const double f = instance->context->relativeFootprint * pyramid->extent;
        if (f > 1.0) {
            const double share = 1.0 / f;
            for (int k = 0; k < 3; ++k)
                out[k] = static_cast<uint8_t>((pyramid->average[k] * (f - 1.0) + out[k]) * share);
        }
    }
    // The key is compared with the bytes as the averaging left them, and in R, G and B only.
    if ((instance->props.materialFlags & MATF_KEY_COLOUR) && std::memcmp(out, instance->keyColour, 3) == 0) {
        ObjectColour(instance, out);
        return 0;
    }
    return 1;
}

void BlendTexel(uint8_t dst[4], const uint8_t src[4], double a, double b)
{
    // Both weights are truncated, so weights that add up to 1 cannot push a byte past 255 but may
    // lose a step: 0.7 and 0.3 become 2867 and 1228, and two bytes of 255 blend to 254.
    const auto wa = static_cast<int32_t>(a * 4096.0), wb = static_cast<int32_t>(b * 4096.0);
    for (int k = 0; k < 3; ++k)
        dst[k] = static_cast<uint8_t>((wb * src[k] + wa * dst[k]) >> 12);
}

int FetchFilteredTexel(const MaterialInstance *instance, double x, double y, uint8_t out[4])
{
    const uint16_t flags = instance->props.materialFlags;
    const bool columns = flags & MATF_INTERPOLATE_U, rows = flags & MATF_INTERPOLATE_V;
    const int c = TexelColumn(instance, x), r = TexelRow(instance, y);
    if (!columns && !rows)
        return TexelOrObject(instance, c, r, out);

    // The neighbour lies on the side of the nearer edge, and its weight is the distance from the
    // texel's centre. At x = 5.75 column 5 counts 0.75 and column 6 counts 0.25; at 5.25 the
    // neighbour is column 4. Addressing x + 1 or x - 1, rather than c + 1 or c - 1, lets the
    // neighbour follow repeat and mirroring.
    const double fx = Fraction(x), fy = Fraction(y);
    const int n = fx >= 0.5 ? TexelColumn(instance, x + 1.0) : TexelColumn(instance, x - 1.0);
    const int m = fy >= 0.5 ? TexelRow(instance, y + 1.0) : TexelRow(instance, y - 1.0);
    const double tx = std::fabs(0.5 - fx), ty = std::fabs(0.5 - fy);
    const bool strictColumns = flags & MATF_STRICT_COLUMNS, strictRows = flags & MATF_STRICT_ROWS;
    uint8_t q[4];

    // Rows alone are interpolated here. A column beside the picture ends the fetch with the plain
    // object colour, whereas the horizontal step would still blend it.
    if (!columns) {
        if (c < 0) {
            ObjectColour(instance, out);
            return 0;
        }
        const int result = TexelOrObject(instance, c, r, out);
        if (!result && strictRows)
            return 0;
        if (!TexelOrObject(instance, c, m, q) && strictRows)
            return 0;
        BlendTexel(out, q, 1.0 - ty, ty);
        return result;
    }

    bool stop = false;
    // The centre row is finished in out first, the neighbour row in q next, and the two are
    // blended last. The answer stays that of the centre texel, whatever the other three were.
    const int result = HorizontalStep(instance, c, n, r, tx, out, &stop);
    if (stop)
        return 0;
    if (!rows || (result != 1 && strictRows))
        return result;
    if (m < 0) {
        if (strictRows)
            return result;
        ObjectColour(instance, q);
    } else {
        // The lower row's horizontal step from q, unless a strict column
        // sends it straight to the final blend.
        bool toFinal = false;
        if (c < 0) {
            ObjectColour(instance, q);
            toFinal = strictColumns;
        } else if (!FetchTexel(instance, c, m, q)) {
            if (strictRows)
                return result;
            toFinal = strictColumns;
        }
        if (!toFinal) {
            uint8_t neighbour[4];
            // An unread neighbour already holds the object colour, so it can be blended as it is
            // unless columns are strict.
            if (TexelOrObject(instance, n, m, neighbour) || !strictColumns)
                BlendTexel(q, neighbour, 1.0 - tx, tx);
        }
    }
    BlendTexel(out, q, 1.0 - ty, ty);
    return result;
}

int BumpGradient(const MaterialInstance *instance, double x, double y, double *bx, double *by)
{
    // Addressing all three positions separately makes the slopes continue across repeated and
    // mirrored tile edges.
    const int cols[3] = {TexelColumn(instance, x - 1.0), TexelColumn(instance, x), TexelColumn(instance, x + 1.0)};
    const int rows[3] = {TexelRow(instance, y - 1.0), TexelRow(instance, y), TexelRow(instance, y + 1.0)};
    const double fx = Fraction(x), fy = Fraction(y);
    // The red bytes of the neighbourhood; 0 outside and for key-coloured texels.
    double G[3][3];
    int centre = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            uint8_t texel[4];
            const int read = (cols[j] >= 0 && rows[i] >= 0) ? FetchTexel(instance, cols[j], rows[i], texel) : 0;
            G[i][j] = read ? texel[0] : 0.0;
            if (i == 1 && j == 1)
                centre = read;
        }
    enum { M, C, P };  // minus, centre, plus
    double V1, V2, H1, H2;
    // V1 and V2 are the red differences from the row above to the centre row and from there to the
    // row below, each interpolated between the two columns nearest x. H1 and H2 do the same across
    // columns. The weights u and w add up to 1, so a picture rising by 10 per column gives a bx of
    // 10 times the bump scale at any position inside.
    if (fx < 0.5) {
        const double u = fx + 0.5, w = 0.5 - fx;
        V1 = u * (G[C][C] - G[M][C]) + w * (G[C][M] - G[M][M]);
        V2 = u * (G[P][C] - G[C][C]) + w * (G[P][M] - G[C][M]);
    } else {
        const double u = fx - 0.5, w = 1.5 - fx;
        V1 = u * (G[C][P] - G[M][P]) + w * (G[C][C] - G[M][C]);
        V2 = u * (G[P][P] - G[C][P]) + w * (G[P][C] - G[C][C]);
    }
    if (fy < 0.5) {
        const double u = fy + 0.5, w = 0.5 - fy;
        H1 = u * (G[C][C] - G[C][M]) + w * (G[M][C] - G[M][M]);
        H2 = u * (G[C][P] - G[C][C]) + w * (G[M][P] - G[M][C]);
    } else {
        const double u = fy - 0.5, w = 1.5 - fy;
        H1 = u * (G[P][C] - G[P][M]) + w * (G[C][C] - G[C][M]);
        H2 = u * (G[P][P] - G[P][C]) + w * (G[C][P] - G[C][C]);
    }
    *by = ((1.0 - fy) * V1 + fy * V2) * instance->bumpScale;
    *bx = ((1.0 - fx) * H1 + fx * H2) * instance->bumpScale;
    return centre;
}

int32_t ShadeImageMap(MaterialInstance *instance)
{
    RenderContext *context = instance->context;
    const double x = *context->varX, y = *context->varY;
    const uint16_t uses = instance->mapFlags;
    uint8_t *colour = instance->colours->colour[0];
    // -1 means no texel has been fetched yet. Later steps overwrite it, so the hole and mapping
    // tests below use the latest fetch and read a texel themselves only if there was none.
    int a = -1;
    if (uses & MAPF_BUMP)
        a = BumpGradient(instance, x, y, context->varBx, context->varBy);
    if (uses & MAPF_COLOUR)
        a = FetchFilteredTexel(instance, x, y, colour);
    else
        ObjectColour(instance, colour);
    uint8_t texel[4];
    if (uses & MAPF_FILTER) {
        a = FetchFilteredTexel(instance, x, y, texel);
        // A texel that was not read leaves the colour unfiltered. Otherwise 255 keeps a channel
        // unchanged, and 200 filtered by 128 gives 100.
        if (a != 0)
            for (int k = 0; k < 3; ++k)
                colour[k] = static_cast<uint8_t>(colour[k] * texel[k] / 255);
    }
    if (uses & (MAPF_BRIGHT | MAPF_CLEAR)) {
        a = FetchFilteredTexel(instance, x, y, texel);
        SurfaceProperties &p = instance->props;
        if (uses & MAPF_BRIGHT) {
            p.bright = texel[2];
            p.notBright = 255 - p.bright;
        }
        if (uses & MAPF_CLEAR) {
            p.clear = texel[1];
            p.notClear = 255 - p.clear;
        }
        // The products are recomputed even if only one share came from the texel. Taking
        // brightClear and brightSolid as differences keeps the sums exact: with bright 100 and
        // clear 200, litClear is 121, brightClear 79 and brightSolid 21, so 121 + 79 = 200 and 79
        // + 21 = 100.
        p.litClear = (p.notBright * p.clear) >> 8;
        p.brightClear = p.clear - p.litClear;
        p.brightSolid = p.bright - p.brightClear;
        p.litSolid = (p.notClear * p.notBright) >> 8;
    }
    if (uses & MAPF_HOLE) {
        if (a < 0)
            a = FetchFilteredTexel(instance, x, y, texel);
        // The negative answer makes BlendMaterialLayers give up the whole surface, while the 0
        // below only passes on to the next layer. The hole test must therefore come first.
        if (a == 0)
            return -1;
    }
    if (instance->props.materialFlags & MATF_NEEDS_MAPPING) {
        if (a < 0)
            a = FetchFilteredTexel(instance, x, y, texel);
        if (a == 0)
            return 0;
    }
    std::memcpy(instance->colours->colour[1], colour, 4);
    std::memcpy(instance->colours->colour[2], colour, 4);
    return instance->coverage;
}

int BuildImagePyramid(MaterialInstance *instance)
{
    auto *picture = static_cast<Picture *>(instance->picture);
    // The instance must still hold its plain picture here, as the pointer is read as a Picture
    // without looking at the flag.
    if (!picture || (picture->width == 1 && picture->height == 1))
        return 0;
    auto *pyramid = static_cast<ImagePyramid *>(CheckedAlloc(kModule, __LINE__, sizeof(ImagePyramid), 1));
    // A failed allocation leaves the instance untouched, so it goes on reading the picture
    // directly.
    if (!pyramid)
        return 0;
    pyramid->source = picture;
    PictureAverageColour(picture, pyramid->average);
    // Repeats of 1 or less count as one tile. A 256 x 128 picture repeated 3 by 8 times measures
    // 768 by 1024, giving an extent of 1024.
    const double w = static_cast<double>(instance->repeatU > 1 ? instance->repeatU : 1) * picture->width;
    const double h = static_cast<double>(instance->repeatV > 1 ? instance->repeatV : 1) * picture->height;
    pyramid->extent = w > h ? w : h;
    instance->picture = pyramid;
    return 1;
}

void FreeImagePyramid(MaterialInstance *instance)
{
    if (!(instance->props.materialFlags & MATF_PYRAMID) || !(instance->props.evalFlags & EVAL_PYRAMID))
        return;
    auto *pyramid = static_cast<ImagePyramid *>(instance->picture);
    instance->picture = pyramid->source;
    instance->props.evalFlags = static_cast<uint16_t>(instance->props.evalFlags & ~EVAL_PYRAMID);
    VnFree(kModule, __LINE__, pyramid, sizeof(ImagePyramid));
}
