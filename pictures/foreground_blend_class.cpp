// Class "Foregr. blend" (id 171): lays the render's foreground layer over
// every finished row just before the rows reach the file writer. A layer
// pixel's alpha weighs the row's colour against the layer's: 255 keeps the
// row, 0 shows the layer. The render set-up splices it in front of the
// writer; it takes the layer from the RenderContext at open.
#include "pictures/output_classes.h"

#include "core/class_calls.h"
#include "model/class_system.h"
#include "pictures/post_processor.h"
#include "ren/render_context.h"

namespace {

struct ForegroundBlend {
    PostProcessor base;
    ForegroundBuffer foreground;
};

// Takes the layer of the context given with the open. Preview rows are
// grey values, not pixels: those chains leave the layer unused.
void TakeLayer(ForegroundBlend *self, intptr_t argument)
{
    self->foreground = ForegroundBuffer{nullptr, 0, 0};
    uintptr_t context = 0;
    if (!argument || !TagVal(reinterpret_cast<const ArgTag *>(argument), RO_CONTEXT, &context) || !context)
        return;
    const auto *render = reinterpret_cast<const RenderContext *>(context);
    if (!render->foreground || (render->mainGeometry.content & RO_CONTENT_PREVIEW))
        return;
    self->foreground = *render->foreground;
}

uint8_t Blend(uint8_t layer, uint8_t pixel, uint32_t alpha)
{
    return static_cast<uint8_t>((layer * (255u - alpha) + pixel * alpha) / 255u);
}

}  // namespace

// Blends row y of the layer into the row (width of the layer).
void ForegroundBlendRow(const ForegroundBuffer &layer, int32_t y, RenOutPixel *row)
{
    if (!layer.pixels || !row || y < 0 || y >= layer.height)
        return;
    const auto *f = reinterpret_cast<const uint8_t *>(layer.pixels + static_cast<size_t>(y) * layer.width);
    for (int32_t i = 0; i < layer.width; ++i, f += 4) {
        const uint32_t alpha = f[3];
        row[i].red = Blend(f[0], row[i].red, alpha);
        row[i].green = Blend(f[1], row[i].green, alpha);
        row[i].blue = Blend(f[2], row[i].blue, alpha);
    }
}

namespace {

intptr_t ForegroundBlendDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    auto *self = static_cast<ForegroundBlend *>(object);
    switch (message) {
    case RO_OPEN:
        TakeLayer(self, argument);
        return VnInherit(cls, object, message, argument);
    case RO_LINE: {
        uintptr_t row = 0, pixels = 0;
        const auto *tags = reinterpret_cast<const ArgTag *>(argument);
        if (tags && TagVal(tags, RO_ROW, &row) && TagVal(tags, RO_PIXELS, &pixels))
            ForegroundBlendRow(self->foreground, static_cast<int32_t>(row), reinterpret_cast<RenOutPixel *>(pixels));
        return VnInherit(cls, object, message, argument);
    }
    case RO_CLOSE:
        self->foreground = ForegroundBuffer{nullptr, 0, 0};
        return VnInherit(cls, object, message, argument);
    default:
        return VnInherit(cls, object, message, argument);
    }
}

}  // namespace

int RegisterForegroundBlendClass()
{
    return ClCreateTags(CLASS_POSTPROCESSOR, CLTAG_DISPATCHER, &ForegroundBlendDispatch, CLTAG_NAME,
                        "Foregr. blend", CLTAG_ID, CLASS_FOREGROUND_BLEND, CLTAG_SIZE, sizeof(ForegroundBlend),
                        0) != nullptr;
}
