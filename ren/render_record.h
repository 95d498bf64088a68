// RenderRecord: one traceable surface of a prepared object (sphere, plane,
// quadric, triangle, bicubic patch or a batch of triset triangles) with its
// clip tests, bound and screen outline, and the payload of each RenderKind.
// Each prepared node gets a chain of them from BuildRenderRecords; the
// builders of planar faces and polyhedra live here too, those of quadrics
// and meshes in their own modules.
#ifndef VORN_REN_RENDER_RECORD_H
#define VORN_REN_RENDER_RECORD_H

#include "core/vector.h"

#include <cstddef>
#include <cstdint>

struct InsideTest;
struct RenderContext;
struct RenderNode;

// Render kinds. The last digit of the plane, quadric and smooth-triangle
// kinds is the axis class of the kind's direction (NormalClass).
enum : uint8_t {
    RK_SPHERE = 109,
    RK_PLANE = 110,            // 110 to 116
    RK_CYLINDER = 130,         // 130 to 136
    RK_ELLIPTIC_CYLINDER = 140,
    RK_CONE = 150,             // 150 to 156
    RK_ELLIPTIC_CONE = 160,
    RK_HYPERBOLOID = 170,      // 170 to 176
    RK_GENERAL_HYPERBOLOID = 180,
    RK_SPHEROID = 190,         // 190 to 196
    RK_ELLIPSOID = 200,
    RK_SMOOTH_TRIANGLE = 210,  // 210 to 216
    RK_PATCH = 217,
    RK_TRIANGLE_BATCH = 218,
    RK_SMOOTH_TRIANGLE_BATCH = 219,
};

// recFlags.
enum : uint8_t {
    REC_ONE_SIDED = 1,
    REC_SHADOW_OFFSET = 8,
    REC_NO_SHADOW = 0x10,
    REC_OWN_COLOUR = 0x20,
};

// How the item lists derive a record's near distance.
enum : uint8_t {
    BOUND_NONE = 0,
    BOUND_FACE = 3,
    BOUND_SOLID = 5,
    BOUND_CYLINDER = 6,
    BOUND_SPHERE = 7,
};

// Builder flags handed down by the clip-list walk.
enum : uint32_t {
    BUILD_IN_INTERSECTION = 0x4,
    BUILD_INVERTED = 0x8,
    BUILD_SURFACE_ONLY = 0x10,
};

// Results of the builders.
enum : int { BUILD_DONE = 0, BUILD_ABORTED = 1, BUILD_NO_MEMORY = 3 };

struct RenderRecord {
    RenderRecord *next;      // next record of the node's chain
    InsideTest *tests;       // every test must accept a hit
    uint8_t kind;            // render kind
    uint8_t recFlags;
    uint8_t bothRoots;       // try a quadric's far root when the near one is clipped
    uint8_t boundKind;
    V3 centre;               // bounding centre; plane point, apex or centre
    uint8_t **outlineMask;   // the mask field of the bounding outline, or null
    uint8_t colour[4];       // own colour with REC_OWN_COLOUR
    RenderNode *csgGroup;    // first member of the intersection (shaded modes)
    RenderNode *owner;
    RenderNode *materialNode;
    uint8_t memberFlag;      // 0x10: surface-only branch (no medium)
    uint8_t memberNumber;    // the kind, or the copy number in a motion-blurred union
    uint16_t blurCopy;       // 0: seen by every sub-sample; else 1 + its copy number
    uint8_t sideFlag;        // 1 normal points out; patches: depth; batches: triangle count
    uint8_t ownLights;       // the record keeps its own light lists
    double boundRadius;      // 0: no bound; a sphere's radius
    void *lightLists[2];     // own light lists (front side, back side)
};

struct SphereRecord : RenderRecord {
    double inverseRadius;
};

struct PlaneRecord : RenderRecord {
    V3 normal;               // unit
    double distance;         // normal . centre
};

struct SmoothTriangleRecord : PlaneRecord {
    const V3 *normals[3];    // the corner normals (not copied)
    double *testData;        // payload of the triangle test
};

struct CylinderRecord : RenderRecord {
    V3 axis;
    double inverseRadius;
    double radiusSq;
};

struct EllipticCylinderRecord : RenderRecord {
    V3 major, minor;
    double majorSq, minorSq;     // a^2, b^2
    V3 scaledMinor;              // (a^2 / b^2) minor
    double productSq;            // a^2 b^2
};

struct ConeRecord : RenderRecord {
    double k;                    // 1 + tan^2 of the half-angle
    V3 axis;
    double tangent;
    V3 scaledAxis;               // sqrt(k) axis as it stood before the turn
};

