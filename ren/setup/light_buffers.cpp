// Light buffers of a render: light items, near and far lists, sector maps
// and their group hierarchy per light sample, within the memory budget; or,
// when the budget is too small for maps or the casters too many for their
// cells, one sphere tree over the casters.
// Rows of a map run in longitude around the frame's x toward y (row
// sectorHalf at longitude 0), columns in elevation toward z (column 16 at 0).
#include "ren/setup/light_buffers.h"

#include "core/host.h"
#include "core/lookup_tables.h"
#include "core/vector_ops.h"
#include "model/geom/geometry.h"
#include "model/object_node.h"
#include "model/render_settings.h"
#include "ren/light_record.h"
#include "ren/render_abort.h"
#include "ren/render_context.h"
#include "ren/render_memory.h"
#include "ren/render_node.h"
#include "ren/render_record.h"
#include "ren/setup/coverage_mask.h"
#include "ren/setup/item_lists.h"
#include "ren/trace/shadow_tests.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

bool CastsShadow(const RenderRecord *r)
{
    return !(r->owner && r->owner->attr && (r->owner->attr->flags & OF_NO_SHADOW_TEST));
}

bool ShadowTested(const LightRecord *l) { return l->shadow != SHADOW_NEVER; }

// Integer part minus 1 for every negative value, whole or not.
// Cells far outside any map (tiny angular radii give huge values) are
// held to a range every caller cuts down further, so no conversion is out
// of range; NaN counts as cell 0.
double CellRange(double x) { return std::isnan(x) ? 0.0 : std::clamp(x, -1.0e6, 1.0e6); }
int FloorCell(double x) { return static_cast<int>(std::floor(CellRange(x))); }
int RoundCell(double x) { return static_cast<int>(std::round(CellRange(x))); }

void Progress(RenderContext *context, int percent)
{
    if (context->progress)
        ProgressUpdate(context->hostWindow, context->progress, nullptr, percent);
}

// Sectors the budget can pay for, from what is left after the reserves.
int64_t SectorsFor(int64_t left, int64_t samples, int64_t records)
{
    return left > 0 ? left / (24 * samples * records + 1) : 0;
}

int64_t MeshReserve(const RenderContext *context, int64_t samples)
{
    return context->meshPresent ? 300000 * samples + 600000 : 0;
}

int FillItemLists(RenderContext *context)
{
    for (LightRecord *light = context->lights; light; light = light->next) {
        if (!ShadowTested(light))
            continue;
        for (int s = 0; s < light->sampleCount; ++s) {
            LightRecord *sample = light + s;
            for (RenderRecord *r = context->boundedRecords; r; r = r->next) {
                if (light->spot != SPOT_NONE && SpotCullsRecord(light, r))
                    continue;
                LightItem *item = nullptr;
                if (!LightItemForRecord(context, &sample->samplePosition, r, &item))
                    return RENDER_NO_MEMORY;
                if (!item)
                    continue;
                if (item->tangent > 0.0) {
                    if (!InsertBucketed(context, &item->item, &sample->farList))
                        return RENDER_NO_MEMORY;
                } else {
                    InsertSorted(&item->item, &sample->nearList);
                }
            }
        }
    }
    return RENDER_DONE;
}

