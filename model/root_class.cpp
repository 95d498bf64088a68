// Class Root: the base of every class. It makes and frees instances (a
// cleared block carrying its class id in the node header), walks argument
// lists, answers questions about the class and writes the class-object
// header in front of an object's own stream data.
#include "model/class_system.h"

#include "core/checked_alloc.h"
#include "core/class_calls.h"
#include "core/error.h"
#include "model/message_id.h"

#include <cstring>

namespace {

constexpr const char *kModule = "vnroot\\vnroot";

GlobalContext *g_rootContext = nullptr;
ClassRecord *g_rootClass = nullptr;

// A link loop in a malformed list must not hang the walk.
constexpr int kMaxLinks = 1024;

// The end pair of the list, or null at a tag other than 0 and 1.
intptr_t WalkSetList(const ArgTag *tags)
{
    for (int links = 0; tags && links < kMaxLinks;) {
        if (tags->tag == ARG_END)
            return reinterpret_cast<intptr_t>(tags);
        if (tags->tag != ARG_MORE)
            return 0;
        tags = reinterpret_cast<const ArgTag *>(tags->value);
        ++links;
    }
    return 0;
}

intptr_t AnswerGetList(const ClassRecord *cls, const ArgTag *tags)
{
    for (int links = 0; tags && links < kMaxLinks;) {
        switch (tags->tag) {
        case ARG_END:
            return reinterpret_cast<intptr_t>(tags);
        case ARG_MORE:
            tags = reinterpret_cast<const ArgTag *>(tags->value);
            ++links;
            continue;
        case CLTAG_DISPATCHER:
            *reinterpret_cast<Dispatcher *>(tags->value) = cls->dispatcher;
            break;
        case CLTAG_NAME:
            std::memcpy(reinterpret_cast<char *>(tags->value), cls->name, std::strlen(cls->name) + 1);
            break;
        case CLTAG_ID:
            *reinterpret_cast<uint16_t *>(tags->value) = cls->id;
            break;
        case CLTAG_WORD:
            *reinterpret_cast<uint32_t *>(tags->value) = cls->classWord;
            break;
        default:
            return 0;
        }
        ++tags;
    }
    return 0;
}

}  // namespace

uint32_t ClassInstanceSize(const ClassRecord *cls)
{
    if (!cls)
        return 0;
    return cls->instanceSize < sizeof(VnNode) ? static_cast<uint32_t>(sizeof(VnNode)) : cls->instanceSize;
}

intptr_t RootDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    switch (message) {
    case MSG_NEW: {
        auto *of = static_cast<ClassRecord *>(object);
        auto *instance = static_cast<VnNode *>(CheckedAlloc(kModule, __LINE__, ClassInstanceSize(of), 1));
        if (!instance)
            return 0;
        instance->type = of->id;
        return reinterpret_cast<intptr_t>(instance);
    }
    case MSG_DELETE: {
        if (!object)
            return 0;
        ClassRecord *of = VnFindClass(static_cast<VnNode *>(object)->type);
        if (of)
            FreeMem(object, ClassInstanceSize(of));
        return 0;
    }
    case MSG_SET:
        return WalkSetList(reinterpret_cast<const ArgTag *>(argument));
    case MSG_GET: {
        // Answered for the object's own class, not for the class the
        // message has climbed to.
        const ClassRecord *of = object ? VnFindClass(static_cast<VnNode *>(object)->type) : nullptr;
        return AnswerGetList(of ? of : cls, reinterpret_cast<const ArgTag *>(argument));
    }
    case MSG_WRITE: {
        if (!object)
            return 0;
        uint8_t header[14] = {};
        uint16_t id = static_cast<VnNode *>(object)->type;
        std::memcpy(header + 8, &id, sizeof id);
        return VnWrite(header, sizeof header, reinterpret_cast<FILE *>(argument))
                   ? reinterpret_cast<intptr_t>(object)
                   : 0;
    }
    case MSG_READ:
        return reinterpret_cast<intptr_t>(object);
    default:
        return 0;
    }
}

int RegisterRootClass(GlobalContext *context)
{
    g_rootContext = context;
    VnRegisterClient(context);
    // The instance size is registered so that a Root instance has room for
    // the class id it carries.
    g_rootClass = ClCreateTags(-1, CLTAG_WORD, 0, CLTAG_DISPATCHER, &RootDispatch, CLTAG_ID, CLASS_ROOT,
                               CLTAG_NAME, "Root", CLTAG_SIZE, sizeof(VnNode), 0);
    if (!g_rootClass) {
        VnWinErrPos("oops\\builtin", __LINE__);
        VnWinError("%s", CatalogueText(2276));
        return 0;
    }
    return 1;
}

ClassRecord *RootClass()
{
    return g_rootClass;
}
