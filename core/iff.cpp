// IFF groups and chunks of project files. Sizes are big-endian on disk
// whatever the byte order of the numbers inside. Outside stream mode every
// chunk is checked against its group and the file, and after its reader the
// file position is put at the chunk's end, so a reader that takes less than
// the chunk holds does not shift the chunks behind it, and one that runs past
// the end fails the load instead of reading its neighbour's bytes.
#include "core/iff.h"

#include "core/error.h"
#include "platform/vorn/vorn.h"

#include <cstring>
#include <sys/types.h>

namespace {

constexpr const char *kModule = "resio\\vniff";

bool StreamMode(const LoadRequest *request)
{
    return request && (request->flags & LOAD_STREAM_MODE);
}

int64_t Tell(FILE *stream)
{
    return static_cast<int64_t>(ftello(stream));
}

bool SeekTo(FILE *stream, int64_t position)
{
    return position >= 0 && fseeko(stream, static_cast<off_t>(position), SEEK_SET) == 0;
}

// The file's length, or -1 when it has none (a pipe).
int64_t FileLength(FILE *stream)
{
    int64_t here = Tell(stream);
    if (here < 0 || fseeko(stream, 0, SEEK_END) != 0)
        return -1;
    int64_t end = Tell(stream);
    SeekTo(stream, here);
    return end;
}

// Reports a damaged file at the caller's line.
int Damaged(int line)
{
    SetErrorPos(kModule, line);
    return ShowError(2064);
}

int WriteFailed(int line)
{
    SetErrorPos(kModule, line);
    return ShowError(2062);
}

// Reads and drops `count` bytes; false on a short read.
bool DropBytes(FILE *stream, uint64_t count)
{
    char buffer[4096];
    while (count) {
        size_t n = count < sizeof buffer ? static_cast<size_t>(count) : sizeof buffer;
        if (std::fread(buffer, 1, n, stream) != n)
            return false;
        count -= n;
    }
    return true;
}

void PutBigEndian(unsigned char out[4], uint32_t value)
{
    out[0] = static_cast<unsigned char>(value >> 24);
    out[1] = static_cast<unsigned char>(value >> 16);
    out[2] = static_cast<unsigned char>(value >> 8);
    out[3] = static_cast<unsigned char>(value);
}

// Pads an open item to even length and writes its size in front of it.
int CloseItem(LoadRequest *request, FILE *stream, int line)
{
    if (StreamMode(request))
        return 1;
    int64_t end = Tell(stream);
    if (end < 0 || end < request->chunkStart)
        return WriteFailed(line);
    int64_t size = end - request->chunkStart;
    if (size & 1) {
        if (std::fputc(0, stream) == EOF)
            return WriteFailed(line);
        ++size;
        ++end;
    }
    if (size > 0xFFFFFFFFLL)
        return WriteFailed(line);
    unsigned char bytes[4];
    PutBigEndian(bytes, static_cast<uint32_t>(size));
    if (!SeekTo(stream, request->chunkStart - 4) || std::fwrite(bytes, 1, 4, stream) != 4 || !SeekTo(stream, end))
        return WriteFailed(line);
    return 1;
}

int OpenItem(LoadRequest *request, FILE *stream, const unsigned char *bytes, size_t count, int64_t startBack,
             int line)
{
    if (std::fwrite(bytes, 1, count, stream) != count)
        return WriteFailed(line);
    if (StreamMode(request)) {
        request->chunkStart = 0;
        return 1;
    }
    int64_t here = Tell(stream);
    if (here < 0)
        return WriteFailed(line);
    request->chunkStart = here - startBack;
    return 1;
}

}  // namespace

uint32_t IffHeaderId(const ChunkHeader *header)
{
    char text[5];
    std::memcpy(text, header->id, 4);
    text[4] = 0;
    return IffId(text);
}

void IffIdText(const char id[4], char text[5])
{
    std::memcpy(text, id, 4);
    text[4] = 0;
}

uint32_t VnIffReadChunkHeader(ChunkHeader *header, FILE *stream)
{
    unsigned char bytes[8];
    if (std::fread(bytes, 1, 8, stream) != 8)
        return 0;
    std::memcpy(header->id, bytes, 4);
    // Sizes are big-endian whatever the byte order of the numbers inside.
    uint32_t size = (uint32_t(bytes[4]) << 24) | (uint32_t(bytes[5]) << 16) | (uint32_t(bytes[6]) << 8) | bytes[7];
    header->size = size;
    uint32_t id = IffHeaderId(header);
    return id ? id : 1;  // an all-zero id still counts as read
}

