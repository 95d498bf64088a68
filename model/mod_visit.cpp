// Dispatch and visits of modification requests: the table from method code
// to handler, the visitor that applies a handler to an object after the
// objects below a level or skeleton (passing over protected objects with
// everything below them), and the mapping of an object's direction and
// point tags.
#include "model/mod_record.h"

#include "core/error.h"
#include "core/tag_list.h"
#include "core/vector_ops.h"
#include "model/mod_family.h"
#include "model/mod_vec.h"
#include "model/obj_props.h"
#include "model/object_node.h"

namespace {

constexpr const char *kModule = "res\\modify";

ModHandler HandlerOf(int32_t method)
{
    // The range is tested before the switch, so the field and bend methods share one handler and a
    // case added below for a code inside the range would never be reached.
    if (method >= MOD_FIELD_FIRST && method <= MOD_FIELD_LAST)
        return &ModBend;
    switch (method) {
    case MOD_MOVE: return &ModMove;
    case MOD_MOVE_COG: return &ModMoveCog;
    case MOD_SIZE3D: return &ModSize3D;
    case MOD_SIZE2D: return &ModSize2D;
    case MOD_EXTEND: return &ModExtend;
    case MOD_STRETCH:
    case MOD_STRETCH2: return &ModStretch;
    case MOD_MIRROR: return &ModMirror;
    case MOD_ROTATE:
    case MOD_ROTATE2: return &ModRotate;
    case MOD_SHEAR: return &ModShear;
    case MOD_COLOUR: return &ModColour;
    case MOD_NAME: return &ModName;
    case MOD_ATTRIBUTES:
    case MOD_ATTRIBUTES2: return &ModAttributes;
    case MOD_ALPHA: return &ModAlpha;
    case MOD_FALLOFF_MOVE: return &ModFalloffMove;
    case MOD_FALLOFF_SIZE: return &ModFalloffSize;
    case MOD_FALLOFF_ROTATE: return &ModFalloffRotate;
    case MOD_FALLOFF_STRETCH: return &ModFalloffStretch;
    case MOD_TWIST: return &ModTwist;
    case MOD_SMOOTH: return &ModSmooth;
    case MOD_PROJECT_ALONG: return &ModProjectAlong;
    case MOD_PROJECT_AXIS: return &ModProjectToAxis;
    case MOD_PROJECT_POINT: return &ModProjectToPoint;
    case MOD_PROJECT_NORMAL: return &ModProjectNormal;
    case MOD_REPLACE_TAG: return &ModReplaceTag;
    case MOD_SNAP: return &ModSnap;
    case MOD_REFINE: return &ModRefine;
    case MOD_REVERSE: return &ModReverse;
    case MOD_CLOSED_FLAGS: return &ModClosedFlags;
    case MOD_RESAMPLE: return &ModResample;
    case MOD_EQUALIZE: return &ModEqualize;
    case MOD_DEGREE: return &ModDegree;
    case MOD_JOIN: return &ModJoin;
    case MOD_SPLIT_ROWS: return &ModSplitRows;
    case MOD_TRANSPOSE: return &ModTranspose;
    case MOD_DUPLICATE_ENDS: return &ModDuplicateEnds;
    default: return nullptr;
    }
}

// Methods that change only the visited object, never the objects below it.
bool ObjectOnly(int32_t method)
{
    switch (method) {
    case MOD_NAME:
    case MOD_ATTRIBUTES:
    case MOD_ATTRIBUTES2:
    case MOD_PROJECT_ALONG:
    case MOD_PROJECT_AXIS:
    case MOD_PROJECT_POINT:
    case MOD_PROJECT_NORMAL:
        return true;
    default:
        return false;
    }
}

// Only levels and skeletons pass a visit on to their children. An object of another type gets the
// handler itself, and whatever hangs below it is left to that handler.
bool HasChildrenVisited(const ObjectNode *object)
{
    return ObjIsLevel(object) || TypeOf(object) == ObjectType::Skeleton;
}

}  // namespace

