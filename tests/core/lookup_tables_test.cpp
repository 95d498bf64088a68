// Lookup tables against the maths library, their ends and guards, inputs
// that must not hang or read outside a table, and their release at exit.
#include "core/engine_globals.h"
#include "core/lookup_tables.h"
#include "stand/exit_engine.h"

#include "platform/vorn/vorn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The fixture builds the tables before a test and frees them after it, also when the test fails.
// The ASSERT in SetUp keeps the body from running if the build fails, so no lookup meets missing
// tables.
class Tables : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(InitLookupTables(), 1); }
    void TearDown() override { FreeLookupTables(); }
};

TEST_F(Tables, ArcFunctionsMatchTheMathsLibrary)
{
    // The ends and the middle must equal the library's values exactly; only points between entries
    // get a tolerance.
    EXPECT_EQ(TableAcos(1), 0);
    EXPECT_EQ(TableAcos(-1), std::acos(-1.0));
    EXPECT_EQ(TableAsin(0), 0);
    EXPECT_EQ(TableAsin(1), std::asin(1.0));
    EXPECT_EQ(TableAsin(-1), std::asin(-1.0));
    for (double x = -1; x <= 1; x += 0.001) {
        // Linear steps of 1/400 follow the curve closely away from the ends,
        // where its slope grows without bound.
        const double tolerance = std::fabs(x) <= 0.95 ? 1e-4 : 0.02;
        // With steps of 1/400, the last step before 1 takes acos from about 0.0707 down to 0, and
        // a straight line misses the curve there by up to about 0.0177, hence 0.02. At 0.95 the
        // miss is only about 2.4e-5, well inside 1e-4.
        EXPECT_NEAR(TableAcos(x), std::acos(x), tolerance) << x;
        EXPECT_NEAR(TableAsin(x), std::asin(x), tolerance) << x;
    }
}

TEST_F(Tables, ArgumentsRoundedPastAnEndReadTheEnd)
{
    EXPECT_EQ(TableAcos(1.0000000001), 0);
    EXPECT_EQ(TableAcos(1.5), 0);
    EXPECT_EQ(TableAcos(-7), std::acos(-1.0));
    // A NaN compares false with both ends, so clamping alone does not catch it, and converting it
    // to an index would be undefined. It has to come out as NaN.
    EXPECT_TRUE(std::isnan(TableAsin(std::nan(""))));
}

TEST_F(Tables, SineOverAnyTurn)
{
    EXPECT_NEAR(TableSin(kPi / 2), 1, 1e-4);
    EXPECT_NEAR(TableSin(-kPi / 2), -1, 1e-4);
    EXPECT_EQ(TableSin(0), 0);
    for (double x = -20; x <= 20; x += 0.0137) {
        EXPECT_NEAR(TableSin(x), std::sin(x), 1e-4) << x;
        EXPECT_NEAR(TableSin(2 * kPi + x), TableSin(x), 1e-4) << x;
    }
    // A million radians is about 159155 turns, and any error in the length of one turn is
    // multiplied by that count, so the tolerance is ten times wider here.
    EXPECT_NEAR(TableSin(1e6), std::sin(1e6), 1e-3);
    EXPECT_NEAR(TableSin(-1e6), std::sin(-1e6), 1e-3);
    EXPECT_TRUE(std::isnan(TableSin(std::numeric_limits<double>::infinity())));
    EXPECT_TRUE(std::isnan(TableSin(std::nan(""))));
    // Near 1e20 neighbouring doubles lie 16384 apart, so the phase means nothing. Only a result
    // within -1 to 1 is asked for, which a NaN would fail.
    for (double far : {1e20, -1e20, 1e300}) {
        const double s = TableSin(far);
        EXPECT_TRUE(s >= -1 && s <= 1) << far;
    }
}

// The expected values fit an angle of (1 - first) * second: (0.5, 1) gives 0.5, (1, 5) gives 0 and
// so the full 1, and (0, 3.2) lies past the half turn and gives 0.
TEST_F(Tables, CosineFalloffUpToAHalfTurn)
{
    EXPECT_EQ(TableCosFalloff(0, 3.2), 0);
    EXPECT_EQ(TableCosFalloff(1, 5), 1);
    for (double c = 0; c <= 3.14159; c += 0.001)
        EXPECT_NEAR(TableCosFalloff(0, c), (std::cos(c) + 1) / 2, 1e-4) << c;
    EXPECT_NEAR(TableCosFalloff(0.5, 1), (std::cos(0.5) + 1) / 2, 1e-4);
    // Small negative arguments meet the guards of 1.0 before the start.
    EXPECT_NEAR(TableCosFalloff(1.05, 1), 1, 1e-4);
}

