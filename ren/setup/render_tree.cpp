// The render tree: the walk over the scene copy that makes render nodes,
// light records and tag copies; the dissolving of CSG levels that need not
// stay levels; the visible-node lists; the screen classes of CSG levels;
// and the content bits the record builders read.
#include "ren/setup/render_tree.h"

#include "core/tag_list.h"
#include "model/material_instance.h"
#include "model/obj_props.h"
#include "model/object_node.h"
#include "model/object_tree.h"
#include "ren/light_record.h"
#include "ren/render_abort.h"
#include "ren/render_context.h"
#include "ren/render_node.h"
#include "ren/setup/inside_test.h"
#include "ren/setup/prepare_objects.h"
#include "ren/setup/screen_outline.h"
#include "ren/trace/mapping_record.h"

#include <algorithm>

namespace {

// The code turns a list of scene objects into linked render nodes and then refines them in passes.
// WalkObject and WalkList call each other down the levels: the members of a level are gathered in
// a NodeChain first, and their number and flags decide whether the level vanishes, hands its
// members to its parent or becomes a node. BuildRenderTree then marks nodes without an inside,
// links the lists, resolves the screen classes and ORs up the content bits, in that order, since
// the later steps read what the earlier ones set. BuildQueryTree runs the same walk without these
// passes. Memory comes from the context's pools, and a 0 from a step of the walk ends the whole
// walk.
constexpr uint32_t kTagVtim = TagId("VTIM");
constexpr uint32_t kTagIfad = TagId("IFAD");

// Flags every object below a level takes from it.
constexpr uint32_t kPassedDown = 0x648040;

// With query set, WalkObject leaves out time, fade, tag copies, mapping layers and the hidden
// test, and skips objects by OF_NO_QUERY instead.
struct Walk {
    RenderContext *context;
    bool query;
};

// A run of nodes linked through next. Append splices in a whole run in constant time and keeps the
// order; it doesn't write l->next, so the run handed in must already end in null.
struct NodeChain {
    RenderNode *first = nullptr, *last = nullptr;
    void Append(RenderNode *f, RenderNode *l)
    {
        // An empty run must leave the chain alone: last would become null while first is set, and
        // the next Append would write through it.
        if (!f)
            return;
        if (!first)
            first = f;
        else
            last->next = f;
        last = l;
    }
    int Count() const
    {
        int n = 0;
        for (RenderNode *node = first; node; node = node->next)
            ++n;
        return n;
    }
};

bool IsLevelKind(uint8_t kind) { return kind == 1 || kind == 2; }

// Inversion gives an open surface an inside, so OF_NO_INSIDE counts only while OF_INVERT is clear.
bool HasInside(const RenderNode *node)
{
    return !(node->attr->flags & OF_NO_INSIDE) || (node->attr->flags & OF_INVERT);
}

// Makes at most one node for an object that is not a level. An object that yields nothing still
// answers 1; 0 stops the walk.
int MakeNodeFromObject(const Walk &walk, ObjectNode *object, NodeChain *out, uint32_t csg, uint32_t inherited,
                       int fade)
{
    RenderContext *context = walk.context;
    uint32_t flags = object->flag;
    // A query makes no light records: with the bit cleared, the object is judged by its type like
    // the others.
    if (csg & CSG_QUERY)
        flags &= ~static_cast<uint32_t>(OF_LIGHT);
    // A light with a primitive ends here and never becomes a node. In modes other than the two
    // lighting ones it is passed over.
    if ((flags & OF_LIGHT) && object->prim) {
        const int mode = context->settings.renderMode;
        if (mode == RENDER_LIGHTS || mode == RENDER_LIGHTS_SHADOWS) {
            // The shadow test can be turned off by the light itself, by a level above it through
            // inherited, or by the mode.
            const int never = ((flags | inherited) & OF_NO_SHADOW_TEST) || mode == RENDER_LIGHTS;
            return BuildLightRecords(context, object, never);
        }
        return 1;
    }
    const uint16_t type = object->type;
    const bool renderable = (type >= 10 && type <= 24) || type == 26 || type == 29 ||
                            (type == TypeId(ObjectType::Line) && (flags & OF_RENDER_LINE));
    if (!renderable)
        return 1;
    RenderNode *node = NewRenderNode(context, object);
    if (!node)
        return 0;
    // The object's own background flag was handled by NewRenderNode; this adds the one from the
    // levels above.
    if (inherited & OF_BACKGROUND)
        node->flags |= NODE_BACKGROUND;
    // inherited holds the flags of all levels above, but just the kPassedDown bits may reach the
    // object. They are set before PrepareObject gets the node.
    node->attr->flags |= inherited & kPassedDown;
    if (!PrepareObject(context, object, node, csg))
        return 0;
    const int mode = context->settings.renderMode;
    // In the grey and query modes inside tests are made just for objects somewhere below an
    // intersection; in the other modes they are made for all nodes.
    if ((mode != RENDER_GREY && mode != RENDER_QUERY) || (csg & CSG_IN_INTERSECTION))
        if (!BuildInsideTests(context, node, csg))
            return 0;
    if (object->prim) {
        node->colour[0] = object->prim->r;
        node->colour[1] = object->prim->g;
        node->colour[2] = object->prim->b;
        node->colour[3] = object->prim->a;
    }
    // The value fits a byte because WalkObject starts from 0, only raises it and caps it at 255;
    // an uncapped 300 would be stored as 44.
    node->fade = static_cast<uint8_t>(fade);
    out->Append(node, node);
    return 1;
}

// time is passed by value, so a time tag met inside a level holds for the rest of that level's
// list and ends with it, without changing the time of the level's own siblings.
int WalkList(const Walk &walk, ObjectNode *first, NodeChain *out, uint32_t csg, int parentType, uint32_t inherited,
             double time, int fade);

// The levels and links a collection of mapping layers is inside, so that a
// link back up its own chain is passed over instead of walked for ever.
struct MappingPath {
    static constexpr int kDepth = 64;
    const ObjectNode *at[kDepth];
    int depth = 0;
    // Looks just at the current path, not at all objects visited, so two sibling links to one
    // target give its layers twice while a loop is still caught.
    bool Holds(const ObjectNode *object) const
    {
        for (int i = 0; i < depth; ++i)
            if (at[i] == object)
                return true;
        return false;
    }
};

// Appends the mapping layers of one object to the chain first..last: a link
// stands for the object it refers to (a mapping object too), a level for
// all its children in order, any other object for its one record (none
// when it names no material of the render). 0 when the pool is exhausted.
int CollectMappingChain(RenderContext *context, ObjectNode *object, LayerCell **first, LayerCell **last,
                        MappingPath *path)
{
    const bool link = object->type == TypeId(ObjectType::Link);
    if (link || ObjIsLevel(object)) {
        // A loop or a nesting deeper than kDepth adds nothing and is no error. Link A to level L
        // that holds A again: the path is A, L, the second A is found on it, and the walk returns
        // with 1.
        if (path->Holds(object) || path->depth == MappingPath::kDepth)
            return 1;
        path->at[path->depth++] = object;
        int ok = 1;
        if (link) {
            ObjectNode *target = ObjFindRef(object);
            if (target && (target->flag & OF_MAPPING))
                ok = CollectMappingChain(context, target, first, last, path);
        } else {
            for (ObjectNode *child = object->child; child && ok; child = child->next)
                ok = CollectMappingChain(context, child, first, last, path);
        }
        // Popped on failure too, so that the path matches the recursion again when the caller goes
        // on with the next sibling.
        --path->depth;
        return ok;
    }
    bool noMemory = false;
    // A null cell has two meanings, told apart by noMemory: the pool is exhausted, or the object
    // has no record to give.
    LayerCell *cell = CreateMappingRecord(context, object, &noMemory);
    if (noMemory)
        return 0;
    if (cell) {
        if (*last)
            (*last)->next = cell;
        else
            *first = cell;
        *last = cell;
    }
    return 1;
}

// The chain of mapping layers a material-mapping object gives its level,
// every record with the time in force where the object sits; 0 when the
// pool is exhausted.
int CollectMappingRecords(RenderContext *context, ObjectNode *object, double time, LayerCell **chain)
{
    *chain = nullptr;
    if (!(object->flag & OF_MAPPING))
        return 1;
    LayerCell *last = nullptr;
    MappingPath path;
    if (!CollectMappingChain(context, object, chain, &last, &path))
        return 0;
    // The stamp comes after the whole chain is collected, so records reached through links get the
    // time at the mapping object in the level, not one from where the link's target sits.
    for (LayerCell *cell = *chain; cell; cell = cell->next)
        static_cast<MappingRecord *>(cell->mapping)->time = time;
    return 1;
}

// One object of a sibling list (time is the list's running time; mapping
// layers found in the list are put in front of *layers).
int WalkObject(const Walk &walk, ObjectNode *object, NodeChain *out, uint32_t csg, int parentType,
               uint32_t inherited, double *time, int fade, LayerCell **layers = nullptr)
{
    RenderContext *context = walk.context;
    if (walk.query) {
        if (object->flag & OF_NO_QUERY)
            return 1;
    } else {
        // The time goes into the list's running value, so it also holds for the later siblings and
        // what is below them.
        V3 v;
        if (object->tool != 0 && TagGet(object->tags, kTagVtim, &v, 0))
            *time = v.x;
        // fade is this call's own copy: a raised value reaches the object and its descendants, not
        // its siblings. It can't be lowered further down: 40 below a level with 100 stays 100.
        int32_t own = 0;
        if (TagGet(object->tags, kTagIfad, &own, 0) && own > fade)
            fade = own;
        fade = std::min(fade, 255);
        // This stands before the split into levels and objects, so a level with the flag gets a
        // tag record too, even if it later dissolves.
        if ((object->flag & OF_TAGS_TO_OUTPUT) && !(object->flag & OF_HIDDEN))
            if (!CopyOutputTags(context, object))
                return 0;
        // Material-mapping objects make mapping layers for the nodes of their
        // level; they are no nodes.
        if (object->flag & OF_MAPPING) {
            LayerCell *chain = nullptr;
            if (!CollectMappingRecords(context, object, *time, &chain))
                return 0;
            // The new chain goes in front as a whole with its inner order kept: an object giving
            // a1, a2 followed by one giving b1 leaves b1, a1, a2.
            if (chain && layers) {
                LayerCell *end = chain;
                while (end->next)
                    end = end->next;
                end->next = *layers;
                *layers = chain;
            }
            return 1;
        }
        // Tested after the time tag and the mapping branch, so a hidden object can still set the
        // time for its siblings, and a hidden mapping object still gives its layers.
        if (object->flag & OF_HIDDEN)
            return 1;
    }
    if (!ObjIsLevel(object))
        return MakeNodeFromObject(walk, object, out, csg, inherited, walk.query ? 0 : fade);

    const uint32_t levelFlags = object->flag;
    const int type = object->type;
    NodeChain members;
    // The bit is only ever added on the way down, so a union nested in an intersection still
    // passes it to its members.
    const uint32_t childCsg = csg | (type == 1 ? uint32_t{CSG_IN_INTERSECTION} : 0u);
    if (!WalkList(walk, object->child, &members, childCsg, type, inherited | levelFlags, *time, fade))
        return 0;
    const int count = members.Count();
    if (count == 0)
        return 1;
    // A level with one member left is dropped and its flags move to that member, which may itself
    // be a level node.
    if (count == 1) {
        NodeAttributes *a = members.first->attr;
        // OF_INVERT is left out of the OR because two inversions cancel: an inverted level around
        // an inverted member gives 1 ^ 1 = 0. ORing it would leave the member inverted.
        const uint32_t keep = walk.query ? ~static_cast<uint32_t>(OF_INVERT) : ~static_cast<uint32_t>(OF_INVERT | OF_UNBOUNDED);
        a->flags |= levelFlags & keep;
        a->flags ^= levelFlags & OF_INVERT;
        // NODE_INVERTED repeats the attribute bit in the node's own flags, and the visibility pass
        // reads that copy, so both must change together.
        members.first->flags = static_cast<uint8_t>((members.first->flags & ~NODE_INVERTED) |
                                                    ((a->flags & OF_INVERT) ? NODE_INVERTED : 0));
        out->Append(members.first, members.last);
        return 1;
    }
    // A level may merge into a parent of the same type when nothing ties its members together: no
    // inversion, no motion blur on it or above it, and no OF_NO_INSIDE unless it is of type 2. A
    // plain type 2 level in a type 2 level dissolves; an inverted one stays.
    const bool dissolve = type == parentType && !(levelFlags & (OF_INVERT | OF_MOTION_BLUR)) &&
                          !(inherited & OF_MOTION_BLUR) && (!(levelFlags & OF_NO_INSIDE) || type == 2);
    if (dissolve) {
        const uint32_t passed = walk.query ? levelFlags : levelFlags & ~static_cast<uint32_t>(OF_UNBOUNDED);
        // A plain OR is enough here, since the dissolve test has ruled out OF_INVERT.
        for (RenderNode *node = members.first; node; node = node->next)
            node->attr->flags |= passed;
        out->Append(members.first, members.last);
        return 1;
    }
    // The level remains a node, and its members hang below it instead of joining the parent's
    // chain.
    RenderNode *level = NewRenderNode(context, object);
    if (!level)
        return 0;
    level->members = members.first;
    out->Append(level, level);
    return 1;
}

int WalkList(const Walk &walk, ObjectNode *first, NodeChain *out, uint32_t csg, int parentType, uint32_t inherited,
             double time, int fade)
{
    NodeChain list;
    LayerCell *layers = nullptr;
    for (ObjectNode *object = first; object; object = object->next)
        if (!WalkObject(walk, object, &list, csg, parentType, inherited, &time, fade, &layers))
            return 0;
    // Handed out after the whole list is walked, so a mapping object also reaches siblings that
    // stand before it. Inner lists have finished by then, so their layers come ahead of these.
    if (layers)
        AppendMappingLayers(layers, list.first);
    out->Append(list.first, list.last);
    return 1;
}

int MarkNoInside(RenderNode *node);

void MarkNoInsideList(RenderNode *list)
{
    for (RenderNode *node = list; node; node = node->next)
        MarkNoInside(node);
}

// 1 when the node has no inside after marking.
int MarkNoInside(RenderNode *node)
{
    NodeAttributes *a = node->attr;
    if (KindOf(node) == NodeKind::Intersection) {
        bool empty = false;
        // The members after the first are looked at before the first, and without an early exit,
        // so that nested levels in all of them get marked.
        for (RenderNode *m = node->members ? node->members->next : nullptr; m; m = m->next)
            if (MarkNoInside(m))
                empty = true;
        // A cutting member without an inside leaves nothing to intersect with, so the level loses
        // its members. NodeVisibility then takes the class set here directly, as the node is no
        // longer an intersection.
        if (empty) {
            node->kind = KindByte(NodeKind::Degenerate);
            node->members = nullptr;
            a->flags |= OF_NO_INSIDE;
            node->screenClass = SCREEN_OFF;
        } else if (node->members && MarkNoInside(node->members)) {
            a->flags |= OF_NO_INSIDE;
        }
    } else if (KindOf(node) == NodeKind::Union) {
        bool any = false;
        for (RenderNode *m = node->members; m; m = m->next)
            if (!MarkNoInside(m))
                any = true;
        // One member with an inside is enough for the union to have one; an empty union has none.
        if (!any)
            a->flags |= OF_NO_INSIDE;
    }
    return !HasInside(node);
}

// Builds a second list through nextVisible and leaves next untouched. It reads the flags
// MarkNoInside has set, so marking must come first.
void LinkVisible(RenderNode *list, RenderNode **head)
{
    RenderNode **tail = head;
    for (RenderNode *node = list; node; node = node->next) {
        if (HasInside(node)) {
            *tail = node;
            tail = &node->nextVisible;
        }
        // Members are linked even when their level itself was left out of the list above.
        if (IsLevelKind(node->kind))
            LinkVisible(node->members, &node->visibleMembers);
    }
    *tail = nullptr;
}

// Goes down through nested levels as well, so members that were already given another class are
// overwritten.
void MarkOffScreen(RenderNode *node)
{
    node->screenClass = SCREEN_OFF;
    for (RenderNode *m = node->members; m; m = m->next)
        MarkOffScreen(m);
}

// The outline that stands for the node in CSG masks; null when memory fails.
ScreenOutline *NodeOutline(RenderContext *context, RenderNode *node, bool *failed)
{
    // A union of several members has no single outline to borrow, so it gets one of its own, made
    // without vertices and reused on later calls. A union of one member passes on that member's
    // outline.
    if (KindOf(node) == NodeKind::Union) {
        if (node->members && node->members->next) {
            if (!node->outline) {
                node->outline = AllocOutline(context, 0);
                if (!node->outline)
                    *failed = true;
            }
            return node->outline;
        }
        if (node->members)
            return NodeOutline(context, node->members, failed);
    }
    // Any other node answers with the first outline met going down through first members. Null
    // with failed still clear means that there is none.
    for (RenderNode *n = node; n; n = n->members)
        if (n->outline)
            return n->outline;
    return nullptr;
}

// Returns the class as seen from outside and stores the node's own class for levels. 0 means that
// memory failed.
int NodeVisibility(RenderContext *context, RenderNode *node)
{
    int cls;
    if (KindOf(node) == NodeKind::Intersection) {
        node->screenClass = SCREEN_ANYWHERE;
        bool off = false;
        for (RenderNode *m = node->members; m; m = m->next) {
            const int v = NodeVisibility(context, m);
            if (v == 0)
                return 0;
            // An intersection can't show where one of its members doesn't, so one member off the
            // screen takes the whole level with it. Inverted members never answer SCREEN_OFF and
            // so can't cause this.
            if (v == SCREEN_OFF) {
                MarkOffScreen(node);
                off = true;
                break;
            }
        }
        if (!off) {
            bool outlined = false;
            for (RenderNode *m = node->members; m; m = m->next) {
                // The intersection lies within any non-inverted member, so one outlined member
                // bounds it even if the others may be anywhere. NodeOutline is called for its side
                // effect: it makes the outline of a union member if there is none yet.
                if (m->screenClass == SCREEN_OUTLINED && !(m->flags & NODE_INVERTED)) {
                    bool failed = false;
                    NodeOutline(context, m, &failed);
                    if (failed)
                        return 0;
                    outlined = true;
                }
            }
            if (outlined)
                node->screenClass = SCREEN_OUTLINED;
        }
        cls = node->screenClass;
    } else if (KindOf(node) == NodeKind::Union) {
        cls = ResolveCsgVisibility(context, node->members);
        if (cls == 0)
            return 0;
        node->screenClass = static_cast<uint8_t>(cls);
    } else {
        cls = node->screenClass;
    }
    // The inverse of a shape fills what lies outside its outline, so the outline or absence of the
    // shape says nothing about where the inverse shows.
    return (node->flags & NODE_INVERTED) ? SCREEN_ANYWHERE : cls;
}

// ORs the bits into the node and returns them for its parent. In state, 4 stands for being below
// an intersection and 8 for an odd number of inversions since then.
uint16_t NodeBits(RenderNode *node, uint16_t bits, uint32_t state)
{
    NodeAttributes *a = node->attr;
    uint16_t down = bits;
    if (a->flags & OF_NO_INSIDE)
        down |= CONTENT_BOTH_ROOTS;
    // Inversions count just below an intersection and cancel in pairs: an inverted union there
    // turns 4 into 12, and an inverted member of that union turns it back to 4.
    if ((a->flags & OF_INVERT) && (state & 4))
        state ^= 8;
    if (state & 8)
        a->contentBits |= CONTENT_BOTH_ROOTS;
    const NodeKind kind = KindOf(node);
    if (kind == NodeKind::Intersection) {
        RenderNode *first = node->members;
        if (first) {
            // The first member is done before the others because the part of its result under 0xE0
            // is handed down to them. Members start again with state 4, whatever the state
            // outside.
            const uint16_t firstBits = NodeBits(first, down, 4);
            a->contentBits |= firstBits;
            for (RenderNode *m = first->next; m; m = m->next)
                a->contentBits |= NodeBits(m, static_cast<uint16_t>(down | (firstBits & 0xE0)), 4);
        }
    } else if (kind == NodeKind::Union) {
        a->contentBits |= ComputeNodeBits(node->members, down, state);
    } else {
        a->contentBits |= down;
        // Each layer's mapping record starts with its material instance.
        for (const LayerCell *cell = node->layers; cell; cell = cell->next)
            if (cell->mapping)
                if (const auto *instance = *static_cast<MaterialInstance *const *>(cell->mapping))
                    a->contentBits |= instance->props.evalFlags;
        const int k = node->kind;
        // The first kinds listed get the bit unconditionally; those of 20 to 28 and 36 to 38 need
        // OF_SECTOR as well.
        if (k == 13 || (k >= 15 && k <= 17) || (k >= 29 && k <= 34) || k == 39 ||
            (((k >= 20 && k <= 28) || (k >= 36 && k <= 38)) && (a->flags & OF_SECTOR)))
            a->contentBits |= CONTENT_BOTH_ROOTS;
    }
    return a->contentBits;
}

}  // namespace

