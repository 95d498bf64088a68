// The control points of every object type and the per-key fetchers of the
// morph. A fixed-size description names its control points by pairs of its
// V3 fields: point k is field f, or field f plus a base field b; writing a
// blended w back sets f to w, or to w minus the (already written) base. The
// point arrays of polygons, meshes, trisets, lines and point groups are read
// by index, never beyond the reference's own count; a reference mesh is
// first resampled to the grid of the mesh being morphed.
#include "anim/gp_control_points.h"

#include "anim/gp_error.h"
#include "anim/gp_keys.h"
#include "core/error.h"
#include "core/vector_ops.h"
#include "model/description.h"
#include "model/material.h"
#include "model/message_id.h"
#include "model/mod_parts.h"
#include "model/mod_record.h"
#include "model/object_tree.h"
#include "platform/vorn/vorn.h"

#include <cstddef>
#include <span>

namespace {

// One control point as a pair of field numbers into the description's V3 array. With a base the
// field holds an offset, so the point is d[field] + d[base]; without one the field is the point
// itself.
struct Pair {
    int8_t field;
    int8_t base;  // -1: none
};

// In these tables a pair that names a base stands after the pair for the base field itself.
// Writing points in ascending k therefore has the base in place before an offset is taken from it;
// reordering entries would break this and also renumber the control points.
constexpr Pair kCube[] = {{0, -1}, {1, -1}, {2, -1}, {3, 0}};
constexpr Pair kPlain[] = {{0, -1}, {1, -1}, {2, -1}, {3, -1}, {4, -1}, {5, -1}};
constexpr Pair kCentred[] = {{0, -1}, {1, 0}, {2, 0}, {3, 0}};
// Points 0 to 2 are the plain fields 0, 4 and 7, and the later pairs hang on one of them. Point 4,
// for example, is field 6 plus field 4, and point 8 is field 1 plus field 0.
constexpr Pair kCylinder[] = {{0, -1}, {4, -1}, {7, -1}, {3, 0}, {6, 4}, {5, 4}, {9, 7}, {8, 7}, {1, 0}, {2, 0}};
constexpr Pair kCone[] = {{0, -1}, {4, -1}, {3, 0}, {6, 4}, {5, 4}, {1, 0}, {2, 0}};
constexpr Pair kViewpoint[] = {{0, -1}, {1, -1}, {2, 0}};

// A fixed-size description: its pairs, then one entry of up to three
// doubles (the angle pair, or the viewpoint's three view values).
struct FixedRule {
    // Views a constexpr table, or its leading part: an ellipse takes three of the four centred
    // pairs, a pyramid four of the six plain ones. The `extra` pointers lead into the object's own
    // description, so a rule is usable only while that description exists.
    std::span<const Pair> pairs;
    double *extra[3] = {nullptr, nullptr, nullptr};
    bool extraAlways = false;  // counted without the angle flag too
};

// Fills the rule for a type with a table. False has two meanings, a type without a table or a
// missing description; callers that must tell them apart ask HasFixedLayout afterwards.
bool Fixed(ObjectNode *object, FixedRule *rule)
{
    void *dsc = mod_parts::Dsc(object);
    if (!dsc)
        return false;
    switch (TypeOf(object)) {
    case ObjectType::Rectangle:
    case ObjectType::Cube:
        rule->pairs = kCube;
        return true;
    case ObjectType::Pyramid:
        rule->pairs = std::span(kPlain, 4);
        return true;
    case ObjectType::CutPyramid:
        rule->pairs = kPlain;
        return true;
    case ObjectType::Ellipse: {
        auto *e = static_cast<EllipseDsc *>(dsc);
        *rule = {std::span(kCentred, 3), {&e->angle0, &e->angle1, nullptr}};
        return true;
    }
    case ObjectType::Cylinder:
    case ObjectType::CutCone:
    case ObjectType::Hyperboloid:
    case ObjectType::EllipsoidSegment: {
        auto *c = static_cast<CylinderDsc *>(dsc);
        *rule = {kCylinder, {&c->angle0, &c->angle1, nullptr}};
        return true;
    }
    case ObjectType::Cone: {
        auto *c = static_cast<ConeDsc *>(dsc);
        *rule = {kCone, {&c->angle0, &c->angle1, nullptr}};
        return true;
    }
    case ObjectType::Ellipsoid:
    case ObjectType::Coordsys:
        rule->pairs = kCentred;
        return true;
    case ObjectType::Viewpoint: {
        // The extra entry's x, y and z stand for view0, view2 and view1, in that order. Reading
        // and writing both go through these pointers, so the swap stays consistent.
        auto *v = static_cast<ViewpointDsc *>(dsc);
        *rule = {kViewpoint, {&v->view0, &v->view2, &v->view1}, true};
        return true;
    }
    default:
        return false;
    }
}

// An ellipse counts 3, or 4 with angles; a viewpoint counts 4 either way. The flag affects only
// the count: reading or writing index pairs.size() works whenever the rule has an extra entry.
int FixedCount(const FixedRule &rule, bool angles)
{
    const bool extra = rule.extra[0] && (rule.extraAlways || angles);
    return static_cast<int>(rule.pairs.size()) + (extra ? 1 : 0);
}

// Types that take no part in point morphing: their count is 0, and reading a point from one
// succeeds without touching the output.
bool IsPassedOver(const ObjectNode *object)
{
    switch (TypeOf(object)) {
    case ObjectType::IntersectionLevel:
    case ObjectType::UnionLevel:
    case ObjectType::Link:
    case ObjectType::Attribute:
        return true;
    default:
        return false;
    }
}

bool IsPoint(const ObjectNode *object)
{
    return object->type == TypeId(ObjectType::Offset) || object->type == TypeId(ObjectType::Aimpoint);
}

bool HasArray(const ObjectNode *object)
{
    switch (TypeOf(object)) {
    case ObjectType::Polygon:
    case ObjectType::Polyhedron:
    case ObjectType::Polymid:
    case ObjectType::CutPolymid:
    case ObjectType::Mesh:
    case ObjectType::Triset:
    case ObjectType::Line:
        return true;
    default:
        return false;
    }
}

// The types whose control points come from the table above.
bool HasFixedLayout(const ObjectNode *object)
{
    switch (TypeOf(object)) {
    case ObjectType::Rectangle: case ObjectType::Cube: case ObjectType::Pyramid: case ObjectType::CutPyramid:
    case ObjectType::Ellipse: case ObjectType::Cylinder: case ObjectType::CutCone: case ObjectType::Hyperboloid:
    case ObjectType::EllipsoidSegment: case ObjectType::Cone: case ObjectType::Ellipsoid: case ObjectType::Coordsys:
    case ObjectType::Viewpoint: case ObjectType::Group:
        return true;
    default:
        return false;
    }
}

// The point array that holds control point k of a polygon, polymid, cut
// polymid, mesh, triset or line, with the array's count for k; null for
// other types. `extra` gets the polygon's extra vector (null otherwise).
V3 *ArrayOf(ObjectNode *object, size_t *count, V3 **extra)
{
    void *dsc = mod_parts::Dsc(object);
    *extra = nullptr;
    *count = 0;
    if (!dsc)
        return nullptr;
    switch (TypeOf(object)) {
    case ObjectType::Polygon:
    case ObjectType::Polyhedron:
    case ObjectType::Polymid: {
        auto *p = static_cast<PolygonDsc *>(dsc);
        *count = p->count;
        *extra = &p->vec;
        return p->points;
    }
    case ObjectType::CutPolymid: {
        // The array holds two runs of `count` points, so a count of 4 gives the valid indices 0 to
        // 7. There is no extra vector for this type.
        auto *p = static_cast<CutPolymidDsc *>(dsc);
        *count = 2u * p->count;
        return p->points;
    }
    case ObjectType::Mesh:
    case ObjectType::Triset:
    case ObjectType::Line:
        return mod_parts::PointArray(object, count);
    default:
        return nullptr;
    }
}

// Reports against the object at fault, and callers return the result as their own. The recorded
// position is this line for every caller, so only the object tells the cases apart.
int Mismatch(ObjectNode *object) { return GpError(2166, nullptr, object, __FILE__, __LINE__); }

int Refused()
{
    SetErrorPos(__FILE__, __LINE__);
    return ShowError(2060);
}

// The target point that index k of a bound point group stands for; null
// when the group has no such index or its target no such point.
V3 *GroupPoint(ObjectNode *group, int k)
{
    auto *g = static_cast<GroupDsc *>(mod_parts::Dsc(group));
    // Two range checks are needed: k against the group's own count here, then the stored index
    // against the target's point count below, as the target may have fewer points than the index
    // list expects.
    if (!g || !g->target || !g->index || k < 0 || k >= g->count)
        return nullptr;
    size_t count = 0;
    V3 *points = mod_parts::PointArray(g->target, &count);
    const int32_t at = g->index[k];
    return points && at >= 0 && static_cast<size_t>(at) < count ? &points[at] : nullptr;
}

bool PointTarget(const ObjectNode *target)
{
    return target && (target->type == TypeId(ObjectType::Mesh) || target->type == TypeId(ObjectType::Triset) ||
                      target->type == TypeId(ObjectType::Line));
}

int ReadGroupPoint(V3 *out, ObjectNode *group, int k)
{
    // Binding comes first because GroupPoint only follows a target that is already set. A group
    // that cannot be bound, or whose target is not a mesh, triset or line, is refused; a bad index
    // is a mismatch instead.
    if (!GroupBindTarget(group))
        return Refused();
    auto *g = static_cast<GroupDsc *>(mod_parts::Dsc(group));
    if (!PointTarget(g->target))
        return Refused();
    V3 *point = GroupPoint(group, k);
    if (!point)
        return Mismatch(group);
    *out = *point;
    return 1;
}

// Runs `fetch` on the object at the same path below up to four keys, with slot i of the values
// belonging to key i. Empty keys are skipped and their slots keep what they held. The first
// failure ends the walk, leaving earlier slots already filled.
template <typename Fetch>
int ForEachKey(ObjectNode *node, const int16_t *path, int depth, KeyInterp *record, bool reportMissing, Fetch fetch)
{
    for (int i = 0; i < 4; ++i) {
        if (!record->keys[i])
            continue;
        ObjectNode *object = GpChildByPath(record->keys[i], path, depth);
        // Point and colour fetches report a key tree that lacks the object, naming the morphed
        // node; tag and material fetches pass false and just get 0.
        if (!object)
            return reportMissing ? Mismatch(node) : 0;
        if (!fetch(&record->values[i], object))
            return 0;
    }
    return 1;
}

}  // namespace

