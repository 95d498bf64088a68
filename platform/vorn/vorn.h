/*
 * libvorn: the core library every part of the engine and every plug-in class
 * library links against. It supplies sized memory blocks, doubly linked
 * lists, the class registry with numbered messages, typed binary streams with
 * one byte-order flag, the numbered message catalogue and the requester.
 *
 * The interface is plain C so that plug-ins built by other compilers can use
 * it; records are plain structs.
 */
#ifndef VORN_PLATFORM_VORN_H
#define VORN_PLATFORM_VORN_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdarg.h>

#if defined(__GNUC__)
#define VN_API __attribute__((visibility("default")))
#define VN_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define VN_API
#define VN_PRINTF(f, a)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- memory ---------------------------------------------------------- */

enum { VN_MEM_CLEAR = 1 };

/* A block of `size` bytes (cleared when flags has VN_MEM_CLEAR), or null. */
VN_API void *AllocMem(size_t size, uint32_t flags);
/* Releases a block; the size must be the one it was allocated with. */
VN_API void FreeMem(void *block, size_t size);
/* FreeMem with the caller's source position for the size check. */
VN_API void VnFree(const char *file, int line, void *block, size_t size);
/* Live blocks and bytes, and frees whose size did not match the block. */
VN_API void VnMemUsage(size_t *blocks, size_t *bytes, size_t *sizeMismatches);
/* Fault injection for tests: the countdown-th AllocMem from now fails
 * (once); 0 turns it off. */
VN_API void VnFailAllocation(long countdown);
/* The size of the live AllocMem block that starts at `block`; 0 when no
 * live block starts there (any address may be asked about). */
VN_API size_t VnBlockSize(const void *block);
/* Copies `size` bytes from or to an address that comes from outside (a
 * script), through the kernel: 0, with no fault, when any byte is not
 * mapped readable (or writable); sanitizer builds also refuse memory that
 * is not the program's own. 1 when copied. */
VN_API int VnReadChecked(void *to, const void *from, size_t size);
VN_API int VnWriteChecked(void *to, const void *from, size_t size);

/* ---- lists ----------------------------------------------------------- */

/* Every list node begins with this header; class instances carry their
 * class id in `type`. */
typedef struct VnNode {
    struct VnNode *succ;
    struct VnNode *pred;
    uint16_t type;
    char *name;
} VnNode;

/* List header: `tail` is always null, so &head..&tail act as the two end
 * markers; a walk runs from head while the node's succ is not null. */
typedef struct VnList {
    VnNode *head;
    VnNode *tail;
    VnNode *tailPred;
} VnList;

VN_API void VnNewList(VnList *list);
VN_API void VnAddHead(VnList *list, VnNode *node);
VN_API void VnAddTail(VnList *list, VnNode *node);
VN_API VnNode *VnRemHead(VnList *list);
VN_API VnNode *VnRemTail(VnList *list);
VN_API void VnRemove(VnNode *node);
/* First node whose name equals `name`, or null. */
VN_API VnNode *VnFindName(VnList *list, const char *name);
/* Links `node` before the first node whose name sorts after its own,
 * comparing at most `length` characters. */
VN_API void VnSortedInsert(VnList *list, VnNode *node, int length);
/* Non-zero when the list has no node. */
VN_API int VnIsListEmpty(const VnList *list);

/* ---- class registry -------------------------------------------------- */

/* Argument pair of class creation and class messages; arrays end with
 * tag 0, tag 1 links to another array, tag 2 is skipped. */
typedef struct ArgTag {
    uint32_t tag;
    uintptr_t value;
} ArgTag;

enum { ARG_END = 0, ARG_MORE = 1, ARG_UNUSED = 2 };

/* Creation tags of VnClCreate. */
enum {
    CLTAG_DISPATCHER = 10,
    CLTAG_NAME = 11,
    CLTAG_CLASSVAR = 12,
    CLTAG_SIZE = 13,
    CLTAG_ID = 14,
    CLTAG_WORD = 15
};

struct ClassRecord;
struct GlobalContext;

typedef intptr_t (*Dispatcher)(struct ClassRecord *cls, void *object, uint32_t message, intptr_t argument);

