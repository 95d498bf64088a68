// The light slots of a shaded picture, chosen by the render mode at the
// start of every frame: the view light of the simple modes, whose back
// sums stay fixed for the whole picture, or the lights of the scene with
// the light a medium scatters.
#include "ren/trace/shade_callbacks.h"

#include "ren/render_context.h"
#include "ren/trace/light_shading.h"

int SetShadeCallbacks(RenderContext *context)
{
    const int16_t mode = context->settings.renderMode;
    if (mode == RENDER_SHADED_SIMPLE || mode == RENDER_SHADED) {
        context->lightShade = ShadeViewLight;
        for (int c = 0; c < 3; ++c) {
            context->backDiffuse.c[c] = context->settings.ambientColour[c];
            context->backSpecular.c[c] = 0;
        }
        return 1;
    }
    context->lightShade = ShadeLights;
    context->mediumLight = ShadeSpecularLights;
    return 1;
}
