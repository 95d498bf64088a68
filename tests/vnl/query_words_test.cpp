// The ray and point-inside query words as scripts use them: what each word
// takes and leaves on the stack, a ray that misses leaving its outputs
// alone, the handles that are refused (freed, of the other kind, made up),
// addresses that cannot hold a vector, and contexts that cannot be made.
#include "tests/support/scene_fixture.h"

#include "core/vector.h"

#include <string>

namespace {

std::string Vec(double x, double y, double z)
{
    return " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z);
}

// The four vectors of a query: origin o, direction d, hit h, normal n; the
// outputs start as (7, 7, 7) and (8, 8, 8) so that a miss shows.
const std::string kVectors = "VVARIABLE o VVARIABLE d VVARIABLE h VVARIABLE n" + Vec(7, 7, 7) + " h VSTORE" +
                             Vec(8, 8, 8) + " n VSTORE ";

class QueryWords : public SceneScript {
protected:
    // A sphere of radius 1 about the point, made by C_ELLIPSOID.
    std::string Ball(V3 c, const std::string &name = "ball")
    {
        const int64_t address = Int(Vec(c.x, c.y, c.z) + Vec(1, 0, 0) + Vec(0, 1, 0) + Vec(0, 0, 1) + HeadText(name) +
                                    "C_ELLIPSOID");
        EXPECT_NE(address, 0) << out;
        return " " + std::to_string(address) + " ";
    }
    std::string Ray(V3 from, V3 dir)
    {
        return Vec(from.x, from.y, from.z) + " o VSTORE" + Vec(dir.x, dir.y, dir.z) + " d VSTORE ";
    }
};

TEST_F(QueryWords, ARayContextIsMadeQueriedAndFreedWithTheDocumentedStackEffects)
{
    const std::string ball = Ball({0, 0, 5});
    ASSERT_EQ(Run(kVectors), 1) << out;
    // ( obj -- ctx ): one item, not 0.
    ASSERT_EQ(Run(ball + "RAY_PREP DEPTH . DUP 0 = ."), 1) << out;
    EXPECT_EQ(out, "1 \n0 \n");
    // ( ctx origin direction hit normal -- n ): a ray away from the ball
    // misses, leaves 0 and its outputs as they were.
    ASSERT_EQ(Run("DUP" + Ray({0, 0, 0}, {0, 0, -1}) + "o d h n RAY_INTERS . DEPTH . h VFETCH V. n VFETCH V."), 1)
        << out;
    EXPECT_EQ(out, "0 \n1 \n7.000000 \n7.000000 \n7.000000 \n8.000000 \n8.000000 \n8.000000 \n");
    // ( ctx -- ).
    ASSERT_EQ(Run("RAY_FREE DEPTH ."), 1) << out;
    EXPECT_EQ(out, "0 \n");
}

TEST_F(QueryWords, AnInsideContextIsMadeTestedAndFreedWithTheDocumentedStackEffects)
{
    const std::string ball = Ball({0, 0, 5});
    ASSERT_EQ(Run("VVARIABLE p" + Vec(0, 0, 50) + " p VSTORE"), 1) << out;
    ASSERT_EQ(Run(ball + "INSIDE_PREP DEPTH . DUP 0 = ."), 1) << out;
    EXPECT_EQ(out, "1 \n0 \n");
    // ( ctx point -- n ): far outside.
    ASSERT_EQ(Run("DUP p INSIDE_TEST . DEPTH ."), 1) << out;
    EXPECT_EQ(out, "0 \n1 \n");
    ASSERT_EQ(Run("INSIDE_FREE DEPTH ."), 1) << out;
    EXPECT_EQ(out, "0 \n");
}

struct NullCase {
    const char *text;
    const char *out;
};

TEST_F(QueryWords, NullObjectsAndNullContextsAnswerWithoutAnError)
{
    ASSERT_EQ(Run(kVectors + "VVARIABLE p"), 1) << out;
    const NullCase cases[] = {
        // No object: an empty ray context in which every ray misses.
        {"0 RAY_PREP DUP 0 = . DUP o d h n RAY_INTERS . RAY_FREE DEPTH .", "0 \n0 \n0 \n"},
        {"0 o d h n RAY_INTERS . DEPTH .", "0 \n0 \n"},
        {"0 RAY_FREE 0 INSIDE_FREE DEPTH .", "0 \n"},
        // No object: no inside context, 0; testing it answers outside.
        {"0 INSIDE_PREP DUP . p INSIDE_TEST . DEPTH .", "0 \n0 \n0 \n"},
    };
    for (const NullCase &c : cases) {
        ASSERT_EQ(Run(c.text), 1) << c.text << "\n" << out;
        EXPECT_EQ(out, c.out) << c.text;
    }
}

struct ErrorCase {
    const char *text;   // run after the set-up; "R" and "I" hold a ray and an inside context
    int message;
    const char *what;
};

TEST_F(QueryWords, BadArgumentsStopTheTextWithTheirMessage)
{
    const std::string ball = Ball({0, 0, 5});
    ASSERT_EQ(Run(kVectors + "VVARIABLE p VARIABLE small VARIABLE R VARIABLE I VARIABLE F" + ball + "RAY_PREP R STORE" +
                  ball + "INSIDE_PREP I STORE" + ball + "RAY_PREP DUP F STORE RAY_FREE"),
              1)
        << out;
    const ErrorCase cases[] = {
        {"RAY_PREP", 2130, "an empty stack"},
        {"R FETCH o d h RAY_INTERS", 2130, "one item short"},
        {"INSIDE_TEST", 2130, "an empty stack"},
        {"5 RAY_PREP", 2060, "an object address in the never-mapped page"},
        {"-8 INSIDE_PREP", 2060, "a negative object address"},
        {"R FETCH o d h 16 RAY_INTERS", 2060, "a normal address in the never-mapped page"},
        {"R FETCH 0 d h n RAY_INTERS", 2060, "no origin"},
        {"R FETCH o d small n RAY_INTERS", 2060, "a hit output of one cell"},
        {"I FETCH small INSIDE_TEST", 2060, "a point of one cell"},
        {"F FETCH o d h n RAY_INTERS", 2060, "a freed context"},
        {"F FETCH RAY_FREE", 2060, "a context freed twice"},
        {"123456789 RAY_FREE", 2060, "a made-up handle"},
        {"I FETCH o d h n RAY_INTERS", 2060, "an inside context asked for a ray"},
        {"R FETCH p INSIDE_TEST", 2060, "a ray context asked for a point"},
        {"I FETCH RAY_FREE", 2060, "an inside context freed as a ray context"},
        {"R FETCH INSIDE_FREE", 2060, "a ray context freed as an inside context"},
    };
    for (const ErrorCase &c : cases) {
        Shown().clear();
        EXPECT_EQ(Run(c.text), 0) << c.what;
        EXPECT_TRUE(Reported(c.message)) << c.what << ": " << out;
    }
    // The refused handles are still live and free normally; the outputs
    // were never written.
    ASSERT_EQ(Run("R FETCH RAY_FREE I FETCH INSIDE_FREE h VFETCH V. DEPTH ."), 1) << out;
    EXPECT_EQ(out, "7.000000 \n7.000000 \n7.000000 \n0 \n");
}

TEST_F(QueryWords, AContextThatCannotBeMadeStopsRayPrepWith2088)
{
    // Fail each allocation of the run in turn: the text either ends well or
    // stops with a memory report, and a ray context that could not be made
    // is reported as such; nothing is left behind.
    const std::string text = Ball({0, 0, 5}) + "RAY_PREP RAY_FREE";
    bool sawCannotCreate = false;
    for (long n = 1; n < 200; ++n) {
        Shown().clear();
        VnFailAllocation(n);
        const int result = Run(text);
        VnFailAllocation(0);
        if (result == 1)
            break;
        EXPECT_TRUE(Reported(2058) || Reported(2088)) << n << ": " << out;
        sawCannotCreate = sawCannotCreate || Reported(2088);
    }
    EXPECT_TRUE(sawCannotCreate);
}

}  // namespace
