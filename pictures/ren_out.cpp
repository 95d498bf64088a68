// "RenOut": the base of every picture output. It names its instances, lets
// them sit in lists, writes and reads the name in the project stream and
// accepts every protocol message, so a subclass handles only what it needs.
#include "pictures/ren_out.h"

#include "core/class_calls.h"
#include "model/class_system.h"

#include <cstring>

namespace {

// An output at the end of a chain with nothing behind it: accepts and drops.
intptr_t Attach(void *object, intptr_t argument)
{
    uintptr_t geometry = 0;
    if (!TagVal(reinterpret_cast<const ArgTag *>(argument), RO_GEOMETRY, &geometry) || !geometry)
        return 0;
    reinterpret_cast<RenOutGeometry *>(geometry)->chainHead = object;
    return 1;
}

}  // namespace

intptr_t RenOutDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    auto *self = static_cast<RenOut *>(object);
    switch (message) {
    case 1: {
        auto *made = reinterpret_cast<RenOut *>(VnInherit(cls, object, message, argument));
        if (made)
            made->node.name = made->name;
        return reinterpret_cast<intptr_t>(made);
    }
    case 4: {
        const auto *source = reinterpret_cast<const RenOut *>(argument);
        if (source)
            std::memcpy(self->name, source->name, sizeof self->name);
        return 0;
    }
    case 8: {
        auto *stream = reinterpret_cast<FILE *>(argument);
        if (!VnInherit(cls, object, message, argument) || !VnWriteI8(self->name, sizeof self->name, stream))
            return 0;
        return reinterpret_cast<intptr_t>(object);
    }
    case 9: {
        auto *stream = reinterpret_cast<FILE *>(argument);
        bool ok = VnInherit(cls, object, message, argument) && VnReadI8(self->name, sizeof self->name, stream);
        self->name[sizeof self->name - 1] = 0;
        return ok ? reinterpret_cast<intptr_t>(object) : 0;
    }
    case 18:
        if (argument) {
            self->node.name = self->name;
            VnAddTail(reinterpret_cast<VnList *>(argument), &self->node);
        }
        return 0;
    case 19:
        VnRemove(&self->node);
        return 0;
    case RO_ATTACH:
        return Attach(object, argument);
    case RO_OPEN:
    case RO_CLOSE:
    case RO_LINE:
        return 1;
    default:
        return VnInherit(cls, object, message, argument);
    }
}

int RegisterRenOutClass()
{
    return ClCreateTags(0, CLTAG_DISPATCHER, RenOutDispatch, CLTAG_NAME, "RenOut", CLTAG_ID, CLASS_RENOUT,
                        CLTAG_SIZE, sizeof(RenOut), 0) != nullptr;
}
