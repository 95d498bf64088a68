// Reference objects evaluated at a parameter: the point of an object
// (gp_eval.cpp), its tangent frame (gp_frame.cpp) and the parameter that
// brings it nearest to a given point (gp_snap.cpp). Offsets, coordinate
// systems, ellipses, lines and meshes have rules of their own; links stand
// for their target and the levels 1 and 2 for their first child; any other
// type is asked through the class messages 121, 120 and 122, so that
// skeletons and plug-in classes can serve as paths. After a point or frame
// is found, the object's own formula may rewrite it.
//
// Curves read the parameter's first component t, meshes the first two
// (u, v). Lines and meshes take their parameter clamped into 0 ... 1, so
// that no parameter reads outside their point arrays; ellipses take any.
#ifndef VORN_ANIM_GP_EVAL_H
#define VORN_ANIM_GP_EVAL_H

#include "core/vector.h"

#include <cstdint>
#include <vector>

struct ObjectNode;
struct EllipseDsc;
struct LineDsc;
struct MeshDsc;

// The in-out record of the class messages 120, 121 and 122.
struct EvalRequest {
    V3 parameter;    // in; 122 writes the parameter it found here
    V3 result[3];    // 121: the point; 120: tangent and two perpendiculars; 122: the point
    V3 query;        // 122: the point to approach
    int32_t frameFlag;   // 1 when frameValue carries a value of the caller
    double frameValue;
};

// "IFLG" bit of a reference object: it repeats itself shifted by its own
// end-to-start offset once per whole cycle.
constexpr int32_t kGpRepeatShifted = 0x100000;

// How many links and levels an evaluation follows before it gives up: a
// link that leads back to itself fails instead of recursing without end.
constexpr int kGpReferenceDepth = 32;

// The time multiplied by 0.99999999, split per component into whole cycles
// (truncated toward zero) and the fraction left in `time`.
void GpSplitCycles(V3 *time, V3 *cycles);
// Per component fmod(x, 1), sign kept; a whole non-zero x becomes 1.
void GpWrapTime(V3 *time);
// A parameter in the units of a line's parameter array turned into the
// uniform parameter of the curve evaluators.
double GpLineParam(const double *p, int n, double t, int degree, int closed);
// The factor by which tangent frames of objects with the flag 0x200 scale
// their parameter under the frame count and motion-blur samples; 1 with a
// single frame.
double GpPathFactor();
// Into 0 ... 1.
double GpClampUnit(double t);

// The bare point rules, without formula: ellipse, line and mesh (0 when the
// mesh is not bicubic or has no points).
V3 *GpEvalEllipse(V3 *out, const EllipseDsc *e, const V3 *parameter);
V3 *GpEvalLine(V3 *out, const LineDsc *l, const V3 *parameter);
// A line description whose points can be read (none, or an array).
bool GpLineUsable(const LineDsc *l);
int GpEvalMesh(V3 *out, const MeshDsc *m, const V3 *parameter);

// Class message 120, 121 or 122 to an object without a rule here: the
// request goes to the class as a PathQuery and its answer comes back into
// the request (parameter and results); 0 when the class does not answer.
int GpAskClass(ObjectNode *object, uint32_t message, EvalRequest *request);

// The point at a parameter within one cycle; 0 after reporting 2156.
int GpEvalPoint(V3 *out, ObjectNode *object, EvalRequest *request);
// The point at a time that may run over several cycles.
int GpEvalPathPoint(V3 *out, ObjectNode *object, const V3 *time);
// The tangent frame; the request's parameter is wrapped in place first and
// may be rewritten by the formula. The vectors are not normalised.
int GpDerivFrame(Axes *frame, ObjectNode *object, EvalRequest *request);
// The parameter (and, for the types with rules here, the point) nearest to
// the target; the parameter is also an input for class message 122.
int GpSnapTo(V3 *point, V3 *parameter, ObjectNode *object, const V3 *target);

// The samples of the curve a reference stands for (an ellipse or a usable
// line, through links and levels 1 and 2), taken once for the nearest
// points of many targets; none for the other types.
struct GpCurveSamples {
    bool taken = false;
    std::vector<V3> parameters, points;
};
// GpSnapTo for one of many targets on the same unchanged reference: a curve
// is sampled into `samples` on the first call and the samples are reused.
int GpSnapToSampled(GpCurveSamples *samples, V3 *point, V3 *parameter, ObjectNode *object, const V3 *target);

#endif
