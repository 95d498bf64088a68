// Random bytes and lattice noise: the first values of the sequence, its
// period, exact corner values on the lattice, the fractal sums and the bias
// mapping, and the directory part of a path.
#include "ren/setup/random_noise.h"

#include "core/lookup_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

namespace {

// Pins the random bytes, the noise functions and the path helper to known values, so that a change
// in the permutation table, the hash or the blending shows up. The lookup tables are built once
// for the suite and freed after its last test. The random byte counter is state kept between
// calls, so a test sets it before it draws.
class Noise : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(InitLookupTables(), 1); }
    static void TearDownTestSuite() { FreeLookupTables(); }
};

TEST_F(Noise, PermutationHoldsEveryByteOnce)
{
    // A set drops duplicates, so 256 elements mean that no entry of the table occurs twice.
    std::set<int> seen(NoisePermutation, NoisePermutation + 256);
    EXPECT_EQ(seen.size(), 256u);
    EXPECT_EQ(NoisePermutation[0], 11);
    EXPECT_EQ(NoisePermutation[255], 143);
}

TEST_F(Noise, RandomBytesStartAtTheTableAndRepeatAfter65536)
{
    SetRandomCounter(0);
    // Counter c: P[(P[c >> 8] + c) & 255]; P[0] = 11, so the first values
    // are P[11], P[12], P[13], ...
    const int expected[] = {204, 231, 102, 36, 95, 126};
    for (int e : expected)
        EXPECT_EQ(RandomByte(), e);
    SetRandomCounter(0);
    // The stored 300 values reach past counter 255, where c >> 8 moves on to the next table entry.
    // Together with the 65236 draws skipped below they make one full period of 256 * 256.
    std::vector<int> first;
    for (int i = 0; i < 300; ++i)
        first.push_back(RandomByte());
    for (int i = 300; i < 65536; ++i)
        RandomByte();
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(RandomByte(), first[i]) << i;
}

TEST_F(Noise, LatticePointsGiveTheirCornerHash)
{
    // Lattice points lie 1/25 = 0.04 apart: x = 0.04 gives index 1000001 and z = -0.12 gives
    // 999997. The offset keeps indices positive for negative coordinates, and lround absorbs
    // products that fall just short of a whole number.
    const struct {
        double x, y, z;
    } points[] = {{0, 0, 0}, {0.04, 0.08, -0.12}, {-1, 2, 3}, {1.2, -0.36, 0.52}};
    for (const auto &p : points) {
        const V3 v{p.x, p.y, p.z};
        const int ix = static_cast<int>(std::lround(25 * p.x)) + 1000000;
        const int iy = static_cast<int>(std::lround(25 * p.y)) + 1000000;
        const int iz = static_cast<int>(std::lround(25 * p.z)) + 1000000;
        EXPECT_NEAR(LatticeNoise(&v), LatticeHash(ix, iy, iz), 1e-9) << p.x << " " << p.y << " " << p.z;
        V3 n, h;
        VectorNoise(&n, &v);
        LatticeHash3(&h, ix, iy, iz);
        EXPECT_NEAR(n.x, h.x, 1e-9);
        EXPECT_NEAR(n.y, h.y, 1e-9);
        EXPECT_NEAR(n.z, h.z, 1e-9);
    }
}

TEST_F(Noise, NoiseBlendsBetweenCornersAndStaysInRange)
{
    // The path runs through x from -1.3 to about 1.43 and through negative z, so cells on both
    // sides of zero are covered.
    for (int i = 0; i < 200; ++i) {
        const V3 p{i * 0.0137 - 1.3, i * 0.0071, -i * 0.0213};
        const double n = LatticeNoise(&p);
        EXPECT_GE(n, 0.0);
        EXPECT_LE(n, 255.0);
        const double f = FractalNoise(&p, 4);
        EXPECT_GE(f, 0.0);
        EXPECT_LT(f, 1.0);
    }
    // Half-way between two lattice points along x is the mean of both.
    const V3 mid{0.02, 0.0, 0.0};
    const double a = LatticeHash(1000000, 1000000, 1000000), b = LatticeHash(1000001, 1000000, 1000000);
    EXPECT_NEAR(LatticeNoise(&mid), (a + b) / 2, 1e-9);
}

TEST_F(Noise, ZeroOctavesAndEqualBoundsHaveDefinedResults)
{
    const V3 p{0.3, 0.2, 0.1};
    EXPECT_EQ(FractalNoise(&p, 0), 0.0);
    V3 v;
    VectorFractalSum(&v, &p, 0);
    EXPECT_EQ(v.x, 0.0);
    EXPECT_EQ(BiasedFractalNoise(&p, 0.0, 1.0, 1.0, 0), 0.0);
    VectorFractalNoise(&v, &p, 0.0, 1.0, 1.0, 0);
    EXPECT_EQ(v.y, 0.0);
    // Equal bounds leave a range of width zero, which cannot be divided by, so the result is a
    // step: 0.2 lies below 0.5 and gives 0, 0.7 lies above and gives 1.
    EXPECT_EQ(BiasNoise(0.2, 0.5, 0.5, 1.0), 0.0);
    EXPECT_EQ(BiasNoise(0.7, 0.5, 0.5, 1.0), 1.0);
}

TEST_F(Noise, BiasClampsToTheBounds)
{
    // -3.0 is below 0.2 and counts as 0; 3.0 is above 0.8 and counts as 1. Comparing with TablePow
    // keeps the rounding of the power table out of the test.
    EXPECT_DOUBLE_EQ(BiasNoise(-3.0, 0.2, 0.8, 2.0), TablePow(0.0, 2.0));
    EXPECT_DOUBLE_EQ(BiasNoise(3.0, 0.2, 0.8, 2.0), TablePow(1.0, 2.0));
    EXPECT_NEAR(BiasNoise(0.5, 0.0, 1.0, 1.0), 0.5, 1e-3);
}

TEST_F(Noise, DirectoryPartKeepsUpToTheLastSeparator)
{
    char out[64];
    // The return value counts the characters written without the terminator; a path with no
    // separator gives 0 and an empty string.
    EXPECT_EQ(DirectoryPart(out, sizeof out, "C:textures\\wood.iff"), 11u);
    EXPECT_STREQ(out, "C:textures\\");
    EXPECT_EQ(DirectoryPart(out, sizeof out, "wood.iff"), 0u);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(DirectoryPart(out, sizeof out, "/tmp/pics/a.tga"), 10u);
    EXPECT_STREQ(out, "/tmp/pics/");
    char small[4];
    // Four bytes hold three characters and the terminator, so the part is cut short and the length
    // is 3, not 10.
    EXPECT_EQ(DirectoryPart(small, sizeof small, "/tmp/pics/a.tga"), 3u);
    EXPECT_STREQ(small, "/tm");
}

}  // namespace
