// The M_ words: each builds one modification request from its parameters
// and applies the handler of its method to every object below them on the
// stack, down to the 0 that ends the object list.
#include "vnl/words_modify.h"

#include "model/mod_record.h"
#include "model/obj_props.h"
#include "vnl/stack_readers.h"
#include "vnl/vnl_internal.h"

#include <cstring>

void VnlModifyStackObjects(VnlContext *c, ModRecord *request, ModHandler handler)
{
    ObjProps props{};
    props.flags = kPropCentre | kPropAxes;
    request->props = &props;
    const bool fill = request->method == MOD_MOVE_COG || (request->flags & (MODF_PROPS_CENTRE | MODF_RIGID | MODF_FILL_PROPS)) ||
                      (request->method >= MOD_FIELD_FIRST && request->method <= 49);
    for (;;) {
        ObjectNode *object = VnlPopObject(c);
        if (!object)
            break;
        // Without a handler (already reported) the list is still taken off
        // the stack and nothing changes.
        if (!handler)
            continue;
        if (fill) {
            props = ObjProps{};
            props.flags = kPropCentre | kPropAxes;
            ObjGetProps(&props, object);
        }
        if (!VisitObject(handler, object, request)) {
            request->props = nullptr;
            VnlError(c, 2102);
        }
    }
    request->props = nullptr;
}

namespace {

// A cleared request of the method with the popped flags word.
ModRecord Request(VnlContext *c, int32_t method)
{
    ModRecord r{};
    r.flags = static_cast<uint32_t>(VnlPopInt(c));
    r.method = method;
    return r;
}

void Apply(VnlContext *c, ModRecord &r) { VnlModifyStackObjects(c, &r, GetModifyHandler(&r)); }

V3 Scaled(const V3 &a, double k) { return {a.x * k, a.y * k, a.z * k}; }

// centre a1 a2 a3 k1 k2 k3 [radius]: vec4..vec6 are the scaled axes.
void Stretch(VnlContext *c, int32_t method, bool falloff)
{
    ModRecord r = Request(c, method);
    if (falloff)
        r.geo.radius = VnlPopFloat(c);
    const double k3 = VnlPopFloat(c), k2 = VnlPopFloat(c), k1 = VnlPopFloat(c);
    r.geo.vec3 = VnlPopVector(c);
    r.geo.vec2 = VnlPopVector(c);
    r.geo.vec1 = VnlPopVector(c);
    r.centre = VnlPopVector(c);
    r.geo.vec4 = Scaled(r.geo.vec1, k1);
    r.geo.vec5 = Scaled(r.geo.vec2, k2);
    r.geo.vec6 = Scaled(r.geo.vec3, k3);
    Apply(c, r);
}

void Rotate(VnlContext *c, int32_t method, bool falloff)
{
    ModRecord r = Request(c, method);
    r.geo.vec3 = VnlPopVector(c);
    r.geo.vec2 = VnlPopVector(c);
    r.geo.vec1 = VnlPopVector(c);
    r.centre = VnlPopVector(c);
    if (falloff)
        r.geo.vec4.x = VnlPopFloat(c);
    Apply(c, r);
}
}  // namespace

void VnlMMoveWord(VnlContext *c)
{
    ModRecord r = Request(c, MOD_MOVE);
    r.geo.vec1 = VnlPopVector(c);
    Apply(c, r);
}

void VnlMMoveCogWord(VnlContext *c)
{
    ModRecord r = Request(c, MOD_MOVE_COG);
    r.geo.vec1 = VnlPopVector(c);
    Apply(c, r);
}

void VnlMNlMoveWord(VnlContext *c)
{
    ModRecord r = Request(c, MOD_FALLOFF_MOVE);
    r.geo.vec2.x = VnlPopFloat(c);
    r.geo.vec1 = VnlPopVector(c);
    Apply(c, r);
}

void VnlMSize3DWord(VnlContext *c)
{
    ModRecord r = Request(c, MOD_SIZE3D);
    r.geo.vec1.x = VnlPopFloat(c);
    r.centre = VnlPopVector(c);
    Apply(c, r);
}