// The cell lists of a sample's far chain: each cell's items in chain order,
// so that a shadow ray meets exactly the items its walk of the group tree
// would test, in the same order, without visiting the groups and items of
// other cells. Made only when they take a small part of the budget left;
// otherwise the tree is walked, with the same result.
void IndexSectorCells(RenderContext *context, LightRecord *sample)
{
    const int rows = context->sectorCount;
    const size_t cells = static_cast<size_t>(rows) * 32;
    size_t total = 0;
    for (const RenderItem *i = sample->farList.first; i; i = i->next) {
        const uint32_t *map = reinterpret_cast<const LightItem *>(i)->sectorMap;
        for (int r = 0; r < rows; ++r)
            total += static_cast<size_t>(std::popcount(map[r]));
    }
    const size_t bytes = (cells + 1) * sizeof(uint32_t) + total * sizeof(LightItem *);
    const int32_t left = context->settings.memoryBudget;
    if (total > UINT32_MAX || left <= 0 || bytes > static_cast<size_t>(left) / 4)
        return;
    auto *start = static_cast<uint32_t *>(PoolAlloc(context, &context->mainPool, (cells + 1) * sizeof(uint32_t)));
    auto *items = total ? static_cast<LightItem **>(PoolAlloc(context, &context->mainPool, total * sizeof(LightItem *)))
                        : nullptr;
    if (!start || (total && !items))
        return;
    auto forEachCell = [&](auto fn) {
        for (RenderItem *i = sample->farList.first; i; i = i->next) {
            auto *item = reinterpret_cast<LightItem *>(i);
            for (int r = 0; r < rows; ++r)
                for (uint32_t w = item->sectorMap[r]; w; w &= w - 1)
                    fn(static_cast<size_t>(r) * 32 + static_cast<size_t>(31 - std::countr_zero(w)), item);
        }
    };
    forEachCell([&](size_t cell, LightItem *) { ++start[cell + 1]; });
    for (size_t c = 0; c < cells; ++c)
        start[c + 1] += start[c];
    // Filled through the starts, which then stand one cell ahead.
    forEachCell([&](size_t cell, LightItem *item) { items[start[cell]++] = item; });
    for (size_t c = cells; c > 0; --c)
        start[c] = start[c - 1];
    start[0] = 0;
    sample->cellStart = start;
    sample->cellItems = items;
}

int BuildSampleMaps(RenderContext *context, LightRecord *sample)
{
    RenderItem *chain = sample->farList.first;
    V3 c;
    const double r = EnclosingItemSphere(chain, &c);
    if (r == 0.0)
        return RENDER_DONE;
    const V3 &p = sample->samplePosition;
    V3 vc{c.x - p.x, c.y - p.y, c.z - p.z};
    const double d = std::sqrt(Dot(vc, vc));
    V3 *frame = sample->sectorFrame;
    if (d != 0.0) {
        frame[0] = V3{vc.x / d, vc.y / d, vc.z / d};
        PerpendicularPair(&frame[0], &frame[1], &frame[2]);
    } else {
        frame[0] = V3{1, 0, 0}, frame[1] = V3{0, 1, 0}, frame[2] = V3{0, 0, 1};
    }
    if (d > r) {
        const double a = std::asin(r / d) * 1.0001;
        sample->rowScale = (context->sectorHalf - 1.0) / a;
        sample->columnScale = 15.0 / a;
    } else {
        sample->rowScale = context->sectorCount * 0.15915494307111402;
        sample->columnScale = 10.185916356551298;
    }
    for (RenderItem *i = chain; i; i = i->next)
        if (!SectorMaskForItem(context, sample, reinterpret_cast<LightItem *>(i)))
            return RENDER_NO_MEMORY;
    GroupNode *level = GroupOutlinedItems(context, chain, HIERARCHY_LIGHT);
    GroupNode *root = level ? GroupGroupNodes(context, level, HIERARCHY_LIGHT) : nullptr;
    if (!root)
        return RENDER_NO_MEMORY;
    sample->groupRoot = root;
    PropagateSectorMaps(context, root);
    IndexSectorCells(context, sample);
    return RENDER_DONE;
}

// Three 10-bit cell numbers interleaved, x lowest.
uint32_t Interleave(uint32_t x, uint32_t y, uint32_t z)
{
    uint32_t code = 0;
    for (int bit = 0; bit < 10; ++bit)
        code |= ((x >> bit & 1u) << (3 * bit)) | ((y >> bit & 1u) << (3 * bit + 1)) | ((z >> bit & 1u) << (3 * bit + 2));
    return code;
}

