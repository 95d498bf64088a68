// PathQuery: the argument of messages 120 to 122 with which the animation
// uses an object's curve as a path: the tangent frame at t, the point at t
// and the point nearest to a query point.
#ifndef VORN_MODEL_PATH_QUERY_H
#define VORN_MODEL_PATH_QUERY_H

#include "core/vector.h"

struct PathQuery {
    double t;
    double aux1, aux2;  // set to 0 by message 122
    V3 result[3];       // 120: tangent, axis, their cross product; 121, 122: the point
    V3 query;           // read by 122
    double extra;
    double tension;     // read by 120 when the skeleton's flags have 2
};

#endif
