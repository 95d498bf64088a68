// Vectors and coordinate frames: V3 is the unit of every point, direction
// and offset; Axes holds three axes x, y, z; CoordFrame adds an origin.
#ifndef VORN_CORE_VECTOR_H
#define VORN_CORE_VECTOR_H

struct V3 {
    double x, y, z;
};

struct Axes {
    V3 x, y, z;
};

struct CoordFrame {
    Axes axes;
    V3 origin;
};

#endif