int GpControlPoint(V3 *out, ObjectNode *reference, int k, KeyInterp *record)
{
    // The reference must have exactly the type stored in the record, since the same k means
    // different points in different types.
    if (!reference || reference->type != record->objectType)
        return Mismatch(reference);
    if (IsPassedOver(reference))
        return 1;
    void *dsc = mod_parts::Dsc(reference);
    if (IsPoint(reference)) {
        if (!dsc)
            return Mismatch(reference);
        *out = static_cast<PointDsc *>(dsc)->pos;
        return 1;
    }
    FixedRule rule;
    if (Fixed(reference, &rule)) {
        const int pairs = static_cast<int>(rule.pairs.size());
        // Fixed returns true only with a description present, so dsc needs no null test here.
        V3 *d = DscPoints(dsc);
        if (k >= 0 && k < pairs) {
            const Pair p = rule.pairs[static_cast<size_t>(k)];
            *out = d[p.field];
            if (p.base >= 0)
                VecAddTo(out, &d[p.base]);
            return 1;
        }
        if (k == pairs && rule.extra[0]) {
            *out = {*rule.extra[0], *rule.extra[1], rule.extra[2] ? *rule.extra[2] : 0.0};
            return 1;
        }
        return Mismatch(reference);
    }
    if (reference->type == TypeId(ObjectType::Group))
        return ReadGroupPoint(out, reference, k);
    if (reference->type == TypeId(ObjectType::Mesh)) {
        // A reference of another grid is resampled to the morphed mesh's
        // grid first, and stays so; one that cannot be is refused.
        auto *m = static_cast<MeshDsc *>(dsc);
        if (m && (m->nu != record->counts[0] || m->nv != record->counts[1])) {
            ModRecord resample{};
            resample.method = MOD_RESAMPLE;
            resample.centre = {static_cast<double>(record->counts[0]), static_cast<double>(record->counts[1]), 0.0};
            ModResample(reference, &resample);
        }
        // The grid is compared again rather than trusting the resample, so a mesh still of another
        // size ends as a mismatch instead of blending unrelated points.
        if (!m || m->nu != record->counts[0] || m->nv != record->counts[1])
            return Mismatch(reference);
    }
    if (HasArray(reference)) {
        size_t count;
        V3 *extra;
        V3 *points = ArrayOf(reference, &count, &extra);
        if (points && k >= 0 && static_cast<size_t>(k) < count) {
            *out = points[k];
            return 1;
        }
        // Index `count` is the extra vector. For a polygon with 3 points, k = 3 gives vec +
        // points[0], so it blends as a position; a polymid's vector is returned as stored. An
        // empty array is excluded because points[0] would not exist.
        if (points && extra && static_cast<size_t>(k) == count && count > 0) {
            *out = *extra;
            if (reference->type != TypeId(ObjectType::Polymid))
                VecAddTo(out, &points[0]);
            return 1;
        }
        return Mismatch(reference);
    }
    if (HasFixedLayout(reference))
        return Mismatch(reference);  // a description of a fixed layout that is missing
    // Types not handled above answer by message: the index goes in and the value comes back
    // through the record's control member, which is overwritten on each such call.
    record->control.index = k;
    VnSendMsg(reference, MSG_GET_CONTROL, reinterpret_cast<intptr_t>(&record->control));
    *out = record->control.value;
    return 1;
}

