// The pictures a frame needs and the names of the files a frame writes.
#ifndef VORN_STAND_FRAME_PICTURES_H
#define VORN_STAND_FRAME_PICTURES_H

#include "core/host.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct RenderSettings;

// The output picture name, numbered with the animation's name format
// while PLAY runs; 1 when it fitted the buffer, 0 when it was cut.
int FramePictureName(char *buffer, size_t size, const RenderSettings *settings, int frame);
// The same name whole, however long.
std::string FramePictureWholeName(const RenderSettings *settings, int frame);
// Keeps the output picture name RSPEC was given when the settings' field
// cannot hold it, so that the picture names it whole (and is refused)
// rather than writing to its cut start; a name that fits forgets it.
void FrameNoteOutputName(const char *given);
// IsFileOutputFormat and FrameOutputName: core/host.h.
// The picture number of a material's picture-index channel for a frame
// (kind 3 back and forth, any other kind except 1 a cycle).
int FramePictureIndex(int kind, double a, double *b, int frame);
// Sets the picture numbers of the materials and finds or loads the
// pictures the frame needs (the background, the environment picture and
// the pictures of mapped materials), marked in use; frees the others when
// no enclosing picture holds them. 1 when all are there, else 0.
int LoadFramePictures(RenderSettings *settings);
void ReleaseFramePictures();

#endif
