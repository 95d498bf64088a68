// The stream form of materials (messages 8 and 9 after the class-object
// header): every number in the stream's byte order, texts as fixed fields
// that are always zero-terminated once read.
#include "model/material_parts.h"

#include "core/tag_list.h"

namespace {

// The i16 fields of a Material in their stream order.
int16_t *ShortFields(Material *m, int i)
{
    // Writer and reader both go through this table, so they cannot disagree on the order;
    // reordering it would put the numbers of existing streams into the wrong fields. The index
    // must stay within 0 to 15.
    int16_t *fields[16] = {&m->spec, &m->sbri, &m->bril, &m->tran, &m->turb, &m->refr, &m->picNumber, &m->effc,
                           &m->reserved1, &m->roug, &m->mapFlags, &m->tbsa, &m->picFlags, &m->reserved2,
                           &m->frex, &m->frey};
    return fields[i];
}

template <size_t N>
int ReadText(char (&text)[N], FILE *stream)
{
    if (!VnReadI8(text, N, stream))
        return 0;
    // A field filled to its last byte loses that byte to the terminator, leaving at most N - 1
    // characters.
    text[N - 1] = '\0';
    return 1;
}

}  // namespace

int MaterialWriteStream(const Material *m, FILE *stream)
{
    // The cast only serves ShortFields, which hands out writable pointers; nothing is written
    // through them here.
    auto *mm = const_cast<Material *>(m);
    int16_t shorts[16];
    for (int i = 0; i < 16; ++i)
        shorts[i] = *ShortFields(mm, i);
    double doubles[4] = {m->splu, m->splv, m->splw, m->splh};
    int16_t tail[2] = {m->bump, m->dith};
    // The chain stops at the first failed write. Its order is the format and has to match
    // MaterialReadStream.
    return VnWriteI8(m->name, sizeof m->name, stream) && VnWriteI16(shorts, 16, stream) &&
           VnWriteF64(doubles, 4, stream) && VnWriteI8(m->text, sizeof m->text, stream) &&
           VnWriteI8(m->imag, sizeof m->imag, stream) && VnWriteC4(m->colour, 1, stream) &&
           VnWriteI16(tail, 2, stream);
}

int MaterialReadStream(Material *m, FILE *stream)
{
    int16_t shorts[16];
    double doubles[4];
    int16_t tail[2];
    // Texts and colour land in the material directly, the numbers in locals first. After a failure
    // the texts may already be new while the numeric fields still hold their old values.
    if (!ReadText(m->name, stream) || !VnReadI16(shorts, 16, stream) || !VnReadF64(doubles, 4, stream) ||
        !ReadText(m->text, stream) || !ReadText(m->imag, stream) || !VnReadC4(m->colour, 1, stream) ||
        !VnReadI16(tail, 2, stream))
        return 0;
    for (int i = 0; i < 16; ++i)
        *ShortFields(m, i) = shorts[i];
    m->splu = doubles[0];
    m->splv = doubles[1];
    m->splw = doubles[2];
    m->splh = doubles[3];
    m->bump = tail[0];
    m->dith = tail[1];
    return 1;
}

int ExtMatWriteStream(const ExtMat *m, FILE *stream)
{
    // No channel count is written, so the length of the array is itself part of the format.
    for (const MaterialChannel &c : m->channel) {
        double ab[2] = {c.a, c.b};
        if (!VnWriteI16(&c.kind, 1, stream) || !VnWriteI8(c.text, sizeof c.text, stream) ||
            !VnWriteF64(ab, 2, stream))
            return 0;
    }
    // Tells the reader whether a tag list follows.
    int32_t hasTags = m->tags ? 1 : 0;
    if (!VnWriteI32(m->words, 8, stream) || !VnWriteI32(&hasTags, 1, stream))
        return 0;
    return hasTags ? TagListWrite(stream, m->tags) : 1;
}

int ExtMatReadStream(ExtMat *m, FILE *stream)
{
    for (MaterialChannel &c : m->channel) {
        double ab[2];
        if (!VnReadI16(&c.kind, 1, stream) || !ReadText(c.text, stream) || !VnReadF64(ab, 2, stream))
            return 0;
        c.a = ab[0];
        c.b = ab[1];
    }
    int32_t hasTags = 0;
    if (!VnReadI32(m->words, 8, stream) || !VnReadI32(&hasTags, 1, stream))
        return 0;
    // A list read before (the material read twice) is not leaked.
    if (m->tags) {
        TagListFree(m->tags);
        // Without this, a stream that has no tags would leave the material pointing at the freed
        // list.
        m->tags = nullptr;
    }
    return hasTags ? TagListRead(&m->tags, stream) : 1;
}
