// Class Skeleton (id 32, superclass Primitive): chains of joints joined by
// bones. The class answers its description, stream form, creation from the
// VNL stack, control values, curve evaluation along the joints, the
// modifications, joint chains and object properties.
#ifndef VORN_MODEL_SKELETON_CLASS_H
#define VORN_MODEL_SKELETON_CLASS_H

#include "core/vector.h"
#include "platform/vorn/vorn.h"

#include <cstddef>
#include <cstdint>

struct Joint;
struct SkeletonDsc;

// Most joints a skeleton made from the VNL stack may have.
constexpr int kSkeletonMaxJoints = 200;
// Creation tag of message 1: the VNL interpreter whose stack holds the
// skeleton's items.
constexpr uint32_t kSkeletonInterpreterTag = 13;

intptr_t SkeletonDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument);
int RegisterSkeletonClass();

// The frame of a bone: origin a, x the unit direction from a to b, y = up x x
// and z = x x y, each normalised; with no a the identity frame.
CoordFrame *JointFrameBuild(CoordFrame *out, const V3 *a, const V3 *b, const V3 *up);
// The two points a tenth of the bone from p towards q, shifted to either
// side by a twentieth of its length along unit ((q - p) x up).
void BoneMarkerPoints(V3 *a, V3 *b, const V3 *p, const V3 *q, const V3 *up);

// A cleared joint array, or null when memory fails (reported).
Joint *SkeletonNewJoints(size_t count);
void SkeletonFreeJoints(Joint *joints, size_t count);
// A new description with its own copy of the joints, or null.
SkeletonDsc *SkeletonCopyDsc(const SkeletonDsc *source);
void SkeletonFreeDsc(SkeletonDsc *dsc);
// length of joint i := distance from joint i to joint i + 1; the last joint
// keeps its own.
void SkeletonRecomputeLengths(SkeletonDsc *dsc);

#endif