// Call this before the visit starts: for the object-only methods it sets the flag that VisitObject
// reads to stay out of the children. An unknown method gives null, after the error is reported,
// and leaves the request unchanged.
ModHandler GetModifyHandler(ModRecord *request)
{
    ModHandler handler = HandlerOf(request->method);
    if (!handler) {
        SetErrorPos(kModule, __LINE__);
        ShowError(2082);
        return nullptr;
    }
    if (ObjectOnly(request->method))
        request->flags |= MODF_NO_CHILDREN;
    return handler;
}

// The order of the tests decides. MOD_ATTRIBUTES passes whatever the object's flags are. Methods
// 20 to 29 ignore the protection, as does a request with MODF_PROTECTED_TOO, but neither gets past
// OF_NO_MODIFY: method 25 on a protected object passes the second test and is still refused if
// that flag is set.
bool VisitAllowed(const ObjectNode *object, const ModRecord *request)
{
    if (request->method == MOD_ATTRIBUTES)
        return true;
    if ((object->flag & OF_PROTECTED) && !(request->flags & MODF_PROTECTED_TOO) &&
        (request->method < 20 || request->method >= 30))
        return false;
    return (object->flag & OF_NO_MODIFY) == 0;
}

// A refused or null object counts as success, so the visit goes on with its siblings. A 0 comes
// only from a handler that failed, here or further down, and ends the whole visit; objects changed
// before it stay changed.
int VisitObject(ModHandler handler, ObjectNode *object, ModRecord *request)
{
    if (!object || !VisitAllowed(object, request))
        return 1;
    if (HasChildrenVisited(object) && object->child && !(request->flags & MODF_NO_CHILDREN)) {
        if (!VisitObjects(handler, object->child, request))
            return 0;
    }
    return handler(object, request) ? 1 : 0;
}

int VisitObjects(ModHandler handler, ObjectNode *first, ModRecord *request)
{
    for (ObjectNode *object = first; object;) {
        // The successor is read before the handler runs, since the handler may unlink or replace
        // the object.
        ObjectNode *next = object->next;
        if (!VisitObject(handler, object, request))
            return 0;
        object = next;
    }
    return 1;
}

int ApplyToItems(TagItem *list, const ModRecord *request, ModVecMap map)
{
    // Directions take the map about the origin: a copy of the request made
    // when the first direction is met (most lists have none).
    ModRecord linear;
    bool haveLinear = false;
    const int32_t method = request->method;
    for (TagItem *item = list; item && item->id != TAG_END;) {
        // The value of TAG_MORE is the address of the list that continues this one. The loop
        // condition then tests that address for null before it is read.
        if (item->id == TAG_MORE) {
            item = reinterpret_cast<TagItem *>(item->value);
            continue;
        }
        auto *value = reinterpret_cast<V3 *>(item->value);
        const char type = TagType(item->id);
        // A shift leaves directions as they are, so the three move methods pass over them.
        if (value && type == 'D' && method != MOD_MOVE && method != MOD_MOVE_COG && method != MOD_FALLOFF_MOVE) {
            if (!haveLinear) {
                linear = *request;
                // With a zero centre d is the direction itself: scaling (3,0,0) by 2 gives
                // (6,0,0), while a centre of (1,0,0) would give (5,0,0).
                linear.centre = ZeroV3;
                haveLinear = true;
            }
            map(value, &linear);
        } else if (value && type == 'M') {
            // Here vec1 is the destination of the object's centre, so the step is vec1 minus that
            // centre: destination (5,0,0) and centre (2,0,0) move each point by (3,0,0). The
            // subtraction is done on a copy because the request serves further points.
            if (method == MOD_MOVE_COG) {
                ModRecord move = *request;
                move.method = MOD_MOVE;
                VecSubFrom(&move.geo.vec1, request->props ? &request->props->centre : &ZeroV3);
                ModVecTranslate(value, &move);
            } else {
                map(value, request);
            }
        }
        ++item;
    }
    return 1;
}
