// RenderContext: the instance data of class Render and the one record that
// holds everything the picture loops need for one picture (also made alone
// as a ray-query or point-inside context). The set-up fills it from a copy
// of the render settings and the scene copy moved into render space; the
// tracer's own working fields are reserved here and written only by it.
// The records that hang from it (render nodes, lights, outlines, masks,
// inside tests) have their own headers.
#ifndef VORN_REN_RENDER_CONTEXT_H
#define VORN_REN_RENDER_CONTEXT_H

#include "core/vector.h"
#include "model/material_instance.h"
#include "model/render_settings.h"
#include "pictures/ren_out.h"
#include "platform/vorn/vorn.h"
#include "ren/render_memory.h"
#include "ren/trace_types.h"
#include "vnl/expr_eval.h"

#include <cstdint>

struct VnlContext;
struct ProgressRecord;
struct RenderNode;
struct RenderRecord;
struct RenderItem;
struct BoundSphere;
struct LightRecord;
struct GroupNode;
struct CoverageMask;
struct OutputTagRecord;
struct MediumCell;
struct Picture;
struct RenderContext;

// Render modes of the settings and of the context's copy.
enum : int16_t {
    RENDER_GREY = 0,
    RENDER_SHADED_SIMPLE = 1,
    RENDER_SHADED = 2,
    RENDER_LIGHTS = 3,
    RENDER_LIGHTS_SHADOWS = 4,
    RENDER_OUTLINES = 5,
    RENDER_QUERY = 6,
};

// Result codes of the render steps and the picture loops.
enum : int {
    RENDER_DONE = 0,
    RENDER_ABORTED = 1,
    RENDER_REFUSED = 2,
    RENDER_NO_MEMORY = 3,
};

// The creation tags of Render.
enum : uint32_t {
    RENDER_TAG_RESULT = 3,
    RENDER_TAG_SCENE = 720,
    RENDER_TAG_HOST = 721,
    RENDER_TAG_SETTINGS = 722,
};

struct RayState {
    V3 direction;  // unit
};

struct HitRecord {
    double distance;
    V3 point;
    double cosine;       // between the normal and the ray
    int32_t side;
    int32_t rootCode;
    double discriminant;
    int32_t triangle;
    double u, v;
    V3 tangentU, tangentV;
    double axisProjection[3];  // the ray direction on the record's axes (quadrics)
    double s, t;               // triangle sets: weights of the hit triangle's second and third corner;
                               // patches: the position inside the finest sub-patch (0 to 3)
    // patches: the u tangents at the corners (u, v) = (0, 0), (1, 0),
    // (0, 1), (1, 1) of the finest sub-patch hit, then its v tangents
    V3 cornerTangents[8];
};

struct PatchNode;

// One slot of a patch cache: the record it belongs to and the root of its
// tree of cached quadrant splits.
struct PatchSlot {
    RenderRecord *record;
    PatchNode *root;
};

// A set of patch cache slots, reused in rotation.
struct PatchCacheSet {
    PatchSlot *slots;
    int16_t count;
    int16_t position;
};

// One traced pixel of the outline loop: the record hit (null for none), the
// distance and the root code of the hit.
struct OutlineSample {
    RenderRecord *record;
    double t;
    int16_t rootCode;
};

// One outlined-item bucket of the sorted chain (40 to 79 items).
struct ItemBucket {
    ItemBucket *next;
    RenderItem *first;
    uint16_t count;
    // The first bucket of a chain keeps the later buckets in chain order,
    // so that an insertion finds its bucket by halving; a chain whose
    // order the directory cannot follow (no room, or a distance that is
    // not a number) is walked bucket by bucket instead.
    uint8_t walkOnly;
    uint32_t laterCount, laterRoom;
    ItemBucket **later;
};

// The layer every pixel of the foreground blend starts from.
struct ForegroundBuffer {
    uint32_t *pixels;
    int32_t width, height;
};

// Per-light summary for the outputs (filled by the set-up sequence).
struct LightSummary {
    V3 position;
    uint32_t colour[4];
    uint32_t arriving[3];  // the light's colour at the eye; 0 behind the camera
    uint8_t mode;
};

