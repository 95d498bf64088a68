// Field references of infix expressions: "data(name->field)" for a
// material, "data(/path->field)" for a scene object, "attr(L:name->field)"
// with the letter A (animation settings), M (material) or O (object). The
// three tables say which fields a script may read and assign and in which
// width they are stored.
#include "vnl/expr_fields.h"

#include "anim/gp_context.h"
#include "core/engine_globals.h"
#include "model/class_system.h"
#include "model/material.h"
#include "model/object_tree.h"

#include <cstddef>
#include <cstring>
#include <string>

namespace {

// A row ties the name a script writes to a byte offset in the record; adding the offset to the
// record's base gives the field's address. The kind must match the width of the member, because
// ExprFieldRead and ExprFieldWrite choose their cast by it alone.
struct FieldEntry {
    const char *name;
    int kind;
    size_t offset;
};

// The member's own name becomes the script's name, so renaming a GpContext member listed here also
// changes what scripts have to write.
#define GP_FIELD(name, kind) {#name, kind, offsetof(GpContext, name)}
const FieldEntry kAnimFields[] = {
    GP_FIELD(time, FIELD_DOUBLE),       GP_FIELD(frames, FIELD_I32),     GP_FIELD(scrfilename, FIELD_TEXT),
    GP_FIELD(flags, FIELD_I32),         GP_FIELD(format, FIELD_TEXT),    GP_FIELD(screen, FIELD_TEXT),
    GP_FIELD(framecmd, FIELD_TEXT),     GP_FIELD(currentfrm, FIELD_I32), GP_FIELD(endtime, FIELD_DOUBLE),
    GP_FIELD(samples, FIELD_I32),       GP_FIELD(seconds, FIELD_DOUBLE),
};
#undef GP_FIELD

// Text and member are given separately because a script name such as "tr.r" is no C++ identifier
// and stands for an array element.
#define MAT_FIELD(text, member, kind) {text, kind, offsetof(Material, member)}
const FieldEntry kMaterialFields[] = {
    MAT_FIELD("name", name, FIELD_TEXT),     MAT_FIELD("imag", imag, FIELD_TEXT),
    MAT_FIELD("spec", spec, FIELD_I16),      MAT_FIELD("sbri", sbri, FIELD_I16),
    MAT_FIELD("bril", bril, FIELD_I16),      MAT_FIELD("tran", tran, FIELD_I16),
    MAT_FIELD("turb", turb, FIELD_I16),      MAT_FIELD("refr", refr, FIELD_I16),
    MAT_FIELD("effc", effc, FIELD_I16),      MAT_FIELD("roug", roug, FIELD_I16),
    MAT_FIELD("tbsa", tbsa, FIELD_I16),      MAT_FIELD("frex", frex, FIELD_I16),
    MAT_FIELD("frey", frey, FIELD_I16),      MAT_FIELD("splu", splu, FIELD_DOUBLE),
    MAT_FIELD("splv", splv, FIELD_DOUBLE),   MAT_FIELD("splw", splw, FIELD_DOUBLE),
    MAT_FIELD("splh", splh, FIELD_DOUBLE),   MAT_FIELD("tr.r", colour[0], FIELD_I8),
    MAT_FIELD("tr.g", colour[1], FIELD_I8),  MAT_FIELD("tr.b", colour[2], FIELD_I8),
    MAT_FIELD("bump", bump, FIELD_I16),      MAT_FIELD("dith", dith, FIELD_I16),
};
#undef MAT_FIELD

// The channel fields: the first three letters choose the channel, the
// fourth the part.
const char *const kChannelNames[CH_COUNT] = {"sco", "map", "bmp", "col", "ind"};

// Names match exactly, including case, and the first of two equal rows would win.
const FieldEntry *FindEntry(const FieldEntry *table, size_t count, const char *name)
{
    for (size_t i = 0; i < count; ++i)
        if (!std::strcmp(table[i].name, name))
            return &table[i];
    return nullptr;
}

int Found(ExprFieldValue *out, int kind, void *address)
{
    out->kind = kind;
    out->address = address;
    return 1;
}

int NotFound(ExprFieldValue *out)
{
    out->kind = FIELD_NONE;
    out->address = nullptr;
    return 0;
}

bool IsExtMat(const Material *m) { return m->node.type == CLASS_EXTMAT; }

}  // namespace

// There is one settings record, so state and record are ignored: "A:x->time" and "A:->time" reach
// the same field.
int AnimSettingsField(ExprState *, const char *, const char *field, ExprFieldValue *out)
{
    GpContext *gp = g_vorn ? g_vorn->gp : nullptr;
    const FieldEntry *e = FindEntry(kAnimFields, std::size(kAnimFields), field);
    if (!gp || !e)
        return NotFound(out);
    return Found(out, e->kind, reinterpret_cast<char *>(gp) + e->offset);
}

