// The stream form of a skeleton (messages 8 and 9): count, a reserved word,
// mode and flags, the legacy block when the object's flag asks for it,
// then per joint its name, position, axis and doubles. Files of version 2
// and earlier hold no tension, and the maxima of the first two angles they
// hold are replaced by the full turn.
#include "model/skeleton_parts.h"

#include "core/checked_alloc.h"
#include "core/error.h"
#include "core/vector_ops.h"
#include "model/description.h"
#include "model/object_node.h"
#include "model/object_stream.h"
#include "model/project_values.h"
#include "model/skeleton_class.h"
#include "platform/vorn/vorn.h"

namespace {

constexpr const char *kModule = "clprim\\clskel";

bool OlderForm() { return g_projectValues.version <= 2; }

bool WriteJoint(FILE *f, const Joint &j)
{
    const double doubles[9] = {j.length, j.tension, j.aMin, j.aMax, j.bMin, j.bMax, j.cMin, j.cMax, j.stiffness};
    return VnWrite(j.name, sizeof j.name, f) && VnWriteV3(&j.pos, 1, f) && VnWriteV3(&j.axis, 1, f) &&
           VnWriteF64(doubles, 9, f);
}

bool ReadJoint(FILE *f, Joint *j, bool older)
{
    if (!VnReadI8(j->name, sizeof j->name, f) || !VnReadV3(&j->pos, 1, f) || !VnReadV3(&j->axis, 1, f))
        return false;
    j->name[sizeof j->name - 1] = 0;
    // The older form has no tension; the maxima of the first two angles it
    // holds are dropped for the full turn.
    double dropped;
    double *const newer[] = {&j->length, &j->tension, &j->aMin, &j->aMax, &j->bMin,
                             &j->bMax,   &j->cMin,    &j->cMax, &j->stiffness};
    double *const older8[] = {&j->length, &j->aMin, &dropped, &j->bMin, &dropped, &j->cMin, &j->cMax, &j->stiffness};
    double *const *fields = older ? older8 : newer;
    const size_t n = older ? 8 : 9;
    double d[9];
    if (!VnReadF64(d, n, f))
        return false;
    for (size_t i = 0; i < n; ++i)
        *fields[i] = d[i];
    if (older) {
        j->aMax = kFullTurn;
        j->bMax = kFullTurn;
        j->tension = 0.0;
    }
    return true;
}

}  // namespace

int SkeletonWrite(ObjectNode *node, FILE *stream)
{
    const auto *d = node && node->prim ? static_cast<const SkeletonDsc *>(node->prim->dsc) : nullptr;
    if (!d || !d->joints)
        return 0;
    const int16_t count = static_cast<int16_t>(d->count);
    const int32_t reserved = 0;
    if (!VnWriteI16(&count, 1, stream) || !VnWriteI32(&reserved, 1, stream) || !VnWriteI16(&d->mode, 1, stream) ||
        !VnWriteI16(&d->flags, 1, stream))
        return 0;
    if ((node->flag & OF_LEGACY_BLOCK) && !PrimWriteExtra(stream, node))
        return 0;
    for (int i = 0; i < d->count; ++i)
        if (!WriteJoint(stream, d->joints[i]))
            return 0;
    return 1;
}

int SkeletonRead(ObjectNode *node, FILE *stream)
{
    if (!node || !node->prim)
        return 0;
    SkeletonDsc head{};
    int32_t reserved;
    if (!VnReadI16(&head.count, 1, stream) || !VnReadI32(&reserved, 1, stream) ||
        !VnReadI16(&head.mode, 1, stream) || !VnReadI16(&head.flags, 1, stream))
        return 0;
    // A skeleton has at least a bone.
    if (head.count < 2) {
        SetErrorPos(kModule, __LINE__);
        ShowError(2064);
        return 0;
    }
    if (!PrimSkipExtra(node, stream))
        return 0;
    auto *d = static_cast<SkeletonDsc *>(CheckedAlloc(kModule, __LINE__, sizeof(SkeletonDsc), 1));
    if (!d)
        return 0;
    *d = head;
    d->joints = SkeletonNewJoints(d->count);
    bool ok = d->joints != nullptr;
    const bool older = OlderForm();
    for (int i = 0; ok && i < d->count; ++i)
        ok = ReadJoint(stream, &d->joints[i], older);
    if (!ok) {
        SkeletonFreeDsc(d);
        return 0;
    }
    SkeletonDsc *old = static_cast<SkeletonDsc *>(node->prim->dsc);
    node->prim->dsc = d;
    SkeletonFreeDsc(old);
    return 1;
}
