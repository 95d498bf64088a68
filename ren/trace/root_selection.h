// Root selection for the curved surfaces: every quadric leads to
// A t^2 - 2 B t + K = 0, whose discriminant B^2 - A K the intersection has
// put into the scratch hit. These functions take the roots in order along
// the ray, test each against the best distance (and, unless NoMin, the
// primary minimum distance) and the acceptance slot, and answer 0 (no new
// best hit), 1 (the nearer root) or 2 (the farther one), the candidate's
// distance in the scratch hit.
#ifndef VORN_REN_TRACE_ROOT_SELECTION_H
#define VORN_REN_TRACE_ROOT_SELECTION_H

struct RenderContext;
struct RenderRecord;

// A > 0; a rejected nearer root is followed by the farther one only when
// the record asks for both roots.
int QuadricRootsScaled(RenderContext *context, RenderRecord *record, double A, double B);
// A of either sign (the roots change places when A is not positive); a
// rejected nearer root is always followed by the farther one.
int QuadricRootsSigned(RenderContext *context, RenderRecord *record, double A, double B);
int QuadricRootsScaledNoMin(RenderContext *context, RenderRecord *record, double A, double B);
int QuadricRootsSignedNoMin(RenderContext *context, RenderRecord *record, double A, double B);
// A = 1.
int QuadricRoots(RenderContext *context, RenderRecord *record, double B);
int QuadricRootsNoMin(RenderContext *context, RenderRecord *record, double B);
// A = 1; the farther root is always tried after a rejected nearer one.
int QuadricRootsNear(RenderContext *context, RenderRecord *record, double B);

#endif
