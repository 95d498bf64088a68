// CREATION: particles. On every evaluation that advances time the objects
// of the level age by the step and die when their life ("FLIF") runs out or
// their deletion formula ("SDEL") says so; then every emitter (a child of
// the method node) with a life is copied into new particles at the end of
// the level, with velocity, spin and life made random by the method's
// "FVRN", "FSRN" and "FLRN".
#include "anim/gp_appliers.h"

#include "anim/gp_bridge.h"
#include "anim/gp_context.h"
#include "anim/gp_helpers.h"
#include "core/random_unit.h"
#include "core/vector_ops.h"
#include "model/obj_props.h"
#include "model/object_tree.h"
#include "model/scene_insert.h"

#include <cfloat>
#include <cmath>
#include <unordered_set>
#include <vector>

namespace {

constexpr uint32_t kTagFlif = TagId("FLIF");
constexpr uint32_t kTagIcnt = TagId("ICNT");
constexpr uint32_t kTagIicn = TagId("IICN");
constexpr uint32_t kTagFvrn = TagId("FVRN");
constexpr uint32_t kTagFsrn = TagId("FSRN");
constexpr uint32_t kTagFlrn = TagId("FLRN");
constexpr uint32_t kTagVcre = TagId("VCRE");
constexpr uint32_t kTagScre = TagId("SCRE");
constexpr uint32_t kTagSdel = TagId("SDEL");

struct Settings {
    double life;
    int32_t limit;
    int32_t perEmitter;
    double velocityRandom, spinRandom, lifeRandom;
    TagItem *formula, *vnl;
};

double *DoubleTag(ObjectNode *node, uint32_t id)
{
    TagItem *item = TagFind(node->tags, id);
    return item ? reinterpret_cast<double *>(item->value) : nullptr;
}

V3 VectorTag(ObjectNode *node, uint32_t id)
{
    V3 v = ZeroV3;
    TagGet(node->tags, id, &v, 0);
    return v;
}

// The variables both texts see of an object: its motion and properties.
void PutMotion(const V3 *velocity, const V3 *spin, const ObjProps &props, double dt, const V3 *c, const V3 &made)
{
    GpPutTriple(GPV_X, &props.centre);
    GpPutTriple(GPV_A, velocity);
    GpPutTriple(GPV_I, spin);
    GpPutTriple(GPV_T, c);
    GpPutTriple(GPV_FX, &made);
    GpPutScalar(GpVar(GPV_DT), dt);
    GpPutScalar(GpVar(GPV_E), VecLength(velocity) + VecLength(spin));
}

VnlCell GetL()
{
    VnlCell l = 0;
    GpGetInteger(&l, GpVar(GPV_L));
    return l;
}

// The object's own formula, then the method node's texts; 0 on a failure.
int RunTexts(ObjectNode *object, TagItem *own, ObjectNode *node, const Settings &s)
{
    if (own && !GpRunFormula(object, own, nullptr))
        return 0;
    if ((s.formula || s.vnl) && !GpRunFormula(node, s.formula, s.vnl))
        return 0;
    return 1;
}

// A node the walk stands on (the method node or a level above it) is never
// deleted under it.
bool WalkStandsOn(ObjectNode *object, ObjectNode *node)
{
    return object == node || ObjIsInside(object->child, node);
}

// Ageing and deletion; the dead are collected in `dead`, each object once.
// *ownChildren stays true while every dead object is a child of the level
// itself rather than an object a link stands for.
int Age(ObjectNode *level, ObjectNode *node, const V3 *c, double dt, const Settings &s,
        std::vector<ObjectNode *> *dead, bool *ownChildren)
{
    // Several links may stand for one object: it ages once. The level's own
    // children are met once each while no text has run, so the set of the
    // objects met is needed only from the first link or text on; until then
    // they are listed.
    std::vector<ObjectNode *> met;
    std::unordered_set<ObjectNode *> seen;
    bool useSeen = false;
    const uint32_t changes = GpTreeChanges();
    GpObjectCursor cursor;
    GpStartObjects(&cursor, level, node);
    while (ObjectNode *object = GpNextObject(&cursor)) {
        const bool own = object == cursor.sibling;
        if (!useSeen && (!own || changes != GpTreeChanges())) {
            seen.insert(met.begin(), met.end());
            useSeen = true;
        }
        if (!useSeen)
            met.push_back(object);
        else if (!seen.insert(object).second)
            continue;
        TagItem *lifeItem, *sdel;
        TagFindTwo(object->tags, kTagFlif, kTagSdel, &lifeItem, &sdel);
        VnlCell l = 0;
        if (double *life = lifeItem ? reinterpret_cast<double *>(lifeItem->value) : nullptr) {
            *life -= dt;
            l = *life < 0.0 ? 1 : 0;
        }
        if (sdel) {
            V3 *velocity, *spin;
            if (!GpMotionTags(&velocity, &spin, object))
                return 0;
            const ObjProps props = ObjPropsOf(object, kPropCentre | kPropSize | kPropMass);
            GpPutInteger(GpVar(GPV_O1), reinterpret_cast<VnlCell>(object));
            GpPutInteger(GpVar(GPV_O2), 0);
            PutMotion(velocity, spin, props, dt, c, VectorTag(object, kTagVcre));
            GpPutScalar(GpVar(GPV_D), props.size);
            GpPutScalar(GpVar(GPV_D1), props.size);
            GpPutScalar(GpVar(GPV_M1), props.mass);
            GpPutScalar(GpVar(GPV_G), s.life);
            GpPutInteger(GpVar(GPV_L), l);
            if (!RunTexts(object, sdel, node, s))
                return 0;
            l = GetL();
            if (!GpStillInTree(object))
                continue;
        }
        if (l != 0) {
            dead->push_back(object);
            *ownChildren = *ownChildren && own;
        }
    }
    return 1;
}

// Frees the dead once the walk over the level has passed them (unless texts
// took them away already or the walk stands on them).
void Retire(ObjectNode *node, const std::vector<ObjectNode *> &dead)
{
    for (ObjectNode *object : dead) {
        if (!GpStillInTree(object) || WalkStandsOn(object, node))
            continue;
        ObjUnlink(object);
        ObjFree(object);
        GpNoteTreeChange();
    }
}

// The same when no text ran since the dead were found and each is a child of
// the level: they are still in its list, in the order found, so one pass
// over the list takes them out. The walk stands on none of them (a sibling
// of the method node holds neither it nor the levels above it).
void RetireChildren(ObjectNode *level, const std::vector<ObjectNode *> &dead)
{
    size_t k = 0;
    ObjectNode *previous = nullptr;
    for (ObjectNode *n = level->child; n && k < dead.size();) {
        ObjectNode *next = n->next;
        if (n == dead[k]) {
            ++k;
            ObjUnlinkChild(level, previous, n);
            ObjFree(n);
            GpNoteTreeChange();
        } else {
            previous = n;
        }
        n = next;
    }
}

// The level's last child, or null when it has none.
ObjectNode *LastChild(ObjectNode *level)
{
    ObjectNode *last = level->child;
    while (last && last->next)
        last = last->next;
    return last;
}

// v x ((0.5 - r) x 2 x amount + (1 - amount)), a new r per component.
void Randomise(ObjectNode *copy, uint32_t id, double amount)
{
    TagItem *item = TagFind(copy->tags, id);
    if (amount <= 0.0 || !item)
        return;
    V3 *v = reinterpret_cast<V3 *>(item->value);
    for (double *k : {&v->x, &v->y, &v->z})
        *k *= (0.5 - RandomUnit()) * 2.0 * amount + (1.0 - amount);
}

}  // namespace

