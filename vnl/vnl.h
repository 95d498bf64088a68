// The VNL interpreter: one VnlContext is a complete interpreter with its
// stacks, dictionary, string-literal ring, locals area, token queue, error
// handlers and the state of the script file being loaded. Every operation
// takes the context as its first argument; nothing of the interpreter is
// global.
//
// Cells are 64 bits. On the data stack a float takes two cells (the low
// half of the double in the lower cell, type byte 1 on the upper cell); in
// memory a cell and a float are 8 bytes each and a vector 24 bytes.
#ifndef VORN_VNL_VNL_H
#define VORN_VNL_VNL_H

#include "platform/vorn/vorn.h"

#include <cstddef>
#include <cstdint>

using VnlCell = intptr_t;

struct VnlContext;
using VnlHandler = void (*)(VnlContext *);

// A dictionary entry. The address of `code` is the word's execution token;
// the body follows it.
struct VnlWordHeader {
    uint8_t flag;      // 0x40 immediate (any non-zero value counts)
    char name[15];     // at most 14 characters and a NUL
    VnlWordHeader *link;
    VnlHandler code;
};
static_assert(sizeof(VnlWordHeader) == 4 * sizeof(VnlCell));

constexpr int kVnlHeaderCells = 4;          // flag and name 2, link, code field
constexpr int kVnlNameLength = 14;
// Numbers keep more characters than names: texts carry 64-bit addresses as
// decimal numbers (tool-window events, execution tokens).
constexpr int kVnlNumberLength = 24;
constexpr int kVnlStringLength = 4095;      // string tokens are cut here
constexpr int kVnlImmediate = 0x40;

// Run flags.
enum : uint32_t { VNL_RUNNING = 1, VNL_LOADING = 4 };

struct VnlIndexEntry {
    const char *name;
    VnlWordHeader *header;
};

struct VnlLocal {
    VnNode node;
    int offset;        // bytes from the frame top downwards
    char name[16];
    int size;
    int kind;          // 0 integer, 1 float, 2 string, 3 vector, -1 placed
};

struct VnlToken {
    VnNode node;
    char *text;
    size_t size;
    int level;
    int isString;
    int expansion;     // how many constant look-ups produced this token
};

struct VnlErrorHandler {
    VnNode node;
    VnlCell xt;
};

struct ProgressRecord;

struct VnlContext {
    VnlCell *dataStack;
    VnlCell *returnStack;
    VnlCell *controlStack;
    VnlCell *dictionary;
    uint8_t *localsArea;
    int dataDepth;
    int returnDepth;
    int controlDepth;
    int frameTop;          // bytes of the locals area in use
    int dataSize;
    int returnSize;
    int controlSize;
    int frameLimit;        // bytes
    VnlCell *here;
    int dictionarySize;
    VnlWordHeader *latest;
    VnlWordHeader *previousLatest;
    VnlCell *ip;
    VnlCell *w;
    int state;             // 0 interpreting, 1 compiling
    void *host;            // window host; null for the main interpreter
    int slotCount;
    char **slotTexts;
    size_t *slotSizes;
    int slotPosition;
    uint8_t *typeBytes;
    int errorFlag;
    int conditionalDepth;
    uint8_t conditionalFlags[10];
    uint32_t runFlags;
    VnList errorHandlers;
    VnList tokenQueue;
    VnList toolWindows;
    int nestingLevel;
    int line;
    char fileName[256];
    ProgressRecord *progress;
    long fileSize;
    long filePosition;
    int abortFlag;
    VnList locals;
    int frameSize;
    VnlCell *frameSizeCell;
    VnlIndexEntry *nameIndex;
    int indexCount;
    int paramMode;

