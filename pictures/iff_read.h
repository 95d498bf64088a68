// The IFF reader of picture files: nested group contexts that keep every
// read inside the chunk that holds it, a chunk-header reader that skips
// what the client left unread (with the pad byte of odd chunks), and the
// dispatch of "FORM", "LIST", "CAT " and "PROP" groups to the functions of
// a client frame. The ILBM reader is its client; project files have their
// own container reader in core/.
#ifndef VORN_PICTURES_IFF_READ_H
#define VORN_PICTURES_IFF_READ_H

#include <cstdint>
#include <cstdio>

// Codes of the reader; positive results of the header functions are ids.
enum : int32_t {
    IFF_OK = 0,
    IFF_END_OF_GROUP = -1,
    IFF_DONE = -2,        // a client found what it wanted: stop reading
    IFF_READ_ERROR = -3,
    IFF_NOT_IFF = -4,
    IFF_NO_FILE = -5,
    IFF_CLIENT_ERROR = -6,
    IFF_BAD_FORM = -7,
    IFF_SHORT_CHUNK = -8,
    IFF_BAD_IFF = -9,
};

struct IffReadContext;
using IffGroupFunction = int32_t (*)(IffReadContext *group);

// The functions a client has for the groups it meets. A client's own frame
// begins with these.
struct IffClientFrame {
    IffGroupFunction list, property, form, concatenation;
};

// One open group, or the file itself.
struct IffReadContext {
    IffReadContext *parent;  // null for the file
    IffClientFrame *clientFrame;
    FILE *file;
    int64_t position;        // bytes of the file consumed
    int64_t bound;           // where this group ends
    int32_t chunkId;         // IffId order, or the last error code
    int32_t chunkSize;
    uint32_t subtype;        // the type after a group header, else 0
    int32_t bytesSoFar;      // of the open chunk, the subtype included
};

// The file's length (the file left at its end), IFF_NO_FILE or
// IFF_READ_ERROR.
int64_t IffFileLength(FILE *file);
int32_t IffOpenReader(FILE *file, IffReadContext *context, IffClientFrame *frame);
// A context for the contents of the parent's open group chunk.
int32_t IffOpenGroup(IffReadContext *parent, IffReadContext *context);
int32_t IffCloseGroup(IffReadContext *context);
int32_t IffSkip(IffReadContext *context, int64_t bytes);
// The next chunk's id, or a code; also kept in the context.
int32_t IffGetChunkHeader(IffReadContext *context);
// As IffGetChunkHeader; a "PROP" inside a form is bad IFF.
int32_t IffGetFormChunkHeader(IffReadContext *context);
// As IffGetChunkHeader, with nested groups dispatched at once.
int32_t IffGetFormNestedHeader(IffReadContext *context);
// As IffGetChunkHeader; any group inside a property group is bad IFF.
int32_t IffGetPropChunkHeader(IffReadContext *context);
int32_t IffReadBytes(IffReadContext *context, void *buffer, int32_t count);
// Reads the whole file through the frame; a positive final result is
// IFF_NOT_IFF.
int32_t IffReadFile(FILE *file, IffClientFrame *frame);
// The contents of a "LIST" or "CAT " group.
int32_t IffReadGroup(IffReadContext *parent, IffClientFrame *frame);
int32_t IffReadCat(IffReadContext *parent);

#endif
