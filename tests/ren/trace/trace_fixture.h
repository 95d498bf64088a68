// Shared pieces of the trace tests: a render context for rays against
// hand-filled records, small vector sums, hand-filled render records of each
// surface kind, the implicit function of each quadric kind, and the
// brute-force root search the ray tests compare against.
#ifndef VORN_TESTS_REN_TRACE_TRACE_FIXTURE_H
#define VORN_TESTS_REN_TRACE_TRACE_FIXTURE_H

#include "model/description.h"
#include "ren/render_context.h"
#include "ren/render_memory.h"
#include "ren/render_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>

// A context in the lights-and-shadows mode with fresh pools and its two hit
// records in place; the pools go back at the end.
class TraceRays : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = std::make_unique<RenderContext>();
        context->settings.memoryBudget = 1000000;
        context->settings.renderMode = RENDER_LIGHTS_SHADOWS;
        ResetRenderPools(context.get());
        context->scratchHit = &context->hits[0];
        context->bestHit = &context->hits[1];
    }
    void TearDown() override { FreeRenderPools(context.get()); }

    std::unique_ptr<RenderContext> context;
};

double Dot(const V3 &a, const V3 &b);
V3 Sub(const V3 &a, const V3 &b);
V3 Unit(V3 v);

SphereRecord MakeSphere(V3 centre, double r);
PlaneRecord MakePlane(V3 normal, V3 point);
CylinderRecord MakeCylinder(V3 centre, V3 axis, double r);
// A batch of count triangles over the points, with a bounding sphere of
// squared radius boundSq around the centre.
TriangleBatchRecord MakeTriset(V3 centre, double boundSq, V3 *points, Triangle *triangles, uint8_t count);
// Half-opening angle of 45 degrees: k = 1 / cos^2 = 2.
ConeRecord MakeCone(V3 apex, V3 axis);
// Semi-axes a, b, c along x, y, z.
TriaxialRecord MakeEllipsoid(V3 centre, double a, double b, double c);
// Major axis x (squared semi-axis 4), minor axis z (1).
EllipticCylinderRecord MakeEllipticCylinder(V3 centre);
// Axis x, major z, minor y, with b^2 = 2 and d^2 = 3.
EllipticConeRecord MakeEllipticCone(V3 centre);
// Hyperboloid or spheroid: s = {k, s, R^2}.
AxialQuadricRecord MakeAxialQuadric(uint8_t kind, V3 centre, V3 axis, double k, double s, double R2);
// A general hyperboloid tilted about x: aU 1, aV 0.5 (subtracted), aW -1, Kc -1.
TriaxialRecord MakeTiltedHyperboloid(V3 centre);

// The implicit function of a surface, negative on one side; the record is
// held by reference, so a change to it after this call is seen.
using Surface = std::function<double(const V3 &)>;
Surface EllipticCylinderSurface(const EllipticCylinderRecord &r);
Surface CylinderSurface(const CylinderRecord &r);
Surface ConeSurface(const ConeRecord &r);
Surface EllipticConeSurface(const EllipticConeRecord &r);
// sign -1 for the hyperboloid, +1 for the spheroid.
Surface AxialSurface(const AxialQuadricRecord &r, double sign);
// vSign -1 for the general hyperboloid, +1 for the ellipsoid.
Surface TriaxialSurface(const TriaxialRecord &r, double vSign);

// One row of a table of surfaces: the record and its implicit function.
struct SurfaceCase {
    const char *what;
    RenderRecord *record;
    Surface f;
};

// The first t in (0, limit] where f changes sign along o + t d, or -1.
double FirstCrossing(const Surface &f, const V3 &o, const V3 &d, double limit);

#endif
