// The field interlacer: with field rendering every frame is rendered as a
// field picture into the "Base" directory, and after the odd frame of a
// pair the two fields are merged into one full frame through the frame's
// own output object.
#ifndef VORN_PICTURES_FIELD_INTERLACER_H
#define VORN_PICTURES_FIELD_INTERLACER_H

#include <string>

struct RenderSettings;

// The field picture a frame is written to: "f_even" or "f_odd" in "Base".
std::string FieldPictureName(int frame);
// 1 when nothing was to be merged or the merged picture was written, 0 on
// failure (reported). Run after every successfully rendered picture.
int InterlaceFields(RenderSettings *settings);

#endif
