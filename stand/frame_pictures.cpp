// The names of the files a frame writes, and the pictures a frame needs:
// the picture numbers of the materials (by their picture-index channel)
// and the background, environment and material pictures. Every name
// format from a project or script goes through the checked formatter.
// Before each picture the loaded-picture list is brought to what the frame
// needs: every mark cleared, each needed picture found or loaded and
// marked, and, outside an enclosing picture, the unmarked ones freed.
#include "stand/frame_pictures.h"

#include "anim/gp_context.h"
#include "core/engine_globals.h"
#include "core/saturate.h"
#include "core/name_format.h"
#include "model/class_system.h"
#include "model/material.h"
#include "model/object_tree.h"
#include "model/render_settings.h"
#include "pictures/picture.h"
#include "vnl/string_literal.h"
#include "vnl/vnl.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Formula kind: the channel's text evaluated with a, b and the result in
// i, in a short-lived interpreter with T and F.
bool FormulaIndex(VnlContext *vnl, const MaterialChannel &ch, int *number)
{
    if (!vnl)
        return false;
    VnlPushFloat(vnl, ch.b);
    VnlInterpret(vnl, "b FSTORE");
    VnlPushFloat(vnl, ch.a);
    VnlInterpret(vnl, "a FSTORE");
    std::string text = VnlQuoteString(ch.text) + " EVAL DROP i FETCH";
    if (!VnlInterpret(vnl, text.c_str()))
        return false;
    *number = static_cast<int>(VnlPopInt(vnl));
    return true;
}

// Marks the picture of that name in use, loading it into the list when it
// is not there yet; false when it cannot be loaded (reported).
bool NeedPicture(const char *name)
{
    if (Picture *picture = FindPicture(name)) {
        picture->inUse = 1;
        return true;
    }
    int code = LOAD_NORMAL;
    return LoadListedPicture(name, &code) != nullptr;
}

// The output picture name RSPEC was given when it is longer than the
// settings' field holds, which keeps only its start.
std::string g_longOutputName;

// The output picture name as it was given: the long one while the field
// still holds its start.
const char *GivenOutputName(const RenderSettings *s)
{
    const size_t kept = sizeof s->outputName - 1;
    if (g_longOutputName.size() > kept && strnlen(s->outputName, sizeof s->outputName) == kept &&
        g_longOutputName.compare(0, kept, s->outputName, kept) == 0)
        return g_longOutputName.c_str();
    return s->outputName;
}

}  // namespace

void FrameNoteOutputName(const char *given)
{
    if (given && std::strlen(given) >= sizeof RenderSettings::outputName)
        g_longOutputName = given;
    else
        g_longOutputName.clear();
}

int IsFileOutputFormat(int code)
{
    switch (code) {
    case 1: case 2: case 4: case 6: case 7: case 8: case 9: return 1;
    default: return 0;
    }
}

int FramePictureName(char *buffer, size_t size, const RenderSettings *s, int frame)
{
    const GpContext *gp = g_vorn ? g_vorn->gp : nullptr;
    const char *given = GivenOutputName(s);
    if (gp && (gp->flags & GP_NUMBERED_NAMES)) {
        char format[sizeof gp->format + 1];
        std::snprintf(format, sizeof format, "%.*s", static_cast<int>(sizeof gp->format), gp->format);
        return VnFormatName(buffer, size, format, "sd", given, frame);
    }
    return std::snprintf(buffer, size, "%s", given) < static_cast<int>(size);
}

std::string FramePictureWholeName(const RenderSettings *s, int frame)
{
    // Room for the longest name a string can give and what a format adds.
    std::string name(16384, '\0');
    FramePictureName(name.data(), name.size(), s, frame);
    name.resize(std::strlen(name.c_str()));
    return name;
}