// An integer variable hides a material of the same name. If its number is not a listed material
// the lookup fails; it does not go on to FindMaterial.
int MaterialField(ExprState *state, const char *record, const char *field, ExprFieldValue *out)
{
    Material *m = nullptr;
    // A VNL integer variable of that name holds the material's address.
    if (auto *cell = static_cast<int64_t *>(VnlExprFindInt(state, record, 0)))
        m = reinterpret_cast<Material *>(static_cast<intptr_t>(*cell));
    else if (g_vorn)
        m = FindMaterial(record);
    // A variable's number is used only when it is a material of the list.
    if (!m || !MaterialIsListed(m))
        return NotFound(out);
    // The fixed table is searched first, so a four-letter name in it takes precedence over a
    // channel field spelt the same.
    if (const FieldEntry *e = FindEntry(kMaterialFields, std::size(kMaterialFields), field))
        return Found(out, e->kind, reinterpret_cast<char *>(m) + e->offset);
    // The channels are those of an ExtMat; a plain Material has none.
    if (std::strlen(field) != 4 || !IsExtMat(m))
        return NotFound(out);
    // The cast relies on ExtMat beginning with its Material part, and on the type test just made.
    auto *ext = reinterpret_cast<ExtMat *>(m);
    // The position in kChannelNames is the channel index, so the two orders must stay in step. For
    // "mapa", i = 1 matches "map" and the letter 'a' gives the double channel[1].a; "maph" gives
    // the 16-bit kind. The length test above guarantees that field[3] is a real letter.
    for (int i = 0; i < CH_COUNT; ++i) {
        if (std::strncmp(field, kChannelNames[i], 3) != 0)
            continue;
        MaterialChannel &ch = ext->channel[i];
        switch (field[3]) {
        case 'h': return Found(out, FIELD_I16, &ch.kind);
        case 'a': return Found(out, FIELD_DOUBLE, &ch.a);
        case 'b': return Found(out, FIELD_DOUBLE, &ch.b);
        default: return NotFound(out);
        }
    }
    return NotFound(out);
}

// The variable lookup sees the record with its slash; the tree search drops one leading slash, so
// "/a/b" and "a/b" both search for "a/b" from the scene root. As with materials, a variable that
// holds no live object ends the search.
int ObjectField(ExprState *state, const char *record, const char *field, ExprFieldValue *out)
{
    ObjectNode *node = nullptr;
    if (auto *cell = static_cast<int64_t *>(VnlExprFindInt(state, record, 0)))
        node = reinterpret_cast<ObjectNode *>(static_cast<intptr_t>(*cell));
    else if (g_vorn && g_vorn->sceneRoot)
        node = ObjFindPath(g_vorn->sceneRoot, record[0] == '/' ? record + 1 : record);
    // A variable's number is used only when it is a live object.
    if (!node || !ObjIsLive(node))
        return NotFound(out);
    if (!std::strcmp(field, "type"))
        return Found(out, FIELD_I16, &node->type);
    if (!std::strcmp(field, "name"))
        return Found(out, FIELD_TEXT, node->name);
    if (!std::strcmp(field, "flag"))
        return Found(out, FIELD_I32, &node->flag);
    if (!std::strcmp(field, "tool"))
        return Found(out, FIELD_I16, &node->tool);
    // The colour is the PrimRecord's; levels have none.
    static const char *const kColour[4] = {"r", "g", "b", "a"};
    for (int i = 0; i < 4; ++i) {
        if (std::strcmp(field, kColour[i]) != 0)
            continue;
        if (ObjIsLevel(node) || !node->prim)
            return NotFound(out);
        // This needs r, g, b and a to lie next to each other in that order: "b" is i = 2, two
        // elements after r.
        return Found(out, FIELD_I8, &node->prim->r + i);
    }
    return NotFound(out);
}

// The text is split at the first "->": "M:steel->tran" gives the record "M:steel" and the field
// "tran". The field is not copied and runs to the end of the reference.
int ExprFieldRef(ExprState *state, const char *reference, ExprFieldValue *out)
{
    // Clearing first lets the plain returns of 0 below still leave kind 0 behind.
    NotFound(out);
    const char *arrow = std::strstr(reference, "->");
    if (!arrow)
        return 0;
    std::string record(reference, static_cast<size_t>(arrow - reference));
    const char *field = arrow + 2;
    // The scanner marks "attr" references with code 1.
    if (state->code != 1) {
        if (record[0] == '/')
            return ObjectField(state, record.c_str(), field, out);
        return MaterialField(state, record.c_str(), field, out);
    }
    // The length is tested before the second character is read. "M:" passes and hands on an empty
    // name.
    if (record.size() < 2 || record[1] != ':')
        return 0;
    const char *name = record.c_str() + 2;
    switch (record[0]) {
    case 'A':
    case 'a': return AnimSettingsField(state, name, field, out);
    case 'M':
    case 'm': return MaterialField(state, name, field, out);
    case 'O':
    case 'o': return ObjectField(state, name, field, out);
    default: return 0;
    }
}

double ExprFieldRead(const ExprFieldValue &f)
{
    switch (f.kind) {
    case FIELD_I8: return *static_cast<int8_t *>(f.address);
    case FIELD_I16: return *static_cast<int16_t *>(f.address);
    case FIELD_I32: return *static_cast<int32_t *>(f.address);
    case FIELD_DOUBLE: return *static_cast<double *>(f.address);
    // A double holds whole numbers exactly up to 2^53, so an address below that survives the
    // conversion.
    case FIELD_TEXT: return static_cast<double>(reinterpret_cast<intptr_t>(f.address));
    default: return 0.0;
    }
}

// The caller passes the number in both forms: integer fields take the first and ignore value, a
// double field takes value and ignores integer.
double ExprFieldWrite(const ExprFieldValue &f, int64_t integer, double value)
{
    // Going through unsigned makes the narrowing a plain cut of the high bits: 70000 stored in a
    // 16-bit field leaves 4464, and -1 stays -1 when read back.
    auto low = static_cast<uint64_t>(integer);
    switch (f.kind) {
    case FIELD_I8: *static_cast<uint8_t *>(f.address) = static_cast<uint8_t>(low); break;
    case FIELD_I16: *static_cast<uint16_t *>(f.address) = static_cast<uint16_t>(low); break;
    case FIELD_I32: *static_cast<uint32_t *>(f.address) = static_cast<uint32_t>(low); break;
    case FIELD_DOUBLE: *static_cast<double *>(f.address) = value; break;
    default: break;
    }
    // Reading back gives an assignment the stored value, not the one passed in: 200 written to an
    // 8-bit field returns -56.
    return ExprFieldRead(f);
}
