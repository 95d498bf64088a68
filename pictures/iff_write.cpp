// The IFF group writer (see iff_write.h).
#include "pictures/iff_write.h"

#include "core/iff.h"
#include "pictures/safe_write.h"

#include <cstdint>
#include <limits>

namespace {

// Writes nested IFF chunks to a seekable file while tracking how far each context has come. A
// chunk goes through header, bytes and end; a nonzero chunkId marks it open, and its context takes
// no second header until the end clears it. A group is a chunk whose contents go through a child
// context, which starts at the parent's position and hands its byte count back on closing. The
// parent must be left alone until then, because its counts are stale.
constexpr int64_t kLargestSize = std::numeric_limits<int32_t>::max();

bool Known(int64_t size) { return size != IffSizeUnknown; }

bool IsGroupId(uint32_t id) { return id == IffId("FORM") || id == IffId("LIST") || id == IffId("CAT "); }

int PutBig32(FILE *file, uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    return SafeWrite(bytes, 1, 4, file) == 4 ? IFF_OK : IFF_WRITE_ERROR;
}

bool Seek(FILE *file, int64_t offset, int whence)
{
    return fseeko(file, static_cast<off_t>(offset), whence) == 0;
}

}  // namespace

int IffOpenWriter(FILE *file, IffWriteContext *context, int64_t limit)
{
    *context = IffWriteContext{nullptr, file, 0, limit, 0, 0, 0};
    if (!file || !Seek(file, 0, SEEK_SET))
        return IFF_WRITE_ERROR;
    // With an even bound and even chunk starts, an odd chunk that fits also leaves room for its
    // pad byte, so the later checks need not count the pad.
    if (Known(limit) && (limit & 1))
        return IFF_CLIENT_ERROR;
    return IFF_OK;
}

int IffPutChunkHeader(IffWriteContext *context, uint32_t id, int64_t size)
{
    if (context->chunkId != 0 || static_cast<int32_t>(id) <= 0)
        return IFF_CLIENT_ERROR;
    // At file level one group is all that can be written: after it the position is no longer 0.
    if (!context->parent && (!IsGroupId(id) || context->position != 0))
        return IFF_CLIENT_ERROR;
    if (Known(size) && (size < 0 || size > kLargestSize))
        return IFF_CLIENT_ERROR;
    // The 8 bytes are the id and size fields. An unknown size counts as 0 here and is held to the
    // bound as the data arrives.
    if (Known(context->bound) && context->position + 8 + (Known(size) ? size : 0) > context->bound)
        return IFF_CLIENT_ERROR;
    context->chunkId = id;
    context->bytesSoFar = 0;
    if (PutBig32(context->file, id) != IFF_OK ||
        PutBig32(context->file, static_cast<uint32_t>(Known(size) ? size : IffSizeUnknown)) != IFF_OK)
        return IFF_WRITE_ERROR;
    context->chunkSize = size;
    context->position += 8;
    return IFF_OK;
}

int IffWriteBytes(IffWriteContext *context, const void *data, int64_t count)
{
    if (context->chunkId == 0 || count < 0)
        return IFF_CLIENT_ERROR;
    if (Known(context->bound) && context->position + count > context->bound)
        return IFF_CLIENT_ERROR;
    if (Known(context->chunkSize) ? context->bytesSoFar + count > context->chunkSize
                                  : context->bytesSoFar + count > kLargestSize)
        return IFF_CLIENT_ERROR;
    if (count > 0 && SafeWrite(data, 1, static_cast<size_t>(count), context->file) != static_cast<size_t>(count))
        return IFF_WRITE_ERROR;
    context->bytesSoFar += count;
    context->position += count;
    return IFF_OK;
}

int IffPutChunkEnd(IffWriteContext *context)
{
    if (context->chunkId == 0)
        return IFF_CLIENT_ERROR;
    const int64_t n = context->bytesSoFar;
    if (!Known(context->chunkSize)) {
        // The file must stand at the end of the data: with n = 10 this goes back 14 bytes to the
        // size field, writes 4, then goes forward 10 to the end again.
        if (!Seek(context->file, -(n + 4), SEEK_CUR))
            return IFF_WRITE_ERROR;
        if (PutBig32(context->file, static_cast<uint32_t>(n)) != IFF_OK)
            return IFF_WRITE_ERROR;
        if (!Seek(context->file, n, SEEK_CUR))
            return IFF_WRITE_ERROR;
    } else if (context->chunkSize != n) {
        return IFF_CLIENT_ERROR;
    }
    // The pad byte counts in position but not in the chunk's own size. An enclosing group does
    // include it, as its count comes from positions.
    if (n & 1) {
        const uint8_t pad = 0;
        if (SafeWrite(&pad, 1, 1, context->file) != 1)
            return IFF_WRITE_ERROR;
        context->position += 1;
    }
    context->chunkId = 0;
    return IFF_OK;
}

int IffPutChunk(IffWriteContext *context, uint32_t id, int64_t size, const void *data)
{
    if (!Known(size))
        return IFF_CLIENT_ERROR;
    int error = IffPutChunkHeader(context, id, size);
    if (error == IFF_OK)
        error = IffWriteBytes(context, data, size);
    if (error == IFF_OK)
        error = IffPutChunkEnd(context);
    return error;
}

int IffStartGroup(IffWriteContext *parent, uint32_t groupId, int64_t groupSize, uint32_t formType,
                  IffWriteContext *context)
{
    int error = IffPutChunkHeader(parent, groupId, groupSize);
    if (error == IFF_OK) {
        const uint8_t type[4] = {uint8_t(formType >> 24), uint8_t(formType >> 16), uint8_t(formType >> 8),
                                 uint8_t(formType)};
        error = IffWriteBytes(parent, type, 4);
    }
    if (error == IFF_OK)
        error = IffOpenWriteGroup(parent, context);
    return error;
}

int IffOpenWriteGroup(IffWriteContext *parent, IffWriteContext *context)
{
    *context = IffWriteContext{parent, parent->file, parent->position, parent->bound, 0, 0, 0};
    if (parent->chunkId == 0)
        return IFF_CLIENT_ERROR;
    if (Known(parent->chunkSize)) {
        // position - bytesSoFar is where the chunk's data began. A group of size 100 started at
        // the beginning of the file has position 12 and 4 bytes so far, so it ends at 108.
        const int64_t end = parent->chunkSize + parent->position - parent->bytesSoFar;
        if (!Known(context->bound) || end < context->bound)
            context->bound = end;
    }
    if ((context->position & 1) || (Known(context->bound) && (context->bound & 1)))
        return IFF_CLIENT_ERROR;
    return IFF_OK;
}

int IffCloseWriteGroup(IffWriteContext *context)
{
    if (context->chunkId != 0)
        return IFF_CLIENT_ERROR;
    // A file-level context has no parent to hand its bytes to.
    if (IffWriteContext *parent = context->parent) {
        // Uses the parent's old position, so it must precede the assignment below. A parent at 12
        // with 4 bytes and a child ending at 40 gives 32 bytes, the size IffPutChunkEnd then
        // checks or patches.
        parent->bytesSoFar += context->position - parent->position;
        parent->position = context->position;
    }
    return IFF_OK;
}

int IffEndGroup(IffWriteContext *context)
{
    int error = IffCloseWriteGroup(context);
    if (error == IFF_OK) {
        if (!context->parent)
            return IFF_CLIENT_ERROR;
        error = IffPutChunkEnd(context->parent);
    }
    return error;
}
