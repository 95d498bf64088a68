// The bicubic patch search: a 4 x 4 Bezier net is split into quadrants
// down to the record's depth, every quadrant whose control-point box the
// ray may meet nearer than the best hit is searched, and at the finest
// level the net's 18 triangles are intersected in the ray's frame. The
// caller installs the box test, the point transform and the acceptance
// function in the context's patch slots first. The splits of the top
// levels come from the record's cache tree; deeper ones are made anew in
// temporary nodes.
#ifndef VORN_REN_TRACE_PATCH_SUBDIVIDE_H
#define VORN_REN_TRACE_PATCH_SUBDIVIDE_H

#include "core/vector.h"

struct RenderContext;
struct RenderRecord;
struct HitRecord;
struct PatchNode;

// de Casteljau at the middle of a cubic: out = A, L2, E, R1, B, so that the
// halves are (P0, A, L2, E) and (E, R1, B, P3).
void SplitBezierCurve(V3 out[5], const V3 in[4]);
// The four quadrant nets, low u low v, high u low v, low u high v, high u
// high v.
void SplitBezierPatch(const V3 in[16], V3 out[4][16]);
// The box of the 16 points; the tight box takes x and y from the 12 border
// points only.
void PatchBox(const V3 net[16], V3 &low, V3 &high);
void PatchBoxTight(const V3 net[16], V3 &low, V3 &high);
// The u tangents P1 - P0, P3 - P2, P13 - P12, P15 - P14, then the v
// tangents P4 - P0, P7 - P3, P12 - P8, P15 - P11.
void StorePatchCornerTangents(HitRecord *hit, const V3 net[16]);

// Box tests; the box is in camera space.
// Along the ray direction from the eye: a face crossed beyond the primary
// minimum distance and before the far limit, or the eye inside the box.
int RayBoxTest(RenderContext *context, const V3 &low, const V3 &high, double far);
// Only the face the ray enters by on each axis, before the far limit.
int RayBoxEntryTest(RenderContext *context, const V3 &low, const V3 &high, double far);
// The parallel ray's x and y within the box, its near face before the far
// limit.
int ParallelBoxTest(RenderContext *context, const V3 &low, const V3 &high, double far);
// RayBoxTest with the box seen from the origin of the ray from a point, or
// from the current light sample.
int RayBoxTestFromOrigin(RenderContext *context, const V3 &low, const V3 &high, double far);
int RayBoxTestFromLight(RenderContext *context, const V3 &low, const V3 &high, double far);

// Point transforms into the frame whose z axis is the ray.
void TransformToRayFrame(RenderContext *context, V3 *out, const V3 *in, int n);
void TransformToParallelRay(RenderContext *context, V3 *out, const V3 *in, int n);
void TransformToRayFrameFromOrigin(RenderContext *context, V3 *out, const V3 *in, int n);

// The searches, started with the record's own net, 0.0, 0.0, depth 0 and
// the root of the record's cache tree (null works in temporary nodes).
// The nearest accepted hit: 1 when one became the best hit (with its patch
// parameters, position in the sub-patch and corner tangents), else 0.
int PatchSubdivideHit(RenderContext *context, RenderRecord *record, const V3 net[16], double pu, double pv,
                      int depth, PatchNode *node);
// The first triangle met decides: 1 a nearer accepted hit, -1 a hit that
// is not nearer or not accepted, 0 none met.
int PatchSubdivideHitStatus(RenderContext *context, RenderRecord *record, const V3 net[16], double pu, double pv,
                            int depth, PatchNode *node);
// The same for parallel rays, with tight boxes.
int PatchSubdivideHitTight(RenderContext *context, RenderRecord *record, const V3 net[16], double pu, double pv,
                           int depth, PatchNode *node);
// A search of primary or parallel rays over the whole patch with the
// record's tree of the primary cache: the first-hit search given for a
// one-sided patch (only 1 counts), else PatchSubdivideHit. With a hit the
// winner is handed back in the scratch hit and the answer is 1.
using PatchSearchFn = int (*)(RenderContext *context, RenderRecord *record, const V3 net[16], double pu, double pv,
                              int depth, PatchNode *node);
int PrimaryPatchSearch(RenderContext *context, RenderRecord *record, bool oneSided, PatchSearchFn firstHit);
// Shadow rays: 0 when an occluder within the light distance blocks the
// light, else 1.
int PatchSubdivideLight(RenderContext *context, RenderRecord *record, const V3 net[16], double pu, double pv,
                        int depth, PatchNode *node);

#endif
