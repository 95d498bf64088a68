// The channels of an ExtMat at every hit (see material_channel_eval.h).
#include "ren/trace/material_channel_eval.h"

#include "core/host.h"
#include "core/saturate.h"
#include "model/material_instance.h"
#include "ren/render_context.h"
#include "ren/trace/mapping_record.h"
#include "vnl/expr_eval.h"
#include "vnl/vnl.h"

#include <algorithm>
#include <cmath>

namespace {

// Runs a formula or VNL channel with its parameters in a and b; false when
// it failed (the picture is stopped) or did not run because the picture
// already stops.
bool RunText(RenderContext *context, const InstanceChannel &channel)
{
    // Leaving before the parameters are stored keeps the shader variables untouched, so callers go
    // on with the values already there.
    if (RenderAbortSet())
        return false;
    *context->varA = channel.a;
    *context->varB = channel.b;
    int ok = 0;
    if (channel.kind == CHANNEL_FORMULA) {
        // The expression's own value is dropped; callers look only at the shader variables
        // afterwards.
        double unused = 0.0;
        ok = ExprEvaluate(&context->formulas, channel.text, &unused);
    } else {
        // A VNL channel in a render with no interpreter counts as failed and so stops the picture
        // below.
        ok = context->shader ? VnlInterpret(context->shader, channel.text) : 0;
    }
    if (!ok)
        SetRenderAbort(context);
    return ok != 0;
}

bool IsText(int16_t kind) { return kind == CHANNEL_FORMULA || kind == CHANNEL_VNL; }

// x scaled by a reciprocal extent; 0 where the extent is 0.
double Relative(double x, double inverse) { return std::isfinite(inverse) ? x * inverse : 0.0; }

}  // namespace

void LoadShaderProperties(RenderContext *context, const MaterialInstance *instance)
{
    // The factor 100/255 turns a stored byte range into percent, so 255 gives 100. The square
    // roots undo a squared storage scale: a specularBrightness of 0.25 gives 0.5 * 2 = 1.
    const SurfaceProperties &p = instance->props;
    *context->varBr = p.bright * 0.39215686274509803;
    *context->varTr = p.clear * 0.39215686274509803;
    *context->varTu = std::sqrt(p.turbulence) * 20.0;
    *context->varTs = p.tbsaFactor * 25.0;
    *context->varSp = std::sqrt(p.specular) * 3.3333333333333335;
    *context->varSb = std::sqrt(p.specularBrightness) * 2.0;
    *context->varRi = std::sqrt(p.refraction) * 100.0;
    *context->varGs = p.roughness;
    *context->varGb = p.dither;
    // The root is taken of the magnitude and the sign put back afterwards, since a negative scale
    // has no real root: -0.25 gives 0.5 * 200 = 100, stored as -100.
    const double bump = std::sqrt(std::fabs(instance->bumpScale)) * 200.0;
    *context->varBh = instance->bumpScale < 0.0 ? -bump : bump;
    *context->varS = instance->coverage * 100 / 256;
}

void ClampShaderRgb(RenderContext *context)
{
    // Needed before the colour is stored as bytes: the 0xff mask there would turn 300 into 44
    // instead of 255.
    for (intptr_t *v : {context->varRed, context->varGreen, context->varBlue})
        *v = std::clamp<intptr_t>(*v, 0, 255);
}

void EvalCoordinateChannel(ExtMatInstance *instance)
{
    RenderContext *context = instance->base.context;
    const InstanceChannel &ch = instance->channel[IN_COORDINATES];
    if (IsText(ch.kind))
        RunText(context, ch);
    else if (ch.kind == CHANNEL_BUILTIN && ch.function)
        ch.function(context, ch.a, ch.b);
    // This comes after the channel because the channel may have changed x, y and z. With an
    // inverse scale of 0.02, x = 25 gives 0.5; without an active mapping all three are 0.
    if (instance->base.props.evalFlags & EVAL_RELATIVE) {
        const auto *m = static_cast<const MappingRecord *>(context->activeMapping);
        *context->varRelx = m ? Relative(*context->varX, m->invXScale) : 0.0;
        *context->varRely = m ? Relative(*context->varY, m->invYScale) : 0.0;
        *context->varRelz = m ? Relative(*context->varZ, m->invExtent) : 0.0;
    }
}

int32_t EvalMaterialChannels(ExtMatInstance *instance)
{
    MaterialInstance &base = instance->base;
    RenderContext *context = base.context;
    const InstanceChannel &coverage = instance->channel[IN_COVERAGE];
    // Stands when there is no coverage channel or its text fails.
    int32_t result = base.coverage;
    if (IsText(coverage.kind)) {
        LoadShaderProperties(context, &base);
        if (RunText(context, coverage)) {
            // Percent back to the 256 scale: s = 100 gives 256, s = 50 gives 128.
            result = Trunc32(*context->varS * 2.56);
            SetSurfaceProperties(&base, *context->varBr, *context->varTr, *context->varSp, *context->varSb,
                                 *context->varTu, *context->varTs, *context->varGb, *context->varGs,
                                 *context->varRi, *context->varBh);
        }
    } else if (coverage.kind == CHANNEL_BUILTIN && coverage.function) {
        // A built-in returns a factor on the instance's coverage: 0.5 on 256 gives 128.
        result = Trunc32(coverage.function(context, coverage.a, coverage.b) * base.coverage);
    }
    // Only exactly 0 ends here; a negative coverage still runs bump and colour.
    if (result == 0)
        return 0;

    const InstanceChannel &bump = instance->channel[IN_BUMP];
    if (IsText(bump.kind))
        RunText(context, bump);
    else if (bump.kind == CHANNEL_BUILTIN && bump.function)
        bump.function(context, bump.a, bump.b);

    const InstanceChannel &colour = instance->channel[IN_COLOUR];
    if (colour.kind != CHANNEL_NONE && base.colours) {
        // The first colour alone feeds the channel, which runs once per call.
        uint8_t *first = base.colours->colour[0];
        *context->varRed = first[0];
        *context->varGreen = first[1];
        *context->varBlue = first[2];
        if (IsText(colour.kind)) {
            RunText(context, colour);
            ClampShaderRgb(context);
        } else if (colour.kind == CHANNEL_BUILTIN && colour.function) {
            colour.function(context, colour.a, colour.b);
        }
        // Every entry receives the same result, so differences between the entries are lost once a
        // colour channel is present.
        for (auto &c : base.colours->colour) {
            c[0] = static_cast<uint8_t>(*context->varRed & 0xff);
            c[1] = static_cast<uint8_t>(*context->varGreen & 0xff);
            c[2] = static_cast<uint8_t>(*context->varBlue & 0xff);
        }
    }
    return result;
}
