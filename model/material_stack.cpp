// ExtMat message 13: the material's fields from the VNL stack, top first:
// tags, the five channels from "ind" back to "sco", "dith", "bump", the
// colour, "imag", the text, the four doubles, the 16 small fields from
// "frey" back to "spec", the name. The error unwind of the interpreter
// stops here, so that it never passes through the class registry.
#include "model/material_stack.h"

#include "core/tag_list.h"
#include "model/material.h"
#include "vnl/stack_readers.h"
#include "vnl/vnl_internal.h"

#include <cstring>

namespace {

void CopyText(char *field, size_t size, const char *text)
{
    std::memset(field, 0, size);
    std::memcpy(field, text, strnlen(text, size - 1));
}

void PopFields(ExtMat *x, VnlContext *c)
{
    Material *m = &x->base;
    TagItem *tags = nullptr;
    VnlPopTags(c, &tags);
    TagListFree(x->tags);
    x->tags = tags;
    for (int i = CH_COUNT - 1; i >= 0; --i) {
        MaterialChannel &ch = x->channel[i];
        ch.b = VnlPopFloat(c);
        ch.a = VnlPopFloat(c);
        CopyText(ch.text, sizeof ch.text, VnlPopText(c));
        ch.kind = static_cast<int16_t>(VnlPopInt(c));
    }
    m->dith = static_cast<int16_t>(VnlPopInt(c));
    m->bump = static_cast<int16_t>(VnlPopInt(c));
    VnlPopColor(c, m->colour);
    CopyText(m->imag, sizeof m->imag, VnlPopText(c));
    CopyText(m->text, sizeof m->text, VnlPopText(c));
    m->splh = VnlPopFloat(c);
    m->splw = VnlPopFloat(c);
    m->splv = VnlPopFloat(c);
    m->splu = VnlPopFloat(c);
    int16_t *small[16] = {&m->spec, &m->sbri,     &m->bril, &m->tran,     &m->turb,      &m->refr,
                          &m->picNumber, &m->effc, &m->reserved1, &m->roug, &m->mapFlags, &m->tbsa,
                          &m->picFlags, &m->reserved2, &m->frex, &m->frey};
    for (int i = 15; i >= 0; --i)
        *small[i] = static_cast<int16_t>(VnlPopInt(c));
    CopyText(m->name, sizeof m->name, VnlPopText(c));
    m->node.name = m->name;
}

}  // namespace

intptr_t ExtMatFromStack(ExtMat *material, VnlContext *ctx)
{
    if (!material || !ctx)
        return 0;
    try {
        PopFields(material, ctx);
    } catch (const VnlUnwind &) {
        return 0;
    }
    return ctx->errorFlag ? 0 : reinterpret_cast<intptr_t>(material);
}
