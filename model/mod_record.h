// Modification requests: the ModRecord that says what is to be done to
// scene objects, the table that maps its method code to a handler, the
// visitor that applies a handler to an object (children of levels and
// skeletons first, protected objects passed over) and the handlers
// themselves. Most handlers hand the object's geometry to the family of
// their method (mod_family.h) and its direction and point tags to the
// method's point map (mod_vec.h).
#ifndef VORN_MODEL_MOD_RECORD_H
#define VORN_MODEL_MOD_RECORD_H

#include "core/vector.h"
#include "model/obj_template.h"

#include <cstdint>

struct ObjectNode;
struct ObjProps;
struct TagItem;

// Method codes.
enum : int32_t {
    MOD_MOVE = 1,
    MOD_MOVE_COG = 2,
    MOD_SIZE3D = 3,
    MOD_SIZE2D = 4,
    MOD_EXTEND = 5,
    MOD_STRETCH = 6,
    MOD_MIRROR = 7,
    MOD_ROTATE = 8,
    MOD_SHEAR = 9,
    MOD_ROTATE2 = 10,
    MOD_STRETCH2 = 12,
    MOD_COLOUR = 15,
    MOD_NAME = 16,
    MOD_ATTRIBUTES = 17,
    MOD_ATTRIBUTES2 = 18,
    MOD_ALPHA = 19,
    MOD_FIELD_FIRST = 30,  // 30 to 33 planar, 34 to 37 axial, 38 to 41 radial
    MOD_BEND = 42,
    MOD_BEND_AXIS = 43,
    MOD_BEND_OUT = 44,
    MOD_FIELD_LAST = 44,
    MOD_FALLOFF_MOVE = 45,
    MOD_FALLOFF_SIZE = 46,
    MOD_FALLOFF_ROTATE = 47,
    MOD_FALLOFF_STRETCH = 48,
    MOD_TWIST = 49,
    MOD_PROJECT_ALONG = 50,
    MOD_REPLACE_TAG = 51,
    MOD_SNAP = 53,
    MOD_PROJECT_AXIS = 54,
    MOD_PROJECT_POINT = 55,
    MOD_PROJECT_NORMAL = 56,
    MOD_SMOOTH = 60,
    MOD_REFINE = 61,
    MOD_REVERSE = 62,
    MOD_CLOSED_FLAGS = 63,
    MOD_RESAMPLE = 64,
    MOD_EQUALIZE = 65,
    MOD_DEGREE = 66,
    MOD_JOIN = 67,
    MOD_SPLIT_ROWS = 68,
    MOD_TRANSPOSE = 69,
    MOD_DUPLICATE_ENDS = 74,
    MOD_METHOD_MAX = 74,
};

// Request flags.
enum : uint32_t {
    MODF_NO_CHILDREN = 0x2,      // objects below a visited level or skeleton are left out
    MODF_PROPS_CENTRE = 0x4,     // the families map about the props centre
    MODF_RIGID = 0x8,            // moved as a whole by the displacement of the props centre
    MODF_FIELD_SCALED = 0x10,    // field kinds 30 to 41: displacement scaled along m
    MODF_FILL_PROPS = 0x20,      // read by no operator; callers fill props
    MODF_PROTECTED_TOO = 0x80,   // objects with flag 0x100 are changed too
    MODF_FALLOFF_INVERSE = 0x100,
    MODF_FALLOFF_LINEAR = 0x200,
    MODF_FALLOFF_ROUND = 0x400,
    MODF_FALLOFF_CURVE = 0x800,
    MODF_FALLOFF_WAVE = 0x1000,
};

// The geometry view of the method part.
struct ModGeometry {
    V3 vec1, vec2, vec3, vec4, vec5, vec6;
    double radius;
};

// The text view: the find and replacement texts behind a block the size of
// an ObjTemplate.
struct ModTexts {
    unsigned char head[sizeof(ObjTemplate)];
    char find[256];
    char replace[256];
};

struct ModRecord {
    int32_t method;
    uint32_t flags;
    // Properties of the object being changed, filled by the caller before
    // each object is visited; only the centre is read by the families.
    ObjProps *props;
    // The projections' target object, and the parent under which a joined
    // copy is linked (kept apart from props, read as the same field).
    ObjectNode *target;
    V3 centre;           // fixed point of the point map
    ObjectNode *start;   // object whose transform tags follow the change
    ObjectNode *ref;     // snap target, joined copy, parent of split lines
    // The method part: three views of one place, so that a value written
    // through one is what a method reading another finds there.
    union {
        ModGeometry geo;
        ObjTemplate templ;
        ModTexts text;
    };
};

