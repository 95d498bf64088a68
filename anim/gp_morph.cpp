// The morph of an object and its subtree from the keys: for each object,
// in this order, its material values, its colour, its control points and
// its tag values, each blended from the matching objects below the keys.
// The path of child indices says where the object lies below the top
// object, so that the same place is found below each key.
#include "anim/gp_keys.h"

#include "anim/gp_control_points.h"
#include "anim/gp_error.h"
#include "core/error.h"
#include "model/description.h"
#include "model/material.h"
#include "model/message_id.h"
#include "model/object_tree.h"
#include "platform/vorn/vorn.h"

#include <cmath>
#include <cstdint>

namespace {

// Walks an object's subtree depth first and replaces its values by blends of the corresponding
// values below the keys. GpMorphTree handles the object itself and then its children, which come
// back to GpMorphTree one level deeper. One path and one KeyInterp serve the whole walk: the path
// is rewritten on the way, and the record's object type, counts and value slots are refilled
// before each blend. The key set-up must therefore have filled the record's keys, times and s
// beforehand.
constexpr uint32_t kTagSmat = TagId("SMAT");

intptr_t Arg(KeyInterp *record) { return reinterpret_cast<intptr_t>(&record->control); }

int Refused()
{
    SetErrorPos(__FILE__, __LINE__);
    return ShowError(2060);
}

// Messages 15 and 16 around a blend of each control value the class counts.
int MorphByClass(void *receiver, ObjectNode *node, const int16_t *path, int depth, KeyInterp *r,
                 int (*fetch)(ObjectNode *, int, const int16_t *, int, KeyInterp *))
{
    // The count comes from the MSG_COUNT_CONTROLS message that the caller has just sent with the
    // same record.
    for (int k = 0; k < r->control.count; ++k) {
        r->control.index = k;
        if (!fetch(node, k, path, depth, r))
            return 0;
        GpBlendPoints(&r->control.value, r->s, r);
        // Set again because fetch was given the whole record, index included, and the message must
        // name control k.
        r->control.index = k;
        VnSendMsg(receiver, MSG_SET_CONTROL, Arg(r));
    }
    return 1;
}

int FetchMaterial(ObjectNode *node, int, const int16_t *path, int depth, KeyInterp *r)
{
    return GpFetchMaterialValues(node, path, depth, r);
}

int MorphMaterial(ObjectNode *object, ObjectNode *node, const int16_t *path, int depth, KeyInterp *r)
{
    char name[TAG_TEXT_SIZE];
    // An object flagged OF_MAPPING must carry "SMAT", and its absence ends the morph with an
    // error. A name without a material, or a material with nothing to count, is simply passed
    // over.
    if (!TagGet(object->tags, kTagSmat, name, 0))
        return Refused();
    Material *material = FindMaterial(name);
    if (!material)
        return 1;
    r->objectType = material->node.type;
    if (VnSendMsg(material, MSG_COUNT_CONTROLS, Arg(r)) == 0)
        return 1;
    return MorphByClass(material, node, path, depth, r, FetchMaterial);
}

uint8_t ColourByte(double value)
{
    // Clamped before the cast, as converting a double outside the range of the byte is undefined,
    // and a spline can overshoot its keys. The negated test also sends NaN to 0. Fractions are cut
    // off: 127.9 gives 127, and 300 gives 255.
    if (!(value > 0.0))
        return 0;
    return value < 255.0 ? static_cast<uint8_t>(value) : 255;
}

int MorphColour(ObjectNode *object, ObjectNode *node, const int16_t *path, int depth, KeyInterp *r)
{
    r->objectType = object->type;
    if (!GpFetchColours(node, path, depth, r))
        return 0;
    V3 colour;
    GpBlendPoints(&colour, r->s, r);
    // Relies on GpMorphObject having checked that the object has a prim.
    object->prim->r = ColourByte(colour.x);
    object->prim->g = ColourByte(colour.y);
    object->prim->b = ColourByte(colour.z);
    return 1;
}

int MorphShape(ObjectNode *object, ObjectNode *node, const int16_t *path, int depth, KeyInterp *r)
{
    switch (TypeOf(object)) {
    case ObjectType::IntersectionLevel:
    case ObjectType::UnionLevel:
    case ObjectType::Link:
    case ObjectType::Attribute:
        return 1;
    default:
        break;
    }
    r->objectType = object->type;
    if (object->type == TypeId(ObjectType::Mesh)) {
        // The fetch gets the mesh's dimensions through the record; a mesh without a description
        // counts as 0 by 0.
        auto *m = static_cast<MeshDsc *>(object->prim ? object->prim->dsc : nullptr);
        r->counts[0] = m ? m->nu : 0;
        r->counts[1] = m ? m->nv : 0;
    }
    if (object->type == TypeId(ObjectType::Group) && !GroupBindTarget(object))
        return 0;
    const int count = GpControlCount(object, (r->control.flags & KEY_ANGLES) != 0);
    // A negative count means the points are not known here, so the object's class is asked through
    // messages. Unlike for materials, a class that answers 0 is an error.
    if (count < 0) {
        if (VnSendMsg(object, MSG_COUNT_CONTROLS, Arg(r)) == 0)
            return Refused();
        return MorphByClass(object, node, path, depth, r, GpFetchControlPoints);
    }
    for (int k = 0; k < count; ++k) {
        if (!GpFetchControlPoints(node, k, path, depth, r))
            return 0;
        V3 value;
        GpBlendPoints(&value, r->s, r);
        if (!GpSetControlPoint(object, k, &value))
            return 0;
    }
    return 1;
}

// Stores a blended value into a tag of the object by its type letter.
void StoreTag(TagItem *item, const V3 &value)
{
    switch (TagType(item->id)) {
    case 'V':
    case 'D':
    case 'M':
        *reinterpret_cast<V3 *>(item->value) = value;
        break;
    case 'F':
        *reinterpret_cast<double *>(item->value) = value.x;
        break;
    case 'I':
        item->value = MakeTagValue(static_cast<int32_t>(std::trunc(value.x)));
        break;
    default:
        break;
    }
}

void MorphTags(ObjectNode *object, ObjectNode *node, const int16_t *path, int depth, KeyInterp *r)
{
    r->objectType = object->type;
    // The loop has no step of its own, because TAG_MORE jumps to another array whose first item
    // must not be skipped.
    for (TagItem *item = object->tags; item && item->id != TAG_END;) {
        if (item->id == TAG_MORE) {
            item = reinterpret_cast<TagItem *>(item->value);
            continue;
        }
        const char letter = TagType(item->id);
        const bool blended = letter == 'V' || letter == 'D' || letter == 'M' || letter == 'F' || letter == 'I';
        // A zero value means a missing address for the other letters but is an ordinary number for
        // I. When the fetch fails, the tag keeps its value and the morph goes on.
        if (item->id != TAG_UNUSED && blended && (letter == 'I' || item->value) &&
            GpFetchTagValues(node, item->id, path, depth, r)) {
            V3 value;
            GpBlendPoints(&value, r->s, r);
            StoreTag(item, value);
        }
        ++item;
    }
}

}  // namespace

