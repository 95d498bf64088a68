// Interpolated tables for the functions the tracer evaluates per pixel:
// arc sine, arc cosine, sine, a raised-cosine falloff and powers. The
// tables are made once at start-up and answer by linear (for the power:
// bilinear) interpolation between neighbouring entries.
#ifndef VORN_CORE_LOOKUP_TABLES_H
#define VORN_CORE_LOOKUP_TABLES_H

// Makes the five tables: 1, or 0 (message 2058) when one cannot be
// allocated; the tables made so far stay until FreeLookupTables.
int InitLookupTables();
// Frees the tables that exist.
void FreeLookupTables();

// x in [-1, 1]; values just outside are taken as the nearest end.
double TableAsin(double x);
double TableAcos(double x);
// x in radians, any finite value.
double TableSin(double x);
// (cos((1 - a) b) + 1) / 2, or 0 when (1 - a) b is above a half turn.
double TableCosFalloff(double a, double b);
// a to the power b for a and b not negative.
double TablePow(double a, double b);

#endif
