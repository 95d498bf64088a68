// ASPEC: sets the animation settings from the stack, in the order of their
// fields: frame count, time, base name, flags, numbered-name format, screen
// text, per-frame VNL text, frame number, samples less one, seconds per time
// range. The numbered-name format must give each frame its own name: one
// %s, then one number conversion, within its field; other texts longer than
// their fields are cut.
#include "vnl/vnl_internal.h"

#include "anim/gp_context.h"
#include "core/name_format.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

template <size_t N>
void SetText(char (&field)[N], const char *text)
{
    std::snprintf(field, N, "%s", text);
}

}  // namespace

void VnlAspecWord(VnlContext *c)
{
    double seconds = VnlPopFloat(c);
    int64_t extra = VnlPopInt(c);
    int64_t frame = VnlPopInt(c);
    VnlCell framecmd = VnlPopInt(c);
    VnlCell screen = VnlPopInt(c);
    VnlCell format = VnlPopInt(c);
    int64_t flags = VnlPopInt(c);
    VnlCell scrfilename = VnlPopInt(c);
    double time = VnlPopFloat(c);
    int64_t frames = VnlPopInt(c);
    // Every text is checked before anything changes.
    const char *framecmdText = VnlTextAt(c, framecmd);
    const char *screenText = VnlTextAt(c, screen);
    const char *formatText = VnlTextAt(c, format);
    const char *nameText = VnlTextAt(c, scrfilename);
    GpContext *gp = GpCurrent();
    if (!gp) {
        VnlError(c, 2060);
        return;
    }
    if (!framecmdText || !screenText || !formatText || !nameText) {
        VnlError(c, 2060);
        return;
    }
    // A format cut to its field, or one that leaves out the frame number,
    // would write every frame over the last.
    if (std::strlen(formatText) > sizeof gp->format - 1) {
        VnlError(c, 2288, formatText, static_cast<int>(sizeof gp->format - 1));
        return;
    }
    if (!VnNameFormatTakes(formatText, kGpNameFormatArguments)) {
        VnlError(c, 2286, formatText);
        return;
    }
    // Samples less one: 0 or less keeps meaning no motion blur.
    if (extra > kGpMaxSamples - 1) {
        VnlError(c, 2280, "samples");
        return;
    }
    gp->frames = static_cast<int32_t>(frames);
    gp->time = time;
    SetText(gp->scrfilename, nameText);
    gp->flags = static_cast<uint32_t>(flags);
    SetText(gp->format, formatText);
    SetText(gp->screen, screenText);
    SetText(gp->framecmd, framecmdText);
    gp->currentfrm = static_cast<int32_t>(frame);
    gp->samples = static_cast<int32_t>(std::max<int64_t>(extra, INT32_MIN) + 1);
    gp->seconds = seconds;
}
