// Rendering one picture from the shell: the output name and class of the
// picture, the scene copy, the frame's pictures, the output object and the
// filter copies, handed to the render entry; the abort flag that "Cancel"
// and failing pictures set; the services the render set-up asks of the
// shell.
#ifndef VORN_STAND_RENDER_PICTURE_H
#define VORN_STAND_RENDER_PICTURE_H

#include "core/host.h"

#include <cstdint>

struct RenderSettings;
struct RenderContext;

// The picture of the current scene with the GlobalContext's settings; 1
// when it was made, 0 otherwise (reported).
int RenderOnePicture();
// The per-picture fields: class, memory budget, frame and time, the name
// of the file written, the motion-blur sub-samples. 0 when that name does
// not fit its field (it is then empty, and a picture-file format says so
// as a picture that cannot be written).
int PrepareOutputName(RenderSettings *settings);
// The output class id for the format code (0 for none); stored in the
// settings. Code 0 becomes 4; a file is always written whole.
int OutputClassForFormat(RenderSettings *settings);

// The abort flag, LoadMaterialVnlFile and SendMsgVarTags: core/host.h.

#endif
