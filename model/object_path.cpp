// Object paths and the current object: absolute lookup from a sibling
// list, the absolute form of a relative path, "SOBJ" lookups, path names and
// unique names. Every text goes into a buffer whose size is passed along.
#include "model/object_tree.h"

#include "core/engine_globals.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// The view points into the node's own buffer, so it holds only while the node lives and keeps its
// name. The bound makes a name that fills the array without a zero readable too.
std::string_view NodeName(const ObjectNode *node)
{
    return std::string_view(node->name, strnlen(node->name, sizeof node->name));
}

// Compares whole names on this one level, without going down. Of several siblings with the same
// name the first wins.
ObjectNode *FindInList(ObjectNode *first, std::string_view name)
{
    for (ObjectNode *n = first; n; n = n->next)
        if (NodeName(n) == name)
            return n;
    return nullptr;
}

// Appends text to the terminated text in buffer; 0 when it had to be cut.
int Append(char *buffer, size_t size, std::string_view text)
{
    size_t used = strnlen(buffer, size);
    if (used >= size)
        return 0;
    // One byte stays reserved for the ending zero. With size 8 and 5 characters in use, room is 2:
    // "abc" is added as "ab" and the result is 0.
    size_t room = size - 1 - used;
    size_t n = text.size() < room ? text.size() : room;
    std::memcpy(buffer + used, text.data(), n);
    buffer[used + n] = '\0';
    return n == text.size();
}

// Removes the last "/" and the name after it; 0 when there is none.
int DropLastName(char *out)
{
    // "/a/b" becomes "/a" and "/a" becomes the empty text, both with 1; only a further call on the
    // empty text gives 0.
    char *slash = std::strrchr(out, '/');
    if (!slash)
        return 0;
    *slash = '\0';
    return 1;
}

bool NameInList(ObjectNode *first, const char *name)
{
    for (ObjectNode *n = first; n; n = n->next)
        if (std::strncmp(n->name, name, sizeof n->name) == 0)
            return true;
    return false;
}

ObjectNode *LastOf(ObjectNode *first)
{
    // An empty list gives null.
    while (first && first->next)
        first = first->next;
    return first;
}

}  // namespace

// Goes down one level per name and takes the first match without backtracking, so a later sibling
// with the same name is never tried.
ObjectNode *ObjFindPath(ObjectNode *first, const char *path)
{
    if (!path)
        return nullptr;
    ObjectNode *list = first;
    const char *p = path;
    for (;;) {
        if (*p == '/')
            ++p;
        const char *slash = std::strchr(p, '/');
        // The last name needs no children. A path ending in "/" leaves nothing here and finds no
        // object.
        if (!slash)
            return *p ? FindInList(list, p) : nullptr;
        ObjectNode *node = FindInList(list, std::string_view(p, static_cast<size_t>(slash - p)));
        if (!node || !node->child)
            return nullptr;
        list = node->child;
        p = slash + 1;
    }
}

// Builds the text only and does not check that the object exists. With "/a/b" as current object,
// "../c" drops "b" and gives "/a/c". Only leading "./" and "../" are resolved; later ones, and
// those in an absolute path, stay in the text.
int ObjAbsPath(char *out, size_t size, const char *path)
{
    if (!out || size == 0 || !path)
        return 0;
    out[0] = '\0';
    if (path[0] == '/')
        return Append(out, size, path);
    if (g_vorn && g_vorn->currentObject && !ObjPathName(out, size, g_vorn->currentObject))
        return 0;
    for (;;) {
        if (std::strncmp(path, "../", 3) == 0) {
            if (!DropLastName(out))
                return 0;
            path += 3;
        } else if (std::strncmp(path, "./", 2) == 0) {
            path += 2;
        } else {
            break;
        }
    }
    // From a top object ".." succeeds with an empty text, which ObjFind takes as not found.
    if (std::strcmp(path, "..") == 0)
        return DropLastName(out);
    if (std::strcmp(path, ".") == 0)
        return 1;
    return Append(out, size, "/") && Append(out, size, path);
}

ObjectNode *ObjFind(const char *path)
{
    if (!g_vorn || !g_vorn->sceneRoot)
        return nullptr;
    char absolute[kObjAbsPathMax + 1];
    // A path that was cut is refused, as its shortened last name could match another object.
    if (!ObjAbsPath(absolute, sizeof absolute, path) || absolute[0] == '\0')
        return nullptr;
    return ObjFindPath(g_vorn->sceneRoot, absolute[0] == '/' ? absolute + 1 : absolute);
}

