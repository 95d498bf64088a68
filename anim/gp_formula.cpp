// Moving values through the shared VNL variables and running the formula
// and VNL texts of method nodes and reference objects.
//
// A formula goes to the interpreter as a string literal for EVAL, with every
// character that could end the literal escaped: whatever the "SFOR" text
// holds, it is evaluated as a formula and never run as VNL words.
#include "anim/gp_bridge.h"

#include "anim/gp_error.h"
#include "anim/gp_helpers.h"
#include "anim/gp_walk.h"
#include "vnl/string_literal.h"

#include <string>

namespace {

GpContext *Gp() { return GpCurrent(); }

const char *TextOf(const TagItem *item)
{
    const char *text = item ? reinterpret_cast<const char *>(item->value) : nullptr;
    return text ? text : "";
}

int RunText(const std::string &text)
{
    GpContext *gp = Gp();
    if (!gp)
        return 0;
    GpNoteTreeChange();
    if (gp->interpreter && VnlInterpret(gp->interpreter, text.c_str()))
        return 1;
    gp->flags |= GP_STOP;
    return 0;
}

// Runs the object's texts around `store` and `load`, which move the values
// in and out of the variables; without texts nothing is touched.
template <typename Store, typename Load>
int RunObjectTexts(ObjectNode *node, Store store, Load load)
{
    TagItem *formula, *vnl;
    GpFormulaTags(node, &formula, &vnl);
    if (!formula && !vnl)
        return 1;
    store();
    if (!GpRunFormula(node, formula, vnl))
        return 0;
    load();
    return 1;
}

}  // namespace

void *GpVar(GpVariable which)
{
    GpContext *gp = Gp();
    return gp && which >= 0 && which < GPV_COUNT ? gp->variables[which] : nullptr;
}

void GpPutScalar(void *address, double value)
{
    if (address)
        *static_cast<double *>(address) = value;
}

void GpGetScalar(double *value, void *address)
{
    if (address)
        *value = *static_cast<double *>(address);
}

void GpPutInteger(void *address, VnlCell value)
{
    if (address)
        *static_cast<VnlCell *>(address) = value;
}

void GpGetInteger(VnlCell *value, void *address)
{
    if (address)
        *value = *static_cast<VnlCell *>(address);
}

void GpPutVector(void *a, void *b, void *c, const V3 *v)
{
    GpPutScalar(a, v->x);
    GpPutScalar(b, v->y);
    GpPutScalar(c, v->z);
}

void GpGetVector(V3 *v, void *a, void *b, void *c)
{
    GpGetScalar(&v->x, a);
    GpGetScalar(&v->y, b);
    GpGetScalar(&v->z, c);
}

void GpPutTriple(GpVariable first, const V3 *v)
{
    GpPutVector(GpVar(first), GpVar(static_cast<GpVariable>(first + 1)), GpVar(static_cast<GpVariable>(first + 2)),
                v);
}

void GpGetTriple(V3 *v, GpVariable first)
{
    GpGetVector(v, GpVar(first), GpVar(static_cast<GpVariable>(first + 1)), GpVar(static_cast<GpVariable>(first + 2)));
}

int GpRunFormulaText(const char *text)
{
    return RunText(VnlQuoteString(text ? text : "") + " EVAL DROP");
}

int GpRunVnlText(const char *text)
{
    // A copy: the text may change the tag it came from while it runs.
    return RunText(text ? text : "");
}

int GpRunFormula(ObjectNode *node, TagItem *formula, TagItem *vnl)
{
    // Both texts are copied before either runs: the first may change the
    // node's tags.
    std::string formulaText = TextOf(formula), vnlText = TextOf(vnl);
    if (formula && !GpRunFormulaText(formulaText.c_str()))
        return GpError(2162, nullptr, node, __FILE__, __LINE__);
    if (vnl && !GpRunVnlText(vnlText.c_str()))
        return GpError(2164, nullptr, node, __FILE__, __LINE__);
    return 1;
}

int GpMethodFormula(ObjectNode *node, V3 *time)
{
    V3 result = *time;
    if (!RunObjectTexts(
            node, [&] { GpPutTriple(GPV_T, time); }, [&] { GpGetTriple(&result, GPV_T); }))
        return 0;
    *time = result;
    return 1;
}

int GpPointFormula(V3 *point, ObjectNode *reference, V3 *parameter)
{
    return RunObjectTexts(
        reference,
        [&] {
            GpPutTriple(GPV_X, point);
            GpPutTriple(GPV_T, parameter);
        },
        [&] {
            GpGetTriple(point, GPV_X);
            GpGetTriple(parameter, GPV_T);
        });
}

int GpFrameFormula(Axes *frame, ObjectNode *reference, V3 *parameter)
{
    return RunObjectTexts(
        reference,
        [&] {
            GpPutTriple(GPV_A, &frame->x);
            GpPutTriple(GPV_T, parameter);
        },
        [&] {
            GpGetTriple(&frame->x, GPV_A);
            GpGetTriple(parameter, GPV_T);
        });
}

bool GpHasTexts(ObjectNode *node)
{
    TagItem *formula, *vnl;
    GpFormulaTags(node, &formula, &vnl);
    return formula || vnl;
}

int GpRunTexts(ObjectNode *node)
{
    TagItem *formula, *vnl;
    GpFormulaTags(node, &formula, &vnl);
    return GpRunFormula(node, formula, vnl);
}
