// Control-value pages of materials: three values a page, each converted to
// its field when set (percents rounded and clamped to 0..100, colours to
// 0..255, "bump" rounded, repeat counts truncated, doubles as given).
#include "model/material_parts.h"

#include <cmath>
#include <cstdint>

namespace {

// Rounds half away from zero into the range; NaN gives the low end.
int16_t RoundClamped(double v, double lo, double hi)
{
    // Written as a negated test because every comparison with NaN is false: NaN takes this branch,
    // where a plain v < lo would let it through to the cast.
    if (!(v >= lo))
        return static_cast<int16_t>(lo);
    if (v > hi)
        return static_cast<int16_t>(hi);
    // Both bounds are whole numbers, so rounding cannot leave the range again: with 0 to 100, 99.6
    // gives 100 and 0.4 gives 0.
    return static_cast<int16_t>(std::round(v));
}

// Rounded fields without a clamp of their own still stay inside an i16.
int16_t RoundToI16(double v)
{
    // NaN ends up as -32768 here, not as 0.
    return RoundClamped(std::round(v), INT16_MIN, INT16_MAX);
}

int16_t TruncToI16(double v)
{
    // The fraction goes first, so the rounding inside finds a whole number and keeps it: 2.9 gives
    // 2, -2.9 gives -2.
    return RoundClamped(std::trunc(v), INT16_MIN, INT16_MAX);
}

int16_t Percent(double v) { return RoundClamped(v, 0, 100); }
uint8_t ColourByte(double v) { return static_cast<uint8_t>(RoundClamped(v, 0, 255)); }

}  // namespace

// Component order must match MaterialSetPage case by case. An unknown page leaves *v untouched.
bool MaterialGetPage(const Material *m, int page, V3 *v)
{
    switch (page) {
    case 0: *v = {double(m->spec), double(m->sbri), double(m->bril)}; return true;
    case 1: *v = {double(m->tran), double(m->turb), double(m->refr)}; return true;
    case 2: *v = {m->splu, double(m->effc), double(m->reserved1)}; return true;
    case 3: *v = {double(m->roug), m->splv, m->splw}; return true;
    case 4: *v = {m->splh, double(m->frex), double(m->frey)}; return true;
    case 5: *v = {double(m->colour[0]), double(m->colour[1]), double(m->colour[2])}; return true;
    case 6: *v = {double(m->bump), double(m->dith), double(m->tbsa)}; return true;
    default: return false;
    }
}

// A page is stored whole, so changing one value means passing the current other two, as
// MaterialGetPage delivers them. Even an unchanged write clamps: an effc of 200 becomes 100.
bool MaterialSetPage(Material *m, int page, const V3 &v)
{
    switch (page) {
    case 0: m->spec = Percent(v.x); m->sbri = Percent(v.y); m->bril = Percent(v.z); return true;
    case 1: m->tran = Percent(v.x); m->turb = Percent(v.y); m->refr = Percent(v.z); return true;
    case 2: m->splu = v.x; m->effc = Percent(v.y); m->reserved1 = Percent(v.z); return true;
    case 3: m->roug = Percent(v.x); m->splv = v.y; m->splw = v.z; return true;
    case 4: m->splh = v.x; m->frex = TruncToI16(v.y); m->frey = TruncToI16(v.z); return true;
    case 5:
        // The fourth colour byte is on no page and keeps its value.
        m->colour[0] = ColourByte(v.x);
        m->colour[1] = ColourByte(v.y);
        m->colour[2] = ColourByte(v.z);
        return true;
    // Bump may be negative, hence no percent clamp: SetSurfaceProperties keeps its sign, turning
    // -50 into a scale of -0.25 * 0.25 = -0.0625.
    case 6: m->bump = RoundToI16(v.x); m->dith = Percent(v.y); m->tbsa = Percent(v.z); return true;
    default: return false;
    }
}

// Numbering continues after MaterialGetPage's last page, so no page number is answered by both.
bool ExtMatGetPage(const ExtMat *m, int page, V3 *v)
{
    const MaterialChannel *c = m->channel;
    switch (page) {
    case 7: *v = {c[CH_SCO].a, c[CH_SCO].b, c[CH_MAP].a}; return true;
    case 8: *v = {c[CH_MAP].b, c[CH_BMP].a, c[CH_BMP].b}; return true;
    case 9: *v = {c[CH_COL].a, c[CH_COL].b, c[CH_IND].a}; return true;
    // Five channels with two values each make ten, which leaves one for the last page; the zeros
    // are filler that ExtMatSetPage ignores.
    case 10: *v = {c[CH_IND].b, 0, 0}; return true;
    default: return false;
    }
}

bool ExtMatSetPage(ExtMat *m, int page, const V3 &v)
{
    MaterialChannel *c = m->channel;
    switch (page) {
    case 7: c[CH_SCO].a = v.x; c[CH_SCO].b = v.y; c[CH_MAP].a = v.z; return true;
    case 8: c[CH_MAP].b = v.x; c[CH_BMP].a = v.y; c[CH_BMP].b = v.z; return true;
    case 9: c[CH_COL].a = v.x; c[CH_COL].b = v.y; c[CH_IND].a = v.z; return true;
    case 10: c[CH_IND].b = v.x; return true;
    default: return false;
    }
}
