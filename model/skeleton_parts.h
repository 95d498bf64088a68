// The parts of the Skeleton class that live in files of their own: the
// stream form, the curve evaluation along the joints and the
// modifications. Only the class's dispatcher calls them.
#ifndef VORN_MODEL_SKELETON_PARTS_H
#define VORN_MODEL_SKELETON_PARTS_H

#include <cstdint>
#include <cstdio>

struct ObjectNode;
struct ModRecord;
struct PathQuery;

// Messages 8 and 9: 1, or 0 on a short read or write, a bad count or want
// of memory (nothing is left allocated then).
int SkeletonWrite(ObjectNode *node, FILE *stream);
int SkeletonRead(ObjectNode *node, FILE *stream);

// Messages 120 (tangent frame), 121 (point) and 122 (nearest point) over
// the skeletons of the node's subtree.
intptr_t SkeletonPathTangent(ObjectNode *node, PathQuery *query);
intptr_t SkeletonPathPoint(ObjectNode *node, PathQuery *query);
intptr_t SkeletonPathNearest(ObjectNode *node, PathQuery *query);

// Messages 130 and 132 to 139: the joints mapped by the request.
void SkeletonModify(ObjectNode *node, uint32_t message, const ModRecord *request);

#endif
