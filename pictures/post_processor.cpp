// "PostProcessor" and its registry list (see post_processor.h).
#include "pictures/post_processor.h"

#include "core/checked_alloc.h"
#include "core/class_calls.h"
#include "model/class_system.h"

#include <cstdio>
#include <cstring>

namespace {

// Implements an output that forwards rows to the next output, and a shared list of registered
// post-processors. Attaching puts an instance at the head of the geometry's chain; from then on
// open, line and close messages go to `next` instead of the superclass. Register and Unregister
// work on one static list that Registry sets up on first use.
constexpr const char *kModule = "pictures\\postproc";

VnList g_registry = {nullptr, nullptr, nullptr};

VnList *Registry()
{
    // A null head marks a list that has not been set up yet, so callers must go through Registry
    // and not use g_registry directly.
    if (!g_registry.head)
        VnNewList(&g_registry);
    return &g_registry;
}

intptr_t Register(PostProcessor *self)
{
    auto *entry = static_cast<VnNode *>(CheckedAlloc(kModule, __LINE__, sizeof(VnNode), 1));
    if (!entry)
        return 0;
    entry->type = self->base.node.type;
    // The entry borrows the name stored inside the object, so the object must outlive its entry or
    // unregister first.
    entry->name = self->base.name;
    VnAddTail(Registry(), entry);
    return 1;
}

intptr_t Unregister(PostProcessor *self)
{
    // The entry is looked up by name, not by object; finding none still counts as success.
    if (VnNode *entry = VnFindName(Registry(), self->base.name)) {
        VnRemove(entry);
        VnFree(kModule, __LINE__, entry, sizeof(VnNode));
    }
    return 1;
}

}  // namespace

intptr_t PostProcessorDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    auto *self = static_cast<PostProcessor *>(object);
    switch (message) {
    case 1: {
        // The superclass makes the instance, so the name goes into the returned object and not
        // into `object`.
        auto *made = reinterpret_cast<PostProcessor *>(VnInherit(cls, object, message, argument));
        if (made) {
            // At most 15 characters of the class name; the instance came cleared.
            size_t n = strnlen(cls->name, sizeof made->base.name - 1);
            std::memcpy(made->base.name, cls->name, n);
            made->base.name[n] = 0;
        }
        return reinterpret_cast<intptr_t>(made);
    }
    case 4:
        if (argument)
            self->next = reinterpret_cast<const PostProcessor *>(argument)->next;
        VnInherit(cls, object, message, argument);
        return 0;
    case RO_ATTACH: {
        uintptr_t geometry = 0;
        if (!TagVal(reinterpret_cast<const ArgTag *>(argument), RO_GEOMETRY, &geometry) || !geometry)
            return 0;
        auto *g = reinterpret_cast<RenOutGeometry *>(geometry);
        // The newest output comes first: attaching A and then B gives B, A, then the earlier head.
        self->next = g->chainHead;
        g->chainHead = object;
        return 1;
    }
    case RO_OPEN:
    case RO_CLOSE:
    case RO_LINE:
        return VnSendMsg(self->next, message, argument);
    case PP_REGISTER:
        return Register(self);
    case PP_UNREGISTER:
        return Unregister(self);
    case PP_GETLIST:
        return reinterpret_cast<intptr_t>(Registry());
    default:
        return VnInherit(cls, object, message, argument);
    }
}

int RegisterPostProcessorClass()
{
    // Emptying the list first means that registering the class again starts with no old entries.
    FreePostProcessorRegistry();
    return ClCreateTags(CLASS_RENOUT, CLTAG_DISPATCHER, PostProcessorDispatch, CLTAG_NAME, "PostProcessor",
                        CLTAG_ID, CLASS_POSTPROCESSOR, CLTAG_SIZE, sizeof(PostProcessor), 0) != nullptr;
}

void FreePostProcessorRegistry()
{
    // Entries are freed here rather than dropped, so a second registration
    // leaks nothing.
    while (VnNode *entry = VnRemHead(Registry()))
        VnFree(kModule, __LINE__, entry, sizeof(VnNode));
    VnNewList(Registry());
}