void AppendMappingLayers(LayerCell *chain, RenderNode *list)
{
    for (RenderNode *node = list; node; node = node->next) {
        if (node->kind == 1 || node->kind == 2) {
            AppendMappingLayers(chain, node->members);
            continue;
        }
        if (node->kind < 10)
            continue;
        LayerCell **end = &node->layers;
        bool present = false;
        // Nodes share the cells of a chain. Once an outer chain is hung behind a shared inner one
        // through the first node, the second node already reaches it; appending it again would
        // link the chain to itself and the walk over the layers would never end.
        for (; *end; end = &(*end)->next)
            present = present || *end == chain;
        if (!present)
            *end = chain;
    }
}

RenderNode *NewRenderNode(RenderContext *context, ObjectNode *object)
{
    auto *node = PoolNew<RenderNode>(context, &context->nodePool);
    if (!node)
        return nullptr;
    if (!(node->attr = PoolNew<NodeAttributes>(context, &context->scratchPool)))
        return nullptr;
    // The node starts with all flags of its object; the walk later adds those of the levels around
    // it.
    node->attr->flags = object->flag;
    node->kind = static_cast<uint8_t>(object->type & 0xFF);
    // Levels of types 0 and 3 group like unions: kept as a node of their
    // own they are resolved and rendered as a union of their members.
    if (object->type == 0 || object->type == 3)
        node->kind = KindByte(NodeKind::Union);
    if (object->flag & OF_INVERT)
        node->flags |= NODE_INVERTED;
    if (object->flag & OF_BACKGROUND)
        node->flags |= NODE_BACKGROUND;
    return node;
}

