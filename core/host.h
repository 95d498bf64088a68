// The calls the engine makes on its host. The renderer, the picture
// writers, the materials and the animation run inside a program that owns
// the window, the progress display, the abort flag that "Cancel" sets and
// the naming of the files a frame writes; these are the services they ask
// of it. The shell (stand/) defines them; nothing below the shell includes
// a shell header.
#ifndef VORN_CORE_HOST_H
#define VORN_CORE_HOST_H

#include <cstddef>
#include <cstdint>

struct RenderSettings;
struct VnlContext;
struct Material;

// The progress record of one long operation (a picture, loading a script,
// loading pictures).
struct ProgressRecord {
    int32_t abort;     // 1 once "Cancel" was seen
    int32_t percent;   // 0 to 100
    const char *text;  // printf format with the percent as its argument; null: none
};

// A new cleared record with the text; it becomes the progress copy. Null
// when memory fails (reported); callers then run without progress display.
ProgressRecord *ProgressBegin(void *host, const char *text);
// A new text (or null) and percent; redraws the bar and the times. Once
// the record's abort flag is set nothing changes any more.
void ProgressUpdate(void *host, ProgressRecord *record, const char *text, int percent);
// Draws the bar empty (a cancelled record empties the time left and the
// total too) and frees the record; the progress copy stays.
void ProgressEnd(void *host, ProgressRecord *record);

// The engine-wide abort flag.
void ClearRenderAbort();
int RenderAbortSet();
// Sets the abort flag; 0.
int SetRenderAbort(void *any = nullptr);
// For the render's long loops: pumps messages while a picture shows its
// progress and answers 1 once "Cancel" was pressed or the flag is set.
int PollRenderAbort(ProgressRecord *progress);

// A full disk while a picture is written: asks the user whether to retry
// (1) or give up (0). Without a window the answer is to give up.
int AskDiskFullRetry();

// A message about a picture file (why it cannot be written, where an
// incomplete one was kept): the main window's status line when there is
// one, and standard error when nothing is shown (headless or no window)
// or when a stop signal is ending the program.
void ShowPictureMessage(const char *text);

// 1 for the output format codes that write a picture file.
int IsFileOutputFormat(int code);
// The name of the file written for the frame: the picture name for a file
// format, else the same rule applied to the animation's base name.
void FrameOutputName(char *buffer, size_t size, const RenderSettings *settings, int frame);

// Runs "\"name\" LOAD" with the material's VNL file in the interpreter.
int LoadMaterialVnlFile(VnlContext *interpreter, const Material *material);
// Sends the message with the tag/value pairs (ending with tag 0, at most
// 50 with the ending tag) as an ArgTag list; the message's result.
intptr_t SendMsgVarTags(void *host, void *object, uint32_t message, ...);

#endif