    // Beyond the design's fields: the frame top at the start of the running
    // definition (frames are released to it, never below), and how deep
    // definitions, loads and nested texts call one another on the machine
    // stack.
    int frameBase;
    int callDepth;
    int textDepth;
    // Depths an unwind returns the stacks to: 0 for the outermost run, the
    // outer run's depths for a nested one.
    int baseData, baseReturn, baseControl, baseFrame;
    // The header of the colon definition being made (null when none is
    // open): an error before its ";" takes the unfinished word away again.
    VnlWordHeader *openDefinition;
    // One bit per dictionary cell, set where a word's code field is: the
    // inner interpreter runs only cells that are execution tokens.
    uint8_t *codeFields;
};

// ---- contexts (context.cpp) ----------------------------------------------
VnlContext *VnlCreate(int dataSize, int returnSize, int controlSize, int dictionarySize, int slotCount);
void VnlFree(VnlContext *ctx);
// At the end of the run: frees every block MEM_ALLOC handed out and
// MEM_FREE did not take back, and every context RAY_PREP or INSIDE_PREP
// made that RAY_FREE or INSIDE_FREE did not free (both belong to the run,
// not to one interpreter).
void VnlFreeBlocks();
void VnlFreeQueries();

// ---- stacks (stack.cpp) --------------------------------------------------
struct VnlItem {
    uint8_t type;      // 1 float, else integer
    union {
        int64_t i;
        double f;
    };
};

// The pushes and pops are inline on their common path; the rare paths
// (full or empty stack, a float where an integer is popped) are calls.
void VnlPushIntSlow(VnlContext *ctx, int64_t value);
int64_t VnlPopIntSlow(VnlContext *ctx);
void VnlPushFloat(VnlContext *ctx, double value);
double VnlPopFloat(VnlContext *ctx);
void VnlPopItems(VnlContext *ctx, VnlItem *items, int n);
void VnlPushItem(VnlContext *ctx, const VnlItem &item);
void VnlRPush(VnlContext *ctx, VnlCell cell);
VnlCell VnlRPop(VnlContext *ctx);
void VnlCPush(VnlContext *ctx, VnlCell tag);
VnlCell VnlCPop(VnlContext *ctx);
// Number of items on the data stack (a float counts once).
int VnlItemCount(const VnlContext *ctx);
inline bool VnlTopIsFloat(const VnlContext *ctx)
{
    return ctx->dataDepth > 0 && ctx->typeBytes[ctx->dataDepth - 1] == 1;
}
inline void VnlPushInt(VnlContext *ctx, int64_t value)
{
    if (ctx->dataDepth < ctx->dataSize - 1) {
        ctx->typeBytes[ctx->dataDepth] = 0;
        ctx->dataStack[ctx->dataDepth++] = static_cast<VnlCell>(value);
    } else {
        VnlPushIntSlow(ctx, value);
    }
}
inline int64_t VnlPopInt(VnlContext *ctx)
{
    if (ctx->dataDepth > 0 && ctx->typeBytes[ctx->dataDepth - 1] != 1)
        return ctx->dataStack[--ctx->dataDepth];
    return VnlPopIntSlow(ctx);
}

// ---- dictionary (dictionary.cpp) -----------------------------------------
void VnlCheckRoom(VnlContext *ctx, int cells);
void VnlNewHeader(VnlContext *ctx, const char *name);
void VnlIndexWord(VnlContext *ctx);
int VnlFindWord(VnlContext *ctx, const char *name, VnlCell *xt, int *flag, int *position);
int VnlRegisterWords(VnlContext *ctx);
void VnlForget(VnlContext *ctx, const char *name);
// Takes `header` and every newer word out of the dictionary.
void VnlForgetFrom(VnlContext *ctx, VnlWordHeader *header);
void VnlForgetWord(VnlContext *ctx);
// Compiles one cell at HERE after checking room.
void VnlCompileCell(VnlContext *ctx, VnlCell cell);
void VnlCompileWord(VnlContext *ctx, const char *name);
inline VnlWordHeader *VnlHeaderOfXt(VnlCell xt)
{
    return reinterpret_cast<VnlWordHeader *>(reinterpret_cast<VnlCell *>(xt) - (kVnlHeaderCells - 1));
}
inline VnlCell VnlXtOf(VnlWordHeader *header)
{
    return reinterpret_cast<VnlCell>(&header->code);
}
inline VnlCell *VnlBodyOf(VnlWordHeader *header)
{
    return reinterpret_cast<VnlCell *>(header) + kVnlHeaderCells;
}
// Bytes that may be written at `address` without leaving the object it
// lies in, when the interpreter owns that memory (its dictionary, locals,
// string copies, MEM_ALLOC blocks); SIZE_MAX otherwise.
size_t VnlRoomAt(VnlContext *ctx, VnlCell address);

