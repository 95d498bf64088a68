// Motion-blur copies: the scene copy that a motion-blurred picture is
// rendered from. At the first sub-frame time the tree is copied with every
// blurred object (flag 0x20000) replaced by an empty "Motion" level; after
// each sub-frame time a copy of every blurred object as it is then is hung
// under its placeholder, so the picture draws it once per sub-frame time.
#ifndef VORN_ANIM_GP_MOTION_H
#define VORN_ANIM_GP_MOTION_H

struct ObjectNode;

// A copy of the node by the rules above, or null (nothing left allocated).
ObjectNode *MotionCopy(ObjectNode *node);
// The copied sibling list, point groups and links left out; null when a copy
// failed or nothing was left to copy.
ObjectNode *MotionCopyList(ObjectNode *first);
// Hangs copies of the blurred objects of the live tree under their
// placeholders in the copy; 0 when a copy cannot be made.
int MotionMerge(ObjectNode *copy, ObjectNode *live);
int MotionMergeList(ObjectNode *copy, ObjectNode *live);
// Frees a copy with its subtree; null is ignored.
void MotionFree(ObjectNode *copy);
// Frees the copy the context holds and clears the field.
void MotionFreeCopy();

#endif
