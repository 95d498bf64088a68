// Geometric properties of a scene object together with its subtree: centre
// of gravity, a frame of axes, a bounding radius about the centre, a mass
// and a length. The caller sets the flag word of an ObjProps and
// ObjGetProps fills the requested fields. Object tags override centre
// ("MCOG"), axes ("DDIR"/"DDIV"), size ("FSIZ") and mass ("FMAS"); types
// without a rule here answer class messages 1053 to 1056.
#ifndef VORN_MODEL_OBJ_PROPS_H
#define VORN_MODEL_OBJ_PROPS_H

#include "core/vector.h"

#include <cstdint>

struct ObjectNode;

// What ObjGetProps computes (ObjProps flags).
enum : int32_t {
    kPropCentre = 0x1,
    kPropSize = 0x2,  // computes the centre too
    kPropAxes = 0x4,
    kPropMass = 0x10,
    kPropLength = 0x20
};

// Class messages for types without a rule of their own.
enum : uint32_t {
    kMsgPropCentre = 1053,  // argument: the running centre sum (V3)
    kMsgPropAxes = 1054,    // argument: the Axes to write
    kMsgPropLength = 1055,  // argument: the length (double); non-zero: supplied
    kMsgPropSize = 1056     // argument: the whole ObjProps
};

struct ObjProps {
    int32_t flags;
    V3 centre;
    Axes axes;
    double size;    // radius about centre holding the object and its subtree
    int32_t count;  // contributions summed into centre
    double mass;
    double length;  // of the first line or mesh found
};

void ObjGetProps(ObjProps *props, ObjectNode *object);
// ObjGetProps of the fields named by the ObjProps flags, as a value.
ObjProps ObjPropsOf(ObjectNode *object, int32_t flags);
V3 *ObjGetCentre(V3 *out, ObjectNode *object);
Axes *ObjGetAxes(Axes *out, ObjectNode *object);
double *ObjGetLength(double *out, ObjectNode *object);
void ObjGetCentreSize(V3 *centre, double *size, ObjectNode *object);
// z = x cross y, y = z cross x, each made unit length: keeps the direction
// of x and the plane of x and y.
Axes *AxesOrthonormalize(Axes *axes);

#endif
