// The channel set-up of an ExtMat at message 501. The instance takes a copy
// of the four channels that take part in a render ("sco", "map", "bmp",
// "col"; "ind" chooses the picture frame and stays with the material) and
// the evaluation flags that tell the layer code what the channels deliver.
// A material without channels keeps its channel flag off and shades as a
// plain material. The material itself is never changed.
#include "model/material_channels.h"

#include "core/host.h"
#include "model/material.h"
#include "model/material_instance.h"
#include "ren/render_context.h"
#include "ren/trace/channel_builtins.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace {

// The material slot of each of the instance's channels.
constexpr int kSlotOf[IN_CHANNELS] = {CH_SCO, CH_MAP, CH_BMP, CH_COL};

bool AnyOf(int16_t kind, std::initializer_list<int16_t> kinds)
{
    for (int16_t k : kinds)
        if (kind == k)
            return true;
    return false;
}

void CopyChannel(InstanceChannel *to, const MaterialChannel *from)
{
    to->kind = from->kind;
    to->a = from->a;
    to->b = from->b;
    std::memcpy(to->text, from->text, sizeof to->text);
    to->text[sizeof to->text - 1] = '\0';
    to->function = nullptr;
}

}  // namespace

ExtMatInstance *SetupMaterialChannels(const ExtMat *material, ExtMatInstance *instance)
{
    if (!material || !instance)
        return instance;
    const MaterialChannel *slot = material->channel;
    uint16_t flags = 0;
    // Relative coordinates, from the kinds as the material holds them.
    if (AnyOf(slot[CH_SCO].kind, {1, 2, 8}) || AnyOf(slot[CH_BMP].kind, {1, 2, 5}) ||
        AnyOf(slot[CH_COL].kind, {1, 2, 5, 6, 7}))
        flags |= EVAL_RELATIVE;
    for (int i = 0; i < IN_CHANNELS; ++i)
        CopyChannel(&instance->channel[i], &slot[kSlotOf[i]]);
    // Built-in numbers become native functions with prepared parameters.
    SelectCoverageFunction(instance);
    SelectCoordinateFunction(instance);
    SelectBumpFunction(instance);
    SelectColourFunction(instance);
    const InstanceChannel *in = instance->channel;
    const RenderContext *context = instance->base.context;
    const int16_t coverage = in[IN_COVERAGE].kind;
    // Properties that a coverage formula or text may change, in the mode
    // that shades with them, are copied out at every evaluation; a native
    // coverage function changes none.
    if (coverage != CHANNEL_NONE && coverage != CHANNEL_BUILTIN && context &&
        context->settings.renderMode == RENDER_LIGHTS_SHADOWS)
        flags |= EVAL_COPY_PROPS;
    if (in[IN_BUMP].kind != CHANNEL_NONE)
        flags |= EVAL_BUMP;
    if (in[IN_COLOUR].kind != CHANNEL_NONE)
        flags |= EVAL_COLOURS;
    if (coverage != CHANNEL_NONE || in[IN_COORDINATES].kind != CHANNEL_NONE || in[IN_BUMP].kind != CHANNEL_NONE ||
        in[IN_COLOUR].kind != CHANNEL_NONE)
        flags |= EVAL_RUN_CHANNELS;
    instance->base.props.evalFlags |= flags;
    // The words the material's VNL file defines are there for its channels;
    // a file that does not load has been reported and the set-up goes on.
    if (material->base.text[0] && context && context->shader)
        LoadMaterialVnlFile(context->shader, &material->base);
    return instance;
}
