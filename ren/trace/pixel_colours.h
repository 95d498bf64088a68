// Small colour helpers shared by the picture loop, the pixel samplers and
// the anti-aliasing: the colour test against the anti-aliasing threshold,
// the current background colour and the upper-row samples, both kept as
// four bytes R, G, B, A in a 32-bit cell of the RenderContext.
#ifndef VORN_REN_TRACE_PIXEL_COLOURS_H
#define VORN_REN_TRACE_PIXEL_COLOURS_H

#include "pictures/ren_out.h"
#include "ren/render_context.h"
#include "ren/trace_types.h"

#include <cstring>

// Indexes of RenderContext::visibleBounds.
enum : int { VIS_FIRST_COLUMN = 0, VIS_LAST_COLUMN = 1, VIS_FIRST_ROW = 2, VIS_LAST_ROW = 3 };

// Levels of the halving tables; an edge search never goes deeper.
constexpr int kHalvingLevels = 8;

// Two colours differ when any of R, G, B, A differs by more than the
// threshold.
inline bool ColoursDiffer(const PixelColour &a, const PixelColour &b, int threshold)
{
    for (int i = 0; i < 4; ++i) {
        const int d = a.c[i] - b.c[i];
        if (d > threshold || -d > threshold)
            return true;
    }
    return false;
}

inline PixelColour CurrentBackground(const RenderContext *context)
{
    PixelColour p;
    std::memcpy(p.c, &context->backgroundColour, 4);
    return p;
}

inline void SetCurrentBackground(RenderContext *context, const PixelColour &p)
{
    std::memcpy(&context->backgroundColour, p.c, 4);
}

// Upper-row samples, column -1 included.
inline PixelColour UpperSample(const RenderContext *context, int column)
{
    PixelColour p;
    std::memcpy(p.c, &context->upperSamples[column], 4);
    return p;
}

inline void SetUpperSample(RenderContext *context, int column, const PixelColour &p)
{
    std::memcpy(&context->upperSamples[column], p.c, 4);
}

inline PixelColour PixelRecordColour(const RenOutPixel &pixel)
{
    return PixelColour{{pixel.red, pixel.green, pixel.blue, pixel.alpha}};
}

inline void SetPixelRecordColour(RenOutPixel &pixel, const PixelColour &p)
{
    pixel.red = p.c[0];
    pixel.green = p.c[1];
    pixel.blue = p.c[2];
    pixel.alpha = p.c[3];
}

#endif
