// The point map of a field request over one description: meshes, trisets
// and lines have every point passed through the field, a point group the
// points it selects from its target (each index checked against the
// target's point count), and every other object with a description follows
// the field's displacement of its centre as a whole.
#include "model/description.h"

#include "model/mod_family.h"
#include "model/mod_parts.h"
#include "model/mod_vec.h"
#include "model/object_node.h"

void ModifyDescriptionPoints(ObjectNode *node, const ModRecord *request)
{
    if (!node->prim || !node->prim->dsc)
        return;
    const auto field = [&](V3 &p) { ModVecField(&p, request); };
    switch (TypeOf(node)) {
    case ObjectType::Mesh:
    case ObjectType::Triset:
    case ObjectType::Line: {
        size_t count = 0;
        V3 *points = mod_parts::PointArray(node, &count);
        mod_parts::ForEachPoint(points, count, field);
        return;
    }
    case ObjectType::Group:
        mod_parts::ForEachGroupPoint(node, field);
        return;
    default:
        break;
    }
    MoveRigidly(node, request, &ModVecField);
}