// Returns -1 for a type this code has no layout for, which differs from 0, meaning no points or no
// description. A polygon of 5 points counts 6 with its extra vector; a cut polymid with count 4
// counts 8.
int GpControlCount(ObjectNode *object, bool angles)
{
    if (IsPassedOver(object))
        return 0;
    if (IsPoint(object))
        return 1;
    FixedRule rule;
    if (Fixed(object, &rule))
        return FixedCount(rule, angles);
    void *dsc = mod_parts::Dsc(object);
    if (object->type == TypeId(ObjectType::Group))
        return dsc ? static_cast<GroupDsc *>(dsc)->count : 0;
    if (HasArray(object)) {
        size_t count;
        V3 *extra;
        V3 *points = ArrayOf(object, &count, &extra);
        return points ? static_cast<int>(count) + (extra ? 1 : 0) : 0;
    }
    return HasFixedLayout(object) ? 0 : -1;
}

// Write the points of one object in ascending k. Offsets are taken against the base as it stands
// at that moment, so changing a base later would move the points that hang on it.
int GpSetControlPoint(ObjectNode *object, int k, const V3 *value)
{
    void *dsc = mod_parts::Dsc(object);
    if (IsPoint(object)) {
        if (!dsc)
            return Mismatch(object);
        static_cast<PointDsc *>(dsc)->pos = *value;
        return 1;
    }
    FixedRule rule;
    if (Fixed(object, &rule)) {
        const int pairs = static_cast<int>(rule.pairs.size());
        V3 *d = DscPoints(dsc);
        if (k >= 0 && k < pairs) {
            const Pair p = rule.pairs[static_cast<size_t>(k)];
            d[p.field] = *value;
            // With field 0 at x = 2, writing x = 5 to a cube's point 3 stores 3 in field 3, and
            // reading it back gives 2 + 3 = 5.
            if (p.base >= 0)
                VecSubFrom(&d[p.field], &d[p.base]);
            return 1;
        }
        if (k == pairs && rule.extra[0]) {
            *rule.extra[0] = value->x;
            *rule.extra[1] = value->y;
            if (rule.extra[2])
                *rule.extra[2] = value->z;
            return 1;
        }
        return Mismatch(object);
    }
    if (object->type == TypeId(ObjectType::Group)) {
        auto *g = static_cast<GroupDsc *>(dsc);
        // The value lands in the target's own point array, not in the group. Nothing is bound
        // here, so a group without a target yet is a mismatch.
        V3 *point = g && PointTarget(g->target) ? GroupPoint(object, k) : nullptr;
        if (!point)
            return Mismatch(object);
        *point = *value;
        return 1;
    }
    size_t count;
    V3 *extra;
    V3 *points = ArrayOf(object, &count, &extra);
    if (points && k >= 0 && static_cast<size_t>(k) < count) {
        points[k] = *value;
        return 1;
    }
    if (points && extra && static_cast<size_t>(k) == count && count > 0) {
        *extra = *value;
        // Mirrors the read: the vector is stored relative to points[0], which must already hold
        // its new value. A polymid keeps the value unchanged.
        if (object->type != TypeId(ObjectType::Polymid))
            VecSubFrom(extra, &points[0]);
        return 1;
    }
    return Mismatch(object);
}