int BuildRenderTree(RenderContext *context, ObjectNode *root)
{
    // Cleared first, so that the early returns leave the context without a tree.
    context->tree = nullptr;
    context->visible = nullptr;
    if (!root)
        return RENDER_DONE;
    NodeChain chain;
    const Walk walk{context, false};
    // The top list is treated as the inside of a type 2 level, so plain type 2 levels at the top
    // dissolve into it.
    if (!WalkList(walk, root, &chain, 0, 2, 0, context->settings.time, 0))
        return RENDER_NO_MEMORY;
    if (!chain.first)
        return RENDER_DONE;
    // Asked before the chain is stored, so an aborted setup leaves no tree in the context.
    if (RenderSetupAborted(context))
        return RENDER_ABORTED;
    context->tree = chain.first;
    // Must run before the visibility pass: marking can turn an intersection into a degenerate node
    // with class SCREEN_OFF, which that pass then reads.
    LinkVisibleNodes(context);
    const int visibility = ResolveCsgVisibility(context, context->tree);
    if (visibility == 0)
        return RENDER_NO_MEMORY;
    // With nothing on the screen the nodes are dropped, but light records and tag copies made by
    // the walk stay in the context.
    if (visibility == SCREEN_OFF) {
        context->tree = nullptr;
        context->visible = nullptr;
        return RENDER_DONE;
    }
    ComputeNodeBits(context->tree, 0, 0);
    return RENDER_DONE;
}

