// What a morph reads and writes: the numbered control points of an object
// of any type, read from a reference object (GpControlPoint) and written
// back into the object being morphed (GpSetControlPoint), both from one
// table so that they cannot drift apart; the object below a key that
// corresponds to the object being morphed (GpChildByPath); and the four
// fetchers that fill the KeyInterp's value slots from the keys.
#ifndef VORN_ANIM_GP_CONTROL_POINTS_H
#define VORN_ANIM_GP_CONTROL_POINTS_H

#include "core/vector.h"

#include <cstdint>

struct KeyInterp;
struct ObjectNode;

// Control point k of the reference, which must have the record's object
// type; 0 after reporting 2166 (another type, k out of range) or 2060.
int GpControlPoint(V3 *out, ObjectNode *reference, int k, KeyInterp *record);
// How many control points the morph reads of the object: -1 for a type
// without a rule here (its class counts them), 0 for levels, links and
// attributes. The angle pair of ellipses, cylinders and cones counts only
// with `angles`.
int GpControlCount(ObjectNode *object, bool angles);
// Stores the blended control point k into the object; fields written for a
// lower k are already new. 0 after reporting 2166 when the object cannot
// take it.
int GpSetControlPoint(ObjectNode *object, int k, const V3 *value);

// The node reached by stepping down one level per path entry, to the
// path[i]-th child; the node itself for depth 0; null when a child is
// missing.
ObjectNode *GpChildByPath(ObjectNode *node, const int16_t *path, int depth);
// The object's colour bytes r, g, b as doubles; 0 without a PrimRecord.
int GpObjectColour(V3 *out, ObjectNode *object);

// Fill value slot i from the object that corresponds, below key i, to the
// object being morphed; slots of missing keys are left. The method node is
// the one reported when a key has no such object.
int GpFetchControlPoints(ObjectNode *node, int k, const int16_t *path, int depth, KeyInterp *record);
int GpFetchColours(ObjectNode *node, const int16_t *path, int depth, KeyInterp *record);
// A key whose object lacks the tag fails the fetch, so that the tag is left
// as it is rather than blended from values of another tag.
int GpFetchTagValues(ObjectNode *node, uint32_t id, const int16_t *path, int depth, KeyInterp *record);
int GpFetchMaterialValues(ObjectNode *node, const int16_t *path, int depth, KeyInterp *record);

#endif
