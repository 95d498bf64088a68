// The IFF reader (see iff_read.h). Every read is checked against the bound
// of the group that holds it and the size of the chunk being read, so a
// damaged file ends in a code, never in a read beyond what it holds.
#include "pictures/iff_read.h"

#include "core/iff.h"
#include "pictures/picture_bytes.h"

namespace {

// Held as signed numbers because ids and result codes share one return value. A valid id has no
// byte of 0x80 or above, so it is positive, and id > 0 tells it from a code.
constexpr int32_t kForm = int32_t(IffId("FORM")), kList = int32_t(IffId("LIST")), kCat = int32_t(IffId("CAT ")),
                  kProp = int32_t(IffId("PROP"));

bool IsGroup(int32_t id) { return id == kForm || id == kList || id == kCat || id == kProp; }

// Hands a nested group to the client function for it.
int32_t Dispatch(IffReadContext *context, int32_t id)
{
    const IffClientFrame *f = context->clientFrame;
    if (id == kForm)
        return f->form(context);
    if (id == kList)
        return f->list(context);
    if (id == kCat)
        return f->concatenation(context);
    // A PROP ends here: it is accepted only by IffReadGroup, which handles it before dispatching.
    return IFF_BAD_IFF;
}

}  // namespace

int64_t IffFileLength(FILE *file)
{
    if (!file)
        return IFF_NO_FILE;
    if (std::fseek(file, 0, SEEK_END) != 0)
        return IFF_READ_ERROR;
    const long length = std::ftell(file);
    return length < 0 ? int64_t{IFF_READ_ERROR} : int64_t{length};
}

// Sets up the root context, which has no parent and is bounded by the file length. Its chunk size
// of 0 makes the first header call skip nothing.
int32_t IffOpenReader(FILE *file, IffReadContext *context, IffClientFrame *frame)
{
    const int64_t length = IffFileLength(file);
    *context = IffReadContext{nullptr, frame, file, 0, length, 0, 0, 0, 0};
    if (length < 0)
        return int32_t(length);
    std::rewind(file);
    return length < 8 ? IFF_NOT_IFF : IFF_OK;
}

int32_t IffOpenGroup(IffReadContext *parent, IffReadContext *context)
{
    // The group ends where the parent's open chunk ends. For a FORM of size 20 at offset 0, header
    // and type bring the position to 12 with 4 bytes counted, so the bound is 12 + 20 - 4 = 28.
    const int64_t bound = parent->position + (int64_t(parent->chunkSize) - parent->bytesSoFar);
    *context = IffReadContext{parent, parent->clientFrame, parent->file, parent->position, bound, 0, 0, 0, 0};
    return bound > parent->bound || (bound & 1) ? IFF_BAD_IFF : IFF_OK;
}

// Both contexts share one file, so the parent must learn how far the group read. Otherwise its
// next header call would skip the same bytes again.
int32_t IffCloseGroup(IffReadContext *context)
{
    IffReadContext *parent = context->parent;
    parent->bytesSoFar += int32_t(context->position - parent->position);
    parent->position = context->position;
    return IFF_OK;
}

// Leaves bytesSoFar alone; IffGetChunkHeader resets it after the skip.
int32_t IffSkip(IffReadContext *context, int64_t bytes)
{
    if (bytes <= 0)
        return IFF_OK;
    if (std::fseek(context->file, long(bytes), SEEK_CUR) != 0)
        return IFF_BAD_IFF;
    context->position += bytes;
    return IFF_OK;
}

