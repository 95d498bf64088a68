// The class registry: classes are registered under 16-bit ids with a
// dispatcher and a superclass; instances carry their class id in the type
// word of their node header, and messages are dispatched by it.
#include "platform/vorn/global_context.h"
#include "platform/vorn/vorn.h"

#include <cstring>

namespace {

// VnInit and VnClFree keep the context's classTable in step with g_table, which owns the memory.
// Setting a context alone does not publish the table to it.
GlobalContext *g_context = nullptr;
ClassRecord **g_table = nullptr;
VnList g_classes;  // registration order, for freeing newest first
bool g_listReady = false;
// Registered ids are never negative, so -1 refuses nothing.
int g_refusedId = -1;

void EnsureList()
{
    // A merely zeroed list header would not test as empty, because an empty list's tailPred points
    // at its own head field.
    if (!g_listReady) {
        VnNewList(&g_classes);
        g_listReady = true;
    }
}

}  // namespace

extern "C" {

// Unlike VnRegisterClient, this accepts null and so can detach the context.
VN_API void VnSetVorn(GlobalContext *context)
{
    g_context = context;
}

VN_API int VnInit(GlobalContext *context)
{
    if (context)
        g_context = context;
    EnsureList();
    // A repeated call keeps the table and its classes and only publishes it to the current
    // context.
    if (!g_table) {
        g_table = static_cast<ClassRecord **>(AllocMem(sizeof(ClassRecord *) * VN_CLASS_IDS, VN_MEM_CLEAR));
        if (!g_table)
            return 0;
    }
    if (g_context)
        g_context->classTable = g_table;
    return 1;
}

VN_API void VnRegisterClient(GlobalContext *context)
{
    if (context)
        g_context = context;
}

VN_API void VnRefuseClassId(int id)
{
    g_refusedId = id;
}

// The first match wins. On a miss the cell stays untouched, so callers preset their defaults.
VN_API int TagVal(const ArgTag *tags, uint32_t tag, uintptr_t *cell)
{
    // A link loop in a malformed list must not hang the caller.
    for (int links = 0; tags && links < 1024;) {
        if (tags->tag == ARG_END)
            return 0;
        if (tags->tag == ARG_MORE) {
            // The value is the address of the next tag array; null ends the search as not found.
            tags = reinterpret_cast<const ArgTag *>(tags->value);
            ++links;
            continue;
        }
        if (tags->tag == tag && tag != ARG_UNUSED) {
            if (cell)
                *cell = tags->value;
            return 1;
        }
        ++tags;
    }
    return 0;
}

VN_API ClassRecord *VnClCreate(int superclassId, const ArgTag *tags)
{
    if (!g_table && !VnInit(g_context))
        return nullptr;
    uintptr_t dispatcher = 0, name = 0, classVar = 0, size = 0, id = 0, word = 0;
    if (!TagVal(tags, CLTAG_DISPATCHER, &dispatcher) || !dispatcher)
        return nullptr;
    if (!TagVal(tags, CLTAG_ID, &id) || id >= VN_CLASS_IDS)
        return nullptr;
    // A taken id is refused, so a class is never replaced while registered.
    if (g_table[id] || static_cast<int>(id) == g_refusedId)
        return nullptr;
    ClassRecord *super = nullptr;
    // A negative id makes a class without a superclass. Otherwise the superclass must already be
    // registered, which puts it ahead of its subclasses in g_classes.
    if (superclassId >= 0) {
        if (superclassId >= VN_CLASS_IDS || !(super = g_table[superclassId]))
            return nullptr;
    }
    TagVal(tags, CLTAG_NAME, &name);
    TagVal(tags, CLTAG_CLASSVAR, &classVar);
    TagVal(tags, CLTAG_SIZE, &size);
    TagVal(tags, CLTAG_WORD, &word);

    auto *cls = static_cast<ClassRecord *>(AllocMem(sizeof(ClassRecord), VN_MEM_CLEAR));
    if (!cls)
        return nullptr;
    cls->id = static_cast<uint16_t>(id);
    cls->dispatcher = reinterpret_cast<Dispatcher>(dispatcher);
    cls->superclass = super;
    // The record was cleared, so a name cut to fit still ends in a zero byte.
    if (name)
        std::strncpy(cls->name, reinterpret_cast<const char *>(name), sizeof cls->name - 1);
    cls->node.name = cls->name;
    cls->instanceSize = static_cast<uint32_t>(size);
    cls->classWord = static_cast<uint32_t>(word);
    cls->classVariable = classVar;
    g_table[id] = cls;
    VnAddTail(&g_classes, &cls->node);
    return cls;
}

VN_API void VnClFree(void)
{
    EnsureList();
    while (VnNode *node = VnRemTail(&g_classes)) {
        // The cast holds only while node is the first member of ClassRecord.
        auto *cls = reinterpret_cast<ClassRecord *>(node);
        if (g_table)
            g_table[cls->id] = nullptr;
        FreeMem(cls, sizeof(ClassRecord));
    }
    // With the table gone, lookups give null until VnInit allocates a new one.
    if (g_table) {
        FreeMem(g_table, sizeof(ClassRecord *) * VN_CLASS_IDS);
        g_table = nullptr;
    }
    if (g_context)
        g_context->classTable = nullptr;
}

VN_API ClassRecord *VnFindClass(unsigned id)
{
    return (g_table && id < VN_CLASS_IDS) ? g_table[id] : nullptr;
}

VN_API void *VnObjCreate(unsigned classId, const ArgTag *tags)
{
    ClassRecord *cls = VnFindClass(classId);
    if (!cls)
        return nullptr;
    // No instance exists yet, so the class record stands in as the object of message 1, and the
    // dispatcher's result is the new instance.
    return reinterpret_cast<void *>(cls->dispatcher(cls, cls, 1, reinterpret_cast<intptr_t>(tags)));
}

VN_API intptr_t VnSendMsg(void *object, uint32_t message, intptr_t argument)
{
    if (!object)
        return 0;
    ClassRecord *cls = VnFindClass(static_cast<VnNode *>(object)->type);
    if (!cls)
        return 0;
    return cls->dispatcher(cls, object, message, argument);
}

VN_API intptr_t VnInherit(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    if (!cls || !cls->superclass)
        return 0;
    // The dispatcher receives its own class, not the object's, so a nested VnInherit climbs one
    // level further: from C to B, then from B to A.
    ClassRecord *super = cls->superclass;
    return super->dispatcher(super, object, message, argument);
}

}  // extern "C"
