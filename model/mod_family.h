// Modification families: each applies one modification method to one
// object's description according to its type, mapping the description's
// positions with the method's whole point map and its directions with the
// map's linear part. Types without a rule get the method's class message
// (130 to 139) with the request, so that links, skeletons and plug-in
// classes take part. A request may ask for the object to be moved rigidly
// instead of deformed, and the request's start object has its transform
// tags ("VMOV", "VSCA", "VROT", "VSHE") kept in step with the change.
#ifndef VORN_MODEL_MOD_FAMILY_H
#define VORN_MODEL_MOD_FAMILY_H

#include "core/tag_list.h"
#include "core/vector.h"
#include "model/mod_record.h"

struct ObjectNode;

constexpr uint32_t kTagTransformMove = TagId("VMOV");
constexpr uint32_t kTagTransformScale = TagId("VSCA");
constexpr uint32_t kTagTransformRotate = TagId("VROT");
constexpr uint32_t kTagTransformShear = TagId("VSHE");

// How a family's change reaches the transform tags.
enum class ModTagFamily {
    Affine,  // all four tags
    Mirror,  // "VMOV", "VSCA", "VROT"; the axes are not sheared
    Size3D,  // "VMOV" mapped and "VSCA" multiplied, each when present
    Move,    // "VMOV" moved by vec1
};

void MoveDescription(ObjectNode *object, const ModRecord *request);
void MoveCogDescription(ObjectNode *object, const ModRecord *request);
void MirrorDescription(ObjectNode *object, const ModRecord *request);
void RotateDescription(ObjectNode *object, const ModRecord *request);
void ExtendDescription(ObjectNode *object, const ModRecord *request);
void Size2DDescription(ObjectNode *object, const ModRecord *request);
void Size3DDescription(ObjectNode *object, const ModRecord *request);
void StretchDescription(ObjectNode *object, const ModRecord *request);
void ShearDescription(ObjectNode *object, const ModRecord *request);
void FalloffMoveDescription(ObjectNode *object, const ModRecord *request);
void FalloffSizeDescription(ObjectNode *object, const ModRecord *request);
void FalloffRotateDescription(ObjectNode *object, const ModRecord *request);
void FalloffStretchDescription(ObjectNode *object, const ModRecord *request);
void TwistDescription(ObjectNode *object, const ModRecord *request);
// Control points with which the B-spline passes through the former points
// (meshes, lines and the selected points of point groups).
void SmoothDescription(ObjectNode *object, const ModRecord *request);
// Flattens the object onto the plane through the centre with normal vec2,
// moving positions along vec1.
void ProjectDescription(ObjectNode *object, const ModRecord *request);

// Moves the object as a whole by the displacement the map gives its props
// centre; its shape stays.
void MoveRigidly(ObjectNode *object, const ModRecord *request, ModVecMap map);
// Keeps the object's transform tags in step with the change the request
// made; nothing when there is no reference frame or a needed tag is missing.
void UpdateTransformTags(ObjectNode *object, const ModRecord *request, ModVecMap map, ModTagFamily family);
// The frame the object's transform tags are relative to: centre and axes of
// the first object below the method node that holds it. 1, or 0 when the
// object's parent carries no method or has no children.
int MethodReferenceFrame(V3 *origin, Axes *axes, ObjectNode *object);

// The props centre of the request, or the object's own centre when the
// caller filled no props.
V3 ModPropsCentre(ObjectNode *object, const ModRecord *request);

#endif
