// Mapping records and mapping coordinates. A record is built once per
// material-mapping object and render from the object's shape in render
// space: its origin, two axes and normal, and the scales that turn the
// mapping quantities (lengths along the edges, angles around an axis or
// from a pole, heights) into picture units, so that across the mapped
// extent x runs over the picture width times the horizontal repeat count
// and y over the height times the vertical one. At a hit the coordinates
// land in the shader variables, where the material's evaluation reads them.
#include "ren/trace/mapping_record.h"

#include "core/lookup_tables.h"
#include "core/tag_list.h"
#include "core/vector_ops.h"
#include "model/description.h"
#include "model/material_instance.h"
#include "model/object_node.h"
#include "ren/render_context.h"
#include "ren/render_node.h"
#include "ren/render_record.h"
#include "ren/setup/prepare_objects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr uint32_t kTagSmat = TagId("SMAT");

constexpr double kQuarterTurn = 1.570796327;

struct CellAndRecord {
    LayerCell cell;
    MappingRecord record;
};

double Inverse(double s) { return s != 0.0 ? 1.0 / s : std::numeric_limits<double>::infinity(); }

V3 Minus(const V3 &a, const V3 &b) { return V3{a.x - b.x, a.y - b.y, a.z - b.z}; }

V3 Combine(double s, const V3 &a, double t, const V3 &b)
{
    return V3{s * a.x + t * b.x, s * a.y + t * b.y, s * a.z + t * b.z};
}

// The picture-unit extents of the instance: width and height times the
// repeat counts (a count of 0 or less counts once).
struct PictureSpan {
    double across, down;
};

PictureSpan SpanOf(const MaterialInstance *instance)
{
    const int w = instance->width > 0 ? instance->width : 1;
    const int h = instance->height > 0 ? instance->height : 1;
    const int ru = std::max(1, std::abs(static_cast<int>(instance->repeatU)));
    const int rv = std::max(1, std::abs(static_cast<int>(instance->repeatV)));
    return PictureSpan{static_cast<double>(ru) * w, static_cast<double>(rv) * h};
}

// The object's angle range: start, end and span, the whole turn unless the
// object is cut to its angles.
struct AngleRange {
    double start, end, span;
    bool cut;
};

AngleRange RangeOf(const ObjectNode *object, double start, double end)
{
    if (!(object->flag & OF_SECTOR))
        return AngleRange{0.0, kFullTurn, kFullTurn, false};
    NormalizeAnglePair(&start, &end);
    return AngleRange{start, end, end - start, true};
}

// The u axis and the v axis around `normal` from two semi-axes: u along
// the start angle (a1 without a cut), v perpendicular to u in the plane and
// facing a quarter turn further on.
void AxesAround(MappingRecord *m, const V3 &a1, const V3 &a2, const AngleRange &range)
{
    V3 reference = a2;
    m->uAxis = a1;
    if (range.cut) {
        m->uAxis = Combine(std::cos(range.start), a1, std::sin(range.start), a2);
        reference = Combine(std::cos(range.start + kQuarterTurn), a1, std::sin(range.start + kQuarterTurn), a2);
    }
    VecNormalizeKeepZero(&m->uAxis);
    VecCross(&m->vAxis, &m->normal, &m->uAxis);
    VecFaceForward(&m->vAxis, &reference);
}

// The scale for `span` picture units over `quantity`; a degenerate shape
// (zero quantity) leaves the scale 0.
double ScaleOver(double units, double quantity) { return quantity != 0.0 ? units / quantity : 0.0; }

