// The shared-edge rule: a fan of triangles about a corner (some turned
// over) is met by exactly one triangle for rays through the corner, through
// the middle of each shared edge and through points along it, from an eye,
// a lamp and a reflecting point alike; and the projected triangles of
// triangle sets keep the same rule for a ray on a shared corner or edge,
// which for rays along z (parallel projection) is the faces' exact rule.
#include "ren/render_record.h"
#include "ren/setup/inside_test.h"
#include "ren/trace/ray_frame.h"
#include "ren/trace/triangle_edges.h"
#include "trace_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class TriangleEdges : public TraceRays {
protected:
    // Triangle records around the corner c with the ring in the plane of
    // the two vectors u and v; every other triangle turned over.
    void MakeFan(const V3 &c, const V3 &u, const V3 &v, int n)
    {
        for (int i = 0; i <= n; ++i) {
            const double a = 2 * M_PI * i / n;
            ring.push_back({c.x + std::cos(a) * u.x + std::sin(a) * v.x, c.y + std::cos(a) * u.y + std::sin(a) * v.y,
                            c.z + std::cos(a) * u.z + std::sin(a) * v.z});
        }
        ring.back() = ring.front();  // the same numbers, as a closed mesh shares them
        normal = V3{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        corner = c;
        records.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            const V3 *b = &ring[static_cast<size_t>(i)], *d = &ring[static_cast<size_t>(i) + 1];
            records[static_cast<size_t>(i)].tests =
                i % 2 ? InsideTestTriangle(context.get(), &c, d, b, &normal) : InsideTestTriangle(context.get(), b, &c, d, &normal);
            ASSERT_NE(records[static_cast<size_t>(i)].tests, nullptr);
        }
    }
    // How many of the fan's triangles the ray meets; a ray along the fan's
    // plane meets none (the tracer tests no plane it runs along).
    int Meeting(const V3 &O, const V3 &D) const
    {
        const double along = Dot(normal, D);
        if (along == 0.0)
            return 0;
        const double t = Dot(normal, Sub(corner, O)) / along;
        int n = 0;
        for (const RenderRecord &r : records)
            n += !RayMissesTriangle(&r, O, D, t);
        return n;
    }

    std::vector<V3> ring;
    std::vector<RenderRecord> records;
    V3 normal{}, corner{};
};

TEST_F(TriangleEdges, ARayThroughASharedEdgeOrCornerMeetsOneTriangle)
{
    const V3 c{0.25, -0.5, 0.0};
    MakeFan(c, {1, 0, 0}, {0, 0.75, 0.5}, 8);
    // The eye of camera rays, a lamp and a point a reflected ray leaves.
    const V3 origins[] = {{0, 0, 10}, {3, 4, 5}, {-1.5, 0.25, 2}};
    for (const V3 &O : origins) {
        std::vector<V3> targets{c};
        for (size_t i = 0; i + 1 < ring.size(); ++i)
            for (double f : {0.5, 0.25, 1.0 / 3.0, 0.9})
                targets.push_back({c.x + f * (ring[i].x - c.x), c.y + f * (ring[i].y - c.y), c.z + f * (ring[i].z - c.z)});
        for (const V3 &X : targets) {
            // Unscaled, the direction through the corner is exact; a unit
            // direction, as the tracer uses, is rounded off it, and still
            // meets one triangle.
            const V3 D = Sub(X, O);
            EXPECT_EQ(Meeting(O, D), 1) << "from " << O.x << " " << O.y << " " << O.z << " to " << X.x << " " << X.y;
            EXPECT_EQ(Meeting(O, Unit(D)), 1) << "unit direction to " << X.x << " " << X.y;
        }
    }
}

TEST_F(TriangleEdges, ARayPastTheFanMeetsNone)
{
    MakeFan({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 6);
    EXPECT_EQ(Meeting({0, 0, 5}, {0.5, 0, -1}), 0) << "outside the ring";
    EXPECT_EQ(Meeting({0, 0, 5}, {1, 0, 0}), 0) << "parallel to the fan";
    EXPECT_EQ(Meeting({0, 0, 5}, {0.01, 0.02, -1}), 1) << "inside one triangle";
}

TEST_F(TriangleEdges, ProjectedTrianglesSharingACornerOrEdgeTakeTheRayOnce)
{
    // Corners already in the ray frame: the ray is the z axis. A fan about
    // the origin (the ray through the shared corner), and the same fan
    // moved so that the ray runs along one shared edge or another.
    const double r[][2] = {{1, 0}, {0.5, 0.75}, {-0.5, 1}, {-1, 0}, {-0.25, -1}, {0.75, -0.5}, {1, 0}};
    const double shifts[][2] = {{0, 0}, {-0.5, 0}, {-0.25, -0.375}, {0.5, -0.5}, {0.125, 0.5}};
    for (const auto &s : shifts) {
        int hits = 0;
        for (int i = 0; i < 6; ++i) {
            const V3 centre{s[0], s[1], 2.0};
            const V3 a{r[i][0] + s[0], r[i][1] + s[1], 2.0}, b{r[i + 1][0] + s[0], r[i + 1][1] + s[1], 2.0};
            double wa = 0, wb = 0;
            hits += i % 2 ? IntersectProjectedTriangle(context.get(), centre, b, a, &wa, &wb)
                          : IntersectProjectedTriangle(context.get(), a, centre, b, &wa, &wb);
        }
        EXPECT_EQ(hits, 1) << "fan moved by " << s[0] << " " << s[1];
    }
}

TEST_F(TriangleEdges, AlongZTheProjectedTestOwnsEdgesAndCornersAsTheExactRuleDoes)
{
    // Parallel rays: from (x, y, 0) along +z. Corners on a lattice of
    // halves at depths from 1 to 4 (tilted triangles), rays from a lattice
    // of quarters, so that many rays pass exactly through an edge or a
    // corner; the triangle set's projected test must answer as the faces'
    // exact rule for every one.
    const V3 z{0.0, 0.0, 1.0};
    unsigned seed = 12345;
    auto next = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
    };
    int rays = 0, onAnEdge = 0, differ = 0;
    for (int k = 0; k < 300; ++k) {
        V3 p[3];
        for (V3 &c : p)
            c = {0.5 * (next(9) - 4), 0.5 * (next(9) - 4), 1.0 + next(4)};
        const double area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
        if (area == 0.0)
            continue;  // seen edge-on: neither test has a hit to give
        for (int i = -9; i <= 9; ++i)
            for (int j = -9; j <= 9; ++j) {
                const V3 O{0.25 * i, 0.25 * j, 0.0};
                V3 t[3];
                bool edge = false;
                for (int c = 0; c < 3; ++c)
                    t[c] = {p[c].x - O.x, p[c].y - O.y, p[c].z};
                for (int c = 0; c < 3; ++c) {
                    const V3 &u = t[c], &v = t[(c + 1) % 3];
                    edge = edge || u.x * v.y - u.y * v.x == 0.0;
                }
                double a = 0, b = 0;
                const int projected = IntersectProjectedTriangle(context.get(), t[0], t[1], t[2], &a, &b);
                const int exact = RayMissesCorners(O, z, p[0], p[1], p[2]) ? 0 : 1;
                ++rays;
                onAnEdge += edge;
                if (projected != exact) {
                    ++differ;
                    ADD_FAILURE() << "triangle " << k << ", ray from " << O.x << " " << O.y << ": projected "
                                  << projected << ", exact " << exact;
                }
            }
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(onAnEdge, rays / 20) << "the lattice puts rays on edges and corners";
}

}  // namespace
