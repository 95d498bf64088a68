// The IFF group writer of the picture writer: nested contexts (one for the
// file, one per group) that keep every write inside the group and chunk it
// belongs to. A chunk or group of unknown size gets a placeholder size that
// its end patches, so rows can be written as they arrive. Sizes and
// offsets are counted in 64 bits; a size the file's 32-bit field cannot
// hold is refused.
#ifndef VORN_PICTURES_IFF_WRITE_H
#define VORN_PICTURES_IFF_WRITE_H

#include <cstdint>
#include <cstdio>

// The size of a chunk or bound not known yet; written as 0x80 0 0 1.
constexpr int64_t IffSizeUnknown = 0x80000001;

// Results of the IFF writer.
enum : int {
    IFF_OK = 0,
    IFF_WRITE_ERROR = -3,  // a write or seek failed
    IFF_CLIENT_ERROR = -6,  // a call out of order or past a limit
};

struct IffWriteContext {
    IffWriteContext *parent;  // the enclosing group; null at file level
    FILE *file;
    int64_t position;   // bytes written in this group so far, headers included
    int64_t bound;      // the most bytes the group may hold, or IffSizeUnknown
    uint32_t chunkId;   // the open chunk (IffId), 0 when none is open
    int64_t chunkSize;  // its size, or IffSizeUnknown
    int64_t bytesSoFar;  // data bytes written into the open chunk
};

// A file-level context with the limit as bound; seeks the file to its start.
int IffOpenWriter(FILE *file, IffWriteContext *context, int64_t limit);
int IffPutChunkHeader(IffWriteContext *context, uint32_t id, int64_t size);
int IffWriteBytes(IffWriteContext *context, const void *data, int64_t count);
// Ends the open chunk: patches an unknown size and pads an odd one.
int IffPutChunkEnd(IffWriteContext *context);
// A whole chunk of known size.
int IffPutChunk(IffWriteContext *context, uint32_t id, int64_t size, const void *data);
// Opens a group chunk in the parent, writes its form type and opens the
// context for its contents.
int IffStartGroup(IffWriteContext *parent, uint32_t groupId, int64_t groupSize, uint32_t formType,
                  IffWriteContext *context);
int IffOpenWriteGroup(IffWriteContext *parent, IffWriteContext *context);
// Hands what the group wrote to its parent (nothing to hand at file level).
int IffCloseWriteGroup(IffWriteContext *context);
// IffCloseWriteGroup, then the end of the parent's chunk that held the group.
int IffEndGroup(IffWriteContext *context);

#endif
