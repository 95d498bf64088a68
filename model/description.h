// Primitive descriptions: the geometry block of every object type with a
// layout, and the four operations every other module uses on them (create
// from a template, free, duplicate, copy geometry between two objects of
// one type). Types without a layout here (skeletons, links, plug-in
// classes) are served by their class through messages 102, 103, 104, 143.
#ifndef VORN_MODEL_DESCRIPTION_H
#define VORN_MODEL_DESCRIPTION_H

#include "core/vector.h"

#include <cstddef>
#include <cstdint>

struct ObjectNode;
struct ModRecord;

// Fixed-size records. Their V3 fields follow one another from offset 0, so
// they can also be addressed as an array of points (DscPoints).
struct RectangleDsc {   // 10 rectangle, 11 cube, 12 pyramid
    V3 pt[4];
};

struct CutPyramidDsc {  // 13
    V3 pt[6];
};

struct EllipseDsc {     // 18
    V3 centre, axis1, axis2, axis3;
    int16_t fill;
    double angle0, angle1;
};

struct CylinderDsc {    // 19 cylinder, 21 cut cone, 23 hyperboloid, 24 ellipsoid segment
    V3 origin, axis1, axis2, axis;
    V3 end0, end0U, end0V;
    V3 end1, end1U, end1V;
    double angle0, angle1;
};

struct ConeDsc {        // 20
    V3 apex, axis1, axis2, axis;
    V3 base, baseU, baseV;
    double angle0, angle1;
};

struct ToroidDsc {      // 25
    V3 centre, axis1, axis2;
    V3 aux1, aux2, aux3, aux4;
    double value0, value1;
};

struct EllipsoidDsc {   // 22
    V3 centre, axis1, axis2, axis3;
    double angle0, angle1;
};

struct PointDsc {       // 33 offset, 37 aimpoint
    V3 pos;
};

struct CoordsysDsc {    // 35
    V3 origin;
    V3 axis[3];
};

struct ViewpointDsc {   // 36
    V3 eye, target, up;
    double view0, view1, view2;
};

inline V3 *DscPoints(void *dsc) { return static_cast<V3 *>(dsc); }

// Per-point extra data of meshes, trisets and lines.
struct PointExtra {
    V3 vecA, vecB, vecC;
    V3 snap;
    double value;
    int32_t mode;
};

struct Triangle {
    uint16_t v[3];
    uint8_t r, g, b, a;
    int16_t word;
};

// Records with arrays; each array is its own block of count x element size.
struct PolygonDsc {     // 14 polygon, 15 polyhedron, 16 polymid
    uint16_t count;
    V3 *points;
    V3 vec;             // a direction for 14 and 15, the apex for 16
};

struct CutPolymidDsc {  // 17
    uint16_t count;
    V3 *points;         // 2 x count: the first ring, then the second
};

enum : uint16_t {
    MESH_CLOSED_U = 1,
    MESH_CLOSED_V = 2,
    DSC_EXTRA = 0x20,
    LINE_CLOSED = 1,
    LINE_PARAMS = 0x10,
    LINE_PATH_SCALE = 0x200,
};

struct MeshDsc {        // 26
    uint16_t nu, nv;
    V3 *points;         // nv rows of nu points
    uint16_t flags;
    uint16_t degree;
    PointExtra *extra;  // nu x nv, with flag 0x20
};

struct GroupDsc {       // 27
    uint16_t count;
    int32_t *index;     // null when count is 0
    ObjectNode *target;
};

struct TrisetDsc {      // 29
    uint16_t npoints;
    V3 *points;
    uint16_t ntri;
    Triangle *tris;
    uint16_t normalMode;
    uint32_t flags;
    PointExtra *extra;  // npoints, with flag 0x20
};

struct LineDsc {        // 34
    uint16_t count;
    V3 *points;
    uint16_t degree;
    uint16_t flags;
    double *params;     // count, with flag 0x10
    PointExtra *extra;  // count, with flag 0x20
};

// Skeletons: their class reads and writes these (the description of type 32).
struct Joint {
    char name[16];
    V3 pos;
    V3 axis;
    double length;
    double tension;
    double aMin, aMax;
    double bMin, bMax;
    double cMin, cMax;
    double stiffness;
};

struct SkeletonDsc {
    uint16_t count;
    Joint *joints;
    int16_t mode;
    int16_t flags;
};

// Size of the main block of a type with a layout here; 0 for the others.
size_t DescriptionSize(uint16_t type);

// Makes the node's description from a template block of the same layout and
// stores it in node->prim->dsc; a null template succeeds and makes none.
int CreateDescription(ObjectNode *node, const void *templ);
// Frees the node's description with its arrays; dsc is null afterwards.
void FreeDescription(ObjectNode *node);
// A deep copy of the node's description, or null.
void *DuplicateDescription(ObjectNode *node);
// Copies the geometry of src into dst's existing description when both
// have the same type; no allocation.
void CopyDescription(ObjectNode *dst, ObjectNode *src);
// Applies the point-wise field of a bend request to the node: every point
// of a mesh, triset or line, the selected points of a point group's target;
// any other object with a description is moved rigidly by the field's
// displacement of its props centre. The node's tags are left to the caller.
void ModifyDescriptionPoints(ObjectNode *node, const ModRecord *request);

#endif