void VnlMNlSizeWord(VnlContext *c)
{
    ModRecord r = Request(c, MOD_FALLOFF_SIZE);
    r.geo.vec1.y = VnlPopFloat(c);
    r.geo.vec1.x = VnlPopFloat(c);
    r.centre = VnlPopVector(c);
    Apply(c, r);
}

void VnlMStretchWord(VnlContext *c) { Stretch(c, MOD_STRETCH, false); }
void VnlMNlStretchWord(VnlContext *c) { Stretch(c, MOD_FALLOFF_STRETCH, true); }

void VnlMSize2DWord(VnlContext *c)
{
    ModRecord r = Request(c, MOD_SIZE2D);
    const double k2 = VnlPopFloat(c), k1 = VnlPopFloat(c);
    r.geo.vec2 = VnlPopVector(c);
    r.geo.vec1 = VnlPopVector(c);
    r.centre = VnlPopVector(c);
    r.geo.vec4 = Scaled(r.geo.vec1, k1);
    r.geo.vec5 = Scaled(r.geo.vec2, k2);
    Apply(c, r);
}

void VnlMExtendWord(VnlContext *c)
{
    ModRecord r = Request(c, MOD_EXTEND);
    const double k = VnlPopFloat(c);
    r.geo.vec1 = VnlPopVector(c);
    r.centre = VnlPopVector(c);
    r.geo.vec4 = Scaled(r.geo.vec1, k);
    Apply(c, r);
}

void VnlMShearWord(VnlContext *c)
{
    ModRecord r = Request(c, MOD_SHEAR);
    r.geo.vec3.x = VnlPopFloat(c);
    r.geo.vec1 = VnlPopVector(c);  // n, the shear direction
    r.geo.vec2 = VnlPopVector(c);  // m, the measure direction
    r.centre = VnlPopVector(c);
    Apply(c, r);
}

void VnlMMirrorWord(VnlContext *c)
{
    ModRecord r = Request(c, MOD_MIRROR);
    r.geo.vec1 = VnlPopVector(c);
    r.centre = VnlPopVector(c);
    Apply(c, r);
}

void VnlMRotateWord(VnlContext *c) { Rotate(c, MOD_ROTATE, false); }
void VnlMNlRotateWord(VnlContext *c) { Rotate(c, MOD_FALLOFF_ROTATE, true); }

void VnlMBendWord(VnlContext *c)
{
    ModRecord r{};
    r.flags = static_cast<uint32_t>(VnlPopInt(c));
    r.method = static_cast<int32_t>(VnlPopInt(c));
    r.geo.vec3.z = VnlPopFloat(c);
    r.geo.vec3.y = VnlPopFloat(c);
    r.geo.vec3.x = VnlPopFloat(c);
    r.geo.vec2 = VnlPopVector(c);
    r.geo.vec1 = VnlPopVector(c);
    r.centre = VnlPopVector(c);
    // The split reads the template's tag list, which lies over the vectors:
    // a number from the script is never taken for a list.
    if (r.method == MOD_SPLIT_ROWS)
        r.templ.tags = nullptr;
    Apply(c, r);
}

void VnlMColorWord(VnlContext *c)
{
    ModRecord r = Request(c, MOD_COLOUR);
    VnlPopInt(c);  // kept for older scripts; it has no effect
    uint8_t rgba[4];
    VnlPopColor(c, rgba);
    r.templ.r = rgba[0];
    r.templ.g = rgba[1];
    r.templ.b = rgba[2];
    r.templ.a = rgba[3];
    Apply(c, r);
}

void VnlMAlphaWord(VnlContext *c)
{
    ModRecord r = Request(c, MOD_ALPHA);
    r.templ.a = static_cast<uint8_t>(VnlPopInt(c) & 0xff);
    Apply(c, r);
}

void VnlMNameWord(VnlContext *c)
{
    ModRecord r = Request(c, MOD_NAME);
    const char *name = VnlPopText(c);
    std::strncpy(r.templ.name, name, sizeof r.templ.name - 1);
    Apply(c, r);
}

void VnlMAttribWord(VnlContext *c)
{
    ModRecord r = Request(c, MOD_ATTRIBUTES);
    r.templ.word = static_cast<uint32_t>(VnlPopInt(c));
    r.templ.flags = static_cast<uint32_t>(VnlPopInt(c));
    Apply(c, r);
}