typedef struct ClassRecord {
    VnNode node;               /* links the registry's own list of classes */
    uint16_t id;
    Dispatcher dispatcher;
    struct ClassRecord *superclass;
    char name[64];
    uint32_t instanceSize;
    uint32_t classWord;
    uintptr_t classVariable;
} ClassRecord;

enum { VN_CLASS_IDS = 65536 };

/* Keeps the engine's GlobalContext for the run. */
VN_API void VnSetVorn(struct GlobalContext *context);
/* Prepares the registry and fills the context's class table; non-zero when ready. */
VN_API int VnInit(struct GlobalContext *context);
VN_API void VnRegisterClient(struct GlobalContext *context);
/* Registers a class under the superclass id (-1: none); null when refused
 * (unknown superclass, id in use, no dispatcher). */
VN_API ClassRecord *VnClCreate(int superclassId, const ArgTag *tags);
/* Frees every class, newest first. */
VN_API void VnClFree(void);
/* The registered class of an id, or null. */
VN_API ClassRecord *VnFindClass(unsigned id);
/* Sends message 1 to the class with the tags: the instance, or null. */
VN_API void *VnObjCreate(unsigned classId, const ArgTag *tags);
/* Dispatches by the class id in the object's node header; 0 when the id
 * has no class or the object is null. */
VN_API intptr_t VnSendMsg(void *object, uint32_t message, intptr_t argument);
/* Passes the message to the superclass of `cls`; 0 when there is none. */
VN_API intptr_t VnInherit(ClassRecord *cls, void *object, uint32_t message, intptr_t argument);
/* Non-zero with *cell set when `tag` is in the array (following links). */
VN_API int TagVal(const ArgTag *tags, uint32_t tag, uintptr_t *cell);
/* Fault injection for tests: the registry refuses this class id (-1: none). */
VN_API void VnRefuseClassId(int id);

/* ---- typed streams --------------------------------------------------- */

/* 1: numbers in streams are in host order; 0: each element is reversed. */
VN_API void VnSetNative(int native);
VN_API int VnGetNative(void);
/* Reverses `count` bytes in place whatever the native flag. */
VN_API void VnSwap(void *address, int count);

/* Readers and writers of `count` elements; non-zero when all were done.
 * I8 and C4 elements are raw bytes, V3 is three F64. */
VN_API int VnReadI8(void *buffer, size_t count, FILE *stream);
VN_API int VnReadI16(void *buffer, size_t count, FILE *stream);
VN_API int VnReadI32(void *buffer, size_t count, FILE *stream);
VN_API int VnReadF64(void *buffer, size_t count, FILE *stream);
VN_API int VnReadV3(void *buffer, size_t count, FILE *stream);
VN_API int VnReadC4(void *buffer, size_t count, FILE *stream);
VN_API int VnWriteI8(const void *buffer, size_t count, FILE *stream);
VN_API int VnWriteI16(const void *buffer, size_t count, FILE *stream);
VN_API int VnWriteI32(const void *buffer, size_t count, FILE *stream);
VN_API int VnWriteF64(const void *buffer, size_t count, FILE *stream);
VN_API int VnWriteV3(const void *buffer, size_t count, FILE *stream);
VN_API int VnWriteC4(const void *buffer, size_t count, FILE *stream);
/* Raw bytes. */
VN_API int VnWrite(const void *buffer, size_t bytes, FILE *stream);

/* ---- messages -------------------------------------------------------- */

/* The catalogue text of a message number; never null. */
VN_API const char *GetString(const void *catalogue, int number);
/* Shows a modal box when a display is up, else writes to standard error. */
VN_API void VornRequest(const char *caption, const char *format, ...) VN_PRINTF(2, 3);
VN_API void VornRequestV(const char *caption, const char *format, va_list args);
/* The window layer installs a handler while a display is up. */
typedef void (*VnRequestHandler)(const char *caption, const char *text);
VN_API void VnSetRequestHandler(VnRequestHandler handler);
/* Start-up and window diagnostics: position, then the formatted text. */
VN_API void VnWinErrPos(const char *file, int line);
VN_API void VnWinError(const char *format, ...) VN_PRINTF(1, 2);

#ifdef __cplusplus
}
#endif

#endif