// Walks the one object given and what is below it, not its siblings. A null subtree sets both ends
// to null and answers 1; on failure the two outputs are not written.
int BuildQueryTree(RenderContext *context, ObjectNode *subtree, RenderNode **first, RenderNode **last,
                   uint32_t csgBits, int parentType, uint32_t inherited)
{
    NodeChain chain;
    double time = 0.0;
    const Walk walk{context, true};
    if (subtree && !WalkObject(walk, subtree, &chain, csgBits | CSG_QUERY, parentType, inherited, &time, 0))
        return 0;
    *first = chain.first;
    *last = chain.last;
    return 1;
}

void LinkVisibleNodes(RenderContext *context)
{
    MarkNoInsideList(context->tree);
    LinkVisible(context->tree, &context->visible);
}

int ResolveCsgVisibility(RenderContext *context, RenderNode *list)
{
    // An empty list counts as off the screen.
    int answer = SCREEN_OFF;
    for (RenderNode *node = list; node; node = node->next) {
        switch (NodeVisibility(context, node)) {
        case SCREEN_OFF:
            break;
        // SCREEN_ANYWHERE wins over the other classes, yet the loop goes on, since the nodes after
        // it need their classes and outlines too.
        case SCREEN_ANYWHERE:
            answer = SCREEN_ANYWHERE;
            break;
        case SCREEN_OUTLINED:
            if (answer == SCREEN_OFF)
                answer = SCREEN_OUTLINED;
            break;
        default:
            return 0;
        }
    }
    return answer;
}

