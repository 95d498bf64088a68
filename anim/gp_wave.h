// The parts of the WAVE method (gp_wave.cpp): the coordinates of a point
// in the reference frame, the sine wave over a mesh, and the profile move
// of one point and of a whole object.
#ifndef VORN_ANIM_GP_WAVE_H
#define VORN_ANIM_GP_WAVE_H

#include "core/vector.h"

struct ModRecord;
struct ObjectNode;

// One profile-mode application: c0 the frame, c1 the profile curve, the
// two local times, whether the method node has texts, and the move record
// that every point's move is written into.
struct GpWave {
    ObjectNode *c0, *c1, *node;
    const V3 *prev, *c;
    bool texts;
    ModRecord *record;
};

// The point's coordinates in c0 (a coordinate system: in units of its axes,
// direction its z axis; a line: squared distance, fraction and distance
// along its first segment, direction along it); 0 after message 2060 for a
// zero axis or segment, 2078 for another type.
int GpWaveCoords(V3 *direction, V3 *coords, const V3 *point, ObjectNode *c0);
// Sine mode: sets every point of a mesh on the wave across c0 at time c.
int GpWaveSine(ObjectNode *object, ObjectNode *c0, const V3 *c);
// The move of one point (written into the record), the texts given the
// point's place (u, v) in its object; 0 on a failure.
int GpWavePoint(V3 *point, const GpWave &wave, double u, double v);
// Profile mode for one object by its type; 0 on the first failing point.
int GpWaveObject(ObjectNode *object, const GpWave &wave);

#endif
