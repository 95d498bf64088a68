// MTH_ words: the animation methods defined in VNL. MTH_CREATE adds a method
// carried by a word, MTH_FIND finds a method by name and MTH_DELETE removes
// one that MTH_CREATE made; the built-in methods cannot be removed.
#include "vnl/vnl_internal.h"

#include "anim/gp_context.h"
#include "core/checked_alloc.h"

#include <cstdio>

namespace {

constexpr const char *kModule = "res\\vnplmth";

GpContext *MethodContext(VnlContext *c)
{
    GpContext *gp = GpCurrent();
    if (!gp)
        VnlError(c, 2060);
    return gp;
}

}  // namespace

void VnlMthCreateWord(VnlContext *c)
{
    const char *name = VnlTextAt(c, VnlPopInt(c));
    VnlCell xt = VnlPopInt(c);
    GpContext *gp = MethodContext(c);
    if (!gp || !name)
        return;
    // The walk runs the token later with EXECUTE: it must be a word now.
    if (!VnlIsWord(c, xt)) {
        VnlError(c, 2114);
        return;
    }
    auto *entry = static_cast<MethodEntry *>(CheckedAlloc(kModule, __LINE__, sizeof(MethodEntry), 1));
    if (!entry) {
        VnlError(c, 2058);
        return;
    }
    std::snprintf(entry->name, sizeof entry->name, "%.15s", name);
    entry->node.name = entry->name;
    entry->kind = 2;
    entry->id = GpNewMethodId();
    entry->token = xt;
    VnAddTail(&gp->methods, &entry->node);
    VnlPushInt(c, reinterpret_cast<VnlCell>(entry));
}

void VnlMthFindWord(VnlContext *c)
{
    const char *name = VnlTextAt(c, VnlPopInt(c));
    GpContext *gp = MethodContext(c);
    if (!gp || !name)
        return;
    VnlPushInt(c, reinterpret_cast<VnlCell>(VnFindName(&gp->methods, name)));
}

void VnlMthDeleteWord(VnlContext *c)
{
    VnlCell handle = VnlPopInt(c);
    GpContext *gp = MethodContext(c);
    if (!gp)
        return;
    // The handle is looked for before it is read: it may be anything.
    for (VnNode *n = gp->methods.head; n && n->succ; n = n->succ) {
        if (reinterpret_cast<VnlCell>(n) != handle)
            continue;
        auto *entry = reinterpret_cast<MethodEntry *>(n);
        if (entry->kind != 2)
            break;
        VnRemove(n);
        VnFree(kModule, __LINE__, entry, sizeof(MethodEntry));
        return;
    }
    VnlError(c, 2152);
}
