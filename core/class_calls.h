// Class-call wrappers: create classes, instantiate them and send messages
// with (tag, value) pairs written inline, ended by a tag 0. The pairs are
// packed into a 50-pair ArgTag array on the stack.
#ifndef VORN_CORE_CLASS_CALLS_H
#define VORN_CORE_CLASS_CALLS_H

#include "platform/vorn/vorn.h"

#include <cstdint>
#include <type_traits>

namespace classcalls {

constexpr int kMaxPairs = 50;

template <class T>
uintptr_t TagValue(T value)
{
    if constexpr (std::is_null_pointer_v<T>)
        return 0;
    else if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<uintptr_t>(value);
    else if constexpr (std::is_enum_v<T>)
        return static_cast<uintptr_t>(value);
    else {
        static_assert(std::is_integral_v<T>, "tag values are integers or addresses");
        return static_cast<uintptr_t>(static_cast<intptr_t>(value));
    }
}

// Copies pairs until the pair whose tag is 0 (its value is not taken) or
// until 49 pairs are filled; the array always ends with tag 0.
template <class... A>
void PackTags(ArgTag (&tags)[kMaxPairs], A... args)
{
    static_assert(sizeof...(A) <= 2 * (kMaxPairs - 1) + 1, "at most 49 pairs before the ending 0");
    const uintptr_t values[] = {TagValue(args)..., 0, 0};
    int pair = 0;
    for (size_t i = 0; i + 1 < sizeof values / sizeof values[0] && pair < kMaxPairs - 1; i += 2) {
        if (values[i] == 0)
            break;
        tags[pair].tag = static_cast<uint32_t>(values[i]);
        tags[pair].value = values[i + 1];
        ++pair;
    }
    tags[pair].tag = 0;
    tags[pair].value = 0;
}

}  // namespace classcalls

template <class... A>
ClassRecord *ClCreateTags(int superclassId, A... pairs)
{
    ArgTag tags[classcalls::kMaxPairs];
    classcalls::PackTags(tags, pairs...);
    return VnClCreate(superclassId, tags);
}

template <class... A>
void *ObjCreateTags(unsigned classId, A... pairs)
{
    ArgTag tags[classcalls::kMaxPairs];
    classcalls::PackTags(tags, pairs...);
    return VnObjCreate(classId, tags);
}

template <class... A>
intptr_t SendMsgTags(void *object, uint32_t message, A... pairs)
{
    ArgTag tags[classcalls::kMaxPairs];
    classcalls::PackTags(tags, pairs...);
    return VnSendMsg(object, message, reinterpret_cast<intptr_t>(tags));
}

// Frees every class of the registry.
void ClFreeAll();
// Number of nodes of a list.
int ListCount(VnList *list);
// Position from 0 of the first node named `name`; 0 also when none is.
int ListIndexOfName(VnList *list, const char *name);

#endif