// Moves to the next chunk and reads its header, and for a group its type too. A chunk of size 5
// with 2 bytes read still has 5 + 1 - 2 = 4 bytes to skip. The result, id or code, is also left in
// chunkId.
int32_t IffGetChunkHeader(IffReadContext *c)
{
    // What the client left of the open chunk, with its pad byte.
    const int32_t skipped = IffSkip(c, int64_t(c->chunkSize) + (c->chunkSize & 1) - c->bytesSoFar);
    if (skipped != IFF_OK)
        return c->chunkId = skipped;
    c->chunkId = IFF_BAD_IFF;
    c->subtype = 0;
    c->bytesSoFar = 0;
    const int64_t remaining = c->bound - c->position;
    // The normal end of a group. The value can fall below 0 when the pad byte of a last odd chunk
    // is missing from the file.
    if (remaining <= 0) {
        c->chunkSize = 0;
        return c->chunkId = IFF_END_OF_GROUP;
    }
    if (remaining < 8) {
        c->chunkSize = int32_t(remaining);
        return IFF_BAD_IFF;
    }
    uint8_t header[8];
    if (!ReadExact(c->file, header, sizeof header))
        return c->chunkId = IFF_READ_ERROR;
    const int32_t id = int32_t(Big32(header));
    // Read as signed, so a size of 2 GB or more turns negative and is refused below.
    const int64_t size = int32_t(Big32(header + 4));
    if (!c->parent && id != kCat && id != kForm && id != kList)
        return c->chunkId = IFF_NOT_IFF;
    c->position += 8;
    // Ids are printable characters: none of their bytes is 0x80 or above,
    // and they are not all 0.
    if (id == 0 || (header[0] | header[1] | header[2] | header[3]) & 0x80)
        return c->chunkId = IFF_BAD_IFF;
    if (size < 0 || size > remaining - 8) {
        c->chunkSize = int32_t(remaining - 8);
        return c->chunkId = IFF_BAD_IFF;
    }
    c->chunkSize = int32_t(size);
    c->chunkId = id;
    if (IsGroup(id)) {
        uint8_t type[4];
        // Read through IffReadBytes so that the type counts as 4 bytes of the chunk; a group
        // shorter than that ends in IFF_SHORT_CHUNK.
        const int32_t read = IffReadBytes(c, type, 4);
        if (read != IFF_OK)
            return c->chunkId = read;
        c->subtype = Big32(type);
    }
    return c->chunkId;
}

int32_t IffGetFormChunkHeader(IffReadContext *context)
{
    const int32_t id = IffGetChunkHeader(context);
    return id == kProp ? (context->chunkId = IFF_BAD_IFF) : id;
}

// Nested groups are read by the client function at once, and its result code takes the place of
// the id.
int32_t IffGetFormNestedHeader(IffReadContext *context)
{
    int32_t id = IffGetChunkHeader(context);
    if (id > 0 && IsGroup(id))
        id = Dispatch(context, id);
    return context->chunkId = id;
}

int32_t IffGetPropChunkHeader(IffReadContext *context)
{
    const int32_t id = IffGetChunkHeader(context);
    return id > 0 && IsGroup(id) ? (context->chunkId = IFF_BAD_IFF) : id;
}

// Reads all the bytes asked for or reports a code; the counters move only after a full read.
int32_t IffReadBytes(IffReadContext *context, void *buffer, int32_t count)
{
    if (count < 0)
        return IFF_CLIENT_ERROR;
    if (count > context->chunkSize - context->bytesSoFar)
        return IFF_SHORT_CHUNK;
    if (count == 0)
        return IFF_OK;
    if (!ReadExact(context->file, buffer, size_t(count)))
        return IFF_READ_ERROR;
    context->position += count;
    context->bytesSoFar += count;
    return IFF_OK;
}

int32_t IffReadFile(FILE *file, IffClientFrame *frame)
{
    IffReadContext context;
    int32_t code = IffOpenReader(file, &context, frame);
    if (code == IFF_OK) {
        code = IffGetChunkHeader(&context);
        if (code == kForm || code == kList || code == kCat)
            code = Dispatch(&context, code);
    }
    return code > 0 ? IFF_NOT_IFF : code;
}

// Reads the contents of a LIST or CAT whose header the parent has just read, handing each nested
// group to the client.
int32_t IffReadGroup(IffReadContext *parent, IffClientFrame *frame)
{
    IffReadContext context;
    int32_t code = IffOpenGroup(parent, &context);
    if (code != IFF_OK)
        return code;
    // A PROP is valid only ahead of the other chunks, and not at all in a CAT.
    bool properties = parent->chunkId != kCat;
    // Groups opened inside take their frame from this context, so properties stored in the LIST's
    // own frame reach them.
    if (parent->chunkId == kList)
        context.clientFrame = frame;
    while (code == IFF_OK) {
        const int32_t id = IffGetChunkHeader(&context);
        if (id == kProp) {
            code = properties ? context.clientFrame->property(&context) : IFF_BAD_IFF;
            continue;
        }
        properties = false;
        // A chunk that is no group leaves its positive id in code, which ends the loop and becomes
        // IFF_BAD_IFF below.
        code = id > 0 && IsGroup(id) ? Dispatch(&context, id) : id;
    }
    IffCloseGroup(&context);
    if (code > 0)
        return IFF_BAD_IFF;
    return code == IFF_END_OF_GROUP ? IFF_OK : code;
}

int32_t IffReadCat(IffReadContext *parent) { return IffReadGroup(parent, parent->clientFrame); }
