// Small tree, tag and time operations that every method applier shares:
// reference children by position, links resolved to what they stand for,
// the method's flag word and formula texts, the time step in seconds and
// the motion tags "VVEL" and "VSPI".
#ifndef VORN_ANIM_GP_HELPERS_H
#define VORN_ANIM_GP_HELPERS_H

#include "core/tag_list.h"
#include "core/vector.h"

struct ObjectNode;

constexpr uint32_t kTagSfor = TagId("SFOR");
constexpr uint32_t kTagSvnl = TagId("SVNL");
constexpr uint32_t kTagIflg = TagId("IFLG");
constexpr uint32_t kTagVvel = TagId("VVEL");
constexpr uint32_t kTagVspi = TagId("VSPI");

// The k-th child (from 0), or null.
ObjectNode *GpChildAt(ObjectNode *node, int k);
// For a link the object it stands for (null when none), else the object.
ObjectNode *GpResolveLink(ObjectNode *node);
// The "IFLG" value, 0 when absent.
int32_t GpMethodFlags(ObjectNode *node);
// The "SFOR" and "SVNL" items of the object, null where absent.
void GpFormulaTags(ObjectNode *node, TagItem **formula, TagItem **vnl);
// (later.x - earlier.x) x seconds per time range.
double GpTimeStep(const V3 *earlier, const V3 *later);
// The addresses of the object's velocity and spin, each tag added as a zero
// vector when missing; 0 when a tag cannot be added.
int GpMotionTags(V3 **velocity, V3 **spin, ObjectNode *node);
// A double or integer tag of the node, or the fallback when it has none.
double GpTagDouble(ObjectNode *node, uint32_t id, double fallback);
int32_t GpTagInt(ObjectNode *node, uint32_t id, int32_t fallback);
// A mass as the physical methods divide by it: exactly 0 counts as 0.0001.
double GpUsableMass(double mass);

#endif