int GpApplyCreation(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c)
{
    const double dt = GpTimeStep(prev, c);
    GpContext *gp = GpCurrent();
    if (std::fabs(dt) <= DBL_MIN || (gp && (gp->flags & GP_SUBSAMPLE)))
        return 1;
    Settings s{GpTagDouble(node, kTagFlif, 0.1),
               GpTagInt(node, kTagIcnt, 10000),
               GpTagInt(node, kTagIicn, 1),
               GpTagDouble(node, kTagFvrn, 0.0),
               GpTagDouble(node, kTagFsrn, 0.0),
               GpTagDouble(node, kTagFlrn, 0.0),
               nullptr,
               nullptr};
    GpFormulaTags(node, &s.formula, &s.vnl);
    int objects = 0;
    for (ObjectNode *n = level->child; n; n = n->next)
        if (n->tool == 0)
            ++objects;

    std::vector<ObjectNode *> dead;
    bool ownChildren = true;
    const uint32_t changes = GpTreeChanges();
    const int aged = Age(level, node, c, dt, s, &dead, &ownChildren);
    if (ownChildren && changes == GpTreeChanges())
        RetireChildren(level, dead);
    else
        Retire(node, dead);
    if (!aged || !GpStillInTree(node))
        return aged;

    const int32_t perEmitter = objects > 0 ? 1 : s.perEmitter;
    int made = 0;
    // The level's last child while no text has run since it was found: new
    // particles are linked after it without a walk along the list.
    ObjectNode *tail = nullptr;
    uint32_t tailChanges = 0;
    for (ObjectNode *child = node->child; child; child = child->next) {
        ObjectNode *emitter = GpResolveLink(child);
        if (!emitter)
            continue;
        const double *own = DoubleTag(emitter, kTagFlif);
        double life = own ? *own : s.life;
        const bool hasLife = own != nullptr;
        VnlCell l = hasLife ? 1 : 0;
        TagItem *scre = TagFind(emitter->tags, kTagScre);
        if (s.formula || s.vnl || scre) {
            V3 *velocity, *spin;
            if (!GpMotionTags(&velocity, &spin, emitter))
                return 0;
            const ObjProps props = ObjPropsOf(emitter, kPropCentre | kPropSize | kPropMass);
            GpPutInteger(GpVar(GPV_O1), 0);
            GpPutInteger(GpVar(GPV_O2), reinterpret_cast<VnlCell>(emitter));
            PutMotion(velocity, spin, props, dt, c, VectorTag(emitter, kTagVcre));
            GpPutScalar(GpVar(GPV_D2), props.size);
            GpPutScalar(GpVar(GPV_M2), props.mass);
            GpPutScalar(GpVar(GPV_G), life);
            GpPutInteger(GpVar(GPV_L), l);
            if (!RunTexts(emitter, scre, node, s))
                return 0;
            if (!GpStillInTree(emitter) || !GpStillInTree(node))
                return 1;
            if (!GpMotionTags(&velocity, &spin, emitter))
                return 0;
            GpGetTriple(velocity, GPV_A);
            GpGetTriple(spin, GPV_I);
            GpGetScalar(&life, GpVar(GPV_G));
            l = GetL();
        }
        for (int32_t k = 0; l != 0 && k < perEmitter; ++k) {
            ObjectNode *particle = ObjCopy(emitter);
            if (!particle)
                return 0;
            Randomise(particle, kTagVvel, s.velocityRandom);
            Randomise(particle, kTagVspi, s.spinRandom);
            int tagged;
            if (hasLife) {
                const double r = RandomUnit();
                const double particleLife = (0.5 - r) * 2.0 * s.lifeRandom + (1.0 - s.lifeRandom) * life;
                tagged = TagSetMany(&particle->tags, kTagVcre, c, kTagFlif, &particleLife, 0);
            } else {
                tagged = TagSetMany(&particle->tags, kTagVcre, c, 0);
            }
            if (!tagged) {
                ObjFree(particle);
                return 0;
            }
            // Every method after this one looks through the particle's tags:
            // one array is quicker to search than the chain the adds made
            // (when memory fails the chain stays as it is).
            TagListJoin(&particle->tags);
            if (tail && tailChanges == GpTreeChanges() && !ObjIsLevel(particle)) {
                ObjInsertAfter(level, tail, particle);
                tail = particle;
            } else {
                SceneInsertNode(level, nullptr, particle);
                tail = LastChild(level);
            }
            GpNoteTreeChange();
            tailChanges = GpTreeChanges();
            if (++made > s.limit)
                return 1;
        }
    }
    return 1;
}
