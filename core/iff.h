// The IFF container of project files: a group ("FORM" or "LIST") of form
// type "VORN" holding chunks, each an id, a big-endian size and its data.
// The readers hand every chunk to a per-chunk function; the writers open and
// close groups and chunks and patch their sizes afterwards.
#ifndef VORN_CORE_IFF_H
#define VORN_CORE_IFF_H

#include <cstdint>
#include <cstdio>

// A four-character id as a number, first character in the high byte.
constexpr uint32_t IffId(const char (&text)[5])
{
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
           (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

// One chunk header as held in memory: the id characters as stored, the
// size in host order.
struct ChunkHeader {
    char id[4];
    uint32_t size;
};

// Counters of LoadRequest::counters, by chunk kind.
enum LoadCounter {
    LC_QOBJ, LC_QMTR, LC_QATT, LC_QSET, LC_QWIN, LC_QCOL,
    LC_QREN, LC_QANI, LC_QGRI, LC_QFRL, LC_QFRT, LC_QRSP, LC_COUNT
};

// Bit of LoadRequest::flags: the file is read or written strictly forward.
constexpr uint32_t LOAD_STREAM_MODE = 0x40000000;

// The state of one project load (one per group, cleared before use).
struct LoadRequest {
    void *owner;          // host window of the interpreter that asked
    char machine[4];      // from "QVRS"
    int32_t version;
    int32_t revision;
    int64_t chunkStart;   // position of the open chunk's first data byte
    int64_t chunkEnd;     // chunkStart + size
    uint32_t selectMask;  // chunk kinds to read
    uint32_t flags;       // LOAD_STREAM_MODE
    int32_t counters[LC_COUNT];
    int32_t total;        // chunks handled by this group, nested groups excepted
};

// Called with the stream at the chunk's first data byte; above 0 goes on,
// 0 or less stops the whole read with that value.
using IffChunkFunction = int (*)(FILE *stream, ChunkHeader *header, LoadRequest *request);

// The id of a header as a number (IffId order).
uint32_t IffHeaderId(const ChunkHeader *header);
// Four id characters and a zero, for messages.
void IffIdText(const char id[4], char text[5]);

int VnIffReadFile(FILE *stream, IffChunkFunction function, LoadRequest *request);
int VnIffReadForm(FILE *stream, IffChunkFunction function, LoadRequest *request, ChunkHeader *group);
uint32_t VnIffReadChunkHeader(ChunkHeader *header, FILE *stream);
int VnIffBeginChunk(FILE *stream, ChunkHeader *header, LoadRequest *request);
int VnIffEndChunk(FILE *stream, ChunkHeader *header, LoadRequest *request);
uint32_t VnIffReadFormType(ChunkHeader *group, FILE *stream);
int VnIffSkipChunk(ChunkHeader *header, FILE *stream, LoadRequest *request);

int VnIffWriteForm(LoadRequest *request, FILE *stream, uint32_t groupId);
int VnIffCloseForm(LoadRequest *request, FILE *stream);
int VnIffOpenChunk(LoadRequest *request, FILE *stream, uint32_t chunkId);
int VnIffCloseChunk(LoadRequest *request, FILE *stream);

#endif
