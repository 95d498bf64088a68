// Gathering and scattering the points a point group selects from its bound
// target (a mesh or a line), so that a modification can work on the group's
// points as one array and write them back. Every index is checked against
// the target's point count.
#include "model/geom/refine.h"

#include "core/checked_alloc.h"
#include "model/description.h"
#include "model/object_tree.h"
#include "platform/vorn/vorn.h"

#include <cstddef>

namespace {

constexpr const char *kModule = "res\\genstuff";

// The target's point array and count, for mesh and line targets only.
V3 *TargetPoints(const GroupDsc *group, size_t *count)
{
    const ObjectNode *target = group ? group->target : nullptr;
    if (!target || !target->prim || !target->prim->dsc)
        return nullptr;
    if (TypeOf(target) == ObjectType::Mesh) {
        auto *mesh = static_cast<MeshDsc *>(target->prim->dsc);
        *count = static_cast<size_t>(mesh->nu) * mesh->nv;
        return mesh->points;
    }
    if (TypeOf(target) == ObjectType::Line) {
        auto *line = static_cast<LineDsc *>(target->prim->dsc);
        *count = line->count;
        return line->points;
    }
    return nullptr;
}

bool Inside(int index, size_t count)
{
    return index >= 0 && static_cast<size_t>(index) < count;
}

}  // namespace

V3 *GroupGatherPoints(const GroupDsc *group)
{
    size_t available = 0;
    const V3 *source = TargetPoints(group, &available);
    if (!source || group->count == 0 || !group->index)
        return nullptr;
    for (int i = 0; i < group->count; ++i) {
        if (!Inside(group->index[i], available))
            return nullptr;
    }
    auto *points = static_cast<V3 *>(CheckedAlloc(kModule, __LINE__, sizeof(V3) * group->count, 0));
    if (!points)
        return nullptr;
    for (int i = 0; i < group->count; ++i)
        points[i] = source[group->index[i]];
    return points;
}

void GroupScatterPoints(const GroupDsc *group, const V3 *points)
{
    size_t available = 0;
    V3 *target = TargetPoints(group, &available);
    if (!target || !points || !group->index)
        return;
    for (int i = 0; i < group->count; ++i) {
        if (Inside(group->index[i], available))
            target[group->index[i]] = points[i];
    }
}

void GroupFreePoints(const GroupDsc *group, V3 *points)
{
    if (points)
        VnFree(kModule, __LINE__, points, sizeof(V3) * group->count);
}
