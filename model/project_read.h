// Reading project files: the per-chunk function that hands each chunk of a
// "VORN" group to its reader, and the readers of the version, object,
// material and animation-settings chunks.
#ifndef VORN_MODEL_PROJECT_READ_H
#define VORN_MODEL_PROJECT_READ_H

#include "core/iff.h"
#include "model/class_system.h"

#include <cstdio>

// Select mask of the shell's queue: every chunk kind.
constexpr uint32_t kSelectAllChunks = 0x1FFFFFFF;

// Select bits of LoadRequest::selectMask.
enum : uint32_t {
    SEL_QWIN = 0x2,
    SEL_QSET = 0x8,
    SEL_QGRI = 0x10,
    SEL_QREN = 0x20,
    SEL_QANI = 0x40,
    SEL_QATT = 0x80,
    SEL_QOBJ = 0x100,
    SEL_QMTR = 0x200,
    SEL_QCOL = 0x400,
    SEL_QFRL = 0x80000,
    SEL_QFRT = 0x100000,
    SEL_QRSP = 0x200000,
};

// The class ids the project reader checks families against (CLASS_MATERIAL,
// CLASS_EXTMAT, CLASS_RENOUT, CLASS_POSTPROCESSOR) are the registry's.

int ProjectChunkDispatch(FILE *stream, ChunkHeader *header, LoadRequest *request);
int ReadVersionChunk(FILE *stream, ChunkHeader *header, LoadRequest *request);
// The class id of a class-object header (0 stands for ExtMat); negative
// when the header cannot be read.
int ReadObjectHeader(FILE *stream);
int ReadObjectChunk(FILE *stream, ChunkHeader *header, LoadRequest *request);
int ReadMaterialChunk(FILE *stream, ChunkHeader *header, LoadRequest *request);
// The "QANI" fields into the animation context, in the layout of the
// machine id of the last "QVRS"; 1, or 0 on a short read (the fields read
// so far stay).
int ReadAnimationSettings(FILE *stream);

// Bytes of a "QANI" chunk.
constexpr uint32_t kAnimationSettingsBytes = 1086;

// True when class `id` is registered and is `ancestor` or derives from it.
bool ClassDerivesFrom(unsigned id, unsigned ancestor);

#endif