TEST_F(Tables, CosineFalloffAtAndBeyondItsEndsStaysInTheTable)
{
    // The end itself: the index lands on the last entry and one past it.
    EXPECT_NEAR(TableCosFalloff(0, 3.141592654), 0, 1e-6);
    // The largest double below the end passes a check for the end itself, yet its index can still
    // round up to the last entry.
    EXPECT_NEAR(TableCosFalloff(0, std::nextafter(3.141592654, 0.0)), 0, 1e-6);
    EXPECT_EQ(TableCosFalloff(3, 10), 1) << "far before the start";
    EXPECT_EQ(TableCosFalloff(0, std::nan("")), 0);
}

struct PowCase {
    double a, b, expected, tolerance;
};

TEST_F(Tables, PowersWithinTheirInterpolation)
{
    const PowCase cases[] = {
        {0, 0.5, 0, 0},      {0, 3, 0, 0},         {1.0 / 35, 0, 1, 0}, {1, 0, 1, 0},    {7, 0, 1, 0},
        {4, 0.5, 2, 0.01},   {0.5, 3, 0.125, 0.005}, {1, 7, 1, 1e-12},  {2, 10, 1024, 20}, {9, 1.5, 27, 0.5},
    };
    for (const PowCase &c : cases)
        EXPECT_NEAR(TablePow(c.a, c.b), c.expected, c.tolerance) << c.a << " ^ " << c.b;
    // Results run from about 4e-5 to 9e3, so the ratio is compared: an absolute tolerance would be
    // too loose at one end or too tight at the other.
    for (double a = 0.1; a < 10; a *= 1.37)
        for (double b = 0.05; b < 6; b *= 1.41)
            EXPECT_NEAR(TablePow(a, b) / std::pow(a, b), 1, 0.05) << a << " ^ " << b;
}

TEST_F(Tables, PowersOfInputsOutsideTheTableEnd)
{
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(std::isnan(TablePow(std::nan(""), 2)));
    EXPECT_TRUE(std::isnan(TablePow(2, std::nan(""))));
    EXPECT_EQ(TablePow(inf, 2), inf);
    EXPECT_EQ(TablePow(0.5, inf), 0);
    EXPECT_EQ(TablePow(2, inf), inf);
    // A tolerance of 1e-12 leaves no room for interpolation error, unlike the 0.01 allowed for 4 ^
    // 0.5.
    EXPECT_NEAR(TablePow(-2, 2), 4, 1e-12);
    EXPECT_NEAR(TablePow(2, -1), 0.5, 1e-12);
    EXPECT_TRUE(std::isfinite(TablePow(1e300, 0.001)));
}

TEST(TableLife, TheTablesAreMadeAgainWithoutLossAndFreedWithTheirSizes)
{
    size_t blocks0, bytes0, bad0;
    // The counters may already hold other blocks, so later readings are compared with this one and
    // not with zero.
    VnMemUsage(&blocks0, &bytes0, &bad0);
    ASSERT_EQ(InitLookupTables(), 1);
    size_t blocks1, bytes1;
    VnMemUsage(&blocks1, &bytes1, nullptr);
    EXPECT_EQ(blocks1, blocks0 + 5);
    EXPECT_GT(bytes1 - bytes0, 56000u);
    EXPECT_LT(bytes1 - bytes0, 60000u);
    // Building again without freeing first must not lose the first set, and the second free below
    // must find nothing left to release. Either mistake would show in the final counts.
    ASSERT_EQ(InitLookupTables(), 1);
    FreeLookupTables();
    FreeLookupTables();
    size_t blocks2, bytes2, bad2;
    VnMemUsage(&blocks2, &bytes2, &bad2);
    EXPECT_EQ(blocks2, blocks0);
    EXPECT_EQ(bytes2, bytes0);
    EXPECT_EQ(bad2, bad0);
}

TEST(TableLife, TheReleaseAtExitFreesTheTables)
{
    g_vorn = static_cast<GlobalContext *>(AllocMem(sizeof(GlobalContext), VN_MEM_CLEAR));
    ASSERT_NE(VnInit(g_vorn), 0);
    ASSERT_EQ(InitLookupTables(), 1);
    size_t before, after, bad;
    VnMemUsage(nullptr, &before, nullptr);
    ReleaseEngine();
    VnMemUsage(nullptr, &after, &bad);
    // At least the tables and the context must go; the release may free more than these.
    EXPECT_GE(before - after, 56000u + sizeof(GlobalContext));
    EXPECT_EQ(bad, 0u);
    EXPECT_EQ(g_vorn, nullptr);
}

}  // namespace