void FrameOutputName(char *buffer, size_t size, const RenderSettings *s, int frame)
{
    if (IsFileOutputFormat(s->outputFormat)) {
        FramePictureName(buffer, size, s, frame);
        return;
    }
    const GpContext *gp = g_vorn ? g_vorn->gp : nullptr;
    const char *base = gp ? gp->scrfilename : "";
    if (gp && (gp->flags & GP_NUMBERED_NAMES)) {
        char format[sizeof gp->format + 1];
        std::snprintf(format, sizeof format, "%.*s", static_cast<int>(sizeof gp->format), gp->format);
        VnFormatName(buffer, size, format, "sd", base, frame);
    } else {
        std::snprintf(buffer, size, "%s", base);
    }
}

int FramePictureIndex(int kind, double a, double *b, int frame)
{
    int64_t n = Trunc32(a + frame);
    if (kind == 3) {
        // A count between 0 and 1 truncates to 0, like a count of 0: there
        // is nothing to go back and forth over.
        int64_t m = Trunc32(*b);
        if (m == 0)
            return static_cast<int>(n);
        int64_t r = n % m;
        return static_cast<int>((n / m) % 2 ? m - r - 1 : r);
    }
    if (*b < 1)
        *b = 1.0;
    int64_t m = Trunc32(*b);
    return static_cast<int>(n % m);
}

int LoadFramePictures(RenderSettings *s)
{
    GpContext *gp = g_vorn->gp;
    int frame = gp ? gp->currentfrm : 0;
    for (VnNode *n = g_vorn->pictures.head; n->succ; n = n->succ)
        reinterpret_cast<Picture *>(n)->inUse = 0;
    bool ok = true;
    char name[256];
    if (s->flags & RS_BACKGROUND_PICTURE) {
        VnFormatName(name, sizeof name, s->backgroundName, "d", frame);
        ok = !name[0] || NeedPicture(name);
    }
    if (ok && (s->flags & RS_ENV_MAP)) {
        VnFormatName(name, sizeof name, s->envMapName, "d", frame);
        ok = !name[0] || NeedPicture(name);
    }
    VnlContext *vnl = VnlCreate(static_cast<int>(g_vorn->dataStackCells), static_cast<int>(g_vorn->returnStackCells),
                                static_cast<int>(g_vorn->controlFlowCells),
                                static_cast<int>(g_vorn->dictionaryCells), static_cast<int>(g_vorn->stringSlots));
    if (vnl) {
        char text[128];
        std::snprintf(text, sizeof text, "VARIABLE i FVARIABLE a FVARIABLE b FVARIABLE T %f T FSTORE VARIABLE F %d F STORE",
                      gp ? gp->time : 0.0, frame);
        if (!VnlInterpret(vnl, text)) {
            VnlFree(vnl);
            vnl = nullptr;
        }
    }
    for (VnNode *n = g_vorn->materials.head; ok && n && n->succ; n = n->succ) {
        auto *m = reinterpret_cast<Material *>(n);
        if (m->node.type == CLASS_EXTMAT) {
            MaterialChannel &ch = reinterpret_cast<ExtMat *>(m)->channel[CH_IND];
            int number = m->picNumber;
            if (ch.kind == CHANNEL_FORMULA) {
                if (FormulaIndex(vnl, ch, &number))
                    m->picNumber = static_cast<int16_t>(number);
            } else {
                m->picNumber = static_cast<int16_t>(FramePictureIndex(ch.kind, ch.a, &ch.b, frame));
            }
        }
        FormatMaterialPictureName(name, m);
        bool used = m->picFlags != 0 || (m->mapFlags & 0x200);
        ObjectNode *mapping = used && name[0] ? ObjFindByMaterial(g_vorn->sceneRoot, m->name) : nullptr;
        if (mapping && (mapping->flag & OF_MAPPING))
            ok = NeedPicture(name);
    }
    if (vnl)
        VnlFree(vnl);
    if (ok && ++g_vorn->framePictureCount < 2)
        PurgePictures();
    return ok ? 1 : 0;
}

void ReleaseFramePictures()
{
    if (g_vorn->framePictureCount > 0)
        --g_vorn->framePictureCount;
}
