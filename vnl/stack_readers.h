// Stack readers shared by the scene, creation, object and modification
// words: vectors, colours, typed tags, the common creation head, joints and
// per-point extras, each popped from the interpreter's data stack (top item
// first). A reader that fails raises a VNL error and does not return.
#ifndef VORN_VNL_STACK_READERS_H
#define VORN_VNL_STACK_READERS_H

#include "core/vector.h"
#include "vnl/vnl.h"

#include <cstdint>

struct ObjTemplate;
struct ObjectNode;
struct TagItem;
struct Joint;
struct PointExtra;

// The text whose address is popped ("" for the null address).
const char *VnlPopText(VnlContext *ctx);
// The popped object handle, checked as VnlObjectOf checks it.
ObjectNode *VnlPopObject(VnlContext *ctx);
// The object a handle names: null for 0; null after message 2060 (and
// `*refused` set) for a handle that is no live object.
ObjectNode *VnlObjectOf(VnlContext *ctx, VnlCell handle, bool *refused = nullptr);
void VnlPushObject(VnlContext *ctx, const ObjectNode *node);
// z, y, x.
V3 VnlPopVector(VnlContext *ctx);
// a, b, g, r (the low 8 bits of each) into rgba[0..3].
void VnlPopColor(VnlContext *ctx, uint8_t rgba[4]);
// Tags up to the end name (one beginning with "C"), added to the list.
void VnlPopTags(VnlContext *ctx, TagItem **list);
// Tags, flags, name and, unless `shortHead`, the colour, into a cleared
// template. On an error the template's tags are freed.
void VnlPopCreateHeader(VnlContext *ctx, ObjTemplate *templ, bool shortHead = false);
// Max and min of the three angle ranges, [the newer form's tension],
// stiffness, length, axis, position, name.
void VnlPopJoint(VnlContext *ctx, Joint *joint);
// mode, value, snap, vecC, vecB, vecA.
void VnlPopPointExtra(VnlContext *ctx, PointExtra *extra);

// The creation-interface version and revision (VNVERSION, VNREVISION).
extern int g_vnlCreateVersion;
extern int g_vnlCreateRevision;
// The triset form with flags, colours and words per triangle.
bool VnlNewTrisetForm();
// The joint form with the double after the length.
bool VnlNewJointForm();

#endif