// ---- running text (interpret.cpp, tokenize.cpp) --------------------------
int VnlInterpret(VnlContext *ctx, const char *text);
void VnlRunText(VnlContext *ctx, const char *text);
void VnlTokenize(VnlContext *ctx, const char *text, int expansion = 0);

enum class VnlTokenKind { Unknown, Word, Integer, Float, String, Local };
struct VnlClassified {
    VnlTokenKind kind;
    int64_t integer;
    double number;
    VnlCell xt;
    int flag;
    int expansion;
    char text[kVnlStringLength + 1];
};
int VnlNextToken(VnlContext *ctx, VnlClassified *token, int quiet);
int VnlNextName(VnlContext *ctx, char *name, size_t size, int quiet);
// Runs an execution token (EXECUTE's work).
void VnlExecute(VnlContext *ctx, VnlCell xt);
// 1 when the token is the execution token of a word of the dictionary.
int VnlIsWord(VnlContext *ctx, VnlCell xt);

// ---- errors (interpret.cpp) ----------------------------------------------
// Reports catalogue message `number` and aborts; returns only when no
// VnlInterpret runs on the context.
void VnlError(VnlContext *ctx, int number, ...);
void VnlAbort(VnlContext *ctx);
// Shows catalogue message `number` as VnlError does, but neither unwinds
// nor stops any run: for reports made after a text has ended.
void VnlReport(VnlContext *ctx, int number, ...);
// QUIT: unwinds to the innermost running VnlInterpret or LOAD.
void VnlQuit(VnlContext *ctx);
// At the end of a text that must be whole (a -c text): 1 when it left no
// definition open; otherwise reports message 2112, drops the unfinished
// word and answers 0.
int VnlEndOfText(VnlContext *ctx);

// ---- script files and constants (load_file.cpp, sys_constants.cpp) -------
int VnlLoadFile(VnlContext *ctx);
// 0 with `buffer` replaced by the constant's value text; non-zero when the
// name is no constant.
int VnlFindSysConstant(VnlContext *ctx, char *buffer, size_t size);
// Called after each line of a loaded file while not compiling; it shows the
// progress and answers 1 when the user cancelled. By default the main
// window's progress display and message pump; tests put their own (null:
// the default again).
using VnlLoadPoll = int (*)(VnlContext *ctx, long position, long size);
void VnlSetLoadPoll(VnlLoadPoll poll);

// ---- code-field runtimes (runtimes.cpp) ----------------------------------
void VnlVariableRuntime(VnlContext *ctx);
void VnlFVariableRuntime(VnlContext *ctx);
void VnlConstantRuntime(VnlContext *ctx);
void VnlFConstantRuntime(VnlContext *ctx);
void VnlVConstantRuntime(VnlContext *ctx);
void VnlColonRuntime(VnlContext *ctx);
void VnlDoesRuntime(VnlContext *ctx);

// ---- expression evaluator look-ups (expr_eval.cpp) -----------------------
struct ExprState;
void *VnlExprFindInt(ExprState *state, const char *name, int constant);
void *VnlExprFindFloat(ExprState *state, const char *name, int constant);

#endif
