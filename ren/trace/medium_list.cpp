// Medium cells and medium lists. The 100 cells of a picture come from the
// main pool in one block; lists are singly linked through `next`, the free
// list through `freeNext`. The walk that builds a point's list follows the
// CSG structure of the render tree: union levels contribute each member,
// intersection levels their first member when the others all contain the
// point, solids themselves; an inverted node flips the sense of inside for
// everything below it.
#include "ren/trace/medium_list.h"

#include "model/material_instance.h"
#include "ren/render_context.h"
#include "ren/render_memory.h"
#include "ren/render_node.h"
#include "ren/render_record.h"
#include "ren/trace/accept_hit.h"

namespace {

bool IsKind(const RenderNode *node, NodeKind kind) { return KindOf(node) == kind; }

// The solid a record's surface bounds: its CSG group, else its owner.
RenderNode *RecordSolid(const RenderRecord *record) { return record->csgGroup ? record->csgGroup : record->owner; }

}  // namespace

const MaterialInstance *FirstLayerInstance(const RenderNode *node)
{
    // Each layer names a mapping record, whose first field is its instance.
    if (!node || !node->layers || !node->layers->mapping)
        return nullptr;
    return *static_cast<MaterialInstance *const *>(node->layers->mapping);
}

bool IsDenseMedium(const RenderNode *node)
{
    const MaterialInstance *instance = FirstLayerInstance(node);
    return instance && instance->props.turbulence != 0.0;
}

int InitMediumCells(RenderContext *context)
{
    auto *cells = PoolNew<MediumCell>(context, &context->mainPool, kMediumCellCount);
    if (!cells)
        return 0;
    for (int i = 0; i + 1 < kMediumCellCount; ++i)
        cells[i].freeNext = &cells[i + 1];
    cells[kMediumCellCount - 1].freeNext = nullptr;
    context->mediumCells = cells;
    context->mediumFree = cells;
    return 1;
}

MediumCell *TakeMediumCell(RenderContext *context)
{
    MediumCell *cell = context->mediumFree;
    if (!cell)
        return nullptr;
    context->mediumFree = cell->freeNext;
    cell->freeNext = nullptr;
    cell->next = nullptr;
    return cell;
}

void GiveMediumCell(RenderContext *context, MediumCell *cell)
{
    cell->next = nullptr;
    cell->node = nullptr;
    cell->freeNext = context->mediumFree;
    context->mediumFree = cell;
}

void FreeMediumList(RenderContext *context, MediumCell *list)
{
    while (list) {
        MediumCell *next = list->next;
        GiveMediumCell(context, list);
        list = next;
    }
}

void CopyMediumList(RenderContext *context, MediumCell *list, MediumCell **copy)
{
    *copy = nullptr;
    MediumCell **tail = copy;
    for (MediumCell *cell = list; cell; cell = cell->next) {
        MediumCell *c = TakeMediumCell(context);
        if (!c)
            return;
        c->node = cell->node;
        *tail = c;
        tail = &c->next;
    }
}

int BuildMediumList(RenderContext *context, const V3 &point, RenderNode *first, MediumCell **list, int parity)
{
    for (RenderNode *node = first; node; node = node->nextVisible)
        if (!AddContainingMedia(context, point, node, list, parity))
            return 0;
    return 1;
}

