// Item lists for primary rays and the bounding-sphere hierarchy for all
// other rays. Each record camera rays can see gets a RenderItem with the
// ray-independent part of its intersection and a near distance; the items
// are kept sorted nearest first, the outlined ones in one chain cut into
// buckets. The sorted-list operations serve the light buffers as well.
#ifndef VORN_REN_SETUP_ITEM_LISTS_H
#define VORN_REN_SETUP_ITEM_LISTS_H

#include "core/vector.h"

#include <cstdint>

struct RenderContext;
struct RenderRecord;
struct ItemBucket;

struct RenderItem {
    RenderItem *next;
    RenderRecord *record;
    double nearDistance;   // lower bound of the distance of every hit
    // the per-kind terms follow (ItemTerms)
};

inline double *ItemTerms(RenderItem *item) { return reinterpret_cast<double *>(item + 1); }
inline const double *ItemTerms(const RenderItem *item) { return reinterpret_cast<const double *>(item + 1); }

// A patch's control-point extent on the picture plane.
struct ScreenRect {
    double minX, minY, maxX, maxY;
};

// The terms of a patch item.
struct PatchItemTerms {
    ScreenRect *rect;      // null when the patch is large on screen
    int16_t oneSided;
};

struct BoundSphere {
    BoundSphere *next;     // next sphere of the same level
    void *firstChild;      // a BoundSphere, or a RenderRecord with childRecords
    uint8_t childRecords;
    uint16_t childCount;
    V3 centre;
    double radius;         // squared once the hierarchy is complete
};

// Items per bucket: a bucket splits in two at this count.
constexpr int kBucketSplit = 80;

// Makes the record's item and files it by screen class; 1, 0 on failure.
int AddRenderRecord(RenderContext *context, RenderRecord *record, int screenClass);
// The perspective item (eye at the origin); 1 with no item for kinds that
// have none, 0 when memory fails.
int SetupRayItem(RenderContext *context, RenderRecord *record, RenderItem **out);
// The ray-independent terms of a quadric record (kinds 130 to 200) for
// rays from an origin that sees the record's centre at C (the centre itself
// for the eye, centre - sample for a light sample), in the order the item
// holds them; answers their number, 0 for a kind that is not a quadric.
constexpr int kMaxQuadricTerms = 4;
int QuadricRayTerms(const RenderRecord *record, const V3 &C, double terms[kMaxQuadricTerms]);
// The item for parallel rays along +z; 0 for a kind without one.
int SetupParallelItem(RenderContext *context, RenderRecord *record, RenderItem **out);

// Before the first item whose near distance is not smaller.
void InsertSorted(RenderItem *item, RenderItem **head);
// Moves every item of the sorted list into the target.
void MergeSorted(RenderItem *list, RenderItem **target);
int InsertBucketed(RenderContext *context, RenderItem *item, ItemBucket *first);

// round((r + g + b) * light level / 765), at least 1.
int ColorLevel(const RenderContext *context, const uint8_t colour[3]);
// The rectangle of the points on the picture plane, or none (answer 1)
// when it spans at least a pixel step times 1 / factor; 0 when memory fails.
int ComputeScreenRect(RenderContext *context, const V3 *points, int n, double factor, ScreenRect **out);
// 1 when all 36 orientation tests of the 4 x 4 control net agree.
int PatchOneSided(const V3 control[16], bool parallel);

// Records of objects kept from secondary rays leave; radius-0 records move
// to the unbounded list.
void SplitRecordList(RenderContext *context);
// 0, 1 aborted, 3 memory.
int BuildBoundHierarchy(RenderContext *context);
double UniteSpheres(const V3 *c1, double r1, const V3 *c2, double r2, V3 *centre);
BoundSphere *NewBoundSphere(RenderContext *context);
// Groups a level of spheres level by level up to one root; null on failure.
BoundSphere *GroupBoundSpheres(RenderContext *context, BoundSphere *level);
// Squares every radius of the tree below and including the root.
void SquareSphereRadii(BoundSphere *root);

#endif
