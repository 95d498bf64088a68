// Inside tests: does a point lie inside a solid? Chains of them hang on
// render nodes (the solid of a prepared object), are copied onto records as
// CSG clip chains and bound planar surfaces. This module builds tests and
// fixes each kind's payload; evaluating them at a point is the tracer's.
#ifndef VORN_REN_SETUP_INSIDE_TEST_H
#define VORN_REN_SETUP_INSIDE_TEST_H

#include "core/vector.h"

#include <cstddef>
#include <cstdint>

struct RenderContext;
struct RenderNode;

// Kinds of inside test; their numbers overlap other number spaces, so they
// are their own type. The payload of each is given beside it (doubles; a V3
// is three).
enum class InsideTestKind : uint8_t {
    All = 1,                // member chain: every member holds
    Any = 2,                // member chain: any member holds
    Sphere = 101,           // c, r^2
    HalfSpace = 102,        // n, e
    Slab = 103,             // n, e1, e2
    ParallelogramPrism = 104,  // u, v, lo_u, lo_v, hi_u, hi_v
    Box = 105,              // o, n1, n2, n3, h1, h2, h3
    Cylinder = 106,         // c, a, r^2
    CappedCylinder = 108,   // c, a, r^2, h
    EllipticCylinder = 109, // u1, u2, e1, e2, k, r1^2
    ConeUpper = 110,        // 110 to 115: c, a (scaled), h1, h2
    ConeSquaredBound = 111,
    ConeCapped = 112,
    DoubleCone = 113,
    ConeCappedCut = 114,
    ConeBetween = 115,
    EllipticConeUpper = 116,  // 116 to 121: c, a, u, v, k, s2^2, h1, h2
    EllipticConeSquared = 117,
    EllipticConeCapped = 118,
    EllipticDoubleCone = 119,
    EllipticConeBeyond = 120,
    EllipticConeBetween = 121,
    Quadric = 122,          // 122, 123, 125: c, a, k, s1^2, h1, h2
    QuadricSquared = 123,
    QuadricBetween = 125,
    GeneralQuadric = 128,   // 128, 129, 131: c, a, u, v, k1, k2, s1^2, h1, h2
    GeneralQuadricSquared = 129,
    GeneralQuadricBetween = 131,
    Spheroid = 134,         // c, a, k, s1^2
    Ellipsoid = 135,        // c, u1, u2, u3, k1, k2, s1^2
    HalfPlaneYZ = 140,      // 140, 143, 146: a, b, e
    StripYZ = 141,          // 141, 144, 147: a, b, e1, e2
    QuadYZ = 142,           // 142, 145, 148: a1, b1, a2, b2, lo1, lo2, hi1, hi2
    HalfPlaneXZ = 143,
    StripXZ = 144,
    QuadXZ = 145,
    HalfPlaneXY = 146,
    StripXY = 147,
    QuadXY = 148,
    PolygonYZ = 149,        // 149 to 151: count + 1 vertices of three doubles
    PolygonXZ = 150,
    PolygonXY = 151,
    PolygonPrism = 152,     // InsidePolygonPrism
    CentralPolygon = 154,   // InsideCentralPolygon
    CurvePrism = 155,       // InsideCurvePrism
    Wedge = 160,            // n1, n2, e1, e2
    TriangleYZ = 162,       // 162 to 164: (a, b, e) x 3, three result slots, then the corners
    TriangleXZ = 163,
    TriangleXY = 164,
    AxisCylinderX = 165,    // 165 to 167: c1, c2, r^2
    AxisCylinderY = 166,
    AxisCylinderZ = 167,
    Never = 168,
};

// Where a triangle test's payload keeps its three corners (x, y, z each),
// read by the tracer's shared-edge rule.
constexpr int kTriangleCornerSlot = 12;

struct InsideTest {
    uint8_t kind;           // InsideTestKind
    uint8_t invert;
    uint16_t count;
    InsideTest *next;
    void *payload;          // kinds 1 and 2: the first member
    uint8_t **outlineMask;  // the mask field of an outline, or null
};

struct InsidePolygonPrism {
    V3 origin, u, v;
    double *vertices;  // count + 1 of (u, v, inverse slope)
};