int AddContainingMedia(RenderContext *context, const V3 &point, RenderNode *node, MediumCell **list, int parity)
{
    parity ^= (node->flags & NODE_INVERTED) ? 1 : 0;
    if (IsKind(node, NodeKind::Intersection)) {
        RenderNode *first = node->visibleMembers;
        if (!first)
            return 1;
        // The members after the first clip it: the first member is the
        // medium where all of them contain the point (the other way round
        // under inversion).
        bool all = true;
        for (RenderNode *m = first->next; m && all; m = m->next)
            all = FindContainingNode(context, m, point) != nullptr;
        if (all != (parity != 0))
            return AddContainingMedia(context, point, first, list, parity);
        return 1;
    }
    if (IsKind(node, NodeKind::Union))
        return BuildMediumList(context, point, node->visibleMembers, list, parity);
    // A degenerate node has no inside: it adds nothing, and the walk goes on
    // (its answer must not read as "out of cells").
    if (IsKind(node, NodeKind::Degenerate))
        return 1;
    const int inside = TestConditions(context, node->test, point) ? 1 : 0;
    if (inside == parity)
        return 1;
    MediumCell *cell = TakeMediumCell(context);
    if (!cell)
        return 0;
    cell->node = node;
    MediumCell **tail = list;
    while (*tail)
        tail = &(*tail)->next;
    *tail = cell;
    return 1;
}

void RemoveRecordMedia(RenderContext *context, MediumCell **list, RenderRecord *record)
{
    RenderNode *q = RecordSolid(record);
    MediumCell **link = list;
    while (*link) {
        MediumCell *cell = *link;
        if (NodeWithin(cell->node, q)) {
            *link = cell->next;
            GiveMediumCell(context, cell);
        } else {
            link = &cell->next;
        }
    }
}

int AddRecordMedia(RenderContext *context, MediumCell **list, RenderRecord *record)
{
    RenderNode *q = RecordSolid(record);
    if (!q)
        return 1;
    MediumCell *added = nullptr;
    if (q->kind <= 9) {
        if (!AddContainingMedia(context, context->bestHit->point, q, &added, 0)) {
            FreeMediumList(context, added);
            return 0;
        }
    } else {
        if (!(added = TakeMediumCell(context)))
            return 0;
        added->node = q;
    }
    // Merge in tree order; the new cells are themselves in tree order, so
    // each search goes on from behind the cell inserted before it.
    MediumCell **position = list;
    while (added) {
        MediumCell *cell = added;
        added = added->next;
        while (*position && CompareNodeOrder((*position)->node, cell->node, context->visible) == 1)
            position = &(*position)->next;
        cell->next = *position;
        *position = cell;
        position = &cell->next;
    }
    return 1;
}

int EnterRecordMedia(RenderContext *context, MediumCell **list, RenderRecord *record)
{
    while (!AddRecordMedia(context, list, record)) {
        if (!*list)
            return 0;
        MediumCell **last = list;
        while ((*last)->next)
            last = &(*last)->next;
        GiveMediumCell(context, *last);
        *last = nullptr;
    }
    return 1;
}

int NodeWithin(RenderNode *node, RenderNode *q)
{
    while (q && IsKind(q, NodeKind::Intersection))
        q = q->visibleMembers;
    if (q && IsKind(q, NodeKind::Union))
        return NodeWithinList(node, q->visibleMembers);
    return q && node == q ? 1 : 0;
}

int NodeWithinList(RenderNode *node, RenderNode *first)
{
    for (RenderNode *n = first; n; n = n->nextVisible)
        if (NodeWithin(node, n))
            return 1;
    return 0;
}

int CompareNodeOrder(RenderNode *a, RenderNode *b, RenderNode *first)
{
    for (RenderNode *n = first; n; n = n->next)
        if (int order = CompareNodeOrderAt(a, b, n))
            return order;
    return 0;
}

int CompareNodeOrderAt(RenderNode *a, RenderNode *b, RenderNode *node)
{
    while (node && IsKind(node, NodeKind::Intersection))
        node = node->visibleMembers;
    if (!node)
        return 0;
    if (IsKind(node, NodeKind::Union))
        return CompareNodeOrder(a, b, node->visibleMembers);
    if (node == a)
        return 1;
    if (node == b)
        return -1;
    return 0;
}

int SameMaterial(RenderNode *a, RenderNode *b)
{
    const bool layersA = a->layers != nullptr, layersB = b->layers != nullptr;
    if (!layersA && !layersB)
        return 1;
    if (layersA != layersB)
        return 0;
    return FirstLayerInstance(a) == FirstLayerInstance(b) ? 1 : 0;
}