void BuildPlanar(MappingRecord *m, const RectangleDsc *d, const PictureSpan &p)
{
    m->origin = d->pt[0];
    V3 u = Minus(d->pt[1], d->pt[0]);
    V3 v = Minus(d->pt[2], d->pt[0]);
    const double l1 = VecNormalizeKeepZero(&u);
    const double l2 = VecNormalizeKeepZero(&v);
    m->extent = std::min(l1, l2);
    const double c = VecDot(&u, &v);
    m->uAxis = Combine(1.0, u, -c, v);
    m->vAxis = Combine(1.0, v, -c, u);
    VecNormalizeKeepZero(&m->uAxis);
    VecNormalizeKeepZero(&m->vAxis);
    m->xScale = p.across;
    m->yScale = p.down;
    // Along the second edge the u axis is constant (it is perpendicular to
    // it); along the first it grows by s per unit, s the sine between the edges.
    const double s = std::sqrt(std::max(0.0, 1.0 - c * c));
    if (l1 * s != 0.0)
        VecScaleBy(&m->uAxis, m->xScale / (l1 * s));
    if (l2 * s != 0.0)
        VecScaleBy(&m->vAxis, m->yScale / (l2 * s));
    VecCross(&m->normal, &m->uAxis, &m->vAxis);
    VecNormalizeKeepZero(&m->normal);
    VecFaceForward(&m->normal, &d->pt[3]);
}

void BuildDisc(MappingRecord *m, const ObjectNode *object, const EllipseDsc *d, const PictureSpan &p)
{
    const AngleRange range = RangeOf(object, d->angle0, d->angle1);
    m->origin = d->centre;
    VecCross(&m->normal, &d->axis1, &d->axis2);
    VecNormalizeKeepZero(&m->normal);
    VecFaceForward(&m->normal, &d->axis3);
    AxesAround(m, d->axis1, d->axis2, range);
    m->xScale = ScaleOver(p.across, range.span);
    m->extent = (VecLength(&d->axis1) + VecLength(&d->axis2)) / 2.0;
    m->yScale = ScaleOver(p.down, m->extent);
}

void BuildCylindrical(MappingRecord *m, const ObjectNode *object, const CylinderDsc *d, const PictureSpan &p)
{
    const AngleRange range = RangeOf(object, d->angle0, d->angle1);
    m->origin = d->origin;
    m->normal = d->axis;
    VecNormalizeKeepZero(&m->normal);
    AxesAround(m, d->axis1, d->axis2, range);
    m->extent = (VecLength(&d->axis1) + VecLength(&d->axis2)) / 2.0;
    m->xScale = ScaleOver(p.across, range.span);
    // The origin sits at the base's level, so that y counts from the base.
    const V3 toBase = Minus(d->end0, m->origin);
    const double along = VecDot(&toBase, &m->normal);
    m->origin = Combine(1.0, m->origin, along, m->normal);
    const V3 height = Minus(d->end1, d->end0);
    double h = VecDot(&m->normal, &height);
    if (h < 0.0) {
        h = -h;
        VecNegate(&m->normal);
    }
    m->yScale = ScaleOver(p.down, h);
}

// The angle of an ellipsoid segment's cut at height h along the pole; a cut
// through the centre keeps `fallback`.
double CutAngle(double h, double m, double a3, double fallback)
{
    if (h == 0.0)
        return fallback;
    double q = 1.0 / (h * h);
    if (a3 != 0.0)
        q -= 1.0 / (a3 * a3);
    return kQuarterTurn - std::atan2(m * std::sqrt(std::max(0.0, q)), 1.0);
}

void BuildSpherical(MappingRecord *m, const ObjectNode *object, const PictureSpan &p)
{
    const bool segment = object->type == TypeId(ObjectType::EllipsoidSegment);
    const V3 *centre, *a1, *a2, *a3;
    double start, end;
    const CylinderDsc *seg = nullptr;
    if (segment) {
        seg = static_cast<const CylinderDsc *>(object->prim->dsc);
        centre = &seg->origin, a1 = &seg->axis1, a2 = &seg->axis2, a3 = &seg->axis;
        start = seg->angle0, end = seg->angle1;
    } else {
        const auto *d = static_cast<const EllipsoidDsc *>(object->prim->dsc);
        centre = &d->centre, a1 = &d->axis1, a2 = &d->axis2, a3 = &d->axis3;
        start = d->angle0, end = d->angle1;
    }
    const AngleRange range = RangeOf(object, start, end);
    const double l3 = VecLength(a3);
    m->extent = (VecLength(a1) + VecLength(a2) + l3) / 3.0;
    m->origin = *centre;
    VecCross(&m->normal, a1, a2);
    VecNormalizeKeepZero(&m->normal);
    VecFaceForward(&m->normal, a3);
    AxesAround(m, *a1, *a2, range);
    m->xScale = ScaleOver(p.across, range.span);
    if (!segment) {
        m->yScale = p.down / kHalfTurn;
        return;
    }
    const double widest = std::max(VecLength(a1), VecLength(a2));
    const V3 cut1 = Minus(seg->end0, m->origin), cut2 = Minus(seg->end1, m->origin);
    const double r1 = CutAngle(VecDot(&cut1, &m->normal), widest, l3, range.start);
    const double r2 = CutAngle(VecDot(&cut2, &m->normal), widest, l3, range.span);
    m->yScale = ScaleOver(p.down, std::max(r1, r2));
}