struct InsideCentralPolygon {
    V3 apex;
    InsideTest *polygon;
    V3 normal;
    double w;
};

struct InsideCurvePrism {
    V3 origin;
    double *points;  // 3m + 1 of (u, v, spare)
    V3 u, v;
    int32_t count;   // 3m
};

inline InsideTestKind KindOf(const InsideTest *test) { return static_cast<InsideTestKind>(test->kind); }
inline double *Payload(InsideTest *test) { return static_cast<double *>(test->payload); }

// 0, 1 or 2: the coordinate of the largest absolute value (ties to y over
// x, to z over both).
int DominantAxis(const V3 *d);

// Constructors: each answers the new test (next and invert 0), or null
// when memory fails.
InsideTest *InsideTestNew(RenderContext *context, InsideTestKind kind, size_t payloadSize);
int InsideTestAttach(RenderContext *context, RenderNode *node, InsideTest *chain);
int InsideTestLink(InsideTest *test, InsideTest *newTest);
InsideTest *InsideTestGroup(RenderContext *context, InsideTestKind kind, InsideTest *members);
InsideTest *InsideTestHalfSpace(RenderContext *context, const V3 *q, const V3 *n);
InsideTest *InsideTestSlab(RenderContext *context, const V3 *q, const V3 *n, double w);
InsideTest *InsideTestParallelogram(RenderContext *context, const V3 *o, const V3 *A, const V3 *B, double a,
                                    double b);
InsideTest *InsideTestAxisCylinder(RenderContext *context, double c1, double c2, double r2, InsideTestKind kind);
InsideTest *InsideTestDisc(RenderContext *context, const V3 *c, const V3 *q, const V3 *normal);
InsideTest *InsideTestCylinder(RenderContext *context, const V3 *c, const V3 *axis, double r);
InsideTest *InsideTestWedge(RenderContext *context, const V3 *A, const V3 *n1, const V3 *B, const V3 *n2);
InsideTest *InsideTestHalfPlane(RenderContext *context, const V3 *q, const V3 *g, const V3 *h, const V3 *f);
InsideTest *InsideTestStrip(RenderContext *context, const V3 *q, const V3 *g, const V3 *h, const V3 *f);
InsideTest *InsideTestQuad2D(RenderContext *context, const V3 *q, const V3 *g, const V3 *h, const V3 *f, double a,
                             double b);
InsideTest *InsideTestTriangle(RenderContext *context, const V3 *p0, const V3 *p1, const V3 *p2, const V3 *normal);
InsideTest *InsideTestCut2D(RenderContext *context, const V3 *q, const V3 *f, const V3 *n1, const V3 *n2, int mode);
InsideTest *InsideTestPlanes(RenderContext *context, const V3 *q, const V3 *n1, const V3 *n2, int mode);
InsideTest *InsideTestCone(RenderContext *context, const V3 *c, const V3 *a, double x);
InsideTest *InsideTestEllipticCone(RenderContext *context, const V3 *c, const V3 *a, const V3 *u, const V3 *v,
                                   double s1, double s2);
InsideTest *InsideTestSpheroid(RenderContext *context, const V3 *c, const V3 *a, double s1, double s2);
// c followed by the three axes u1, u2, u3.
InsideTest *InsideTestEllipsoid(RenderContext *context, const V3 *c, double s1, double s2, double s3);
InsideTest *InsideTestQuadric(RenderContext *context, const V3 *c, const V3 *a, double s1, double s2);
// c followed by a, u, v.
InsideTest *InsideTestGeneralQuadric(RenderContext *context, const V3 *c, double s1, double s2, double s3);
InsideTest *InsideTestPolygon(RenderContext *context, const V3 *points, int n, const V3 *normal);
InsideTest *InsideTestPolygonPrism(RenderContext *context, const V3 *points, int n, const V3 *direction);
InsideTest *InsideTestCurvePrism(RenderContext *context, const V3 *points, int n, const V3 *direction);

// The node's chain by its NodeKind: 1, or 0 when memory fails.
int BuildInsideTests(RenderContext *context, RenderNode *node, uint32_t csgBits);

#endif
