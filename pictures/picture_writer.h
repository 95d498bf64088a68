// What the picture-file writers ("IFF file", "TGA file", "Raw file", "BMP
// file", "BMP8 file", "PCX8 file", "PPM file", "JPEG file") share: the
// capability answer, the tags of attach, line and close, the geometry they
// keep, and the one place where a writer's file is made, closed and, when
// the picture is incomplete, removed or offered for removal.
#ifndef VORN_PICTURES_PICTURE_WRITER_H
#define VORN_PICTURES_PICTURE_WRITER_H

#include "pictures/ren_out.h"

#include <cstdint>
#include <cstdio>

struct RenderSettings;

using AskCallback = int (*)(void *hostWindow, const char *caption, const char *text);

// The geometry values a writer keeps at attach.
struct WriterGeometry {
    int16_t frameWidth, frameHeight;
    int16_t originX, originY;
    int16_t width, height;
    uint32_t content;
};

// RO_QUERY: sets bits 0x10 and 0x20 of the RO_CAPS word; 1.
intptr_t WriterQuery(intptr_t argument);
// The RO_GEOMETRY and RO_SETTINGS of an attach; false when either is
// missing, and for a writer that is not idle (its buffers are sized by the
// attach before). On success the geometry values and the settings' output path
// are kept and the geometry gets the writer request.
bool WriterAttach(intptr_t argument, bool idle, WriterGeometry *keep, char (&path)[256], RenOutGeometry **geometry,
                  const RenderSettings **settings);
// The tags of a row: the pixels (required), the row number and the
// background grey value; false without pixels.
struct WriterRow {
    uintptr_t pixels;
    int32_t row;
    int32_t background;
};
bool WriterRowTags(intptr_t argument, WriterRow *row);
// RO_SUCCESS of a close; 0 when there are no tags or no such tag.
bool WriterCloseSuccess(intptr_t argument);

// A preview row as grey bytes, three to a pixel.
void WriterGreyRow(const int32_t *values, int width, uint8_t *out);

// How a writer fills its file: from the first byte to the last, or going
// back to places it wrote before (rows stored bottom first, sizes patched
// at the end), which a pipe cannot take.
enum class WriteOrder { InOrder, Seeking };

// The start of every writer's open: refuses a writer that is not idle or a
// picture without rows or columns, allocates the cleared row buffer and
// creates the file (see WriterCreateFile). False when a step fails; what
// was made stays for the close to release.
bool WriterStartFile(const WriterGeometry &geometry, uint8_t **buffer, size_t bufferBytes, FILE **file,
                     const char *path, const char *mode, int16_t *temporary,
                     WriteOrder order = WriteOrder::InOrder);
// Creates the file a picture for `path` is written to: a new temporary
// file beside it (*temporary := its handle), which the end renames over
// `path` once the picture is complete, so a picture already there stays
// whole until then. A device or pipe of that name is written in place with
// the fopen mode (*temporary := 0); a seeking writer's picture to one that
// cannot seek (a pipe) is closed again before anything is written. When no
// file can be made the message names the picture and the reason, and the
// result is null.
FILE *WriterCreateFile(const char *path, const char *mode, int16_t *temporary,
                       WriteOrder order = WriteOrder::InOrder);
// "Cannot write picture scene.tga: Permission denied": the picture's name
// and the system's reason, as every picture that cannot be written says.
void WriterShowCannotWrite(const char *name, int error);
// Flushes and syncs the open file (null: nothing to do); false when data
// may be lost, the reason kept for the picture's message.
bool WriterFlushFile(FILE *file);
// Flushes, syncs and closes the file when open and forgets it; false when
// data may be lost.
bool WriterCloseFile(FILE **file);
// For writers that store rows bottom first: writes `height` copies of the
// still cleared row buffer, so each row can then land at its own place.
// False when a write fails.
bool WriterLayOutRows(FILE *file, const uint8_t *rowBuffer, uint32_t rowBytes, int height);
// Writes the row bytes at the file offset; false when that fails.
bool WriterPutRowAt(FILE *file, int64_t offset, const uint8_t *row, uint32_t rowBytes);
// The picture name messages give in place of the file's own while a writer
// works through a file of its own making (null: the file's own name).
void WriterNameInMessages(const char *name);
// Asks through the settings' ask callback whether an incomplete picture
// file should be deleted; false without a callback.
bool WriterAskDelete(void *hostWindow, AskCallback ask);

