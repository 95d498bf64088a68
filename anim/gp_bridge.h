// The bridge between the methods and VNL: the 36 variables shared with
// scripts (their storage lives in the main interpreter's dictionary, the
// context keeps the addresses), the moves of values in and out of them, and
// the running of a node's formula ("SFOR") and VNL code ("SVNL").
#ifndef VORN_ANIM_GP_BRIDGE_H
#define VORN_ANIM_GP_BRIDGE_H

#include "anim/gp_context.h"
#include "core/tag_list.h"
#include "core/vector.h"

// The storage of a shared variable; null until GpDefineVariables has run.
void *GpVar(GpVariable which);

// Float variables hold one double, integer variables one cell. Stores into
// a null address are dropped and reads from one leave the value as it was,
// so nothing is touched before the variables exist.
void GpPutVector(void *a, void *b, void *c, const V3 *v);
void GpGetVector(V3 *v, void *a, void *b, void *c);
void GpPutScalar(void *address, double value);
void GpGetScalar(double *value, void *address);
void GpPutInteger(void *address, VnlCell value);
void GpGetInteger(VnlCell *value, void *address);

// The triple of variables that starts at `first` (a, i, x, t or fx).
void GpPutTriple(GpVariable first, const V3 *v);
void GpGetTriple(V3 *v, GpVariable first);

// Runs an infix formula or a VNL text in the main interpreter; 1, or 0 with
// the stop flag set.
int GpRunFormulaText(const char *text);
int GpRunVnlText(const char *text);
// Runs the formula, then the VNL code, each when given; 0 after reporting
// 2162 or 2164 for the node.
int GpRunFormula(ObjectNode *node, TagItem *formula, TagItem *vnl);
// Whether the node has a formula or VNL text, and running both (as
// GpRunFormula) from the node's own tags.
bool GpHasTexts(ObjectNode *node);
int GpRunTexts(ObjectNode *node);
// The method node's texts with t, u, v as the local time, read back.
int GpMethodFormula(ObjectNode *node, V3 *time);
// The reference object's texts after a point evaluation (x, y, z the point,
// t, u, v the parameter) and after a tangent frame (a, b, c its first
// vector); both read back.
int GpPointFormula(V3 *point, ObjectNode *reference, V3 *parameter);
int GpFrameFormula(Axes *frame, ObjectNode *reference, V3 *parameter);

#endif