int GpMorphTree(ObjectNode *object, ObjectNode *node, int16_t *path, int depth, KeyInterp *record)
{
    if (!object)
        return 1;
    if (!GpMorphObject(object, node, path, depth, record))
        return 0;
    return GpMorphChildren(object->child, node, path, depth + 1, record);
}

int GpMorphChildren(ObjectNode *first, ObjectNode *node, int16_t *path, int depth, KeyInterp *record)
{
    if (!first)
        return 1;
    // Checked before the write below: the path has kGpMorphDepth entries, and depth d uses entry d
    // - 1. The top object at depth 0 uses none, and a childless object at the deepest level has
    // already returned.
    if (depth > kGpMorphDepth)
        return GpError(2166, nullptr, node, __FILE__, __LINE__);
    // The entry counts the siblings at this level. For the third child of the top object's first
    // child the path is 0, 2 at depth 2.
    path[depth - 1] = 0;
    for (ObjectNode *child = first; child; child = child->next) {
        if (!GpMorphTree(child, node, path, depth, record))
            return 0;
        // The index is an int16_t, so it must not be raised past its maximum; a child there is
        // accepted only as the last one.
        if (path[depth - 1] == INT16_MAX)
            return child->next ? GpError(2166, nullptr, node, __FILE__, __LINE__) : 1;
        ++path[depth - 1];
    }
    return 1;
}

int GpMorphObject(ObjectNode *object, ObjectNode *node, int16_t *path, int depth, KeyInterp *record)
{
    const uint32_t flags = record->control.flags;
    // Materials are morphed only for objects flagged OF_MAPPING, and colours only for objects with
    // a prim. The first failure skips the remaining steps, while the tags at the end cannot fail.
    if ((flags & KEY_MATERIAL) && (object->flag & OF_MAPPING) && !MorphMaterial(object, node, path, depth, record))
        return 0;
    if ((flags & KEY_COLOUR) && object->prim && !MorphColour(object, node, path, depth, record))
        return 0;
    if ((flags & KEY_SHAPE) && !MorphShape(object, node, path, depth, record))
        return 0;
    if (flags & KEY_TAGS)
        MorphTags(object, node, path, depth, record);
    return 1;
}
