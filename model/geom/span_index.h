// The span index of a curve or grid parameter: floor of x as an int. A
// parameter that is not finite or lies far outside 0 .. 1 gives span 0
// instead of an out-of-range conversion; the cyclic gathers keep every
// other index inside the point array.
#ifndef VORN_MODEL_GEOM_SPAN_INDEX_H
#define VORN_MODEL_GEOM_SPAN_INDEX_H

#include <cmath>

inline int SpanIndex(double x)
{
    const double f = std::floor(x);
    if (!(f > -1073741824.0 && f < 1073741824.0))
        return 0;
    return static_cast<int>(f);
}

#endif
