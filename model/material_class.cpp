// Class Material: surface descriptions of the global material list. Its
// dispatcher copies, streams, lists and defaults materials, drives them
// through control-value pages and makes their per-render instances.
#include "model/material.h"

#include "core/checked_alloc.h"
#include "core/class_calls.h"
#include "core/engine_globals.h"
#include "model/class_system.h"
#include "model/material_instance.h"
#include "model/material_parts.h"
#include "model/message_id.h"
#include "ren/trace/image_map.h"

#include <cstddef>
#include <cstring>

namespace {

// Answers the messages sent to a material and hands those it does not handle, along with control
// pages it cannot serve, to the parent class. Copying and defaults touch only the bytes behind the
// list node, so a material's links, type and name pointer survive both. A render instance is
// allocated, set up, evaluated and freed by separate messages and carries its own copy of the
// name.
constexpr const char *kModule = "clmat\\clmat";

// The fields after the list node.
constexpr size_t kFieldsOffset = offsetof(Material, name);

// True when the object is at least as large as a T (its class says so).
template <class T>
bool HoldsA(const void *object)
{
    if (!object)
        return false;
    // The size test lets a larger derived record such as an ExtMat pass as a Material, while an
    // object whose class is not found is refused.
    const ClassRecord *of = VnFindClass(static_cast<const VnNode *>(object)->type);
    return of && of->instanceSize >= sizeof(T);
}

void SetDefaults(Material *m)
{
    // Clears the name too, but in an ExtMat leaves everything after the Material part as it was.
    std::memset(reinterpret_cast<char *>(m) + kFieldsOffset, 0, sizeof(Material) - kFieldsOffset);
    m->sbri = 25;
    m->refr = 75;
    m->effc = 100;
    m->tbsa = 25;
    m->picFlags = 2;
    m->splw = 1.0;
    m->splh = 1.0;
    m->bump = 20;
}

void SetupInstance(Material *m, MaterialInstance *instance)
{
    std::memcpy(instance->name, m->name, sizeof instance->name);
    instance->name[sizeof instance->name - 1] = '\0';
    // The node points at the instance's own copy, so renaming the material later does not change
    // the instance's name.
    instance->node.name = instance->name;
    instance->node.type = m->node.type;
}

// A mapped picture evaluates its texels at the hit; without one the three
// colours are the hit object's colour.
intptr_t EvaluateInstance(MaterialInstance *instance)
{
    if (instance->picture)
        return instance->colours ? ShadeImageMap(instance) : 0;
    if (instance->colours && instance->objectColour)
        for (auto &colour : instance->colours->colour)
            std::memcpy(colour, instance->objectColour, sizeof colour);
    return instance->coverage;
}

}  // namespace

intptr_t MaterialDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    auto *m = static_cast<Material *>(object);
    // Both casts read the same argument; which one is valid depends on the message.
    auto *request = reinterpret_cast<ControlValueRequest *>(argument);
    auto *stream = reinterpret_cast<FILE *>(argument);
    switch (message) {
    case MSG_SET: {
        auto *source = reinterpret_cast<const Material *>(argument);
        if (!m || !HoldsA<Material>(source))
            return 0;
        // Copying onto itself would give memcpy overlapping ranges, so it is skipped and still
        // counts as success.
        if (source != m)
            std::memcpy(reinterpret_cast<char *>(m) + kFieldsOffset,
                        reinterpret_cast<const char *>(source) + kFieldsOffset, sizeof(Material) - kFieldsOffset);
        return reinterpret_cast<intptr_t>(m);
    }
    case MSG_WRITE:
        // The parent class writes its part first, and reading follows the same order; a change to
        // one side must be made to the other.
        if (!VnInherit(cls, object, message, argument) || !MaterialWriteStream(m, stream))
            return 0;
        return reinterpret_cast<intptr_t>(m);
    case MSG_READ:
        if (!VnInherit(cls, object, message, argument) || !MaterialReadStream(m, stream))
            return 0;
        return reinterpret_cast<intptr_t>(m);
    case MSG_GET_CONTROL:
        if (request && MaterialGetPage(m, request->index, &request->value))
            return argument;
        break;
    case MSG_COUNT_CONTROLS:
        if (request)
            request->count = kMaterialPages;
        return kMaterialPages;
    case MSG_SET_CONTROL:
        if (request && MaterialSetPage(m, request->index, request->value))
            return reinterpret_cast<intptr_t>(m);
        break;
    case MSG_INSERT:
        if (!m || !g_vorn)
            return 0;
        // A material already listed is taken out first, so sending this message again after a
        // renaming sorts it anew. The node's name has to be set before the insertion, which sorts
        // by it.
        if (m->node.succ)
            VnRemove(&m->node);
        m->node.name = m->name;
        VnSortedInsert(&g_vorn->materials, &m->node, 15);
        return reinterpret_cast<intptr_t>(m);
    case MSG_UNLINK:
        if (m && m->node.succ && m->node.pred)
            VnRemove(&m->node);
        return 0;
    case MSG_DEFAULTS:
        SetDefaults(m);
        return reinterpret_cast<intptr_t>(m);
    case MSG_SETUP_INSTANCE:
        if (argument) {
            SetupImageMap(m, reinterpret_cast<MaterialInstance *>(argument));
            SetupInstance(m, reinterpret_cast<MaterialInstance *>(argument));
        }
        return reinterpret_cast<intptr_t>(m);
    case MSG_EVAL_INSTANCE:
        return argument ? EvaluateInstance(reinterpret_cast<MaterialInstance *>(argument)) : 0;
    case MSG_FREE_INSTANCE:
        if (argument) {
            // The pyramid is reached through the instance and must go first. The size given to
            // VnFree matches the one used in MSG_ALLOC_INSTANCE.
            FreeImagePyramid(reinterpret_cast<MaterialInstance *>(argument));
            VnFree(kModule, __LINE__, reinterpret_cast<void *>(argument), sizeof(MaterialInstance));
        }
        return 0;
    case MSG_ALLOC_INSTANCE:
        return reinterpret_cast<intptr_t>(CheckedAlloc(kModule, __LINE__, sizeof(MaterialInstance), 1));
    default:
        break;
    }
    return VnInherit(cls, object, message, argument);
}

int RegisterMaterialClass()
{
    return ClCreateTags(CLASS_ROOT, CLTAG_DISPATCHER, &MaterialDispatch, CLTAG_NAME, "Material", CLTAG_ID,
                        CLASS_MATERIAL, CLTAG_SIZE, sizeof(Material), 0) != nullptr;
}
