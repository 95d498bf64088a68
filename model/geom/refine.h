// Point-list operations on line and mesh objects: refinement (twice as many
// control points describing the same curve or surface), reversal of the
// point order, and the gathering and scattering of the points a point group
// selects from its target.
#ifndef VORN_MODEL_GEOM_REFINE_H
#define VORN_MODEL_GEOM_REFINE_H

#include "core/vector.h"

struct ObjectNode;
struct GroupDsc;

// Mesh directions of RefineMesh and ReverseMesh.
enum : int { kMeshAlongU = 4, kMeshAlongV = 8 };

// Largest refined point count of a line, and of nu * nv * 2 for a mesh.
constexpr long kRefineLimit = 60000;

// 1, or 0 when refused (too many points, not a line or mesh with points) or
// out of memory; a refused or failed refinement changes nothing.
int RefineLine(ObjectNode *line);
int RefineMesh(ObjectNode *mesh, int flags);
int ReverseLine(ObjectNode *line);
int ReverseMesh(ObjectNode *mesh, int flags);

// A new array of the group's selected points of its bound mesh or line
// target; null for other targets, an index outside the target's points, an
// empty group or want of memory.
V3 *GroupGatherPoints(const GroupDsc *group);
// Writes the points back to the selected positions that lie inside the
// target's points.
void GroupScatterPoints(const GroupDsc *group, const V3 *points);
void GroupFreePoints(const GroupDsc *group, V3 *points);

#endif