using AcceptHitFn = int (*)(RenderContext *context, RenderRecord *record);
using ShadowTestFn = int (*)(RenderContext *context);
using ContextFn = int (*)(RenderContext *context);
// The box test of the patch search: 1 when the box may hold a hit nearer
// than the far limit.
using PatchBoxTestFn = int (*)(RenderContext *context, const V3 &low, const V3 &high, double far);
// The control-point transform of the patch search into the ray's frame.
using PatchTransformFn = void (*)(RenderContext *context, V3 *out, const V3 *in, int n);

struct RenderContext {
    // 1 the instance header of class Root
    VnNode header;
    // 2, 3, 4 the active ray, the normal at the best hit, the best hit
    RayState ray;
    V3 normal;
    HitRecord *bestHit;
    // 5 shader-variable cells in the shader interpreter's data space
    double *varX, *varY, *varZ, *varR, *varS, *varA, *varB, *varBx, *varBy;
    double *varSz, *varT;
    double *varBr, *varTr, *varSp, *varSb, *varTu, *varTs, *varGb, *varGs, *varRi, *varBh;
    intptr_t *varRed, *varGreen, *varBlue;
    // 6 mapping and material working values, background colour (loops)
    void *activeMapping;
    double footprint;
    uint32_t objectColour;
    uint32_t backgroundColour;
    int16_t backgroundValue[2];
    // 7 two constants kept for the outputs
    int16_t constant3, constant30;
    // 8 time and frame number of the picture
    double time;
    double frameNumber;
    // 9 more shader-variable cells
    double *varRelx, *varRely, *varRelz;
    // 10 camera block
    V3 worldEye;
    V3 worldU0, worldD0;
    V3 eye;
    V3 axisU;
    V3 viewDir;
    double aimDistance;
    double focal;
    // 11 light summary
    int32_t lightCount;
    LightSummary *lightSummary;
    // 12 the geometry as it stood after the main output attached
    RenOutGeometry mainGeometry;
    // 13, 14
    ForegroundBuffer *foreground;
    int32_t requestedTagCount;
    OutputTagRecord *outputTags;
    // 15 world eye again and the render-space-to-world frame
    V3 worldEye2;
    V3 toWorld[3];
    // 16
    double secondsPerFrame;
    // 17 shader interpreter and the state of the material formulas
    VnlContext *shader;
    ExprState formulas;
    VnlContext *shader2;
    V3 materialWork[4];
    // 18 the copy of the settings (up to, not including, the progress record)
    RenderSettings settings;
    // 19, 20, 21
    void *hostWindow;
    V3 parallelOrigin;
    double x0, y0, dx, dy;
    // 22 render tree
    RenderNode *tree;
    RenderNode *visible;
    // 23 record and item lists
    RenderRecord *boundedRecords;
    RenderRecord *unboundedRecords;
    BoundSphere *sphereRoot;
    RenderItem *outlinedItems;
    RenderItem *plainItems;
    LightRecord *lights;
    double lightScale;
    // 24 primary-ray hierarchy and the coarse grid
    GroupNode *groupRoot;
    // The outlined items whose masks cover each cell of the active band
    // (bit i of the band masks: bandCellItems[bandCellStart[i]] up to
    // bandCellItems[bandCellStart[i + 1]]) in chain order; null when the
    // budget had no room, and the group tree is walked instead.
    uint32_t *bandCellStart;
    RenderItem **bandCellItems;
    uint32_t *bandCellStartStore;   // the room the lists are kept in
    RenderItem **bandCellItemStore;
    uint32_t bandCellStartRoom, bandCellItemRoom;
    RenderItem **bandChainItems;      // the outlined items with an outline mask, in chain order,
    uint8_t ***bandChainMasks;        // and the mask fields of their outlines
    uint32_t bandChainCount;
    int32_t maskCount;
    int16_t bandHeight;
    int16_t bandBook[2];
    int16_t shiftX, shiftY;
    int16_t gridW, gridH;
    double gridOffsetX, gridOffsetY;
    V3 gridAxisX, gridAxisY;
    // 25 work arrays of the outline builder and the view pyramid
    V3 *workPoints;
    int32_t *workX, *workY, *hullX, *hullY, *hullIndex;
    V3 frustum[4];  // inward normals: left, top, right, bottom
    int32_t workCapacity;
    // 26
    uint16_t fanOut;
    uint8_t coverageByte;
    int32_t recordCount;      // records met by rays from a point
    int32_t recordEstimate;   // records expected, counted by the preparation
    int32_t recordTotal;      // every record made
    int32_t casterCount;      // records of shadow-tested objects (light buffers)
    int32_t sphereTree;
    int16_t aaThreshold;
    int32_t sectorCount;
    int32_t sectorLast;       // sectorCount - 1
    int32_t sectorWrapLimit;  // 2 sectorCount - 2
    int32_t sectorMapBytes;   // 4 sectorCount
    double sectorHalf;
    BoundSphere *casterSpheres;
    void *unboundedCasters;
    uint8_t *edgeWeights;
    uint32_t *upperSamples;   // w + 1 values, addressed from -1
    CoverageMask *bandMask;
    int32_t maskBytesPerBand;
    // 27 shading slots and light state (tracer)
    LightShadeFn lightShade;
    MediumLightFn mediumLight;
    LightSum backDiffuse, backSpecular;  // preset per picture in modes 1 and 2
    uint32_t lightColour[4];
    LightRecord *activeLight;
    RenderRecord *hitRecord;
    double lightDistance;
    // 28
    double lightLevel;
    // 29
    AcceptHitFn acceptHit;
    void *intersectSlot;
    // 30 the three arenas
    RenderPool mainPool;
    RenderPool scratchPool;
    RenderPool nodePool;
    // 31 hit records
    HitRecord *scratchHit;
    HitRecord hits[2];  // scratch, then best
    // 32
    ItemBucket firstBucket;
    // 33 loop fields
    MediumCell *mediumCells;  // the free cells
    V3 parallelStep[2];
    int16_t visibleBounds[4];
    MediumCell *mediumFree;
    int16_t reflectLimit;
    V3 *secondaryOrigin;
    VnList materialInstances;
    // 34 background and environment
    Picture *background;
    Picture *environment;
    double backgroundScale[4];
    double environmentScale[2];
    double gradientStart, gradientStep;
    // 35, 36
    V3 parallelRotation[3];
    uint8_t gradientOn, background2On;
    // 37
    double mediumInvPlus1;
    int16_t jitter;
    PixelSamplerFn pixelSampler;
    ProgressRecord *progress;
    ShadowTestFn shadowTest;
    OutlineSample *outlineRows[2];  // upper and current, w + 1 samples each
    int16_t outlineFlag;
    int16_t outlineMargin;    // max(sx, sy) + 1
    int16_t meshPresent;
    int32_t largeTrisetCount;
    void *largeTrisets;
    int64_t trisetTriangles;  // triangles of every prepared triset
    double mediumInv;
    double patchStep;
    int32_t aaGridCount;
    // 38 unscaled picture axes
    V3 pictureX0, pictureY0;
    // 39 the pixel being traced and its picture-plane position (loops)
    int32_t pixelX, pixelY;
    double screenX, screenY;
    VnList *filterList;
    void *scaler;
    void *row;
    void *depthOfField;
    // 40 the geometry the outputs edit; its chainHead heads the output chain
    RenOutGeometry geometry;
    // 41
    void *foregroundBlend;
    // 42 render-space picture axes for the loops
    V3 loopAxisX, loopAxisY;
    V3 loopAxisU0, loopAxisD0;
    // 43
    int32_t centreX, centreY;
    // 44
    int16_t outputsOpened;
    uint32_t *requestedIds;
    // the status text of the set-up: the progress record keeps pointing at
    // it after the set-up, so it lives as long as the context
    char progressText[64];
    // 45 the primary-ray search: lower bounds of plane and quadric hits and
    // of triangle and patch hits (both 0 in a new context), whether the ray
    // frame belongs to the current direction, the motion-blur sub-sample
    double primaryMinDistance;
    double triangleMinDistance;
    int16_t rayFrameValid;
    int16_t subSample;
    // the ray frame: two unit rows perpendicular to the ray direction, in
    // which triangle sets and patches are projected so the ray is the z axis
    V3 rayFrameX, rayFrameY;
    // the traced coarse-grid cell: byte and bit in the band's coverage masks
    int32_t cellByte;
    uint8_t cellBit;
    // the patch search: its three slots, installed by the caller before
    // every search, the caches of primary rays and of rays from a point,
    // and the temporary nodes of the levels below the cached ones (one a
    // level for the hit searches, one a level for shadow rays)
    AcceptHitFn patchAccept;
    PatchBoxTestFn patchBoxTest;
    PatchTransformFn patchTransform;
    PatchCacheSet primaryPatches;
    PatchCacheSet secondaryPatches;
    PatchNode *patchScratch;

