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

// The start of every writer's open: refuses a writer that is not idle or a
// picture without rows or columns, allocates the cleared row buffer and
// creates the file (see WriterCreateFile). False when a step fails; what
// was made stays for the close to release.
bool WriterStartFile(const WriterGeometry &geometry, uint8_t **buffer, size_t bufferBytes, FILE **file,
                     const char *path, const char *mode, int16_t *own);
// Creates (truncating) the picture file at `path` with the fopen mode;
// *own := 1 when it is a regular file, the only kind a writer ever
// removes again. Null when it cannot be made.
FILE *WriterCreateFile(const char *path, const char *mode, int16_t *own);
// Closes the file when open and forgets it; false when data may be lost.
bool WriterCloseFile(FILE **file);
// For writers that store rows bottom first: writes `height` copies of the
// still cleared row buffer, then closes the file and opens it again for
// reading and updating, so each row can land at its own place. False when a
// step fails; a file that is closed then is no longer the writer's to
// remove (*own := 0).
bool WriterLayOutRows(FILE **file, const char *path, int16_t *own, const uint8_t *rowBuffer, uint32_t rowBytes,
                      int height);
// Writes the row bytes at the file offset; false when that fails.
bool WriterPutRowAt(FILE *file, int64_t offset, const uint8_t *row, uint32_t rowBytes);
// The "delete" rule for an incomplete picture: removes the file when its
// open made it (own), then forgets that.
void WriterRemoveFile(const char *path, int16_t *own);
// Asks through the settings' ask callback whether an incomplete picture
// file should be deleted; false without a callback.
bool WriterAskDelete(void *hostWindow, AskCallback ask);
// The "ask" rule: with an ask callback that answers non-zero, removes the
// file when its open made it; without a callback the file stays.
void WriterAskRemove(void *hostWindow, AskCallback ask, const char *path, int16_t *own);

// What a writer does with an incomplete picture (see the rules above).
enum class IncompleteRule { Ask, Delete };
// The end of a writer's cycle: closes the file when open and, when the
// picture is not complete (or the close lost data), applies the rule. The
// result tells whether the picture is complete.
bool WriterEndFile(FILE **file, bool complete, IncompleteRule rule, const char *path, int16_t *own,
                   void *hostWindow = nullptr, AskCallback ask = nullptr);
// Frees a writer's buffer (allocated with CheckedAlloc) and forgets it.
void WriterFreeBlock(uint8_t **block, size_t bytes);

// The close and the delete-while-open of the writers whose records hold
// `file`, `rowBuffer` of `rowBytes`, `ok`, `path` and `ownFile` (and, for
// the ask rule, `hostWindow` and `askCallback`). After a close by the
// delete rule `ok` tells whether the picture was written whole.
template <class W>
intptr_t WriterCloseAsking(W *self, intptr_t argument)
{
    WriterEndFile(&self->file, WriterCloseSuccess(argument) && self->ok, IncompleteRule::Ask, self->path,
                  &self->ownFile, self->hostWindow, self->askCallback);
    WriterFreeBlock(&self->rowBuffer, self->rowBytes);
    self->ok = 0;
    return 1;
}
template <class W>
intptr_t WriterCloseDeleting(W *self, intptr_t argument)
{
    WriterFreeBlock(&self->rowBuffer, self->rowBytes);
    self->ok = WriterEndFile(&self->file, WriterCloseSuccess(argument) && self->ok, IncompleteRule::Delete,
                             self->path, &self->ownFile);
    return 1;
}
// Deleted while open: an "ask" writer's file stays as written so far.
template <class W>
void WriterDropKeeping(W *self)
{
    WriterCloseFile(&self->file);
    WriterFreeBlock(&self->rowBuffer, self->rowBytes);
}
// Deleted while open: a "delete" writer's unfinished picture goes.
template <class W>
void WriterDropDeleting(W *self)
{
    if (self->file)
        WriterEndFile(&self->file, false, IncompleteRule::Delete, self->path, &self->ownFile);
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
