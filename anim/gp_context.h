// The animation kernel's context: the animation settings (in the order and
// widths of the project chunk that stores them), the list of animation
// methods, the main VNL interpreter and the addresses of the VNL variables
// shared with the methods; and the kernel's entry points: evaluating the
// scene at a time and stepping from frame to frame.
#ifndef VORN_ANIM_GP_CONTEXT_H
#define VORN_ANIM_GP_CONTEXT_H

#include "platform/vorn/vorn.h"
#include "vnl/vnl.h"

#include <cstdint>

struct ObjectNode;

// One animation method: built-in (kind 0, in the method block) or made at
// run time by MTH_CREATE (kind 2).
struct MethodEntry {
    VnNode node;        // name points to `name`
    char name[16];
    int32_t kind;
    int32_t id;         // MethodId
    VnlCell token;      // execution token of a VNL-defined method
};

constexpr int kGpMethodBlockEntries = 30;
constexpr int kGpBuiltinMethods = 29;

// Flags of GpContext::flags.
enum : uint32_t {
    GP_STOP = 0x4,
    GP_NUMBERED_NAMES = 0x8,
    GP_BACKWARDS = 0x20,
    GP_SKELETON_PASS = 0x40,
    GP_KEYFRAME_PASS = 0x80,
    GP_SUBSAMPLE = 0x100,
    GP_SHRINKMAP_PASS = 0x200,
};

// The shared variables, in the order the context keeps their addresses.
enum GpVariable {
    GPV_A, GPV_B, GPV_C, GPV_I, GPV_J, GPV_K, GPV_X, GPV_Y, GPV_Z, GPV_T, GPV_U, GPV_V,
    GPV_M1, GPV_M2, GPV_F, GPV_D, GPV_RND, GPV_DT, GPV_E, GPV_O1, GPV_O2, GPV_L,
    GPV_FX, GPV_FY, GPV_FZ, GPV_S, GPV_P1, GPV_P2, GPV_TIME, GPV_RES, GPV_FRM, GPV_SMP,
    GPV_SEC, GPV_D1, GPV_D2, GPV_G,
    GPV_COUNT
};

// The most motion-blur samples a frame may take: the sub-sample count,
// 4 x samples, must fit 16 bits, and every sample walks the tree 4 times.
constexpr int32_t kGpMaxSamples = 8191;

// The arguments every numbered picture name is made with, in this order:
// the output name and the frame number. A name format that does not take
// exactly these (core/name_format.h) would give frames one name.
constexpr const char *kGpNameFormatArguments = "sd";

struct GpContext {
    // Settings.
    int32_t frames;
    double time;
    char scrfilename[256];
    uint32_t flags;
    char format[11];
    char screen[138];
    char framecmd[256];
    int32_t currentfrm;
    double endtime;
    int32_t samples;       // motion-blur samples; 1 or less: none, at most kGpMaxSamples
    double seconds;
    int32_t projectWords[96];
    // Run time.
    MethodEntry *methodBlock;
    VnList methods;
    VnlContext *interpreter;
    ObjectNode *motionCopy;
    void *variables[GPV_COUNT];
};

// Allocates the context into the GlobalContext and lists the built-in
// methods; 0 when memory fails (nothing stays allocated).
int GpInit();
void GpSetDefaults();
// Frees the run-time methods, the method block and the context; the main
// interpreter is freed before by the caller.
void GpFree();

// Runs the prelude that defines the 36 shared variables and keeps their
// addresses; 0 after a VNL error.
int GpDefineVariables();

int GpNewMethodId();
MethodEntry *GpFindMethod(int id);
// Exact, case-sensitive; "DRAG" finds "SURFACE".
MethodEntry *GpFindMethodByName(const char *name);
// Copies the name of method `id` (at most 15 characters) into the buffer;
// 0 with the buffer untouched when no method has that id.
int GpMethodNameOfId(char *buffer, int id);

// The context of the run (null before GpInit and after GpFree).
GpContext *GpCurrent();

// ---- evaluation and frame steps (gp_evaluate.cpp, gp_frames.cpp) ----------

// Evaluates the whole scene at normalised time t; 1, or 0 on failure.
int GpEvaluateAt(double t);
// One evaluation of the tree below `root` at time t: one walk, or 4 x samples
// walks at sub-frame times with the merged motion-blur copy under motion blur.
int GpEvaluateFrame(ObjectNode *root, ObjectNode *first, double t);
// Steps the time to the next or the previous frame and evaluates there; 0
// without evaluating at the end of the animation, or when the frame count
// is below 1 (reported).
int GpNextFrame();
int GpPrevFrame();
// Refreshes T, Res, Frm, Smp, Sec and rnd; always 1.
int GpSetFrameVariables();
// The frame number of time t under the current frame count.
int GpFrameNumber(double t);

#endif
