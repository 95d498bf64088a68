// The ray and point-inside query words: RAY_PREP makes a ray-query context
// over an object's subtree, RAY_INTERS asks it for the nearest surface a ray
// meets with its point and normal, RAY_FREE gives it back; INSIDE_PREP,
// INSIDE_TEST and INSIDE_FREE do the same for whether a point lies inside
// the subtree's solids. A context travels on the stack as one integer cell.
// The words keep the contexts they made, so a handle that is not a live
// context of the word's kind (freed already, mistyped, of the other kind)
// is refused instead of being used.
#include "core/vector.h"
#include "model/object_node.h"
#include "ren/query_context.h"
#include "vnl/stack_readers.h"
#include "vnl/vnl_internal.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

enum class QueryKind { Ray, Inside };

struct LiveQuery {
    RenderContext *context;
    QueryKind kind;
};

// Every live context the words made, of any interpreter.
std::vector<LiveQuery> &LiveQueries()
{
    static std::vector<LiveQuery> live;
    return live;
}

// Keeps the new context; 0 (the context freed, message 2058) when there
// is no room to keep it.
int Remember(VnlContext *c, RenderContext *context, QueryKind kind)
{
    try {
        LiveQueries().push_back(LiveQuery{context, kind});
        return 1;
    } catch (const std::bad_alloc &) {
        if (kind == QueryKind::Ray)
            FreeRayContext(context);
        else
            FreeInsideContext(context);
        VnlError(c, 2058);
        return 0;
    }
}

std::vector<LiveQuery>::iterator Find(RenderContext *context, QueryKind kind)
{
    auto &live = LiveQueries();
    return std::find_if(live.begin(), live.end(),
                        [&](const LiveQuery &q) { return q.context == context && q.kind == kind; });
}

void Forget(RenderContext *context, QueryKind kind)
{
    auto &live = LiveQueries();
    if (auto it = Find(context, kind); it != live.end())
        live.erase(it);
}

// The context of the popped handle: null for 0 and (after the error) for
// anything but a live context of the kind.
RenderContext *PopContext(VnlContext *c, QueryKind kind, bool *bad)
{
    const auto handle = static_cast<VnlCell>(VnlPopInt(c));
    *bad = false;
    if (handle == 0)
        return nullptr;
    auto *context = reinterpret_cast<RenderContext *>(handle);
    if (Find(context, kind) == LiveQueries().end()) {
        *bad = true;
        VnlError(c, 2060);
        return nullptr;
    }
    return context;
}

// The address of a vector of three doubles, with the vector read from it
// (and, for an output, written back, so that a refused output stops the
// word before anything is traced): false after the error of an address
// the memory words refuse (see VnlReadAt).
bool PopVector(VnlContext *c, VnlCell *address, V3 *v, bool output = false)
{
    *address = static_cast<VnlCell>(VnlPopInt(c));
    return VnlReadAt(c, *address, v, sizeof *v) && (!output || VnlWriteAt(c, *address, v, sizeof *v));
}

// The subtree of the popped object (0 for none); false after the error of
// a handle that is no live object.
bool PopObject(VnlContext *c, ObjectNode **object)
{
    bool refused = false;
    *object = VnlObjectOf(c, static_cast<VnlCell>(VnlPopInt(c)), &refused);
    return !refused;
}

}  // namespace

void VnlFreeQueries()
{
    for (const LiveQuery &q : LiveQueries()) {
        if (q.kind == QueryKind::Ray)
            FreeRayContext(q.context);
        else
            FreeInsideContext(q.context);
    }
    LiveQueries().clear();
}

// ( obj -- ctx )
void VnlRayPrepWord(VnlContext *c)
{
    ObjectNode *subtree = nullptr;
    if (!PopObject(c, &subtree))
        return;
    RenderContext *context = CreateRayContext(nullptr, subtree);
    if (!context) {
        VnlError(c, 2088);
        return;
    }
    if (Remember(c, context, QueryKind::Ray))
        VnlPushInt(c, reinterpret_cast<intptr_t>(context));
}

// ( ctx origin direction hit normal -- n )
void VnlRayIntersWord(VnlContext *c)
{
    VnlCell hitAt = 0, normalAt = 0, at = 0;
    // Copies, so that outputs overlapping the inputs cannot change a ray
    // while it is traced.
    V3 from{}, towards{}, point{}, unit{};
    if (!PopVector(c, &normalAt, &unit, true) || !PopVector(c, &hitAt, &point, true) || !PopVector(c, &at, &towards) ||
        !PopVector(c, &at, &from))
        return;
    bool bad = false;
    RenderContext *context = PopContext(c, QueryKind::Ray, &bad);
    if (bad)
        return;
    const int found = context ? IntersectRayContext(context, &from, &towards, &point, &unit) : 0;
    if (found && (!VnlWriteAt(c, hitAt, &point, sizeof point) || !VnlWriteAt(c, normalAt, &unit, sizeof unit)))
        return;
    VnlPushInt(c, found);
}

// ( ctx -- )
void VnlRayFreeWord(VnlContext *c)
{
    bool bad = false;
    if (RenderContext *context = PopContext(c, QueryKind::Ray, &bad)) {
        Forget(context, QueryKind::Ray);
        FreeRayContext(context);
    }
}

// ( obj -- ctx ) 0 when the context cannot be made.
void VnlInsidePrepWord(VnlContext *c)
{
    ObjectNode *subtree = nullptr;
    if (!PopObject(c, &subtree))
        return;
    RenderContext *context = CreateInsideContext(subtree);
    if (context && !Remember(c, context, QueryKind::Inside))
        return;
    VnlPushInt(c, reinterpret_cast<intptr_t>(context));
}

// ( ctx point -- n ) 1 inside, 0 outside.
void VnlInsideTestWord(VnlContext *c)
{
    VnlCell address = 0;
    V3 at{};
    if (!PopVector(c, &address, &at))
        return;
    bool bad = false;
    RenderContext *context = PopContext(c, QueryKind::Inside, &bad);
    if (bad)
        return;
    VnlPushInt(c, context ? TestInsideContext(context, &at) : 0);
}

// ( ctx -- )
void VnlInsideFreeWord(VnlContext *c)
{
    bool bad = false;
    if (RenderContext *context = PopContext(c, QueryKind::Inside, &bad)) {
        Forget(context, QueryKind::Inside);
        FreeInsideContext(context);
    }
}
