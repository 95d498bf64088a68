// InterlaceFields (see field_interlacer.h). Only frames rendered as fields
// (interlace flag, odd frame number, a picture-file format) have anything
// to merge; every other picture passes with 1.
#include "pictures/field_interlacer.h"

#include "core/host.h"
#include "model/render_settings.h"

namespace {

bool HasFieldsToMerge(const RenderSettings *s)
{
    return (s->flags & RS_INTERLACE) && (s->frame & 1) && IsFileOutputFormat(s->outputFormat);
}

}  // namespace

int InterlaceFields(RenderSettings *settings)
{
    if (!settings || !HasFieldsToMerge(settings))
        return 1;
    // Merging needs the two field pictures loaded, and the picture loader
    // is not part of the engine yet: the fields cannot be read.
    return 0;
}