uint32_t VnIffReadFormType(ChunkHeader *group, FILE *stream)
{
    char type[5] = {};
    if (std::fread(type, 1, 4, stream) != 4)
        return 0;
    group->size = group->size >= 4 ? group->size - 4 : 0;
    uint32_t id = IffId(type);
    return id ? id : 1;
}

int VnIffBeginChunk(FILE *stream, ChunkHeader *header, LoadRequest *request)
{
    int64_t start = StreamMode(request) ? 0 : Tell(stream);
    if (start < 0) {
        SetErrorPos(kModule, __LINE__);
        return ShowError(2034);
    }
    request->chunkStart = start;
    request->chunkEnd = start + header->size;
    return 1;
}

int VnIffEndChunk(FILE *stream, ChunkHeader *, LoadRequest *request)
{
    if (StreamMode(request))
        return 1;
    int64_t here = Tell(stream);
    if (here >= 0 && ((here - request->chunkStart) & 1))
        std::fgetc(stream);
    return 1;
}

int VnIffSkipChunk(ChunkHeader *header, FILE *stream, LoadRequest *request)
{
    // In stream mode the data is read and dropped: the stream cannot seek.
    if (StreamMode(request))
        return DropBytes(stream, header->size) ? 1 : Damaged(__LINE__);
    return SeekTo(stream, request->chunkEnd) ? 1 : Damaged(__LINE__);
}

int VnIffReadForm(FILE *stream, IffChunkFunction function, LoadRequest *request, ChunkHeader *group)
{
    const bool streamMode = StreamMode(request);
    const int64_t typeStart = streamMode ? 0 : Tell(stream);
    const uint32_t type = VnIffReadFormType(group, stream);
    if (!type)
        return Damaged(__LINE__);
    if (type != IffId("VORN")) {
        char groupText[5], typeText[5];
        IffIdText(group->id, groupText);
        for (int i = 0; i < 4; ++i)
            typeText[i] = static_cast<char>(type >> (24 - 8 * i));
        typeText[4] = 0;
        SetErrorPos(kModule, __LINE__);
        return ShowError(2028, groupText, typeText);
    }
    int64_t remaining = group->size;
    if (!streamMode) {
        // A group that says more than the file holds is a truncated file.
        int64_t fileLength = FileLength(stream);
        if (typeStart >= 0 && fileLength >= 0 && typeStart + 4 + remaining > fileLength)
            return Damaged(__LINE__);
    }
    while (remaining > 0 || streamMode) {
        ChunkHeader header;
        if (!streamMode && remaining < 8)
            return Damaged(__LINE__);
        if (!VnIffReadChunkHeader(&header, stream))
            return streamMode ? 1 : Damaged(__LINE__);
        if (!streamMode && static_cast<int64_t>(header.size) > remaining - 8)
            return Damaged(__LINE__);
        if (!VnIffBeginChunk(stream, &header, request))
            return 0;
        // A nested group's reader takes its form type off the size it holds.
        const int64_t size = header.size;
        int result = function(stream, &header, request);
        if (result <= 0)
            return result;
        if (!streamMode) {
            // The next chunk starts where this one ends, whatever its
            // reader took; a reader that ran past the end read garbage.
            int64_t here = Tell(stream);
            if (here < 0 || here > request->chunkEnd || !SeekTo(stream, request->chunkEnd))
                return Damaged(__LINE__);
        }
        VnIffEndChunk(stream, &header, request);
        remaining -= size + 8 + (size & 1);
    }
    return 1;
}

int VnIffReadFile(FILE *stream, IffChunkFunction function, LoadRequest *request)
{
    ChunkHeader header;
    uint32_t id = VnIffReadChunkHeader(&header, stream) ? IffHeaderId(&header) : 0;
    if (id != IffId("FORM") && id != IffId("LIST")) {
        SetErrorPos(kModule, __LINE__);
        return ShowError(2030);
    }
    return VnIffReadForm(stream, function, request, &header);
}

int VnIffWriteForm(LoadRequest *request, FILE *stream, uint32_t groupId)
{
    unsigned char bytes[12] = {};
    PutBigEndian(bytes, groupId);
    std::memcpy(bytes + 8, "VORN", 4);
    return OpenItem(request, stream, bytes, sizeof bytes, 4, __LINE__);
}

int VnIffCloseForm(LoadRequest *request, FILE *stream)
{
    return CloseItem(request, stream, __LINE__);
}

int VnIffOpenChunk(LoadRequest *request, FILE *stream, uint32_t chunkId)
{
    unsigned char bytes[8] = {};
    PutBigEndian(bytes, chunkId);
    return OpenItem(request, stream, bytes, sizeof bytes, 0, __LINE__);
}

int VnIffCloseChunk(LoadRequest *request, FILE *stream)
{
    return CloseItem(request, stream, __LINE__);
}
