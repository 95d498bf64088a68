// Shared inside the interpreter: the unwind exception, the word-table
// entry and the handlers of every word family, so that the table can name
// them.
#ifndef VORN_VNL_VNL_INTERNAL_H
#define VORN_VNL_VNL_INTERNAL_H

#include "vnl/vnl.h"

// Thrown by VnlAbort and QUIT; caught by VnlInterpret and LOAD.
struct VnlUnwind {
    enum Reason { Error = 1, Quit = 2 } reason;
};

struct VnlBuiltinWord {
    const char *name;
    VnlHandler handler;
    uint32_t flag;
};
extern const VnlBuiltinWord kVnlBuiltinWords[];
extern const int kVnlBuiltinWordCount;

// Deepest nesting of definitions, loads and texts on the machine stack.
constexpr int kVnlMaxCallDepth = 4000;
// Deepest nesting of texts (LOAD, INTERP, nested runs), each of which
// holds a token buffer on the machine stack.
constexpr int kVnlMaxTextDepth = 200;

// Runs a thread of execution tokens from `start` until a 0 cell.
void VnlRunThread(VnlContext *ctx, VnlCell *start);

// Refuses negative addresses and the never-mapped low page range (message
// 2060).
void VnlCheckAddress(VnlContext *ctx, VnlCell address);
// The zero-ended text at `address`; null after message 2060 when the
// address is refused as above or no zero ends the text in readable memory.
const char *VnlTextAt(VnlContext *ctx, VnlCell address);
// Copies `size` bytes from or to a script's address: within the object the
// address lies in when the interpreter owns that memory (see VnlRoomAt),
// else only bytes the system has mapped that way. False after message 2060.
bool VnlReadAt(VnlContext *ctx, VnlCell address, void *to, size_t size);
bool VnlWriteAt(VnlContext *ctx, VnlCell address, const void *from, size_t size);

// 1 when `address` lies in the context's own parts: its record, stacks,
// dictionary, string table, locals and indexes (context.cpp).
bool VnlIsContextMemory(VnlContext *ctx, VnlCell address);

// The live MEM_ALLOC blocks (memory_blocks.cpp): noted when made, taken
// when freed (false for an address that starts no live block), and the
// bytes left from an address inside one (SIZE_MAX when none holds it).
void VnlNoteBlock(const void *block, size_t size);
bool VnlTakeBlock(const void *block, size_t *size);
size_t VnlBlockRoom(VnlCell address);
// Copies `text` to `destination`, at most the room the interpreter knows
// for it; returns false when it was cut.
bool VnlCopyBounded(VnlContext *ctx, VnlCell destination, const char *text, size_t offset = 0);

// After an error: takes away the colon definition that was being made.
void VnlDropOpenDefinition(VnlContext *ctx);

// Frees every queued token (the queue is empty between runs).
void VnlFreeTokens(VnlContext *ctx);
void VnlFreeLocals(VnlContext *ctx);

// Word handlers, by family.
#define VNL_WORD(name) void name(VnlContext *ctx)