// Each path entry goes down one level and then that many siblings along: {2, 0} is the first child
// of the third child. Depth 0 gives the node itself, and a path that runs out gives null.
ObjectNode *GpChildByPath(ObjectNode *node, const int16_t *path, int depth)
{
    for (int i = 0; i < depth && node; ++i) {
        node = node->child;
        for (int step = 0; step < path[i] && node; ++step)
            node = node->next;
    }
    return node;
}

// Copies the channels without scaling; 0 with the output untouched when there is no object or it
// has no `prim`.
int GpObjectColour(V3 *out, ObjectNode *object)
{
    if (!object || !object->prim)
        return 0;
    *out = {static_cast<double>(object->prim->r), static_cast<double>(object->prim->g),
            static_cast<double>(object->prim->b)};
    return 1;
}

int GpFetchControlPoints(ObjectNode *node, int k, const int16_t *path, int depth, KeyInterp *record)
{
    return ForEachKey(node, path, depth, record, true,
                      [&](V3 *slot, ObjectNode *object) { return GpControlPoint(slot, object, k, record); });
}

int GpFetchColours(ObjectNode *node, const int16_t *path, int depth, KeyInterp *record)
{
    return ForEachKey(node, path, depth, record, true, [](V3 *slot, ObjectNode *object) {
        // GpObjectColour fails silently, so the error is raised here, against the key's object
        // rather than the morphed node.
        return GpObjectColour(slot, object) ? 1 : Mismatch(object);
    });
}

