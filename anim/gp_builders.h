// The modification records of the path-like methods: reference objects are
// evaluated at the previous and the present local time (a and b) and the
// difference becomes a move, size, stretch or turn request, applied to the
// objects by the handlers of the modification operators. Also the
// coordinates of a curve's points along a reference line or coordinate
// system, which time transforms and falloff profiles read.
//
// Record fields: a move keeps its offset in vec1; a size its centre and its
// factor in vec1.x; a stretch its centre, the axes A1 A2 A3 in vec1 to vec3
// and the vectors B1 B2 B3 in vec4 to vec6 (a point p moves by the sum of
// ((p - centre) . Bi) Ai); a turn its centre and the columns of its matrix
// in vec1 to vec3.
#ifndef VORN_ANIM_GP_BUILDERS_H
#define VORN_ANIM_GP_BUILDERS_H

#include "core/vector.h"

struct ModRecord;
struct ObjectNode;

// Kinds of GpBuildTurn: how the turn also scales by r = |q - centre| / |p - centre|.
enum : int {
    kGpTurnOnly = 8,
    kGpTurnStretch = 10,     // along the new direction
    kGpTurnUniform = 11,     // in every direction
    kGpTurnStretchTwo = 12,  // along the new direction and the turn axis
};

// A turn about the centre that takes the direction toward p into the
// direction toward q; the hint picks the axis when they are parallel.
int GpBuildTurn(ModRecord *turn, const V3 *p, const V3 *q, const V3 *centre, int kind, const V3 *hint);
// A turn about the centre by (to - from) full turns about the frame's own
// axes (x, then the new y, then the new z); the frame stays turned.
int GpBuildAngleTurn(ModRecord *turn, Axes *frame, const V3 *centre, const V3 *from, const V3 *to);

// SWEEP: a move with c0 and two turns (applied A, then B) after c1.
int GpBuildMoveTurn(ModRecord *move, ModRecord *turnA, ModRecord *turnB, ObjectNode *c0, ObjectNode *c1,
                    const V3 *a, const V3 *b);
// SIZE: about c0's point, by how far c1's point has moved from it.
int GpBuildSize(ModRecord *size, ObjectNode *c0, ObjectNode *c1, const V3 *a, const V3 *b);
// STRETCH: along c0's axes, by how c1's point has moved along them.
int GpBuildStretch(ModRecord *stretch, ObjectNode *c0, ObjectNode *c1, const V3 *a, const V3 *b);
// DIRECTION: a move along the path and a turn with its tangent.
int GpBuildPathMove(ModRecord *move, ModRecord *turn, ObjectNode *c0, const V3 *a, const V3 *b);
// MOVE & DIR: the move along c0, the turn with c1's tangent.
int GpBuildMoveDir(ModRecord *move, ModRecord *turn, ObjectNode *c0, ObjectNode *c1, const V3 *a, const V3 *b);
// CONTROL CURVES: the move along c0, the turn (of the kind) after c1.
int GpBuildTwoPathMove(ModRecord *move, ModRecord *turn, ObjectNode *c0, ObjectNode *c1, const V3 *a, const V3 *b,
                       int kind);

// Replaces a and b by the coordinates, along the reference line (its first
// segment) or coordinate system, of the curve's points at a and b; 0 for a
// reference of another type or of zero length, or a curve that cannot be
// evaluated.
int GpFrameCoords(ObjectNode *reference, ObjectNode *curve, V3 *a, V3 *b);

// Fetches the object's properties into the record when its method or flags
// need them (code 2 or 30 to 49, flags 0x4, 0x8 or 0x20) and it has a
// properties block.
void GpRecordProps(ModRecord *record, ObjectNode *object);
// Apply the records to every child of the level that is not a method node.
int GpSizeObjects(ObjectNode *level, ModRecord *size);
int GpStretchObjects(ObjectNode *level, ModRecord *stretch);
int GpMoveTurnObjects(ObjectNode *level, ModRecord *move, ModRecord *turn);

#endif