// runtimes.cpp
VNL_WORD(VnlLiteralWord);
VNL_WORD(VnlFLiteralWord);
VNL_WORD(VnlSLiteralWord);
VNL_WORD(VnlBranWord);
VNL_WORD(VnlZBranWord);
VNL_WORD(VnlSkipWord);
VNL_WORD(VnlExecuteWord);
VNL_WORD(VnlInterpWord);
VNL_WORD(VnlQuitWord);
VNL_WORD(VnlLoadWord);
// words_define.cpp
VNL_WORD(VnlColonWord);
VNL_WORD(VnlSemicolonWord);
VNL_WORD(VnlLeftBracketWord);
VNL_WORD(VnlRightBracketWord);
VNL_WORD(VnlCreateWord);
VNL_WORD(VnlCommaWord);
VNL_WORD(VnlFCommaWord);
VNL_WORD(VnlAllotWord);
VNL_WORD(VnlDoesWord);
VNL_WORD(VnlDoesRuntimeWord);
VNL_WORD(VnlHereWord);
VNL_WORD(VnlVariableWord);
VNL_WORD(VnlFVariableWord);
VNL_WORD(VnlVVariableWord);
VNL_WORD(VnlConstantWord);
VNL_WORD(VnlFConstantWord);
VNL_WORD(VnlVConstantWord);
VNL_WORD(VnlStringWord);
VNL_WORD(VnlTickWord);
VNL_WORD(VnlQueryTickWord);
VNL_WORD(VnlImmediateWord);
VNL_WORD(VnlCompileWordWord);
VNL_WORD(VnlBracketCompileWord);
VNL_WORD(VnlLiteralCompileWord);
VNL_WORD(VnlParamWord);
VNL_WORD(VnlEndParamWord);
VNL_WORD(VnlFrameWord);
VNL_WORD(VnlLocalWord);
// words_control.cpp
VNL_WORD(VnlIfWord);
VNL_WORD(VnlElseWord);
VNL_WORD(VnlEndifWord);
VNL_WORD(VnlBeginWord);
VNL_WORD(VnlUntilWord);
VNL_WORD(VnlWhileWord);
VNL_WORD(VnlRepeatWord);
VNL_WORD(VnlAgainWord);
VNL_WORD(VnlDoWord);
VNL_WORD(VnlLoopWord);
VNL_WORD(VnlPlusLoopWord);
VNL_WORD(VnlDoRuntimeWord);
VNL_WORD(VnlLoopRuntimeWord);
VNL_WORD(VnlPlusLoopRuntimeWord);
VNL_WORD(VnlIWord);
VNL_WORD(VnlJWord);
VNL_WORD(VnlKWord);
VNL_WORD(VnlLeaveWord);
VNL_WORD(VnlExitWord);
// words_stack.cpp
VNL_WORD(VnlDupWord);
VNL_WORD(VnlQDupWord);
VNL_WORD(VnlSwapWord);
VNL_WORD(VnlDropWord);
VNL_WORD(VnlOverWord);
VNL_WORD(VnlRotWord);
VNL_WORD(VnlDepthWord);
VNL_WORD(VnlRDepthWord);
VNL_WORD(VnlPickWord);
VNL_WORD(VnlRollWord);
VNL_WORD(VnlS0Word);
VNL_WORD(VnlR0Word);
VNL_WORD(VnlToRWord);
VNL_WORD(VnlRFromWord);
// words_integer.cpp
VNL_WORD(VnlNotWord);
VNL_WORD(VnlBNotWord);
VNL_WORD(VnlAndWord);
VNL_WORD(VnlBAndWord);
VNL_WORD(VnlOrWord);
VNL_WORD(VnlBOrWord);
VNL_WORD(VnlXorWord);
VNL_WORD(VnlBXorWord);
VNL_WORD(VnlLessWord);
VNL_WORD(VnlLessEqWord);
VNL_WORD(VnlGreaterWord);
VNL_WORD(VnlGreaterEqWord);
VNL_WORD(VnlEqualWord);
VNL_WORD(VnlNotEqualWord);
VNL_WORD(VnlAddWord);
VNL_WORD(VnlSubWord);
VNL_WORD(VnlMulWord);
VNL_WORD(VnlDivWord);
VNL_WORD(VnlModWord);
// words_float.cpp
VNL_WORD(VnlFLessWord);
VNL_WORD(VnlFLessEqWord);
VNL_WORD(VnlFGreaterWord);
VNL_WORD(VnlFGreaterEqWord);
VNL_WORD(VnlFEqualWord);
VNL_WORD(VnlFNotEqualWord);
VNL_WORD(VnlSqrtWord);
VNL_WORD(VnlPowWord);
VNL_WORD(VnlLogWord);
VNL_WORD(VnlLog10Word);
VNL_WORD(VnlExpWord);
VNL_WORD(VnlFAddWord);
VNL_WORD(VnlFSubWord);
VNL_WORD(VnlFMulWord);
VNL_WORD(VnlFDivWord);
VNL_WORD(VnlFModWord);
VNL_WORD(VnlSinWord);
VNL_WORD(VnlCosWord);
VNL_WORD(VnlTanWord);
VNL_WORD(VnlAsinWord);
VNL_WORD(VnlAcosWord);
VNL_WORD(VnlAtanWord);
VNL_WORD(VnlToRadWord);
VNL_WORD(VnlIToFWord);
VNL_WORD(VnlFToIWord);
// words_memory.cpp
VNL_WORD(VnlFetchWord);
VNL_WORD(VnlStoreWord);
VNL_WORD(VnlBFetchWord);
VNL_WORD(VnlBStoreWord);
VNL_WORD(VnlWFetchWord);
VNL_WORD(VnlWStoreWord);
VNL_WORD(VnlFFetchWord);
VNL_WORD(VnlFStoreWord);
VNL_WORD(VnlVStoreWord);
VNL_WORD(VnlVFetchWord);
// words_print.cpp
VNL_WORD(VnlDotWord);
VNL_WORD(VnlFDotWord);
VNL_WORD(VnlHDotWord);
VNL_WORD(VnlODotWord);
VNL_WORD(VnlBDotWord);
VNL_WORD(VnlDotSWord);
VNL_WORD(VnlVListWord);
VNL_WORD(VnlDumpWord);
VNL_WORD(VnlEmitWord);
VNL_WORD(VnlVDotWord);
// words_string.cpp
VNL_WORD(VnlGetsWord);
VNL_WORD(VnlPutsWord);
VNL_WORD(VnlCpyWord);
VNL_WORD(VnlCatWord);
VNL_WORD(VnlSprintfWord);
// words_vector.cpp
VNL_WORD(VnlVAddWord);
VNL_WORD(VnlVSubWord);
VNL_WORD(VnlVMulWord);
VNL_WORD(VnlVDotProductWord);
VNL_WORD(VnlVCrossWord);
VNL_WORD(VnlVLenWord);
VNL_WORD(VnlVDupWord);
VNL_WORD(VnlVNormWord);
VNL_WORD(VnlVDropWord);
// words_error.cpp
VNL_WORD(VnlEvalWord);
VNL_WORD(VnlErrorWord);
VNL_WORD(VnlErrInstallWord);
VNL_WORD(VnlErrRemoveWord);
// words_create.cpp
VNL_WORD(VnlCLevelWord);
VNL_WORD(VnlCRectangleWord);
VNL_WORD(VnlCCubeWord);
VNL_WORD(VnlCPyramidWord);
VNL_WORD(VnlCCutPyramidWord);
VNL_WORD(VnlCPolygonWord);
VNL_WORD(VnlCPolyhedronWord);
VNL_WORD(VnlCPolymidWord);
VNL_WORD(VnlCCutPolymidWord);
VNL_WORD(VnlCCylinderWord);
VNL_WORD(VnlCConeWord);
VNL_WORD(VnlCCutConeWord);
VNL_WORD(VnlCEllipseWord);
VNL_WORD(VnlCEllipsoidWord);
VNL_WORD(VnlCHyperbolWord);
VNL_WORD(VnlCEllipsegWord);
VNL_WORD(VnlCToroidWord);
VNL_WORD(VnlCMeshWord);
VNL_WORD(VnlCLineWord);
VNL_WORD(VnlCSkeletonWord);
VNL_WORD(VnlCViewpointWord);
VNL_WORD(VnlCAimpointWord);
VNL_WORD(VnlCOffsetWord);
VNL_WORD(VnlCCoordsysWord);
VNL_WORD(VnlCGroupWord);
VNL_WORD(VnlCTrisetWord);
VNL_WORD(VnlCLinkWord);
VNL_WORD(VnlCAttribWord);
VNL_WORD(VnlVnVersionWord);
VNL_WORD(VnlVnRevisionWord);
// words_object.cpp
VNL_WORD(VnlODeleteWord);
VNL_WORD(VnlOGetParWord);
VNL_WORD(VnlOGetRootWord);
VNL_WORD(VnlOGetPrevWord);
VNL_WORD(VnlOGetSubWord);
VNL_WORD(VnlOGetNextWord);
VNL_WORD(VnlOGetCurrWord);
VNL_WORD(VnlOScanWord);
VNL_WORD(VnlOPropWord);
VNL_WORD(VnlOEvalWord);
VNL_WORD(VnlODerivWord);
VNL_WORD(VnlOCurrentWord);
VNL_WORD(VnlOFindTagWord);
VNL_WORD(VnlOCreaTagWord);
VNL_WORD(VnlOFindWildWord);
VNL_WORD(VnlOFindWord);
VNL_WORD(VnlOMakeNameWord);
VNL_WORD(VnlMDuplicateWord);
// words_material.cpp
VNL_WORD(VnlMatCreateWord);
VNL_WORD(VnlMatDeleteWord);
VNL_WORD(VnlMatFindWord);
// words_scene.cpp
VNL_WORD(VnlInheritWord);
VNL_WORD(VnlForgetWordWord);
VNL_WORD(VnlFilLoadWord);
VNL_WORD(VnlRSpecWord);
VNL_WORD(VnlRenderWord);
VNL_WORD(VnlPlayWord);
// words_method.cpp
VNL_WORD(VnlMthCreateWord);
VNL_WORD(VnlMthFindWord);
VNL_WORD(VnlMthDeleteWord);
// words_aspec.cpp
VNL_WORD(VnlAspecWord);
// words_query.cpp
VNL_WORD(VnlRayPrepWord);
VNL_WORD(VnlRayIntersWord);
VNL_WORD(VnlRayFreeWord);
VNL_WORD(VnlInsidePrepWord);
VNL_WORD(VnlInsideTestWord);
VNL_WORD(VnlInsideFreeWord);
// words_modify.cpp
VNL_WORD(VnlMMoveWord);
VNL_WORD(VnlMMoveCogWord);
VNL_WORD(VnlMSize3DWord);
VNL_WORD(VnlMSize2DWord);
VNL_WORD(VnlMExtendWord);
VNL_WORD(VnlMStretchWord);
VNL_WORD(VnlMMirrorWord);
VNL_WORD(VnlMRotateWord);
VNL_WORD(VnlMShearWord);
VNL_WORD(VnlMColorWord);
VNL_WORD(VnlMAlphaWord);
VNL_WORD(VnlMNameWord);
VNL_WORD(VnlMAttribWord);
VNL_WORD(VnlMBendWord);
VNL_WORD(VnlMNlMoveWord);
VNL_WORD(VnlMNlSizeWord);
VNL_WORD(VnlMNlStretchWord);
VNL_WORD(VnlMNlRotateWord);
// words_coord_system.cpp
VNL_WORD(VnlCsTranslateWord);
VNL_WORD(VnlCsRotateWord);
VNL_WORD(VnlCsScaleWord);
VNL_WORD(VnlCsTransfAbsWord);
VNL_WORD(VnlCsDefineWord);
// words_support.cpp
VNL_WORD(VnlSystemWord);
VNL_WORD(VnlRandomWord);
VNL_WORD(VnlNoiseWord);
VNL_WORD(VnlRotCoordWord);
VNL_WORD(VnlAtofWord);
VNL_WORD(VnlMemAllocWord);
VNL_WORD(VnlMemFreeWord);
VNL_WORD(VnlDateTimeWord);
VNL_WORD(VnlCompareWord);
VNL_WORD(VnlLenWord);
VNL_WORD(VnlNcpyWord);
VNL_WORD(VnlNcatWord);
// words_file.cpp
VNL_WORD(VnlFOpenWord);
VNL_WORD(VnlFCloseWord);
VNL_WORD(VnlFWriteWord);
VNL_WORD(VnlFReadWord);
VNL_WORD(VnlFPutsWord);
VNL_WORD(VnlFGetsWord);
VNL_WORD(VnlRemoveWord);
VNL_WORD(VnlFSeekWord);
VNL_WORD(VnlFTellWord);
VNL_WORD(VnlFEofWord);
VNL_WORD(VnlScanDirWord);

// Formats like SPRINTF: pops the arguments its conversions read and writes
// at most `size` bytes to `out`.
void VnlFormat(VnlContext *ctx, const char *format, char *out, size_t size);

#endif
