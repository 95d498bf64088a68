// The appliers of the animation methods, by method id: the built-in methods
// 1 to 28 and the methods defined in VNL (29 and above). Each follows the
// applier contract of the walk (gp_walk.h).
#ifndef VORN_ANIM_GP_APPLIERS_H
#define VORN_ANIM_GP_APPLIERS_H

#include "anim/gp_walk.h"

// The applier of a built-in method id (1 to 28).
GpApplier GpBuiltinApplier(int id);

// Method 12 "VNL": the method node's texts set the velocity and spin of each
// of its objects.
int GpApplyVnl(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c);
// Methods defined with MTH_CREATE: their word does the work.
int GpApplyVnlDefined(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c);

#endif