// What a writer does with an incomplete picture: "ask" keeps the file
// unless the ask callback says to delete it, "delete" removes it.
enum class IncompleteRule { Ask, Delete };
// The end of a writer's cycle: closes the file when open; a complete
// picture then takes its name `path`. An incomplete one (or one whose
// close or rename failed) never touches `path`: its temporary goes by the
// rule, and one that stays is named in a message, as is the reason of a
// failed write. The result tells whether the picture is complete.
bool WriterEndFile(FILE **file, bool complete, IncompleteRule rule, const char *path, int16_t *temporary,
                   void *hostWindow = nullptr, AskCallback ask = nullptr);
// Frees a writer's buffer (allocated with CheckedAlloc) and forgets it.
void WriterFreeBlock(uint8_t **block, size_t bytes);

// The answer of a close: a picture the render finished (RO_SUCCESS) that
// did not reach its name refuses the close; any other close succeeds.
inline intptr_t WriterCloseAnswer(intptr_t argument, bool complete)
{
    return complete || !WriterCloseSuccess(argument);
}

// The close and the delete-while-open of the writers whose records hold
// `file`, `rowBuffer` of `rowBytes`, `ok`, `path` and `temporary` (and, for
// the ask rule, `hostWindow` and `askCallback`). After a close by the
// delete rule `ok` tells whether the picture was written whole.
template <class W>
intptr_t WriterCloseAsking(W *self, intptr_t argument)
{
    const bool complete = WriterEndFile(&self->file, WriterCloseSuccess(argument) && self->ok, IncompleteRule::Ask,
                                        self->path, &self->temporary, self->hostWindow, self->askCallback);
    WriterFreeBlock(&self->rowBuffer, self->rowBytes);
    self->ok = 0;
    return WriterCloseAnswer(argument, complete);
}
template <class W>
intptr_t WriterCloseDeleting(W *self, intptr_t argument)
{
    WriterFreeBlock(&self->rowBuffer, self->rowBytes);
    self->ok = WriterEndFile(&self->file, WriterCloseSuccess(argument) && self->ok, IncompleteRule::Delete,
                             self->path, &self->temporary);
    return WriterCloseAnswer(argument, self->ok);
}
// Deleted while open: an "ask" writer's file stays as written so far,
// under its temporary name.
template <class W>
void WriterDropKeeping(W *self)
{
    if (self->file)
        WriterEndFile(&self->file, false, IncompleteRule::Ask, self->path, &self->temporary);
    WriterFreeBlock(&self->rowBuffer, self->rowBytes);
}
// Deleted while open: a "delete" writer's unfinished picture goes.
template <class W>
void WriterDropDeleting(W *self)
{
    if (self->file)
        WriterEndFile(&self->file, false, IncompleteRule::Delete, self->path, &self->temporary);
    WriterFreeBlock(&self->rowBuffer, self->rowBytes);
}

// The dispatcher of a file writer, instantiated in each writer's file with
// its own steps: the protocol messages go to them, message 2 (delete) lets
// the writer drop what an unfinished cycle holds, every other message goes
// to the superclass.
template <class W, intptr_t (*Attach)(W *, intptr_t), intptr_t (*Open)(W *), intptr_t (*Line)(W *, intptr_t),
          intptr_t (*Close)(W *, intptr_t), void (*Drop)(W *)>
intptr_t WriterDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    W *self = static_cast<W *>(object);
    switch (message) {
    case RO_QUERY:
        return WriterQuery(argument);
    case RO_ATTACH:
        return Attach(self, argument);
    case RO_OPEN:
        return Open(self);
    case RO_CLOSE:
        return Close(self, argument);
    case RO_LINE:
        return Line(self, argument);
    case 2:
        Drop(self);
        return VnInherit(cls, object, message, argument);
    default:
        return VnInherit(cls, object, message, argument);
    }
}

inline void PutLittle16(uint8_t *at, uint32_t value)
{
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}
inline void PutLittle32(uint8_t *at, uint32_t value)
{
    PutLittle16(at, value);
    PutLittle16(at + 2, value >> 16);
}
inline void PutBig16(uint8_t *at, uint32_t value)
{
    at[0] = uint8_t(value >> 8);
    at[1] = uint8_t(value);
}

#endif