    // 46 the picture loop and the samplers. The visible window lives in
    // visibleBounds (first column, last column, first row, last row), the
    // current column and row in pixelX and pixelY, the current background
    // colour in backgroundColour (R, G, B, A bytes in memory order).
    int16_t gridColumn;        // grid cell of the current pixel
    int16_t bandRow;           // grid rows since the start of the band
    int32_t bandByteOffset;    // bandRow x maskRowBytes
    int32_t maskRowBytes;      // row length of a coverage mask
    V3 rightStep, downStep;    // ray change from one column / row to the next
    V3 subRightStep, subDownStep;
    double subColumnStep, subRowStep;
    // halving tables, level k = 0..7 with d = 2^-k
    V3 halfRight[8], halfLeft[8], halfDown[8], halfUp[8];
    double halfColumnPlus[8], halfColumnMinus[8], halfRowPlus[8], halfRowMinus[8];
    double firstScreenX, firstScreenY;  // screen position of the first visible pixel
    // (the pixel record, its sample count and the pixel footprint, which
    // the trace also writes and reads, are in block 49)
    int16_t subSampleCounter;  // sub-samples traced for the current pixel
    double depthSum;
    int32_t extraSum[2];

    // 47 hit acceptance

    // 48 normals, layers and lights
    RenderNode *shadingNode;  // the node whose layers apply at the best hit
    // the normal lighting uses: the hit normal, perturbed for bumped
    // materials; its cosine with the ray and the side it is met from
    V3 shadingNormal;
    double shadingCosine;
    int8_t shadingSide;
    double perturbedLength;   // length of the perturbed normal before it was made unit
    // the bump the blended layers deliver, summed along the tangent axes
    // that the mapping of the layer under evaluation sets
    V3 bumpVector;
    V3 bumpTangentU, bumpTangentV;
    // what a surface no layer covers shades with (matte, opaque)
    SurfaceProperties defaultSurface;
    // the light under evaluation: its squared distance from the lit point
    // (its direction is the ray direction, its distance lightDistance)
    double lightDistanceSq;

