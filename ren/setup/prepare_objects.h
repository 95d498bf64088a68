// Object preparation by type for a render: turns each object's description
// into the prepared shape the record builders read. This header also offers
// the geometry functions that other modules share with preparation; the
// ellipse and cone axes come from model/geom/cone_axes.h.
#ifndef VORN_REN_SETUP_PREPARE_OBJECTS_H
#define VORN_REN_SETUP_PREPARE_OBJECTS_H

#include "core/vector.h"
#include "model/geom/cone_axes.h"

#include <cstdint>

struct CylinderDsc;
struct ObjectNode;
struct RenderContext;
struct RenderNode;

// Walk flag of PrepareObject: the object lies inside an intersection level.
enum : uint32_t { WALK_IN_INTERSECTION = 4 };

// Prepares the node of a renderable scene object: its NodeKind, the
// attributes' geometry, values and bound points, and its screen class and
// main outline. 0 when memory ran out, otherwise non-zero.
int PrepareObject(RenderContext *context, ObjectNode *object, RenderNode *node, uint32_t walkFlags);
// geometry (vectors) and values (doubles) from the set-up scratch arena;
// 0 when memory fails. A count of 0 takes nothing.
int AllocNodeGeometry(RenderContext *context, RenderNode *node, int vectors, int values);
// radius := the largest distance from the first bound point to the next n - 1.
void SetNodeRadius(RenderNode *node, int n);

// Makes the three half-axes perpendicular (their lengths into `lengths`).
void OrthogonalizeAxes(V3 axes[3], double lengths[3]);
// Index 0, 1 or 2 of the smallest; the earlier wins a tie.
int MinIndex3(double a, double b, double c);
// The half-planes of a sector cut between the angles; returns the CutMode
// (1 wider than a half turn, 2 narrower, 3 a half turn).
int SlicePlanes(const V3 *axis, const V3 *u, const V3 *v, double start, double end, V3 *n1, V3 *n2);
// The plane of a chord cut (its normal toward the middle of the arc and one
// point of it); returns 4.
int ChordPlane(const V3 *centre, const V3 *axis, const V3 *u, const V3 *v, double start, double end, V3 *normal,
               V3 *point);
// Negative angles get a full turn; then end gets one when it is below start.
void NormalizeAnglePair(double *start, double *end);
// The eight corners of the box 1.002 times the half-axes; projects them as
// the node's bound points and returns the screen class stored in the node.
int EllipsoidBoundBox(RenderContext *context, RenderNode *node, const V3 *centre, const V3 *a1, const V3 *a2,
                      const V3 *a3);
// centre + u + v, then around by 2.003 u and 2.003 v.
void ParallelogramCorners(V3 *out, const V3 *centre, const V3 *u, const V3 *v);
void ParallelogramCornersScaled(V3 *out, const V3 *centre, const V3 *u, const V3 *v, double s);
// Eight points around the ellipse, 1.083 times out, so the octagon holds it.
void EllipseOctagon(V3 *out, const V3 *centre, const V3 *u, const V3 *v);
// Which end plane of a cylinder description lies farther from its origin:
// the far and near points on the line through the origin along the axis w
// (turned from near toward far), the span pairs and the unit normals (the
// far one against w, the near one along w).
void OrderCapPlanes(const CylinderDsc *dsc, V3 *farPoint, V3 *nearPoint, V3 farSpan[2], V3 nearSpan[2],
                    V3 *farNormal, V3 *nearNormal, V3 *w);
// Tolerance tests: either vector zero counts as perpendicular and as parallel.
bool VecPerpendicular(const V3 *a, const V3 *b);
bool VecParallel(const V3 *a, const V3 *b);

#endif
