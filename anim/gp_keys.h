// Key objects and their blend: the key times ("FKNO") of the children of a
// MORPHING or KEYFRAME node, the four keys around the time, the blend of one
// quantity's four values (linear, spline or step; gp_keys.cpp), and the
// morph of an object and its subtree from the matching objects below the
// keys (gp_morph.cpp).
#ifndef VORN_ANIM_GP_KEYS_H
#define VORN_ANIM_GP_KEYS_H

#include "core/tag_list.h"
#include "core/vector.h"
#include "model/control_value.h"

#include <cstdint>

struct ObjectNode;

constexpr uint32_t kTagFkno = TagId("FKNO");
constexpr uint32_t kTagImit = TagId("IMIT");

// Interpolation kinds ("IMIT").
constexpr int32_t kKeyLinear = 0, kKeySpline = 1, kKeyStep = 2;

// KeyInterp flags ("IFLG").
constexpr uint32_t KEY_CLOSED = 0x1;      // the keys repeat with period 1
constexpr uint32_t KEY_MATERIAL = 0x4;    // morph material values
constexpr uint32_t KEY_SHAPE = 0x8;       // morph control points
constexpr uint32_t KEY_TAGS = 0x10;       // morph tag values
constexpr uint32_t KEY_COLOUR = 0x20;     // morph colours
constexpr uint32_t KEY_ANGLES = 0x1000;   // morph the angle pair of ellipses, cylinders and cones too

// The levels a morphed subtree may have below its top object.
constexpr int kGpMorphDepth = 32;

// One blend: built per applier call.
struct KeyInterp {
    int32_t kind;
    ObjectNode *keys[4];  // k0 before k1, k1 at or before the time, k2 after it, k3 after k2; null: none
    double times[4];      // key times; a missing key's is extrapolated
    V3 values[4];         // one quantity's value per key
    double s;             // the wrapped time, then the position between k1 and k2
    // Flag word ("IFLG"), count, index, value and scene object: what the
    // classes of materials and skeletons read and write through messages
    // 14, 15 and 16, which receive this part.
    ControlValueRequest control;
    int32_t objectType;   // of the object or material being morphed
    int32_t counts[2];    // nu and nv of a morphed mesh
};

// Gives each of the n keys from `first` a key time: missing ones spread
// evenly over 0 ... 1 (closed: 0 ... (n - 1)/n), none below the one before.
int GpAssignKeyTimes(ObjectNode *first, int n, KeyInterp *record);
// The key with the smallest time above t (GpNextKey) or the largest not
// above t (GpPrevKey); key null and time +-100 when none. 0 after showing
// 2176 for a key without time.
int GpNextKey(ObjectNode *first, double t, double *time, ObjectNode **key);
int GpPrevKey(ObjectNode *first, double t, double *time, ObjectNode **key);
// The four keys, their times and s around the time in s.
int GpKeysOpen(ObjectNode *first, KeyInterp *record);
int GpKeysClosed(ObjectNode *first, KeyInterp *record);
// MORPHING: every child of the node is a key; `work` gets the wrapped time.
int GpKeyInterpInit(ObjectNode *node, V3 *work, const V3 *time, KeyInterp *record);
// KEYFRAME: the node's first child is the base, the children after it keys.
int GpKeyInterpInitLevel(ObjectNode *node, const V3 *time, KeyInterp *record);
// The blend of the four value slots at s (slots of missing keys
// extrapolated first).
V3 *GpBlendPoints(V3 *out, double s, KeyInterp *record);

// The morph of an object and its subtree: the object at depth d with path
// p takes its values from GpChildByPath (key, p, d) of each key.
int GpMorphTree(ObjectNode *object, ObjectNode *node, int16_t *path, int depth, KeyInterp *record);
int GpMorphChildren(ObjectNode *first, ObjectNode *node, int16_t *path, int depth, KeyInterp *record);
int GpMorphObject(ObjectNode *object, ObjectNode *node, int16_t *path, int depth, KeyInterp *record);

// KEYFRAME's channels: the keys' "VMOV", "VROT", "VSCA" and "VSHE" blended
// (defaults (0, 0, 0), the scale (1, 1, 1)).
V3 *GpBlendKeyMove(V3 *out, KeyInterp *record);
V3 *GpBlendKeyRotation(V3 *out, KeyInterp *record);
V3 *GpBlendKeyScale(V3 *out, KeyInterp *record);
V3 *GpBlendKeyShear(V3 *out, KeyInterp *record);

#endif
