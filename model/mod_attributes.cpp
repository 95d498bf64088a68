// The attribute modifications: colour, alpha, name, and the flag word with
// the kind of a level. They read the request's template and never fail.
#include "model/mod_record.h"

#include "model/description.h"
#include "model/object_node.h"

#include <cstring>

namespace {

// The user's part of the flag word; the top six bits are the engine's own.
constexpr uint32_t kUserFlags = 0x3ffffff;

TrisetDsc *TrisetOf(ObjectNode *object)
{
    if (TypeOf(object) != ObjectType::Triset || !object->prim)
        return nullptr;
    return static_cast<TrisetDsc *>(object->prim->dsc);
}

bool IsLevelKind(uint32_t type)
{
    return type == TypeId(ObjectType::IntersectionLevel) || type == TypeId(ObjectType::UnionLevel);
}

}  // namespace

int ModColour(ObjectNode *object, ModRecord *request)
{
    if (!object->prim)
        return 1;
    const ObjTemplate &t = request->templ;
    PrimRecord *prim = object->prim;
    prim->r = t.r, prim->g = t.g, prim->b = t.b, prim->a = t.a;
    if (TrisetDsc *set = TrisetOf(object)) {
        for (int i = 0; set->tris && i < set->ntri; ++i) {
            Triangle &tri = set->tris[i];
            tri.r = t.r, tri.g = t.g, tri.b = t.b, tri.a = t.a;
        }
    }
    return 1;
}

int ModAlpha(ObjectNode *object, ModRecord *request)
{
    if (!object->prim)
        return 1;
    object->prim->a = request->templ.a;
    if (TrisetDsc *set = TrisetOf(object)) {
        for (int i = 0; set->tris && i < set->ntri; ++i)
            set->tris[i].a = request->templ.a;
    }
    return 1;
}

int ModName(ObjectNode *object, ModRecord *request)
{
    const char *name = request->templ.name;
    std::memset(object->name, 0, sizeof object->name);
    std::memcpy(object->name, name, strnlen(name, sizeof object->name - 1));
    return 1;
}

int ModAttributes(ObjectNode *object, ModRecord *request)
{
    const uint32_t kind = request->templ.word;
    if (IsLevelKind(object->type) && IsLevelKind(kind) && kind != object->type)
        object->type = static_cast<uint16_t>(kind);
    object->flag = (request->templ.flags & kUserFlags) | (object->flag & ~kUserFlags);
    return 1;
}