int GpFetchTagValues(ObjectNode *node, uint32_t id, const int16_t *path, int depth, KeyInterp *record)
{
    return ForEachKey(node, path, depth, record, false, [id](V3 *slot, ObjectNode *object) {
        // A key without the tag makes the whole fetch fail quietly with 0, so values are complete
        // only when each key present carries the tag.
        TagItem *item = TagFind(object->tags, id);
        if (!item)
            return 0;
        switch (TagType(id)) {
        case 'V':
        case 'D':
        case 'M':
            TagGet(object->tags, id, slot, 0);
            break;
        case 'F': {
            double f = 0.0;
            TagGet(object->tags, id, &f, 0);
            *slot = {f, 0.0, 0.0};
            break;
        }
        case 'I': {
            int32_t i = 0;
            TagGet(object->tags, id, &i, 0);
            *slot = {static_cast<double>(i), 0.0, 0.0};
            break;
        }
        default:
            break;
        }
        return 1;
    });
}

// The material is looked up by the name in the key object's "SMAT" tag. The caller sets the
// control request in the record beforehand; it is reused for the keys in turn, so its value is
// copied to the slot before the next key overwrites it.
int GpFetchMaterialValues(ObjectNode *node, const int16_t *path, int depth, KeyInterp *record)
{
    return ForEachKey(node, path, depth, record, false, [record](V3 *slot, ObjectNode *object) {
        char name[TAG_TEXT_SIZE];
        if (!TagGet(object->tags, TagId("SMAT"), name, 0)) {
            SetErrorPos(__FILE__, __LINE__);
            return ShowError(2090);
        }
        Material *material = FindMaterial(name);
        if (!material) {
            SetErrorPos(__FILE__, __LINE__);
            return ShowError(2092, name);
        }
        if (VnSendMsg(material, MSG_GET_CONTROL, reinterpret_cast<intptr_t>(&record->control)) == 0)
            return 0;
        *slot = record->control.value;
        return 1;
    });
}
