// RenderNode: one scene object or CSG level taking part in a render, and
// NodeAttributes, its set-up record (gone once the set-up has built the
// records). Prepared objects carry a NodeKind saying which shape the
// record builders and inside tests see; levels carry 1 (intersection) or
// 2 (union), degenerate nodes 4.
#ifndef VORN_REN_RENDER_NODE_H
#define VORN_REN_RENDER_NODE_H

#include "core/vector.h"

#include <cstdint>

struct ScreenOutline;
struct InsideTest;
struct RenderRecord;

// The prepared shape kinds. They share the byte of the node's kind with the
// level kinds and overlap the object type numbers, so they are their own type.
enum class NodeKind : uint8_t {
    Intersection = 1,
    Union = 2,
    Degenerate = 4,
    Rectangle = 10,
    Cube = 11,
    Pyramid = 12,
    CutPyramid = 13,
    Polygon = 14,
    Polyhedron = 15,
    Polymid = 16,
    CutPolymid = 17,
    Circle = 18,
    Ellipse = 19,
    Cylinder = 20,
    EllipticCylinder = 21,
    Cone = 22,
    EllipticCone = 23,
    CutCone = 24,
    EllipticCutCone = 25,
    Sphere = 26,
    Spheroid = 27,
    Ellipsoid = 28,
    Hyperboloid = 29,
    EllipticHyperboloid = 30,
    Triset = 31,
    CutConeThroughApex = 33,
    EllipticCutConeThroughApex = 34,
    TriangularPolyhedron = 35,
    SphereSegment = 36,
    SpheroidSegment = 37,
    EllipsoidSegment = 38,
    Mesh = 39,
    Line = 40,
};

constexpr uint8_t KindByte(NodeKind kind) { return static_cast<uint8_t>(kind); }

// How a sector or chord cut takes away part of a solid.
enum class CutMode : uint8_t {
    None = 0,
    Wide = 1,     // sector wider than a half turn
    Narrow = 2,   // narrower than a half turn
    Half = 3,     // exactly a half turn
    Chord = 4,
};

// Node flags.
enum : uint8_t { NODE_INVERTED = 1, NODE_BACKGROUND = 2 };

// The content bit that makes records try both roots.
enum : uint16_t { CONTENT_BOTH_ROOTS = 0x1000 };

struct NodeAttributes {
    double radius;
    RenderRecord *firstRecord, *lastRecord;
    uint32_t flags;
    uint16_t contentBits;
    uint8_t fillMode;
    uint8_t cutMode;
    double *values;
    uint16_t countU, countV;
    int32_t pointCount;
    V3 *points;
    V3 *geometry;  // trisets: a copy of the triangle array
};

// One material-mapping layer of a node: a list cell naming a mapping record.
struct LayerCell {
    LayerCell *next;
    void *mapping;
};

struct RenderNode {
    LayerCell *layers;
    RenderNode *next;
    RenderNode *nextVisible;
    RenderNode *members;
    RenderNode *visibleMembers;
    uint8_t kind;
    uint8_t screenClass;
    uint8_t flags;
    uint8_t fade;
    ScreenOutline *outline;
    ScreenOutline *outlines;  // further outlines
    InsideTest *test;
    uint8_t colour[4];
    NodeAttributes *attr;
};

inline NodeKind KindOf(const RenderNode *node) { return static_cast<NodeKind>(node->kind); }

#endif
