// The collision response of COLLISION and INT COLLISION: whether two
// objects interpenetrate (probed with one ray-query context per object, so
// every shape the renderer traces can collide), whether the method's texts
// want a response, and the impulse exchange with rebound ("FREB") and
// friction ("FFRI") that changes their velocity ("VVEL") and spin ("VSPI")
// tags. Positions are left to PROCESSOR.
#ifndef VORN_ANIM_GP_COLLIDE_H
#define VORN_ANIM_GP_COLLIDE_H

#include "core/vector.h"
#include "model/obj_props.h"

struct ObjectNode;
struct RenderContext;

// The work record of one of the two objects; the texts see the two records
// in p1 and p2.
struct CollidePartner {
    ObjectNode *object;
    const V3 *centre;
    V3 *velocity;   // its "VVEL" value
    V3 *spin;       // its "VSPI" value
    double size;
    double mass;
    V3 spinShare;   // scratch: spin components, then the tangential spin velocity
    V3 contact;     // contact point and surface normal found by the probes
    V3 normal;
    V3 velocityNormal, velocityT1, velocityT2;  // velocity parts
    V3 spinVelocity;                            // of the spin at the contact point
    V3 spinT1, spinT2;
    ObjProps props;  // its axes (for the second object its centre and size too)
    RenderContext *rays;
};

// 1 when done (with or without a collision), 0 on failure. A's centre,
// velocity ("VVEL" value), size and mass come from the applier; the
// elasticity and time step are not used here.
int CollideObjects(ObjectNode *a, ObjectNode *b, const V3 *centreA, V3 *velocityA, double sizeA, double massA,
                   double elasticity, double dt, ObjectNode *method, const V3 *time);
// The method texts' decision: 1 respond, 2 ignore, anything else failure.
int CollideFormula(ObjectNode *method, CollidePartner *a, CollidePartner *b, const V3 *time);
// The probe from the node's centre (then its children's) along d: Y's
// surface, then X's beyond it; 1 with the contact when X contains it and
// the objects approach.
int CollideProbe(ObjectNode *node, const V3 *origin, const V3 *d, CollidePartner *x, CollidePartner *y, double *pen);
// The probe directions around v (14, 22 or 26 for n <= 0, 1, >= 2); a zero
// v becomes (1, 0, 0) in place. Returns the count.
int CollideDirections(V3 *out, V3 *v, int n);
// True when Y does not move away from X along d, spin at Y's contact point
// included (each record's spin velocity is kept).
bool CollideApproaching(CollidePartner *x, CollidePartner *y, const V3 *d);
// The impulse exchange along one direction: velocity parts vA, vB and spin
// velocity parts sA, sB of the two objects with rebound e.
void CollideExchange(V3 *vA, V3 *vB, V3 *sA, V3 *sB, const CollidePartner *a, const CollidePartner *b, double e);
// Gives the spin part its share of the change; the change keeps the rest.
void CollideSplitChange(const V3 *v, V3 *s, V3 *change, const V3 *centre, const V3 *point, double mass,
                        double otherMass, double size);
// The velocity of the point from the spin about the unit axes.
V3 *CollideSpinVelocity(V3 *out, const V3 *point, const V3 *centre, const Axes *axes, const V3 *spin);
// The spin components that give the point the velocity u.
V3 *CollideSpinFromVelocity(V3 *out, const V3 *centre, const V3 *point, const V3 *u, const Axes *axes);

#endif
