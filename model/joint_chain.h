// Joint chains: working copies of the joints of skeletons, lines and point
// groups, linked into a tree in which a chain hangs on a joint of its
// parent chain ("ISPI" index, "VSOF" offset). A tree is built from a scene
// object and its descendants, solved by inverse kinematics so that a chosen
// joint reaches a goal, written back into the objects and freed, all within
// one request.
#ifndef VORN_MODEL_JOINT_CHAIN_H
#define VORN_MODEL_JOINT_CHAIN_H

#include "core/tag_list.h"
#include "core/vector.h"
#include "platform/vorn/vorn.h"

#include <cstdint>

struct Joint;
struct ObjectNode;

constexpr uint32_t kTagAttachIndex = TagId("ISPI");
constexpr uint32_t kTagAttachOffset = TagId("VSOF");

enum : uint32_t {
    CHAIN_BUSY = 0x2,  // a solve works through this chain
};

struct JointChain {
    VnNode node;           // in the parent's sub-chain list
    uint16_t count;
    Joint *joints;         // the chain's own copy
    int16_t mode;          // 1: an unreachable goal moves the joints instead
    int16_t flags;
    ObjectNode *object;    // null only in a root record
    int32_t last;          // count - 1
    uint32_t busy;
    VnList subChains;
    JointChain *parent;    // the root record for top chains
    int32_t attach;        // the parent joint this chain hangs on
    V3 offset;             // that joint's position minus this chain's first joint
};

// Argument of class message 140: the error word is set to 1 when memory
// fails.
struct JointChainRequest {
    int32_t error;
};

// Argument of class message 142: the callback gets (object, joint
// position, -1, the record) for every joint.
struct JointVisitRequest {
    int (*callback)(ObjectNode *object, V3 *position, int32_t index, JointVisitRequest *request);
    void *user;
};

// ---- building and releasing ---------------------------------------------------

// A cleared chain record with an empty sub-chain list, or null (reported).
JointChain *JointChainNew();
// A cleared root record on the caller's storage.
void JointChainInitRoot(JointChain *root);
// The object's chain (null with result 1 when it forms none); 0 when memory
// fails, nothing left allocated.
int SkeletonBuildChain(ObjectNode *object, JointChain **out);
// Builds the object's chain and, when there is one, hangs it below the
// parent with the chains of the object's children; 0 when memory fails.
int SkeletonAddChain(ObjectNode *object, JointChain *parent);
int SkeletonAddChainList(ObjectNode *first, JointChain *parent);
void SkeletonWriteBack(JointChain *chain);
// Sub-chains before their parent.
void SkeletonWriteBackTree(JointChain *tree);
// Writes back and frees every chain below the root; the root stays.
void SkeletonFreeTree(JointChain *tree);
// Frees every chain below the root without writing back.
void SkeletonFree(JointChain *tree);

// ---- searching and binding ----------------------------------------------------

JointChain *SkeletonFindByObject(JointChain *tree, ObjectNode *object);
// Distance to the joint nearest to the point; its index and its position
// minus the point.
double JointNearest(const JointChain *chain, const V3 *point, int32_t *index, V3 *offset);
JointChain *SkeletonFindNearest(JointChain *tree, const V3 *point, int32_t *index, V3 *offset);
// Reads or makes the "ISPI" and "VSOF" tags of every chain that hangs on a
// chain with an object.
void SkeletonBindAttachments(JointChain *tree);

// ---- joint angles and solving ---------------------------------------------------

// The two angles of the bone b -> c in the frame of the bone a -> b; 0 and
// a report without c.
int GetAngles(double *first, double *second, const V3 *a, const V3 *b, const V3 *c, const V3 *up);
// The reverse: c from the two angles and the length.
void SetAngles(double first, double second, const V3 *a, const V3 *b, V3 *c, const V3 *up, double length);
// GetAngles, each angle clamped into the joint's range; true when neither
// was clamped.
bool AnglesInRange(double *first, double *second, const V3 *a, const V3 *b, const V3 *c, const V3 *up,
                   const Joint *joint);
// Moves joint k of the chain to goal + offset, dragging the joints before
// it, keeping the chain's end and bringing parent and attached chains
// along; 1.
int SolveIkChain(JointChain *chain, const V3 *goal, int32_t k, const V3 *offset);
// Moves joint n of joints[0..n] to the goal; 1 when it ends within 0.0001.
// `before` is the joint ahead of joints[0] (null for none).
int SolveIkSegment(Joint *joints, const V3 *goal, int n, const Joint *before);
// One bend of the bones s -> r -> end towards the goal.
int TwoBoneStep(const Joint *a, Joint *s, Joint *r, Joint *end, const V3 *goal, double weight, double reach,
                Joint *h);

#endif