struct EllipticConeRecord : RenderRecord {
    V3 axis, major, minor;
    double s[5];                 // b^2 d^2, b^2 + b^2 d^2, b^2 - d^2, b^2, d^2
    V3 g1, g2;                   // -d^2 axis, (d^2 / b^2) major
};

// Circular hyperboloid and spheroid share one layout.
struct AxialQuadricRecord : RenderRecord {
    V3 axis;
    double s[3];
    V3 axisTerm;
};

// General hyperboloid and ellipsoid share one layout.
struct TriaxialRecord : RenderRecord {
    V3 axes[3];
    double s[5];
    V3 g1, g2;
    double constant;
};

struct PatchRecord : RenderRecord {
    double stepU, startU, stepV, startV;
    V3 control[16];              // row after row, column along u
};

struct TriangleBatchRecord : RenderRecord {
    const V3 *points;
    const void *triangles;       // the first triangle of the batch
    const V3 *normals;           // face normals from that triangle on, or the point normals
};

// The chain of records of a prepared node: 0 done, 1 aborted, 3 memory.
int BuildRenderRecords(RenderContext *context, RenderNode *node, RenderRecord **first, RenderRecord **last,
                       uint32_t flags);

// A cleared record of `size` bytes with owner, member flag, both-roots flag
// and the shadow flags set, counted in the context; null when memory fails.
RenderRecord *NewRenderRecord(RenderContext *context, RenderNode *node, uint32_t flags, size_t size);
template <class R>
R *NewRecord(RenderContext *context, RenderNode *node, uint32_t flags)
{
    return static_cast<R *>(NewRenderRecord(context, node, flags, sizeof(R)));
}

// Files the record for primary rays under the node's outline; 0 on failure.
int RegisterRecord(RenderContext *context, RenderNode *node, RenderRecord *record);
// Same with an outline of the record's own points.
int RegisterRecordOutline(RenderContext *context, RenderNode *node, RenderRecord *record, const V3 *points, int n);
// 0 for a null test, else pushes it in front of the record's tests.
int RecordAddTest(RenderRecord *record, InsideTest *test);
// The space between two cap planes: point 1, inward normal 1, point 2,
// inward normal 2. 1, or 0 when memory fails.
int RecordAddCapTest(RenderContext *context, RenderRecord *record, const V3 cap[4]);
void MarkOneSided(RenderRecord *record, uint32_t flags);
// reference points into the solid.
void SetFaceSide(RenderRecord *record, const V3 *reference, uint32_t flags);

void SetPlaneGeometry(PlaneRecord *record, const V3 *point, const V3 *normal);
PlaneRecord *BuildPlaneRecord(RenderContext *context, RenderNode *node, uint32_t flags, const V3 *point,
                              const V3 *normal);
PlaneRecord *BuildTrianglePlaneRecord(RenderContext *context, RenderNode *node, uint32_t flags, const V3 *a,
                                      const V3 *b, const V3 *c);

// Face builders: 1 (the out record is null for a degenerate face), 0 when
// memory fails.
int BuildParallelogramRecord(RenderContext *context, RenderRecord **out, RenderNode *node, uint32_t flags,
                             const V3 *P, const V3 *A, const V3 *B, bool unbounded, bool registered,
                             const V3 *reference);
int BuildTriangleRecord(RenderContext *context, RenderRecord **out, RenderNode *node, uint32_t flags, const V3 *P0,
                        const V3 *P1, const V3 *P2, bool unbounded, bool registered, const V3 *reference,
                        const uint8_t *colour);
int BuildSmoothTriangleRecord(RenderContext *context, RenderRecord **out, RenderNode *node, uint32_t flags,
                              const V3 *P0, const V3 *P1, const V3 *P2, const V3 *N0, const V3 *N1, const V3 *N2,
                              bool registered, const uint8_t *colour);
int BuildPolygonRecord(RenderContext *context, RenderRecord **out, RenderNode *node, uint32_t flags,
                       const V3 *points, int n, bool registered, const V3 *reference);
int BuildQuadRecord(RenderContext *context, RenderRecord **out, RenderNode *node, uint32_t flags, const V3 *Q0,
                    const V3 *Q1, const V3 *Q2, const V3 *Q3, const V3 *reference);

// Mean of the points into centre; answers the largest distance from it.
double BoundOfPoints(V3 *centre, const V3 *points, int n);
// 1 when the two cap planes cannot meet inside a cylinder of the radius.
int CapsDisjoint(const V3 *p1, const V3 *n1, const V3 *p2, const V3 *n2, double radius);
// The face normal turned to point into the convex solid of the points, or
// null when the points lie on both sides.
V3 *InwardNormal(const V3 *facePoint, V3 *normal, const V3 *points, int n);

#endif
