// The animation kernel's context: creation with the built-in method list,
// the default settings, release, and the method look-ups that the object
// readers and the creation words use.
#include "anim/gp_context.h"

#include "anim/gp_motion.h"
#include "core/checked_alloc.h"
#include "core/engine_globals.h"
#include "core/error.h"

#include <cstdio>
#include <cstring>

namespace {

// Builds, resets and releases the one animation context that hangs from g_vorn, and searches its
// method list. GpInit must succeed before the rest has anything to work on; without a context the
// look-ups find nothing and GpSetDefaults and GpFree return at once. The built-in entries share
// one allocated block and are linked into the list, which the look-ups walk from the head.
constexpr const char *kModule = "anim\\gpkernel";

// The id picks the entry's slot in the block, while the table's order decides its place in the
// list. "MOVE & DIR" thus lies in slot 13 but comes eighth in the list, so every id must stay
// below kGpMethodBlockEntries.
struct BuiltinMethod {
    int id;
    const char *name;
};

// In the order of the method list.
const BuiltinMethod kBuiltinMethods[kGpBuiltinMethods] = {
    {0, "NONE"}, {1, "PATH"}, {2, "ROTATION"}, {3, "SWEEP"}, {4, "SIZE"}, {5, "STRETCH"},
    {6, "DIRECTION"}, {13, "MOVE & DIR"}, {9, "CONTROL CURVES"}, {14, "SIMPLE SKELETON"},
    {15, "SKELETON"}, {20, "INV KINEMATIC"}, {7, "MORPHING"}, {8, "KEYFRAME"}, {10, "TRANSFORM"},
    {11, "WAVE"}, {17, "RADIAL FORCE"}, {16, "DIRECTED FORCE"}, {19, "TANGENT FORCE"},
    {18, "COLLISION"}, {21, "INT COLLISION"}, {22, "FRICTION"}, {23, "CREATION"},
    {24, "PROCESSOR"}, {12, "VNL"}, {25, "NOISE"}, {26, "ATTRIBUTES"}, {27, "SHRINK MAP"},
    {28, "SURFACE"},
};

GpContext *Gp() { return g_vorn ? g_vorn->gp : nullptr; }

}  // namespace

GpContext *GpCurrent() { return Gp(); }

int GpInit()
{
    auto *gp = static_cast<GpContext *>(CheckedAlloc(kModule, __LINE__, sizeof(GpContext), 1));
    if (!gp)
        return 0;
    gp->methodBlock = static_cast<MethodEntry *>(
        CheckedAlloc(kModule, __LINE__, sizeof(MethodEntry) * kGpMethodBlockEntries, 1));
    if (!gp->methodBlock) {
        VnFree(kModule, __LINE__, gp, sizeof(GpContext));
        return 0;
    }
    VnNewList(&gp->methods);
    for (const BuiltinMethod &m : kBuiltinMethods) {
        MethodEntry *e = &gp->methodBlock[m.id];
        std::snprintf(e->name, sizeof e->name, "%s", m.name);
        // The list node points at the entry's own name buffer, so an entry must not be moved or
        // copied while it is linked.
        e->node.name = e->name;
        e->kind = 0;
        e->id = m.id;
        VnAddTail(&gp->methods, &e->node);
    }
    // Published only when complete, so a failed allocation leaves g_vorn as it was.
    g_vorn->gp = gp;
    return 1;
}

void GpSetDefaults()
{
    GpContext *gp = Gp();
    if (!gp)
        return;
    gp->frames = 40;
    // Copied through "%s" so that the percent signs of the pattern itself are stored literally.
    std::snprintf(gp->format, sizeof gp->format, "%s", "%s%03d.pic");
    std::snprintf(gp->scrfilename, sizeof gp->scrfilename, "%s", CatalogueText(2274));
    gp->samples = 1;
    gp->seconds = 1.0;
}

void GpFree()
{
    GpContext *gp = Gp();
    if (!gp)
        return;
    MotionFree(gp->motionCopy);
    gp->motionCopy = nullptr;
    // The list is emptied before the block goes, because the built-in nodes lie inside the block.
    // Only entries of kind 2 are released one by one.
    while (VnNode *n = VnRemTail(&gp->methods)) {
        auto *e = reinterpret_cast<MethodEntry *>(n);
        if (e->kind == 2)
            VnFree(kModule, __LINE__, e, sizeof(MethodEntry));
    }
    VnFree(kModule, __LINE__, gp->methodBlock, sizeof(MethodEntry) * kGpMethodBlockEntries);
    VnFree(kModule, __LINE__, gp, sizeof(GpContext));
    g_vorn->gp = nullptr;
}

int GpNewMethodId()
{
    GpContext *gp = Gp();
    int highest = -1;
    // The node with a null succ ends the list and is no entry, so the walk stops before casting
    // it. With just the built-in methods, whose highest id is 28, the result is 29. The id is not
    // reserved until an entry carrying it is linked.
    if (gp)
        for (VnNode *n = gp->methods.head; n && n->succ; n = n->succ)
            if (reinterpret_cast<MethodEntry *>(n)->id > highest)
                highest = reinterpret_cast<MethodEntry *>(n)->id;
    return highest + 1;
}

MethodEntry *GpFindMethod(int id)
{
    GpContext *gp = Gp();
    if (gp)
        for (VnNode *n = gp->methods.head; n && n->succ; n = n->succ)
            if (reinterpret_cast<MethodEntry *>(n)->id == id)
                return reinterpret_cast<MethodEntry *>(n);
    return nullptr;
}

MethodEntry *GpFindMethodByName(const char *name)
{
    GpContext *gp = Gp();
    if (!gp || !name)
        return nullptr;
    // "DRAG" is accepted as another name for the "SURFACE" entry.
    if (std::strcmp(name, "DRAG") == 0)
        name = "SURFACE";
    for (VnNode *n = gp->methods.head; n && n->succ; n = n->succ)
        if (std::strcmp(reinterpret_cast<MethodEntry *>(n)->name, name) == 0)
            return reinterpret_cast<MethodEntry *>(n);
    return nullptr;
}

int GpMethodNameOfId(char *buffer, int id)
{
    MethodEntry *e = GpFindMethod(id);
    if (!e)
        return 0;
    // The buffer must hold 16 characters: 15 of the name and the terminator. "SIMPLE SKELETON"
    // just fits. For an unknown id the buffer is left untouched.
    std::snprintf(buffer, 16, "%.15s", e->name);
    return 1;
}