void BuildPlain(MappingRecord *m, const PictureSpan &p)
{
    m->origin = V3{0, 0, 0};
    m->xScale = p.across;
    m->yScale = p.down;
    m->uAxis = V3{m->xScale, 0, 0};
    m->vAxis = V3{0, m->yScale, 0};
    m->normal = V3{0, 0, 1};
    m->extent = 1.0;
}

// The angle of unit w around the record's normal, from the u axis toward
// the v axis, in 0 to a full turn.
double AngleAround(const MappingRecord *m, const V3 &w)
{
    double a = std::fabs(TableAcos(VecDot(&m->uAxis, &w)));
    if (VecDot(&m->vAxis, &w) < 0.0)
        a = kFullTurn - a;
    return a;
}

}  // namespace

LayerCell *CreateMappingRecord(RenderContext *context, ObjectNode *object, bool *noMemory)
{
    if (noMemory)
        *noMemory = false;
    char name[256] = "";
    if (!context || !object || !TagGet(object->tags, kTagSmat, name, 0))
        return nullptr;
    VnList *instances = &context->materialInstances;
    auto *instance = instances->head ? reinterpret_cast<MaterialInstance *>(VnFindName(instances, name)) : nullptr;
    if (!instance)
        return nullptr;
    auto *block = PoolNew<CellAndRecord>(context, &context->mainPool);
    if (!block) {
        if (noMemory)
            *noMemory = true;
        return nullptr;
    }
    block->cell.mapping = &block->record;
    MappingRecord *m = &block->record;
    m->instance = instance;
    if (!(instance->props.evalFlags & EVAL_RUN_CHANNELS))
        return &block->cell;

    const PictureSpan span = SpanOf(instance);
    const void *dsc = object->prim ? object->prim->dsc : nullptr;
    switch (TypeOf(object)) {
    case ObjectType::Rectangle:
        m->kind = MAP_PLANAR;
        break;
    case ObjectType::Ellipse:
        m->kind = MAP_DISC;
        break;
    case ObjectType::Cylinder:
        m->kind = MAP_CYLINDRICAL;
        break;
    case ObjectType::Ellipsoid:
    case ObjectType::EllipsoidSegment:
        m->kind = MAP_SPHERICAL;
        break;
    default:
        m->kind = MAP_PLAIN;
        break;
    }
    // A shape without its description cannot place the mapping: it maps
    // by the plain coordinates.
    if (m->kind != MAP_PLAIN && !dsc)
        m->kind = MAP_PLAIN;
    switch (m->kind) {
    case MAP_PLANAR:
        BuildPlanar(m, static_cast<const RectangleDsc *>(dsc), span);
        break;
    case MAP_DISC:
        BuildDisc(m, object, static_cast<const EllipseDsc *>(dsc), span);
        break;
    case MAP_CYLINDRICAL:
        BuildCylindrical(m, object, static_cast<const CylinderDsc *>(dsc), span);
        break;
    case MAP_SPHERICAL:
        BuildSpherical(m, object, span);
        break;
    default:
        BuildPlain(m, span);
        break;
    }
    m->invXScale = Inverse(m->xScale);
    m->invYScale = Inverse(m->yScale);
    m->invExtent = Inverse(m->extent);
    return &block->cell;
}