    // 49 trace and shade, media
    MediumCell *eyeMedia;  // the media that contain the eye
    RenderNode *mediumNode;   // the dominant medium of the ray being shaded, or null
    double textureFootprint;  // the footprint at the hit over the cosine of ray and surface
    // the pixel record the picture loop builds, the sample count of the
    // pixel being traced and the pixel footprint: the first sample of a
    // pixel leaves its depth and extra values in the record
    RenOutPixel pixel;
    int16_t sampleCount;
    double pixelFootprint;

    // 50 rays from a point (the origin is held by secondaryOrigin, the
    // record found by hitRecord)
    RenderRecord *skipRecord;   // the surface the ray leaves, or null
    double candidateDistance;   // shadow rays: distance of the occluder root under test

    // 52 shadow tests: the sector map cell of the shadow ray (longitude
    // row and one elevation bit), and the shading node an occluder's
    // material displaced
    int32_t sectorColumn;
    uint32_t elevationMask;
    RenderNode *previousShadingNode;

    // 51 mapping: the footprint relative to the mapped extent (image
    // pyramids); the tangent axes go to bumpTangentU and bumpTangentV
    double relativeFootprint;
};

constexpr int kRequestedIdRoom = 100;

// Sets each arena to the empty state in which the first request takes a
// new block.
void ResetRenderPools(RenderContext *context);
// Gives back the coverage masks, the material instances and the three
// arenas.
void FreeRenderPools(RenderContext *context);

#endif
