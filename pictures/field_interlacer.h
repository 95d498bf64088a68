// The field interlacer: after the odd frame of a field-rendered pair it
// merges the two field pictures into one full frame through the frame's
// own output object.
#ifndef VORN_PICTURES_FIELD_INTERLACER_H
#define VORN_PICTURES_FIELD_INTERLACER_H

struct RenderSettings;

// 1 when nothing was to be merged or the merged picture was written, 0 on
// failure. Run after every successfully rendered picture.
int InterlaceFields(RenderSettings *settings);

#endif