void MapHit(RenderContext *context, RenderRecord *hit, MappingRecord *record)
{
    const V3 v = Minus(context->bestHit->point, record->origin);
    *context->varR = VecLength(&v);
    *context->varSz = record->extent;
    *context->varT = record->time;
    if (hit && hit->kind == RK_PATCH && (record->instance->props.materialFlags & MATF_PATCH_PARAMETERS))
        MapPatchParameters(context, hit, record->instance);
    else
        MapCoordinates(context, record, &v);
    *context->varBx = 0.0;
    *context->varBy = 0.0;
}

void MapCoordinates(RenderContext *context, MappingRecord *m, const V3 *offset)
{
    const V3 &v = *offset;
    const double f = context->footprint;
    const bool footprint = m->instance && (m->instance->props.evalFlags & EVAL_PYRAMID);
    double relative = f;
    switch (m->kind) {
    case MAP_PLANAR:
        context->bumpTangentU = m->uAxis;
        context->bumpTangentV = m->vAxis;
        *context->varX = VecDot(&m->uAxis, &v);
        *context->varY = VecDot(&m->vAxis, &v);
        *context->varZ = VecDot(&m->normal, &v);
        relative = f / (m->extent + 0.0001);
        break;
    case MAP_CYLINDRICAL: {
        const double h = VecDot(&m->normal, &v);
        *context->varY = h * m->yScale;
        V3 w = Combine(1.0, v, -h, m->normal);
        const double z = VecNormalizeKeepZero(&w);
        *context->varZ = z;
        *context->varX = AngleAround(m, w) * m->xScale;
        VecCross(&context->bumpTangentU, &w, &m->normal);
        context->bumpTangentV = m->normal;
        relative = f / (z * kFullTurn + 0.0001);
        break;
    }
    case MAP_SPHERICAL: {
        const double r = VecLength(&v);
        const V3 n = r != 0.0 ? V3{v.x / r, v.y / r, v.z / r} : V3{1, 0, 0};
        const double c = VecDot(&m->normal, &n);
        *context->varY = std::fabs(TableAcos(c)) * m->yScale;
        V3 w = Combine(1.0, n, -c, m->normal);
        const double z = VecNormalizeKeepZero(&w);
        *context->varZ = z;
        *context->varX = AngleAround(m, w) * m->xScale;
        VecCross(&context->bumpTangentU, &w, &m->normal);
        VecCross(&context->bumpTangentV, &context->bumpTangentU, &n);
        const double b = std::min(2.0 * z, r);
        relative = f / (b * kHalfTurn + 0.0001);
        break;
    }
    case MAP_DISC: {
        const double z = VecDot(&m->normal, &v);
        *context->varZ = z;
        V3 radial = Combine(1.0, v, -z, m->normal);
        const double y = VecNormalizeKeepZero(&radial) * m->yScale;
        *context->varY = y;
        context->bumpTangentV = radial;
        VecCross(&context->bumpTangentU, &radial, &m->normal);
        *context->varX = AngleAround(m, radial) * m->xScale;
        const double b = std::min(y * kHalfTurn, m->extent);
        relative = f / (b * 2.0 + 0.0001);
        break;
    }
    case MAP_PLAIN:
        context->bumpTangentU = m->uAxis;
        context->bumpTangentV = m->vAxis;
        *context->varX = v.x;
        *context->varY = v.y;
        *context->varZ = v.z;
        break;
    default:
        return;
    }
    if (footprint)
        context->relativeFootprint = relative;
}

void MapPatchParameters(RenderContext *context, RenderRecord *patch, MaterialInstance *instance)
{
    const auto *p = static_cast<const PatchRecord *>(patch);
    const HitRecord *hit = context->bestHit;
    context->bumpTangentU = hit->tangentU;
    context->bumpTangentV = hit->tangentV;
    VecNormalizeKeepZero(&context->bumpTangentU);
    VecNormalizeKeepZero(&context->bumpTangentV);
    *context->varX = (hit->u * p->stepU - instance->offsetU + p->startU) * instance->scaleU;
    *context->varY = (hit->v * p->stepV - instance->offsetV + p->startV) * instance->scaleV;
    *context->varZ = 0.0;
    if ((instance->props.evalFlags & EVAL_PYRAMID) && p->boundRadius > 0.0)
        context->relativeFootprint = (p->stepU + p->stepV) / (4.0 * p->boundRadius) * context->footprint;
}
