// Rendering one picture from the shell: the output name and class of the
// picture, the scene copy, the frame's pictures, the output object and the
// filter copies, handed to the render entry; the abort flag that "Cancel"
// and failing pictures set; the services the render set-up asks of the
// shell.
#ifndef VORN_STAND_RENDER_PICTURE_H
#define VORN_STAND_RENDER_PICTURE_H

#include <cstdint>

struct RenderSettings;
struct RenderContext;
struct VnlContext;
struct Material;
struct ProgressRecord;

// The picture of the current scene with the GlobalContext's settings; 1
// when it was made, 0 otherwise (reported).
int RenderOnePicture();
// The per-picture fields: class, memory budget, frame and time, the name
// of the file written, the motion-blur sub-samples.
void PrepareOutputName(RenderSettings *settings);
// The output class id for the format code (0 for none); stored in the
// settings. Code 0 becomes 4; a file is always written whole.
int OutputClassForFormat(RenderSettings *settings);

// The engine-wide abort flag.
void ClearRenderAbort();
int RenderAbortSet();
// Sets the abort flag; 0.
int SetRenderAbort(void *any = nullptr);
// For the render's long loops: pumps messages while a picture shows its
// progress and answers 1 once "Cancel" was pressed or the flag is set.
int PollRenderAbort(ProgressRecord *progress);

// Runs "\"name\" LOAD" with the material's VNL file in the interpreter.
int LoadMaterialVnlFile(VnlContext *interpreter, const Material *material);
// Sends the message with the tag/value pairs (ending with tag 0, at most
// 50 with the ending tag) as an ArgTag list; the message's result.
intptr_t SendMsgVarTags(void *host, void *object, uint32_t message, ...);

#endif
