// LightRecord: one light sample of a render. Linear and area lights that
// are shadow-tested are one block of consecutive records of which only the
// first is on the context's light list.
#ifndef VORN_REN_LIGHT_RECORD_H
#define VORN_REN_LIGHT_RECORD_H

#include "core/vector.h"
#include "ren/render_context.h"

#include <cstdint>

struct ObjectNode;
struct GroupNode;
struct LightItem;

// Falloff modes, spot kinds and shadow kinds.
enum : uint8_t { FALLOFF_INVERSE = 0, FALLOFF_LINEAR = 1, FALLOFF_NONE = 2 };
enum : uint8_t { SPOT_NONE = 0, SPOT_CONE = 1, SPOT_BEAM = 2 };
enum : uint8_t { SHADOW_TESTED = 0, SHADOW_NEVER = 1, SHADOW_LINEAR = 2, SHADOW_AREA = 3 };

struct LightRecord {
    LightRecord *next;
    uint8_t falloff;
    uint8_t spot;
    uint8_t softEdge;
    uint8_t mode;
    V3 position;
    V3 samplePosition;
    V3 sectorFrame[3];
    double rowScale, columnScale;
    uint32_t colour[4];   // 16.16 factors, at most 65536; the fourth is 0
    RenderItem *nearList;
    ItemBucket farList;
    GroupNode *groupRoot;
    // The far items of every map cell (row r, column k at r * 32 + k) in
    // chain order, cellItems[cellStart[i]] up to cellItems[cellStart[i + 1]];
    // null when the budget had no room, and the group tree is walked.
    uint32_t *cellStart;
    LightItem **cellItems;
    int16_t sampleCount;
    uint8_t rows, columns;
    uint16_t rowStride;   // rows * 4
    uint32_t result[4];
    uint8_t shadow;
    uint8_t refineMark, visibility, chosenSample;
    double spotTerms[4];
    V3 spotAxis;
    double falloffRadius;
    void *patchCache;
};

// A record at the head of the light list; null when memory fails.
LightRecord *NewLightRecord(RenderContext *context, ObjectNode *light, const uint32_t colour[4], const V3 *position,
                            double softness, int falloff, double falloffRadius, int neverShadowed, int mode);
// The records of one light object: 1, or 0 when memory fails.
int BuildLightRecords(RenderContext *context, ObjectNode *light, int neverShadowed);

#endif