uint16_t ComputeNodeBits(RenderNode *list, uint16_t bits, uint32_t csgState)
{
    uint16_t all = 0;
    int count = 0;
    for (RenderNode *node = list; node; node = node->next, ++count)
        all |= NodeBits(node, bits, csgState);
    // Two or more nodes side by side ask for both roots. The bit goes into the returned value, so
    // the level above gets it but the nodes listed here don't.
    if (count > 1)
        all |= CONTENT_BOTH_ROOTS;
    return all;
}

int CopyOutputTags(RenderContext *context, ObjectNode *object)
{
    auto *record = PoolNew<OutputTagRecord>(context, &context->mainPool);
    if (!record)
        return 0;
    // Linked before its tags are copied, so that after a failure halfway FreeOutputTags still
    // finds the values already copied.
    record->next = context->outputTags;
    context->outputTags = record;
    ObjProps props{};
    props.flags = kPropCentre;
    ObjGetProps(&props, object);
    record->centre = props.centre;
    if (object->prim) {
        record->colour[0] = object->prim->r;
        record->colour[1] = object->prim->g;
        record->colour[2] = object->prim->b;
        record->colour[3] = object->prim->a;
    }
    // Clamped so that the search below stays inside the id array. Without requested ids the record
    // keeps just centre and colour.
    const int requested = std::min(context->requestedTagCount, static_cast<int32_t>(kRequestedIdRoom));
    if (requested <= 0 || !context->requestedIds)
        return 1;
    if (!(record->tags = PoolNew<TagItem>(context, &context->mainPool, static_cast<size_t>(requested))))
        return 0;
    const TagItem *item = object->tags;
    for (int links = 0; item && record->count < requested;) {
        if (item->id == TAG_END)
            break;
        // The list goes on in another array whose address is the value, so item must not be
        // advanced as well. The link count ends a list that leads back into itself.
        if (item->id == TAG_MORE) {
            item = reinterpret_cast<const TagItem *>(item->value);
            if (++links > 1024)
                break;
            continue;
        }
        if (item->id != TAG_UNUSED &&
            std::find(context->requestedIds, context->requestedIds + requested, item->id) !=
                context->requestedIds + requested) {
            if (TagCopyValue(&record->tags[record->count], item->id, item->value) != TAG_DONE)
                return 0;
            // Counted after the copy has succeeded, so count covers finished values only, and
            // those are what FreeOutputTags frees.
            ++record->count;
        }
        ++item;
    }
    return 1;
}

// Frees just the values the tags own; the records and tag arrays are pool memory. With the head
// set to null, a second call does nothing.
void FreeOutputTags(RenderContext *context)
{
    for (OutputTagRecord *record = context->outputTags; record; record = record->next)
        for (int i = 0; i < record->count; ++i)
            TagFreeValue(&record->tags[i]);
    context->outputTags = nullptr;
}
