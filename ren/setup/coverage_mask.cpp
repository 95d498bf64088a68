// Coverage masks: the mask record, the partial-byte table, the convex
// polygon fill and the word-wise bit operations.
#include "ren/setup/coverage_mask.h"

#include <cstring>

namespace {

// Entry 8 * k + j holds a run of k + 1 set bits starting at bit j, cut off at the end of the byte:
// entry 8 * 2 + 3 is 0x38, entry 8 * 7 + 3 is 0xF8.
uint8_t g_partial[64];
bool g_tablesReady = false;

void InitBitTables()
{
    for (int k = 0; k < 8; ++k)
        for (int j = 0; j < 8; ++j)
            g_partial[8 * k + j] = static_cast<uint8_t>((((1u << (k + 1)) - 1u) << j) & 0xFFu);
    g_tablesReady = true;
}

// Sets the cells x0..x1 (inclusive) of one row.
void FillSpan(uint8_t *row, int x0, int x1)
{
    // Cell x is bit x & 7 of byte x >> 3, low bit first. Cells 5..18 reach bytes 0 to 2: the first
    // gets 0xE0 ORed in, the second becomes 0xFF, the last gets 0x07 ORed in.
    const int b0 = x0 >> 3, b1 = x1 >> 3;
    if (b0 == b1) {
        row[b0] |= g_partial[8 * (x1 - x0) + (x0 & 7)];
        return;
    }
    row[b0] |= g_partial[8 * (7 - (x0 & 7)) + (x0 & 7)];
    for (int b = b0 + 1; b < b1; ++b)
        row[b] = 0xFF;
    row[b1] |= g_partial[8 * (x1 & 7)];
}

}  // namespace

void InitCoverageMask(CoverageMask *mask, int planes, int width, int height)
{
    if (!g_tablesReady)
        InitBitTables();
    mask->planes = planes;
    mask->width = width;
    mask->height = height;
    // Rows are padded to whole 16-bit units: a width of 20 becomes 32 bits, so 4 bytes.
    mask->rowBytes = ((width + 15) & ~15) / 8;
    mask->buffer = nullptr;
}

int PolygonYRange(const uint8_t *v, int n, int *minY, int *maxY, int *minX, int *maxX)
{
    int top = 0;
    *minY = *maxY = v[1];
    *minX = *maxX = v[0];
    for (int i = 1; i < n; ++i) {
        const int x = v[2 * i], y = v[2 * i + 1];
        // The strict comparison keeps the earliest vertex when several share the least y.
        if (y < *minY) {
            *minY = y;
            top = i;
        }
        if (y > *maxY)
            *maxY = y;
        if (x < *minX)
            *minX = x;
        if (x > *maxX)
            *maxX = x;
    }
    return top;
}

// Fills the rows from..to-1 of the polygon into the rows of `base`, whose
// first row is grid row `from`.
void FillPolygonRows(const CoverageMask *mask, uint8_t *base, int n, const uint8_t *v, int from, int to)
{
    if (!g_tablesReady)
        InitBitTables();
    int minY, maxY, minX, maxX;
    PolygonYRange(v, n, &minY, &maxY, &minX, &maxX);
    const int first = minY > from ? minY : from, last = maxY < to - 1 ? maxY : to - 1;
    // Each row gets one span from its leftmost to its rightmost edge point, so a notch in a
    // non-convex outline is filled too.
    for (int y = first; y <= last; ++y) {
        // The row's extent over every edge that reaches it, rounded outward
        // so that the span holds every cell the polygon touches.
        int lo = mask->width, hi = -1;
        for (int i = 0; i < n; ++i) {
            const int ax = v[2 * i], ay = v[2 * i + 1];
            const int bx = v[2 * ((i + 1) % n)], by = v[2 * ((i + 1) % n) + 1];
            if (y < (ay < by ? ay : by) || y > (ay > by ? ay : by))
                continue;
            int x0, x1;
            // A level edge adds its whole length to the row; it also has to be kept away from the
            // division by by - ay.
            if (ay == by) {
                x0 = ax < bx ? ax : bx;
                x1 = ax > bx ? ax : bx;
            } else {
                const int num = (bx - ax) * (y - ay), den = by - ay;
                const int q = num / den, r = num % den;
                // Integer division truncates toward zero, so a negative quotient with a remainder
                // is lowered by one to get the floor. For the edge (5,0)-(0,3) at y = 1, -5 / 3
                // gives q = -1 and floorQ = -2, hence cells 3 and 4 around the exact 3.33.
                const int floorQ = (r != 0 && ((r < 0) != (den < 0))) ? q - 1 : q;
                x0 = ax + floorQ;
                x1 = ax + (r != 0 ? floorQ + 1 : floorQ);
            }
            lo = x0 < lo ? x0 : lo;
            hi = x1 > hi ? x1 : hi;
        }
        if (lo < minX)
            lo = minX;
        if (hi > maxX)
            hi = maxX;
        if (lo <= hi)
            FillSpan(base + static_cast<size_t>(y - from) * mask->rowBytes, lo, hi);
    }
}

int FillCoveragePolygon(CoverageMask *mask, int n, const uint8_t *vertices)
{
    if (n <= 0)
        return 1;
    int minY, maxY, minX, maxX;
    PolygonYRange(vertices, n, &minY, &maxY, &minX, &maxX);
    // Vertices are unsigned, so only the upper limits need a test. It precedes the vertex count
    // test, so even a single point outside the grid covers the whole mask.
    if (maxX >= mask->width || maxY >= mask->height) {
        std::memset(mask->buffer, 0xFF, static_cast<size_t>(mask->rowBytes) * mask->height);
        return 0;
    }
    if (n < 3)
        return 1;
    FillPolygonRows(mask, mask->buffer, n, vertices, 0, mask->height);
    return 1;
}

// The target comes first here, but second in BitsOr and BitsAnd. The two ranges must not overlap.
void BitsCopy(uint8_t *target, const uint8_t *source, size_t n) { std::memcpy(target, source, n); }

void BitsOr(const uint8_t *source, uint8_t *target, size_t n)
{
    size_t i = 0;
    // Going through memcpy lets both pointers have any alignment; the bytes left after the last
    // full word are handled one by one.
    for (; i + 8 <= n; i += 8) {
        uint64_t a, b;
        std::memcpy(&a, source + i, 8);
        std::memcpy(&b, target + i, 8);
        b |= a;
        std::memcpy(target + i, &b, 8);
    }
    for (; i < n; ++i)
        target[i] |= source[i];
}

void BitsAnd(const uint8_t *source, uint8_t *target, size_t n)
{
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t a, b;
        std::memcpy(&a, source + i, 8);
        std::memcpy(&b, target + i, 8);
        b &= a;
        std::memcpy(target + i, &b, 8);
    }
    for (; i < n; ++i)
        target[i] &= source[i];
}
