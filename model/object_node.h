// ObjectNode: one scene object, the instance of class Object. The scene is
// one tree of these: levels with primitives, lights, cameras, method nodes,
// links and point groups below them. PrimRecord holds the geometry of every
// object that has one.
#ifndef VORN_MODEL_OBJECT_NODE_H
#define VORN_MODEL_OBJECT_NODE_H

#include <cstdint>

struct TagItem;

// Object types; any other value is the class id of a plug-in class. The
// node's `type` word is also the class id by which messages reach it.
enum class ObjectType : uint16_t {
    Level = 0,
    IntersectionLevel = 1,
    UnionLevel = 2,
    Level3 = 3,
    Rectangle = 10,
    Cube = 11,
    Pyramid = 12,
    CutPyramid = 13,
    Polygon = 14,
    Polyhedron = 15,
    Polymid = 16,
    CutPolymid = 17,
    Ellipse = 18,
    Cylinder = 19,
    Cone = 20,
    CutCone = 21,
    Ellipsoid = 22,
    Hyperboloid = 23,
    EllipsoidSegment = 24,
    Toroid = 25,
    Mesh = 26,
    Group = 27,
    Link = 28,
    Triset = 29,
    Skeleton = 32,
    Offset = 33,
    Line = 34,
    Coordsys = 35,
    Viewpoint = 36,
    Aimpoint = 37,
    Attribute = 38,
};

constexpr uint16_t TypeId(ObjectType type) { return static_cast<uint16_t>(type); }

// Bits of ObjectNode::flag (the top six are the engine's own).
enum : uint32_t {
    OF_INVERT = 0x1,
    OF_OWN_MATERIAL = 0x2,
    OF_LIGHT = 0x8,
    OF_NO_INSIDE = 0x10,
    OF_UNBOUNDED = 0x20,
    OF_NOT_SEEN = 0x40,
    OF_HIDDEN = 0x80,
    OF_PROTECTED = 0x100,
    OF_NO_CAP1 = 0x200,
    OF_NO_CAP2 = 0x400,
    OF_MAPPING = 0x800,
    OF_SECTOR = 0x1000,
    OF_NO_MODIFY = 0x2000,
    OF_CHORD = 0x4000,
    OF_NO_SECONDARY = 0x8000,
    OF_NO_QUERY = 0x10000,
    OF_MOTION_BLUR = 0x20000,
    OF_NO_SHADOW_TEST = 0x40000,
    OF_BACKGROUND = 0x80000,
    OF_SMOOTH_OUTLINE = 0x100000,
    OF_MARK_RECORDS = 0x200000,
    OF_CASTS_NO_SHADOW = 0x400000,
    OF_RENDER_LINE = 0x800000,
    OF_TAGS_TO_OUTPUT = 0x2000000,
    OF_UNORIENTED_NORMALS = 0x4000000,
    OF_INDEX_ARRAY = 0x08000000,
    OF_LEGACY_BLOCK = 0x10000000,
    OF_TRANSIENT = 0x20000000,
    OF_UNION_UNCLIPPED = 0x40000000,
    OF_POINTS_NOT_OWNED = 0x80000000,
    OF_ENGINE_BITS = 0xfc000000,
};

// Geometry holder: the description and the object colour.
struct PrimRecord {
    void *dsc;
    uint8_t r, g, b, a;
};

struct ObjectNode {
    ObjectNode *next;    // next sibling; null ends a sibling list
    ObjectNode *child;   // first child
    uint16_t type;       // ObjectType, or a plug-in class id
    char name[16];       // at most 15 characters, zero-padded
    uint32_t flag;
    PrimRecord *prim;    // null for levels
    int16_t tool;        // method id; 0 = none
    TagItem *tags;       // owned; null when none
};

inline ObjectType TypeOf(const ObjectNode *node) { return static_cast<ObjectType>(node->type); }

// Levels (groups without geometry) have the types 0 to 3.
inline bool ObjIsLevel(const ObjectNode *node) { return node->type <= 3; }

#endif