// Rechains the casters in the order of a space-filling curve through their
// centres, so that the spheres grouped from neighbours in the chain hold
// casters that lie together: a shadow ray then opens only the spheres near
// its path. Casters of equal cell keep their order. A caster whose bound
// reaches across the whole spread of the centres (a floor under a mesh)
// would widen every sphere on its way to the root, and every shadow ray
// would open them and their other children: such casters are chained onto
// *apart, tested for every ray as the casters without a bound are. The
// chain stays as it is when memory fails; *count ends as the casters left
// in it.
CasterNode *CastersAlongCurve(RenderContext *context, CasterNode *first, int *count, CasterNode **apart)
{
    struct Keyed {
        uint64_t key;
        CasterNode *node;
    };
    auto *keyed = PoolNew<Keyed>(context, &context->scratchPool, static_cast<size_t>(*count));
    if (!keyed)
        return first;
    V3 lo = first->record->centre, hi = lo;
    for (const CasterNode *c = first; c; c = c->next) {
        const V3 &p = c->record->centre;
        lo = V3{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = V3{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    const V3 span{hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
    const double across = 0.5 * std::sqrt(Dot(span, span));
    auto cell = [](double v, double l, double h) {
        const double f = h > l ? (v - l) / (h - l) * 1023.0 : 0.0;
        return static_cast<uint32_t>(std::clamp(std::isnan(f) ? 0.0 : f, 0.0, 1023.0));
    };
    int n = 0, at = 0;
    for (CasterNode *c = first, *next; c && at < *count; c = next, ++at) {
        next = c->next;
        if (across > 0.0 && c->record->boundRadius >= across) {
            c->next = *apart;
            *apart = c;
            continue;
        }
        const V3 &p = c->record->centre;
        const uint32_t code = Interleave(cell(p.x, lo.x, hi.x), cell(p.y, lo.y, hi.y), cell(p.z, lo.z, hi.z));
        keyed[n] = Keyed{uint64_t{code} << 32 | static_cast<uint32_t>(at), c};
        ++n;
    }
    *count = n;
    if (n == 0)
        return nullptr;
    std::sort(keyed, keyed + n, [](const Keyed &a, const Keyed &b) { return a.key < b.key; });
    for (int i = 0; i + 1 < n; ++i)
        keyed[i].node->next = keyed[i + 1].node;
    keyed[n - 1].node->next = nullptr;
    return keyed[0].node;
}

}  // namespace

int AddDefaultLight(RenderContext *context)
{
    auto *light = PoolNew<LightRecord>(context, &context->mainPool);
    if (!light)
        return 0;
    const V3 &U = context->axisU, &d = context->viewDir;
    const double e = context->aimDistance;
    const V3 ud{U.y * d.z - U.z * d.y, U.z * d.x - U.x * d.z, U.x * d.y - U.y * d.x};
    const V3 at{10 * ud.x + 10 * U.x - (10 - e) * d.x, 10 * ud.y + 10 * U.y - (10 - e) * d.y,
                10 * ud.z + 10 * U.z - (10 - e) * d.z};
    light->position = light->samplePosition = at;
    light->sampleCount = 1;
    light->shadow = context->settings.renderMode == RENDER_LIGHTS_SHADOWS ? SHADOW_TESTED : SHADOW_NEVER;
    const uint32_t level = static_cast<uint32_t>(25 * std::max<int>(context->settings.viewLight, 0));
    light->colour[0] = light->colour[1] = light->colour[2] = level;
    light->falloff = FALLOFF_NONE;
    light->next = context->lights;
    context->lights = light;
    return 1;
}

int SpotCullsRecord(const LightRecord *light, const RenderRecord *record)
{
    const double R = record->boundRadius;
    if (R == 0.0)
        return 0;
    const V3 &p = light->samplePosition;
    const V3 v{record->centre.x - p.x, record->centre.y - p.y, record->centre.z - p.z};
    const double along = Dot(v, light->spotAxis);
    if (light->spot == SPOT_CONE) {
        const double d = std::sqrt(Dot(v, v));
        if (d < R)
            return 0;
        const double c = along / d;
        if (c > light->spotTerms[0])
            return 0;
        return TableAcos(c) - TableAsin(R / d) > TableAcos(light->spotTerms[0]) ? 1 : 0;
    }
    if (light->spot == SPOT_BEAM)
        return std::sqrt(std::max(Dot(v, v) - along * along, 0.0)) - R > light->spotTerms[2] ? 1 : 0;
    return 0;
}

LightItem *NewLightItem(RenderContext *context, const V3 *sample, RenderRecord *record, int terms)
{
    auto *item = static_cast<LightItem *>(
        PoolAlloc(context, &context->mainPool, sizeof(LightItem) + sizeof(double) * static_cast<size_t>(terms)));
    if (!item)
        return nullptr;
    item->item.record = record;
    item->offset = V3{record->centre.x - sample->x, record->centre.y - sample->y, record->centre.z - sample->z};
    return item;
}

void LightItemBoundDistance(const RenderRecord *record, LightItem *item)
{
    const double R = record->boundRadius;
    const double vv = Dot(item->offset, item->offset);
    const double near = std::sqrt(vv) - R;
    // A record without a bound cannot be placed in a sector map: it stays
    // on the near list, tested for every shadow ray.
    if (R > 0.0 && near > 0.0) {
        item->item.nearDistance = near;
        item->tangent = std::sqrt(vv - R * R);
    } else {
        item->item.nearDistance = 0.0;
        item->tangent = 0.0;
    }
}

int LightItemForRecord(RenderContext *context, const V3 *sample, RenderRecord *record, LightItem **out)
{
    *out = nullptr;
    if (!CastsShadow(record))
        return 1;
    const int kind = record->kind;
    const double R = record->boundRadius;
    if (kind == RK_SPHERE) {
        LightItem *item = NewLightItem(context, sample, record, 1);
        if (!item)
            return 0;
        const double vv = Dot(item->offset, item->offset);
        const double q = vv - R * R;
        LightItemTerms(item)[0] = q;
        const double near = std::sqrt(vv) - R;
        if (near < 0.0) {
            item->item.nearDistance = -near;
        } else {
            item->item.nearDistance = near;
            item->tangent = std::sqrt(q);
        }
        *out = item;
        return 1;
    }
    if ((kind >= RK_PLANE && kind <= RK_PLANE + 6) || (kind >= RK_SMOOTH_TRIANGLE && kind <= RK_SMOOTH_TRIANGLE + 6)) {
        const auto *plane = static_cast<const PlaneRecord *>(record);
        const V3 v{record->centre.x - sample->x, record->centre.y - sample->y, record->centre.z - sample->z};
        const double s = Dot(v, plane->normal);
        if (s == 0.0)
            return 1;
        if ((record->recFlags & REC_ONE_SIDED) && record->sideFlag == (s > 0.0 ? 1 : 0))
            return 1;
        LightItem *item = NewLightItem(context, sample, record, 1);
        if (!item)
            return 0;
        LightItemTerms(item)[0] = s;
        const double vv = Dot(v, v);
        item->item.nearDistance = std::fabs(s);
        if (record->boundKind == 3 && R > 0.0) {
            const double h = std::sqrt(std::max(vv - s * s, 0.0)) - R;
            if (h >= 0.0)
                item->item.nearDistance = std::sqrt(s * s + h * h);
            if (R * R < vv)
                item->tangent = std::sqrt(vv - R * R);
        }
        *out = item;
        return 1;
    }
    // Quadrics: the terms of their primary-ray items, seen from the sample.
    double terms[kMaxQuadricTerms];
    const V3 v{record->centre.x - sample->x, record->centre.y - sample->y, record->centre.z - sample->z};
    const int n = QuadricRayTerms(record, v, terms);
    LightItem *item = NewLightItem(context, sample, record, n);
    if (!item)
        return 0;
    for (int i = 0; i < n; ++i)
        LightItemTerms(item)[i] = terms[i];
    if (kind >= RK_CYLINDER && kind <= RK_CYLINDER + 6) {
        // The distance to the wall, or to the bound when that is farther.
        const auto *cyl = static_cast<const CylinderRecord *>(record);
        const double vv = Dot(v, v), va = Dot(v, cyl->axis);
        item->item.nearDistance = std::fabs(std::sqrt(std::max(vv - va * va, 0.0)) - 1.0 / cyl->inverseRadius);
        if (R > 0.0) {
            const double outside = std::sqrt(vv) - R;
            item->item.nearDistance = std::max(item->item.nearDistance, outside);
            if (outside > 0.0)
                item->tangent = std::sqrt(vv - R * R);
        }
    } else if (kind == RK_ELLIPTIC_CYLINDER || (kind >= RK_CONE && kind <= RK_ELLIPTIC_CONE)) {
        // Bounded as solids only; otherwise near enough to be tested always.
        if (record->boundKind == BOUND_SOLID)
            LightItemBoundDistance(record, item);
    } else {
        LightItemBoundDistance(record, item);
    }
    *out = item;
    return 1;
}

double EnclosingItemSphere(const RenderItem *first, V3 *centre)
{
    if (!first)
        return 0.0;
    *centre = first->record->centre;
    double r = first->record->boundRadius;
    for (const RenderItem *i = first->next; i; i = i->next) {
        V3 united;
        r = UniteSpheres(centre, r, &i->record->centre, i->record->boundRadius, &united);
        *centre = united;
    }
    return r;
}

void SetSectorBits(const RenderContext *context, uint32_t *map, int c0, int r0, int c1, int r1)
{
    if (c0 < 0 || c1 > 31)
        c0 = 0, c1 = 31;
    uint32_t mask = 0;
    for (int k = c0; k <= c1; ++k)
        mask |= 0x80000000u >> k;
    const int N = context->sectorCount;
    r0 = std::max(r0, -(N - 1));
    r1 = std::min(r1, context->sectorWrapLimit);
    for (int row = r0; row <= r1; ++row)
        map[row < 0 ? N + row : row >= N ? row - N : row] |= mask;
}

int SectorMaskForItem(RenderContext *context, const LightRecord *light, LightItem *item)
{
    const int N = context->sectorCount;
    auto *map = static_cast<uint32_t *>(PoolAlloc(context, &context->mainPool, static_cast<size_t>(context->sectorMapBytes)));
    if (!map)
        return 0;
    item->sectorMap = map;
    const V3 *f = light->sectorFrame;
    const double a = Dot(item->offset, f[0]), b = Dot(item->offset, f[1]), c = Dot(item->offset, f[2]);
    const double ab = std::sqrt(a * a + b * b);
    double phi = ab != 0.0 ? std::acos(std::clamp(a / ab, -1.0, 1.0)) : 0.0;
    if (b < 0.0)
        phi = -phi;
    const double L = std::sqrt(Dot(item->offset, item->offset));
    const double psi = L != 0.0 ? std::asin(std::clamp(c / L, -1.0, 1.0)) : 0.0;
    const double t = L != 0.0 ? std::min(item->tangent / L, 1.0) : 0.0;
    const double beta = std::acos(t);
    const double w = light->columnScale, W = light->rowScale;
    const int lo = FloorCell(16.0 + w * (psi - beta)) - 1;
    const int hi = RoundCell(16.0 + w * (psi + beta)) + 1;
    if (hi > 31) {
        SetSectorBits(context, map, std::min(63 - hi, lo), 0, 31, N - 1);
    } else if (lo < 0) {
        SetSectorBits(context, map, 0, 0, std::max(-lo, hi), N - 1);
    } else {
        const double g = beta + std::fabs(psi);
        const double cg = std::cos(g);
        const double dphi = std::acos(std::clamp(cg / std::sqrt(cg * cg - t * t + 1.0), -1.0, 1.0));
        const double m = W * phi + context->sectorHalf;
        SetSectorBits(context, map, lo, FloorCell(m - W * dphi) - 1, hi, RoundCell(m + W * dphi) + 1);
    }
    return 1;
}

void OrSectorMap(const uint32_t *source, uint32_t *target, int sectors)
{
    for (int i = 0; i + 4 <= sectors; i += 4) {
        target[i] |= source[i];
        target[i + 1] |= source[i + 1];
        target[i + 2] |= source[i + 2];
        target[i + 3] |= source[i + 3];
    }
}

void PropagateSectorMaps(RenderContext *context, GroupNode *group)
{
    auto *map = static_cast<uint32_t *>(group->map);
    const size_t bytes = static_cast<size_t>(context->sectorMapBytes);
    if (group->itemChildren) {
        auto *child = static_cast<LightItem *>(group->firstChild);
        for (int i = 0; i < group->count && child; ++i, child = reinterpret_cast<LightItem *>(child->item.next)) {
            if (i == 0)
                std::memcpy(map, child->sectorMap, bytes);
            else
                OrSectorMap(child->sectorMap, map, context->sectorCount);
        }
        return;
    }
    auto *child = static_cast<GroupNode *>(group->firstChild);
    for (int i = 0; i < group->count && child; ++i, child = child->next) {
        PropagateSectorMaps(context, child);
        if (i == 0)
            std::memcpy(map, child->map, bytes);
        else
            OrSectorMap(static_cast<uint32_t *>(child->map), map, context->sectorCount);
    }
}

int BuildCasterSpheres(RenderContext *context)
{
    context->shadowTest = ShadowTestUnbuffered;
    CasterNode *bounded = nullptr;
    auto *&unbounded = reinterpret_cast<CasterNode *&>(context->unboundedCasters);
    int boundedCount = 0;
    for (RenderRecord *r = context->boundedRecords; r; r = r->next) {
        if (!CastsShadow(r))
            continue;
        auto *node = PoolNew<CasterNode>(context, &context->mainPool);
        if (!node)
            return RENDER_NO_MEMORY;
        node->record = r;
        if (r->boundRadius == 0.0) {
            node->next = unbounded, unbounded = node;
        } else {
            node->next = bounded, bounded = node;
            ++boundedCount;
        }
    }
    // A big mesh's casters lie in the order of its triangles, whose runs
    // wind around it: spheres grouped from them would each span the mesh.
    if (boundedCount > kMostMappedCasters)
        bounded = CastersAlongCurve(context, bounded, &boundedCount, &unbounded);
    if (boundedCount == 0)
        return RENDER_DONE;
    if (boundedCount == 1) {
        bounded->next = unbounded, unbounded = bounded;
        return RENDER_DONE;
    }
    BoundSphere *level = GroupCasterSpheres(context, bounded);
    if (!level)
        return RENDER_NO_MEMORY;
    if (RenderSetupAborted(context))
        return RENDER_ABORTED;
    Progress(context, 70);
    BoundSphere *root = GroupBoundSpheres(context, level);
    if (!root)
        return RENDER_NO_MEMORY;
    context->casterSpheres = root;
    SquareSphereRadii(root);
    return RENDER_DONE;
}

int BuildLightBuffers(RenderContext *context)
{
    context->shadowTest = ShadowTestBuffered;
    if (!context->lights && (context->settings.flags & RS_DEFAULT_LIGHT) && !AddDefaultLight(context))
        return RENDER_NO_MEMORY;
    int64_t S = 0;
    for (const LightRecord *l = context->lights; l; l = l->next)
        if (ShadowTested(l))
            S += l->sampleCount;
    const int64_t R = context->casterCount;
    if (S == 0 || R == 0)
        return RENDER_DONE;
    const int64_t M = context->maskCount;
    int64_t n = int64_t{context->settings.memoryBudget} - 1000 * M - 136 * S * R - MeshReserve(context, S);
    if (SectorsFor(n, S, R) < kMinSectors || R > kMostMappedCasters) {
        context->sectorCount = static_cast<int32_t>(std::min<int64_t>(SectorsFor(n, S, R), kMaxSectors));
        return BuildCasterSpheres(context);
    }

    if (int res = FillItemLists(context))
        return res;
    if (RenderSetupAborted(context))
        return RENDER_ABORTED;
    Progress(context, 65);

    n = int64_t{context->settings.memoryBudget} - 1000 * M - MeshReserve(context, S);
    const int64_t sectors = std::min<int64_t>(SectorsFor(n, S, R) / 4 * 4, kMaxSectors);
    if (sectors < kMinSectors) {
        context->sectorCount = static_cast<int32_t>(sectors);
        return BuildCasterSpheres(context);
    }
    const int N = static_cast<int>(sectors);
    context->sectorCount = N;
    context->sectorLast = N - 1;
    context->sectorWrapLimit = 2 * N - 2;
    context->sectorHalf = N / 2.0;
    context->sectorMapBytes = 4 * N;

    for (LightRecord *light = context->lights; light; light = light->next) {
        if (!ShadowTested(light))
            continue;
        for (int s = 0; s < light->sampleCount; ++s)
            if (light[s].farList.first)
                if (int res = BuildSampleMaps(context, light + s))
                    return res;
    }
    if (RenderSetupAborted(context))
        return RENDER_ABORTED;
    Progress(context, 70);
    return RENDER_DONE;
}
