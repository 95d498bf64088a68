// Clip lists: the render tree turned into the flat list of records, each
// record of a CSG member carrying the clip tests that cut away what does
// not belong to the combined solid. Tests are shared: a record's chain
// holds copied heads whose payloads stay with the clipping node's tests.
#ifndef VORN_REN_SETUP_CLIP_LISTS_H
#define VORN_REN_SETUP_CLIP_LISTS_H

#include <cstdint>

struct InsideTest;
struct RenderContext;
struct RenderNode;
struct RenderRecord;

// Walk flags of the clip-list walk.
enum : uint32_t {
    CLIP_LATER_MEMBER = 0x2,
    CLIP_IN_INTERSECTION = 0x4,
    CLIP_INVERTED_UNION = 0x8,
    CLIP_NO_INSIDE = 0x10,
    CLIP_NUMBER_MEMBERS = 0x20,
    CLIP_UNION_UNCLIPPED = 0x1000,
};

// 0, 1 aborted, 3 memory.
int BuildClipLists(RenderContext *context, RenderNode *list, RenderRecord **first, RenderRecord **last,
                   uint32_t flags);
int BuildNodeRecords(RenderContext *context, RenderNode *node, RenderRecord **first, RenderRecord **last,
                     uint32_t flags);
// The test standing for the node's solid into *out (null when none); 0 when
// memory fails.
int NodeClipTest(RenderContext *context, RenderNode *node, InsideTest **out);
// Puts the clipping node's test chain in front of every record's chain.
int AttachClipChain(RenderContext *context, RenderNode *clipper, RenderRecord *first, RenderRecord *last);
// A copy of the head (payload and members shared); null for null or when
// memory fails.
InsideTest *CopyTest(RenderContext *context, const InsideTest *test);

#endif