// Here first is the sibling list in which the next name is searched, not the object the path
// starts from.
ObjectNode *ObjFindRelative(ObjectNode *root, ObjectNode *first, const char *path)
{
    if (!path)
        return nullptr;
    while (first) {
        if (path[0] == '/') {
            first = root;
            ++path;
            continue;
        }
        if (std::strncmp(path, "../", 3) == 0) {
            ObjectNode *parent = ObjParent(root, first);
            if (!parent)
                return nullptr;
            // The list has to begin at its first sibling, and that is reached only through the
            // grandparent's child.
            ObjectNode *grand = ObjParent(root, parent);
            // A parent in the top list is searched for in that list.
            first = grand ? grand->child : root;
            path += 3;
            continue;
        }
        const char *slash = std::strchr(path, '/');
        if (!slash)
            return FindInList(first, path);
        ObjectNode *node = FindInList(first, std::string_view(path, static_cast<size_t>(slash - path)));
        if (!node)
            return nullptr;
        // A node without children makes first null, which ends the loop with null even if "../"
        // follows.
        first = node->child;
        path = slash + 1;
    }
    return nullptr;
}

// Returns the previous current object, so null can also mean that there was none before.
ObjectNode *ObjSetCurrent(ObjectNode *node)
{
    if (!node || !g_vorn)
        return nullptr;
    ObjectNode *target = node;
    switch (TypeOf(node)) {
    case ObjectType::Level:
    case ObjectType::IntersectionLevel:
    case ObjectType::UnionLevel:
    case ObjectType::Level3:
    case ObjectType::Mesh:
    case ObjectType::Skeleton:
    case ObjectType::Line:
        break;
    case ObjectType::Link:
        target = ObjFindRef(node);
        // A link stands for its target, accepted only when that is a level.
        if (!target || !ObjIsLevel(target))
            return nullptr;
        break;
    default:
        return nullptr;
    }
    ObjectNode *previous = g_vorn->currentObject;
    g_vorn->currentObject = target;
    // ObjPathName appends, so the old path must be cleared first.
    g_vorn->currentPath[0] = '\0';
    ObjPathName(g_vorn->currentPath, sizeof g_vorn->currentPath, target);
    return previous;
}

// Recurses up to the top list and writes on the way back, outermost name first. The buffer must
// hold a terminated text on entry.
int ObjPathName(char *buffer, size_t size, ObjectNode *node)
{
    if (!buffer || size == 0 || !node || !g_vorn || !g_vorn->sceneRoot)
        return 1;
    int ok = 1;
    if (ObjectNode *parent = ObjParent(g_vorn->sceneRoot, node))
        ok = ObjPathName(buffer, size, parent);
    // Append comes before ok so that it still runs after a failure, while ok keeps the earlier 0.
    ok = Append(buffer, size, "/") && ok;
    ok = Append(buffer, size, NodeName(node)) && ok;
    return ok;
}

// Needs 16 bytes at out. A free name is returned as it is, cut to 15 characters.
int ObjUniqueName(char *out, ObjectNode *first, const char *name)
{
    char work[16] = {};
    std::memcpy(work, name, strnlen(name, sizeof work - 1));
    if (!NameInList(first, work)) {
        std::memcpy(out, work, sizeof work);
        return 0;
    }
    long long n = 1;
    // The name was found above, so the list is not empty and last is not null.
    ObjectNode *last = LastOf(first);
    if (const char *dot = static_cast<const char *>(std::memchr(last->name, '.', sizeof last->name - 1))) {
        char digits[16] = {};
        std::memcpy(digits, dot + 1, static_cast<size_t>(last->name + sizeof last->name - 1 - (dot + 1)));
        // Counting goes on from the last sibling's number: after "Cube" and "Cube.4", a new "Cube"
        // tries "Cube.4", then gets "Cube.5". Text without digits after the dot gives 0.
        n = std::strtoll(digits, nullptr, 10);
        if (n > INT_MAX || n < INT_MIN)
            n = 1;
    }
    const char *dot = static_cast<const char *>(std::memchr(work, '.', std::strlen(work)));
    // An existing suffix is replaced from the first dot on, not extended.
    size_t pos = dot ? static_cast<size_t>(dot - work) : std::strlen(work);
    do {
        char suffix[24];
        int len = std::snprintf(suffix, sizeof suffix, ".%lld", n);
        // The suffix moves left until the name keeps its ending zero.
        if (pos + static_cast<size_t>(len) > sizeof work - 1)
            pos = sizeof work - 1 - static_cast<size_t>(len);
        // Clears the remains of the previous try and keeps the name zero-padded.
        std::memset(work + pos, 0, sizeof work - pos);
        std::memcpy(work + pos, suffix, static_cast<size_t>(len));
        ++n;
    } while (NameInList(first, work));
    std::memcpy(out, work, sizeof work);
    return 0;
}
