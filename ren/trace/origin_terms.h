// Surface terms of a ray that starts at an arbitrary point O instead of the
// eye: rays from a point and shadow rays from a light sample. With
// v = M - O (M the record's centre, the apex for cones) every quadric kind
// becomes A t^2 - 2 B t + K = 0 along the unit direction D. The terms that
// depend only on the record and O (the "origin terms": for a light sample
// they are kept in its light items) are split from those that need D, so
// that one set of per-kind formulas serves every caller.
#ifndef VORN_REN_TRACE_ORIGIN_TERMS_H
#define VORN_REN_TRACE_ORIGIN_TERMS_H

#include "core/vector.h"

struct RenderContext;
struct RenderRecord;

// How a quadric kind takes its roots: A > 0 for every direction, or A of
// either sign (the roots change places when A is negative, and a direction
// with A = 0 meets the surface at most once and counts as a miss).
enum class RootRule { NotQuadric, Positive, Signed };

// The most origin terms of any kind.
constexpr int kMaxOriginTerms = 4;

// The rule of the kind (planes, spheres, patches and triangle sets: none).
RootRule QuadricRootRule(int kind);
bool IsFlatKind(int kind);

// The origin terms of the record for v = M - O, the last one being K, the
// surface function at O; answers how many were written (0 for patches and
// triangle sets). Spheres: K = |v|^2 - r^2; planes and smooth triangles:
// N.v; quadrics:
//   cylinders 130-136     K, v.A
//   elliptic cylinder     wU vU, wV vV, K
//   cones 150-156         k vA, K
//   elliptic cone         kU vU, kV vV, kW vW, K
//   hyperboloids 170-176, spheroids 190-196     k vA, K
//   general hyperboloid   aU vU, -aV vV, aW vW, K
//   ellipsoid             aU vU, aV vV, aW vW, K
int OriginTerms(const RenderRecord *record, const V3 &v, double *terms);
// How many origin terms OriginTerms writes for the kind.
int OriginTermCount(int kind);

// The leading coefficient A of a quadric record for the unit direction D;
// the direction's projections on the record's axes go into proj (the
// circular kinds fill only the first).
double QuadricLeading(const RenderRecord *record, const V3 &D, double proj[3]);
// B from the origin terms, the projections and v.D.
double QuadricMiddle(const RenderRecord *record, double vD, const double proj[3], const double *terms);
// K: the last of the kind's origin terms.
double QuadricConstant(const RenderRecord *record, const double *terms);

// A record of a motion-blurred level belongs only to the sub-sample of its
// copy number.
bool RecordInOtherSubSample(const RenderContext *context, const RenderRecord *record);

#endif
