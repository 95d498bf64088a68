// The object tree: creation and release of scene nodes, deep copies,
// linking, walks and searches, paths, references by "SIDE" and "SOBJ",
// and the current object in which creation words place new objects.
#ifndef VORN_MODEL_OBJECT_TREE_H
#define VORN_MODEL_OBJECT_TREE_H

#include "model/object_node.h"

#include <cstddef>

struct ObjTemplate;

// ---- creation and release ----------------------------------------------

// A cleared node of the type; from the template it takes name, flags, method
// id and the tag list (which moves to the node). Without a template the node
// is named "root". Null when memory fails.
ObjectNode *ObjNew(uint16_t type, ObjTemplate *templ);
// Frees the node's PrimRecord and description, its tags and all its child
// lists, then the node; its siblings are not touched. Null is ignored.
void ObjFree(ObjectNode *node);
// ObjFree on every node of a sibling list.
void ObjFreeList(ObjectNode *first);

// ---- copies (the top copy is linked nowhere) -----------------------------

// Deep copy; every copy loses the transient flag.
ObjectNode *ObjCopy(ObjectNode *node);
// Deep copy keeping every flag.
ObjectNode *ObjDuplicate(ObjectNode *node);
// The render copy: clears 0x100 and 0x2000, leaves out point groups, marks
// link copies with 0x2000, keeps the transient flag.
ObjectNode *ObjCopyFiltered(ObjectNode *node);
// Copies the geometry of src and its subtree into the paired nodes of dst.
void ObjCopyGeometry(ObjectNode *dst, ObjectNode *src);

// ---- linking -------------------------------------------------------------

// Makes the node a child of the parent in front of `before` (appended when
// `before` is null or not a child of the parent).
void ObjInsert(ObjectNode *parent, ObjectNode *before, ObjectNode *node);
// Makes the node a child of the parent right after `previous`, a child of
// the parent the caller knows (at the front when it is null): no walk
// along the list.
void ObjInsertAfter(ObjectNode *parent, ObjectNode *previous, ObjectNode *node);
// Takes the node out of the scene tree; returns its former parent. The
// current object moves to the root when it was the node or below it.
ObjectNode *ObjUnlink(ObjectNode *node);
// ObjUnlink for a child of `parent` whose sibling before it is `previous`
// (null: the first child), both known to the caller: no search.
void ObjUnlinkChild(ObjectNode *parent, ObjectNode *previous, ObjectNode *node);
// The node whose child list holds `node`, searched in the sibling list
// `root` and below it; null for nodes of that top list and others.
ObjectNode *ObjParent(ObjectNode *root, ObjectNode *node);
// The sibling whose next is `node`; null for a first child.
ObjectNode *ObjPrevious(ObjectNode *root, ObjectNode *node);
// 1 when `node` is in the sibling list `first` or anywhere below it.
int ObjIsInside(ObjectNode *first, ObjectNode *node);
// 1 when `node` (any address, from a script) is a live object: a block of
// the core library's with room for a node, of a built-in object type or a
// class derived from Object. A deleted object's address, or a number that
// never was one, answers 0 without being followed.
int ObjIsLive(const ObjectNode *node);
// The node `n` levels up (stopping at the root); null without a scene root
// or for a node outside the tree.
ObjectNode *ObjAncestor(ObjectNode *node, int n);

// ---- walks and searches --------------------------------------------------

typedef int (*ObjVisitFn)(ObjectNode *node, void *user);
// Post-order over the node's subtree (children before the node); stops with
// 0 at the first visit that returns 0.
int ObjWalk(ObjectNode *node, ObjVisitFn fn, void *user);
int ObjWalkList(ObjectNode *first, ObjVisitFn fn, void *user);
ObjectNode *ObjFindFlag(ObjectNode *node, uint32_t mask);
ObjectNode *ObjFindType(ObjectNode *first, uint16_t type);
ObjectNode *ObjFindPrimitive(ObjectNode *first, uint16_t type);
ObjectNode *ObjFindByMaterial(ObjectNode *node, const char *name);
ObjectNode *ObjFindBySSID(ObjectNode *node, const char *text);
ObjectNode *ObjFindSide(ObjectNode *node, const char *text);

// ---- references, paths and the current object -----------------------------

// Longest relative path and absolute path the lookups accept.
constexpr size_t kObjRelPathMax = 255;
constexpr size_t kObjAbsPathMax = 511;

// The object a link or point group stands for, or null.
ObjectNode *ObjFindRef(ObjectNode *node);
// Binds a point group's target; 1 when there is one.
int GroupBindTarget(ObjectNode *node);
// Lookup of a path (absolute, or relative to the current object).
ObjectNode *ObjFind(const char *path);
// Absolute lookup from a sibling list.
ObjectNode *ObjFindPath(ObjectNode *first, const char *path);
// The absolute form of a path into `out` (`size` bytes); 0 when the path
// climbs above the top or the result does not fit.
int ObjAbsPath(char *out, size_t size, const char *path);
// Lookup of a "SOBJ" path from the sibling list `first`.
ObjectNode *ObjFindRelative(ObjectNode *root, ObjectNode *first, const char *path);
// Makes an accepted node current; returns the previous current object, or
// null when the node is not accepted.
ObjectNode *ObjSetCurrent(ObjectNode *node);
// Appends the absolute path of the node to the text in `buffer` (`size`
// bytes); 0 when it did not fit (the text is then cut, still terminated).
int ObjPathName(char *buffer, size_t size, ObjectNode *node);
// A name not used in the sibling list `first`, into `out` (16 bytes).
int ObjUniqueName(char *out, ObjectNode *first, const char *name);

#endif
