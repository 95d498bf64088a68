// The shared stack readers (see stack_readers.h).
#include "vnl/stack_readers.h"

#include "core/tag_list.h"
#include "model/description.h"
#include "model/obj_template.h"
#include "model/object_tree.h"
#include "vnl/vnl_internal.h"

#include <cstring>

int g_vnlCreateVersion = 2;
int g_vnlCreateRevision = 49;

bool VnlNewTrisetForm()
{
    // Version 3 revision 1 still has the old form and 3 revision 2 the new one, while the joint
    // form already changes at version 3.
    return g_vnlCreateVersion > 3 || (g_vnlCreateVersion == 3 && g_vnlCreateRevision > 1);
}

bool VnlNewJointForm() { return g_vnlCreateVersion > 2; }

namespace {

constexpr int kMaxTags = 40;

// Frees a list being read when a later item fails.
struct TagListGuard {
    TagItem *list = nullptr;
    ~TagListGuard() { TagListFree(list); }
};

}  // namespace

ObjectNode *VnlObjectOf(VnlContext *c, VnlCell handle, bool *refused)
{
    if (refused)
        *refused = false;
    if (handle == 0)
        return nullptr;
    // Only a live object: a deleted object's handle, or a number that never
    // was one, is never followed; nor is memory the interpreter owns (a
    // string copy, a MEM_ALLOC block, its stacks), whose bytes a script
    // chooses.
    auto *node = reinterpret_cast<ObjectNode *>(handle);
    // The tests run left to right and stop at the first failure, so ObjIsLive is asked last, about
    // addresses outside the interpreter's own memory.
    if (handle >= 65536 && VnlRoomAt(c, handle) == SIZE_MAX && !VnlIsContextMemory(c, handle) && ObjIsLive(node))
        return node;
    // Set before the error is raised, because VnlError may unwind and not come back here.
    if (refused)
        *refused = true;
    VnlError(c, 2060);
    return nullptr;
}

ObjectNode *VnlPopObject(VnlContext *c) { return VnlObjectOf(c, static_cast<VnlCell>(VnlPopInt(c))); }

// A null node is pushed as 0, which VnlObjectOf reads back as null without an error.
void VnlPushObject(VnlContext *c, const ObjectNode *node) { VnlPushInt(c, reinterpret_cast<intptr_t>(node)); }

const char *VnlPopText(VnlContext *c)
{
    const char *text = VnlTextAt(c, static_cast<VnlCell>(VnlPopInt(c)));
    return text ? text : "";
}

V3 VnlPopVector(VnlContext *c)
{
    // The script pushes x, y, z, so z is on top: 1 2 3 gives x = 1 and z = 3.
    V3 v;
    v.z = VnlPopFloat(c);
    v.y = VnlPopFloat(c);
    v.x = VnlPopFloat(c);
    return v;
}

void VnlPopColor(VnlContext *c, uint8_t rgba[4])
{
    for (int i = 3; i >= 0; --i)
        rgba[i] = static_cast<uint8_t>(VnlPopInt(c) & 0xFF);
}

// Each tag has its name on top and its value below, and the first letter of the name picks how the
// value is popped. The items are gathered here and added to the list only at the end name, so an
// error on the way leaves the list as it was.
void VnlPopTags(VnlContext *c, TagItem **list)
{
    // One longer than the limit, to hold the closing TAG_END.
    TagItem items[kMaxTags + 1];
    V3 vectors[kMaxTags];
    double floats[kMaxTags];
    int n = 0;
    for (;;) {
        const char *name = VnlPopText(c);
        // Only the characters the name has: a short name is padded with 0.
        char id[5] = {0, 0, 0, 0, 0};
        std::memcpy(id, name, strnlen(name, 4));
        uint32_t tag = TagId(id);
        uintptr_t value = 0;
        switch (id[0]) {
        case 'C':
            if (n > 0) {
                items[n] = TagItem{TAG_END, 0};
                if (!TagListAddItems(list, items))
                    VnlError(c, 2144);
            }
            return;
        case 'V':
        case 'D':
        case 'M':
            vectors[n] = VnlPopVector(c);
            value = reinterpret_cast<uintptr_t>(&vectors[n]);
            break;
        case 'F':
            floats[n] = VnlPopFloat(c);
            value = reinterpret_cast<uintptr_t>(&floats[n]);
            break;
        case 'I':
            // Going through uint32_t stops sign extension: -1 is stored as 0xFFFFFFFF.
            value = static_cast<uintptr_t>(static_cast<uint32_t>(VnlPopInt(c)));
            break;
        case 'S':
            value = reinterpret_cast<uintptr_t>(VnlPopText(c));
            break;
        // An empty name, which is also what a null address gives, ends up here.
        default:
            VnlError(c, 2136, name);
            return;
        }
        if (n == kMaxTags) {
            VnlError(c, 2142);
            return;
        }
        items[n++] = TagItem{tag, value};
    }
}

void VnlPopCreateHeader(VnlContext *c, ObjTemplate *t, bool shortHead)
{
    *t = ObjTemplate{};
    // Holds the tags while the remaining items are popped, so an unwind from one of those pops
    // frees them.
    TagListGuard tags;
    VnlPopTags(c, &tags.list);
    t->flags = static_cast<uint32_t>(VnlPopInt(c));
    const char *name = VnlPopText(c);
    // At most size - 1 characters are copied into the cleared template, so the name stays
    // terminated.
    std::memcpy(t->name, name, strnlen(name, sizeof t->name - 1));
    if (!shortHead) {
        uint8_t rgba[4];
        VnlPopColor(c, rgba);
        t->r = rgba[0];
        t->g = rgba[1];
        t->b = rgba[2];
        t->a = rgba[3];
    }
    t->tags = tags.list;
    // The template owns the list from here on; without this the guard would free it on return.
    tags.list = nullptr;
}

void VnlPopJoint(VnlContext *c, Joint *j)
{
    *j = Joint{};
    j->cMax = VnlPopFloat(c);
    j->cMin = VnlPopFloat(c);
    j->bMax = VnlPopFloat(c);
    j->bMin = VnlPopFloat(c);
    j->aMax = VnlPopFloat(c);
    j->aMin = VnlPopFloat(c);
    // In the old form this item is not on the stack and tension stays 0; popping it anyway would
    // take the stiffness and shift every field after it.
    if (VnlNewJointForm())
        j->tension = VnlPopFloat(c);
    j->stiffness = VnlPopFloat(c);
    j->length = VnlPopFloat(c);
    j->axis = VnlPopVector(c);
    j->pos = VnlPopVector(c);
    const char *name = VnlPopText(c);
    std::memcpy(j->name, name, strnlen(name, sizeof j->name - 1));
}

// Takes 14 items in all: the mode, the value and four vectors of three.
void VnlPopPointExtra(VnlContext *c, PointExtra *e)
{
    *e = PointExtra{};
    e->mode = static_cast<int32_t>(VnlPopInt(c));
    e->value = VnlPopFloat(c);
    e->snap = VnlPopVector(c);
    e->vecC = VnlPopVector(c);
    e->vecB = VnlPopVector(c);
    e->vecA = VnlPopVector(c);
}