// A handler changes one object: 0 stops the visit, anything else lets it go on.
typedef int (*ModHandler)(ObjectNode *object, ModRecord *request);
// A point map changes one point in place and returns it.
typedef V3 *(*ModVecMap)(V3 *point, const ModRecord *request);

// ---- dispatch and visits ----------------------------------------------------

// The handler of the request's method (flag 0x2 set for the methods that
// change only the visited object itself); a code without a handler is
// reported with message 2082 and gives null.
ModHandler GetModifyHandler(ModRecord *request);
// Applies the handler to the object, after the objects below a level or
// skeleton; 1, or 0 when a handler returned 0.
int VisitObject(ModHandler handler, ObjectNode *object, ModRecord *request);
// VisitObject on every object of a sibling list; 0 at the first failure.
int VisitObjects(ModHandler handler, ObjectNode *first, ModRecord *request);
// True when the request may change the object.
bool VisitAllowed(const ObjectNode *object, const ModRecord *request);
// Applies a point map to the direction ("D") and point ("M") items of a
// tag list; 1.
int ApplyToItems(TagItem *list, const ModRecord *request, ModVecMap map);

// ---- handlers ---------------------------------------------------------------

int ModMove(ObjectNode *object, ModRecord *request);
int ModMoveCog(ObjectNode *object, ModRecord *request);
int ModSize3D(ObjectNode *object, ModRecord *request);
int ModSize2D(ObjectNode *object, ModRecord *request);
int ModExtend(ObjectNode *object, ModRecord *request);
int ModStretch(ObjectNode *object, ModRecord *request);
int ModMirror(ObjectNode *object, ModRecord *request);
int ModRotate(ObjectNode *object, ModRecord *request);
int ModShear(ObjectNode *object, ModRecord *request);
int ModFalloffMove(ObjectNode *object, ModRecord *request);
int ModFalloffSize(ObjectNode *object, ModRecord *request);
int ModFalloffRotate(ObjectNode *object, ModRecord *request);
int ModFalloffStretch(ObjectNode *object, ModRecord *request);
int ModTwist(ObjectNode *object, ModRecord *request);
int ModBend(ObjectNode *object, ModRecord *request);
int ModSmooth(ObjectNode *object, ModRecord *request);
int ModColour(ObjectNode *object, ModRecord *request);
int ModAlpha(ObjectNode *object, ModRecord *request);
int ModName(ObjectNode *object, ModRecord *request);
int ModAttributes(ObjectNode *object, ModRecord *request);

// ---- point-set operations ------------------------------------------------------

// Projection of the object onto the request's target (the first object
// visited becomes the target) in mode 50, 54, 55 or 56; a mesh casts the
// rays of `samples` around each point. 0 when a point group's object is
// missing or the ray context cannot be made.
int ModProject(ObjectNode *object, ModRecord *request, int mode, int samples);
int ModProjectAlong(ObjectNode *object, ModRecord *request);
int ModProjectToAxis(ObjectNode *object, ModRecord *request);
int ModProjectToPoint(ObjectNode *object, ModRecord *request);
int ModProjectNormal(ObjectNode *object, ModRecord *request);
int ModSnap(ObjectNode *object, ModRecord *request);
int ModReplaceTag(ObjectNode *object, ModRecord *request);
int ModRefine(ObjectNode *object, ModRecord *request);
int ModReverse(ObjectNode *object, ModRecord *request);
int ModClosedFlags(ObjectNode *object, ModRecord *request);
// New point counts from x (along u, or of a line) and y (along v) of the
// centre; 0 with the object unchanged when a count is too small or does
// not fit 16 bits.
int ModResample(ObjectNode *object, ModRecord *request);
int ModEqualize(ObjectNode *object, ModRecord *request);
int ModDegree(ObjectNode *object, ModRecord *request);
int ModJoin(ObjectNode *object, ModRecord *request);
int ModSplitRows(ObjectNode *object, ModRecord *request);
int ModTranspose(ObjectNode *object, ModRecord *request);
int ModDuplicateEnds(ObjectNode *object, ModRecord *request);

#endif
