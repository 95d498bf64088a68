// The dispatch table of the built-in methods. Method 12 ("VNL") is applied
// here; the other built-in methods are not part of this engine yet, and a
// scene that uses one fails its evaluation with an animation error on the
// method node rather than being rendered as if the method had acted.
#include "anim/gp_appliers.h"

#include "anim/gp_context.h"
#include "anim/gp_error.h"

namespace {

int ApplyUnavailable(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c)
{
    (void)level;
    (void)prev;
    (void)c;
    return GpError(2168, nullptr, node, __FILE__, __LINE__);
}

}  // namespace

GpApplier GpBuiltinApplier(int id)
{
    if (id == 12)
        return GpApplyVnl;
    return ApplyUnavailable;
}
