// The method-tree walk: every method node of the scene acts on the objects
// beside it over its own time window. The walk carries time as a V3 whose
// components pass the windows one by one; each method node narrows it
// through its window tags for the siblings after it and their subtrees.
//
// Method code (formulas, VNL texts, VNL-defined methods) may create and
// delete objects while the walk runs. The walk and the object cursor of the
// appliers therefore check, after any such code ran, that the nodes they go
// on from are still linked where they were, and never read a node that has
// left the tree.
#ifndef VORN_ANIM_GP_WALK_H
#define VORN_ANIM_GP_WALK_H

#include "core/tag_list.h"
#include "core/vector.h"

#include <cstdint>

struct ObjectNode;

constexpr uint32_t kTagVtis = TagId("VTIS");
constexpr uint32_t kTagVtie = TagId("VTIE");
constexpr uint32_t kTagVphs = TagId("VPHS");
constexpr uint32_t kTagVfrq = TagId("VFRQ");
constexpr uint32_t kTagItrf = TagId("ITRF");
constexpr uint32_t kTagVtip = TagId("VTIP");
constexpr uint32_t kTagVtim = TagId("VTIM");
constexpr uint32_t kTagIinh = TagId("IINH");

// Every applier: (level, method node, previous local time, local time) ->
// 1 goes on, 0 stops the whole walk. TRANSFORM gets the walk's own time
// vector as its local time and may change it.
using GpApplier = int (*)(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c);

// One evaluation of the tree with its extra passes; 1, or 0 on failure.
int GpEvaluateTree(ObjectNode *root, ObjectNode *first, const V3 *time);
// Applies the sibling list from `first` below `level`; the caller's time is
// not changed.
int GpApplyTree(ObjectNode *level, ObjectNode *first, const V3 *time);
// Applies the node's method, then walks its children; narrows the time.
int GpApplyNode(ObjectNode *level, ObjectNode *node, V3 *time);
// Narrows b through the node's window, gives the previous and the new local
// time and keeps the new one in "VTIM"; 0 only when "VTIM" cannot be made.
int GpMethodTime(ObjectNode *level, ObjectNode *node, V3 *prev, V3 *b, V3 *c);
// The window arithmetic on a whole time vector, and on one component.
void GpWindowTime(V3 *b, V3 *c, const V3 *s, const V3 *e, const V3 *p, const V3 *f, int flags);
void GpWindowComponent(double *x, double s, double e);
// The dispatcher: raises the extra-pass flags and calls the method's applier.
int GpApplyMethod(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c, int id);

// Start count plus the skeleton (14, 15), key-frame (8) or shrink-map (27)
// method nodes anywhere below the node.
int GpCountMethods(ObjectNode *node, int count);
int GpCountKeyframeMethods(ObjectNode *node, int count);
int GpCountShrinkMapMethods(ObjectNode *node, int count);

// ---- walking safely while method code runs -----------------------------

// Every applier call and every VNL text the kernel runs is noted, so that
// the walk knows when the tree may have changed under it.
void GpNoteTreeChange();
uint32_t GpTreeChanges();

// The objects of a method node: the children of its level without a method,
// links resolved (a link to nothing is passed over).
struct GpObjectCursor {
    ObjectNode *level;
    ObjectNode *method;    // the method node
    ObjectNode *sibling;   // the child of the level last given (null: none yet)
    ObjectNode *previous;  // the one before it that was given
    uint32_t changes;      // GpTreeChanges() when the cursor last checked
};
void GpStartObjects(GpObjectCursor *cursor, ObjectNode *level, ObjectNode *method);
// The next object, or null at the end, or once the level or the method node
// has left the tree.
ObjectNode *GpNextObject(GpObjectCursor *cursor);
// 1 when the object is still in the tree of the running walk.
int GpStillInTree(ObjectNode *object);

#endif
