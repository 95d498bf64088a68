// Reference objects evaluated at a time: points over several cycles, tangent
// frames with the motion-blur factor, arcs, polyline frames, nearest points,
// parameters outside 0 ... 1, links that lead back to themselves, skeletons
// asked through their class, and the words O_EVAL and O_DERIV that scripts
// use.
#include "anim/gp_error.h"
#include "anim/gp_eval.h"
#include "anim/gp_helpers.h"
#include "core/vector_ops.h"
#include "model/object_tags.h"
#include "tests/anim/anim_fixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// The helpers build shapes directly under the root and evaluate them by separate routes: Point
// takes a time that may span cycles, At a parameter within one cycle, Tangent a frame, and Word
// goes through the script interpreter. They check the return value themselves, so a test that
// expects a point to fail has to call GpEvalPoint directly.
class ReferenceEval : public AnimFixture {
protected:
    // By default the line is an open polyline with no parameter array, which spreads the parameter
    // evenly over the segments whatever their lengths.
    ObjectNode *AddLine(const char *name, std::vector<V3> points, uint16_t degree = 0, uint16_t flags = 0,
                        double *params = nullptr)
    {
        LineDsc d{};
        d.count = static_cast<uint16_t>(points.size());
        d.points = points.data();
        d.degree = degree;
        d.flags = flags;
        d.params = params;
        return AddShape(root, ObjectType::Line, name, d);
    }

    ObjectNode *AddEllipse(const char *name, int16_t fill = 0, double a0 = 0.0, double a1 = 0.0)
    {
        // A unit circle in the xy plane, starting at (1, 0, 0) and turning towards +y. Its tangent
        // at angle w is therefore (-sin w, cos w), which the frame tests compare against.
        EllipseDsc e{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, fill, a0, a1};
        return AddShape(root, ObjectType::Ellipse, name, e);
    }

    ObjectNode *AddMesh(const char *name, int n, uint16_t degree)
    {
        // The points are stored row by row with u running fastest, one unit apart in the plane z =
        // 0.
        std::vector<V3> grid;
        for (int v = 0; v < n; ++v)
            for (int u = 0; u < n; ++u)
                grid.push_back({double(u), double(v), 0.0});
        MeshDsc m{};
        m.nu = m.nv = static_cast<uint16_t>(n);
        m.points = grid.data();
        m.degree = degree;
        return AddShape(root, ObjectType::Mesh, name, m);
    }

    V3 Point(ObjectNode *object, V3 time)
    {
        V3 p{};
        EXPECT_EQ(GpEvalPathPoint(&p, object, &time), 1);
        return p;
    }

    // The point at a parameter within one cycle.
    V3 At(ObjectNode *object, V3 parameter)
    {
        EvalRequest request{};
        request.parameter = parameter;
        V3 p{};
        EXPECT_EQ(GpEvalPoint(&p, object, &request), 1);
        return p;
    }

    // Only the x axis of the frame is returned, the direction along the curve. Passing 0 for
    // expect checks for a refusal, and the result is then of no use.
    V3 Tangent(ObjectNode *object, V3 time, int expect = 1)
    {
        EvalRequest request{};
        request.parameter = time;
        Axes frame{};
        EXPECT_EQ(GpDerivFrame(&frame, object, &request), expect);
        return frame.x;
    }

    // The word's three floats, in the order pushed.
    V3 Word(ObjectNode *object, const std::string &time, const char *word)
    {
        // The object is passed to the script as its address written in decimal, followed by the
        // three time components and the word.
        EXPECT_EQ(Run(std::to_string(reinterpret_cast<intptr_t>(object)) + " " + time + " " + word), 1) << out;
        V3 v;
        // The last float pushed is on top of the stack, so z has to be popped first.
        v.z = VnlPopFloat(vnl);
        v.y = VnlPopFloat(vnl);
        v.x = VnlPopFloat(vnl);
        return v;
    }
};

TEST_F(ReferenceEval, ATimeIsSplitIntoCyclesAndARepeatingObjectShiftsOncePerCycle)
{
    ObjectNode *line = AddLine("line", {{0, 0, 0}, {1, 0, 0}});
    // The time is scaled by 0.99999999 before it is split, which keeps 1.0 at the end of its
    // cycle. For 2.5 that gives 2.499999975: two cycles and a rest of 0.499999975. With repeating
    // on, the two cycles add twice the line's length of 1; otherwise they are dropped.
    struct Case {
        double time;
        bool repeats;
        double x;
    } cases[] = {
        {1.0, false, 0.99999999},  // the end, not the start again
        {2.5, false, 0.499999975},
        {2.5, true, 2.499999975},
        {1.0, true, 0.99999999},
        {0.0, true, 0.0},
    };
    for (const Case &c : cases) {
        // The tag is written in both cases, as 0 when off, so that a row does not inherit the
        // setting of the row before it.
        TagSet(&line->tags, kTagIflg, c.repeats ? kGpRepeatShifted : 0);
        V3 p = Word(line, std::to_string(c.time) + " 0.0 0.0", "O_EVAL");
        EXPECT_NEAR(p.x, c.x, 1e-12) << c.time << " " << c.repeats;
        EXPECT_EQ(p.y, 0.0);
    }
}

TEST_F(ReferenceEval, TangentFramesWrapTheirTimeKeepingTheSign)
{
    ObjectNode *circle = AddEllipse("circle");
    // Frames wrap the time without the small scaling that points get: 2.0 becomes exactly 1.0, and
    // 1.25 becomes 0.25. A time of -0.25 stays negative and runs a quarter turn backwards, giving
    // the tangent (1, 0).
    struct Case {
        double time, angle;
    } cases[] = {{2.0, kFullTurn}, {1.25, 0.25 * kFullTurn}, {-0.25, -0.25 * kFullTurn}, {0.0, 0.0}};
    for (const Case &c : cases) {
        V3 t = Word(circle, std::to_string(c.time) + " 0.0 0.0", "O_DERIV");
        EXPECT_NEAR(t.x, -std::sin(c.angle), 1e-12) << c.time;
        EXPECT_NEAR(t.y, std::cos(c.angle), 1e-12) << c.time;
    }
    V3 p = At(circle, {0.25, 0, 0});
    // The expected value uses a quarter turn rounded to nine decimals. An exact half pi differs by
    // about 2e-10, which would fail this check of x at 1e-12.
    EXPECT_NEAR(p.x, std::cos(1.570796327), 1e-12);
    EXPECT_NEAR(p.y, std::sin(1.570796327), 1e-12);
}

TEST_F(ReferenceEval, AnArcRunsFromItsStartAngleAndItsFrameTakesTheMotionBlurFactor)
{
    // The arc runs from 1 to 2 radians, so parameter 0.5 lies at angle 1.5.
    ObjectNode *arc = AddEllipse("arc", 0x100, 1.0, 2.0);
    V3 p = At(arc, {0.5, 0, 0});
    EXPECT_NEAR(p.x, std::cos(1.5), 1e-12);
    EXPECT_NEAR(p.y, std::sin(1.5), 1e-12);

    // Eleven frames without blur: F = 1 + 1/(1 - 11) = 0.9.
    ObjectNode *blurred = AddEllipse("blurred", 0x300, 1.0, 2.0);
    gp->frames = 11;
    gp->samples = 1;
    EXPECT_NEAR(GpPathFactor(), 0.9, 1e-15);
    V3 t = Tangent(blurred, {0.5, 0, 0});
    // The factor scales the whole angle, start included: 0.9 x 1.5 = 1.35. Scaling just the swept
    // part would give 1.45.
    EXPECT_NEAR(t.x, -std::sin(1.35), 1e-12);
    EXPECT_NEAR(t.y, std::cos(1.35), 1e-12);
    // The factor never scales a point.
    p = At(blurred, {0.5, 0, 0});
    EXPECT_NEAR(p.x, std::cos(1.5), 1e-12);

    // One frame: the factor is 1 instead of a division by zero.
    gp->frames = 1;
    EXPECT_EQ(GpPathFactor(), 1.0);
    t = Tangent(blurred, {0.5, 0, 0});
    EXPECT_NEAR(t.x, -std::sin(1.5), 1e-12);
    // Motion-blur samples: m = 4 x samples.
    gp->frames = 2;
    gp->samples = 2;
    // Two frames of m = 8 make 16 steps, and the factor is 1 - 1/15, about 0.933.
    EXPECT_NEAR(GpPathFactor(), 1.0 + 1.0 / (1.0 - 16.0), 1e-15);
}

TEST_F(ReferenceEval, APolylineFrameAtTheEndUsesTheLastSegment)
{
    ObjectNode *line = AddLine("line", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {3, 1, 1}});
    // Parameter 1 on four segments gives position 4, one past the last segment index. The last
    // segment, from (1, 1, 1) to (3, 1, 1), is used instead, and its plain difference is (2, 0,
    // 0).
    V3 t = Word(line, "1.0 0.0 0.0", "O_DERIV");
    EXPECT_EQ(t.x, 2.0) << "not made unit length";
    EXPECT_EQ(t.y, 0.0);
    EXPECT_EQ(t.z, 0.0);
    // 0.3 x 4 = 1.2 falls in the second segment, which runs along y.
    t = Tangent(line, {0.3, 0, 0});
    EXPECT_EQ(t.y, 1.0);
}

TEST_F(ReferenceEval, ALineOfDegreeTwoIsAPolylineButHasNoFrameFromFourPointsOn)
{
    ObjectNode *four = AddLine("four", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, 2);
    // Three segments put parameter 0.5 at x = 1.5. The tolerance leaves room for the scaling by
    // 0.99999999 on the way through Point.
    EXPECT_NEAR(Point(four, {0.5, 0, 0}).x, 1.5, 1e-7);
    Tangent(four, {0.5, 0, 0}, 0);
    EXPECT_EQ(GpErrorNumber(), 2156);
    EXPECT_STREQ(GpErrorPath(), "/root/four");

    // Three points of the same degree still have a frame: it is the difference between
    // neighbouring points, here 1 along x.
    ObjectNode *three = AddLine("three", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 2);
    EXPECT_EQ(Tangent(three, {0.5, 0, 0}).x, 1.0);
}

TEST_F(ReferenceEval, ParametersOutsideTheCurveAreClampedOntoItsEnds)
{
    ObjectNode *line = AddLine("line", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 0, LINE_CLOSED);
    ObjectNode *spline = AddLine("spline", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}, 3);
    ObjectNode *mesh = AddMesh("mesh", 4, 3);
    // Values such as 1e300 do not fit an integer, and converting them to one is undefined in C++,
    // so the parameter must be clamped before a segment index is made from it. NaN has to be
    // caught as well.
    for (double time : {-0.5, -3.75, 1e300, -1e300, std::nan("")}) {
        V3 start = Point(line, {0, 0, 0});
        V3 p{};
        EvalRequest request{};
        request.parameter = {time, time, 0};
        ASSERT_EQ(GpEvalPoint(&p, line, &request), 1) << time;
        // Written as a negation so that NaN, for which each ordered comparison is false, counts
        // with the negative times and is expected at the start of the line. For 1e300 just the
        // success of the call is checked.
        if (!(time > 0.0)) {
            EXPECT_EQ(p.x, start.x) << time;
        }
        // These calls check through Tangent's default that a frame is found; its direction is not
        // compared.
        Tangent(line, {time, 0, 0});
        Tangent(spline, {time, 0, 0});
        Tangent(mesh, {time, time, 0});
        EXPECT_EQ(GpEvalPoint(&p, spline, &request), 1);
        EXPECT_EQ(GpEvalPoint(&p, mesh, &request), 1);
    }
}

TEST_F(ReferenceEval, AMeshThatIsNotBicubicCannotBeEvaluated)
{
    ObjectNode *mesh = AddMesh("flat", 4, 2);
    EXPECT_EQ(Run(std::to_string(reinterpret_cast<intptr_t>(mesh)) + " 0.5 0.5 0.0 O_EVAL"), 0);
    EXPECT_NE(out.find("Object flat cannot be evaluated"), std::string::npos) << out;
    EXPECT_EQ(GpErrorNumber(), 2156);
    V3 p, q{};
    V3 target{1, 1, 0};
    // The nearest-point search refuses the same mesh, so a caller cannot get a parameter for an
    // object that has no points to evaluate.
    EXPECT_EQ(GpSnapTo(&p, &q, mesh, &target), 0);
}

TEST_F(ReferenceEval, LinksAndLevelsStandForWhatTheyReachAndACycleEndsWithAnError)
{
    ObjectNode *line = AddLine("line", {{0, 0, 0}, {2, 0, 0}});
    ObjectNode *link = AddNode(root, TypeId(ObjectType::Link), "link");
    // The text is a path resolved from the link's own place in the tree: a sibling is named
    // directly, while a link one level deeper needs "../line".
    SetText(link, kTagSobj, "line");
    EXPECT_NEAR(Point(link, {0.5, 0, 0}).x, 1.0, 1e-7);
    ObjectNode *level = AddNode(root, TypeId(ObjectType::UnionLevel), "level");
    ObjectNode *inner = AddNode(level, TypeId(ObjectType::Link), "inner");
    SetText(inner, kTagSobj, "../line");
    (void)line;

    // Two kinds of loop are built: a leads to b and back, and self names itself. Point, frame and
    // nearest-point requests must all come back with failure instead of following the links for
    // ever.
    ObjectNode *a = AddNode(root, TypeId(ObjectType::Link), "a");
    ObjectNode *b = AddNode(root, TypeId(ObjectType::Link), "b");
    SetText(a, kTagSobj, "b");
    SetText(b, kTagSobj, "a");
    ObjectNode *self = AddNode(root, TypeId(ObjectType::Link), "self");
    SetText(self, kTagSobj, "self");
    for (ObjectNode *cycle : {a, self}) {
        V3 p, q{}, target{0, 0, 0};
        EvalRequest request{};
        EXPECT_EQ(GpEvalPoint(&p, cycle, &request), 0);
        EXPECT_EQ(GpErrorNumber(), 2156);
        Tangent(cycle, {0.5, 0, 0}, 0);
        EXPECT_EQ(GpSnapTo(&p, &q, cycle, &target), 0);
    }
    // Other types are asked by message; a class that does not answer fails.
    ObjectNode *attribute = AddNode(root, TypeId(ObjectType::Attribute), "attribute");
    EvalRequest asked{};
    V3 at;
    EXPECT_EQ(GpEvalPoint(&at, attribute, &asked), 0);
    EXPECT_STREQ(GpErrorPath(), "/root/attribute");
    Tangent(attribute, {0.5, 0, 0}, 0);

    // A level stands for what it contains, so an empty one has nothing to evaluate. The error path
    // names the level itself.
    ObjectNode *empty = AddNode(root, TypeId(ObjectType::IntersectionLevel), "empty");
    EvalRequest request{};
    V3 p;
    EXPECT_EQ(GpEvalPoint(&p, empty, &request), 0);
    Tangent(empty, {0, 0, 0}, 0);
    EXPECT_STREQ(GpErrorPath(), "/root/empty");
}

TEST_F(ReferenceEval, ASkeletonServesAsAPathThroughItsClass)
{
    Joint joints[2]{};
    // The second joint is 2 away from the first, so parameter 0.25 lies at x = 0.5. The tangent
    // comes back with length 1, unlike that of a polyline, which keeps the length of its segment.
    joints[1].pos = {2, 0, 0};
    joints[0].axis = joints[1].axis = {0, 0, 1};
    ObjectNode *bones = AddShape(root, ObjectType::Skeleton, "bones", SkeletonDsc{2, joints, 0, 0});
    V3 p = At(bones, {0.25, 0, 0});
    EXPECT_NEAR(p.x, 0.5, 1e-12);
    V3 t = Tangent(bones, {0.25, 0, 0});
    EXPECT_NEAR(t.x, 1.0, 1e-12);
    V3 point, q{}, target{1.5, 1.0, 0.0};
    ASSERT_EQ(GpSnapTo(&point, &q, bones, &target), 1);
    // The target's foot on the bone is at x = 1.5, and 1.5 / 2 = 0.75.
    EXPECT_NEAR(q.x, 0.75, 1e-6) << "the parameter comes back from the class";
}

TEST_F(ReferenceEval, TheNearestPointIsTheEarliestOfOneHundredSamples)
{
    ObjectNode *circle = AddEllipse("circle");
    // The target lies just below the start of the circle, so the true nearest parameter is a
    // little under 1. The samples run 0, 0.01 and so on to 0.99, which makes the one at 0 the
    // closest.
    V3 p, q{}, target{1.0, -0.0001, 0.0};
    ASSERT_EQ(GpSnapTo(&p, &q, circle, &target), 1);
    EXPECT_EQ(q.x, 0.0) << "never the end";
    target = {0.0, 1.0, 0.0};
    ASSERT_EQ(GpSnapTo(&p, &q, circle, &target), 1);
    // A quarter turn is exactly sample 25 of 100, so no sampling error enters here.
    EXPECT_NEAR(q.x, 0.25, 1e-12);
    ObjectNode *offset = AddShape(root, ObjectType::Offset, "o", PointDsc{{3, 4, 5}});
    // The parameter is preset to something other than 0 to show that the call resets it for an
    // object that is a single point.
    q = {0.7, 0.7, 0.7};
    ASSERT_EQ(GpSnapTo(&p, &q, offset, &target), 1);
    EXPECT_EQ(q.x, 0.0);
    EXPECT_EQ(p.y, 4.0);
    ObjectNode *mesh = AddMesh("mesh", 4, 3);
    V3 onMesh;
    EvalRequest at{};
    // The target is taken from the surface itself, so the true distance is 0. The tolerance of 0.1
    // covers the coarseness of the search.
    at.parameter = {0.4, 0.6, 0};
    ASSERT_EQ(GpEvalPoint(&onMesh, mesh, &at), 1);
    ASSERT_EQ(GpSnapTo(&p, &q, mesh, &onMesh), 1);
    EXPECT_NEAR(PointDistance(&p, &onMesh), 0.0, 0.1);
}

// The samples taken once for many targets give, bit for bit, the point and
// parameter GpSnapTo gives each target: for ellipses, lines, links and
// levels standing for them, and (unsampled) offsets, meshes and a link that
// leads back to itself, which fails as GpSnapTo does.
TEST_F(ReferenceEval, SamplesTakenOnceGiveTheNearestPointsOfEveryTarget)
{
    ObjectNode *circle = AddEllipse("circle");
    ObjectNode *line = AddLine("line", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}});
    ObjectNode *link = AddNode(root, TypeId(ObjectType::Link), "link");
    SetText(link, kTagSobj, "line");
    ObjectNode *level = AddNode(root, TypeId(ObjectType::UnionLevel), "level");
    ObjectNode *inner = AddNode(level, TypeId(ObjectType::Link), "inner");
    SetText(inner, kTagSobj, "../circle");
    ObjectNode *offset = AddShape(root, ObjectType::Offset, "o", PointDsc{{3, 4, 5}});
    ObjectNode *mesh = AddMesh("mesh", 4, 3);
    ObjectNode *self = AddNode(root, TypeId(ObjectType::Link), "self");
    SetText(self, kTagSobj, "self");
    const V3 targets[] = {{1.0, -0.0001, 0.0}, {0.0, 1.0, 0.0}, {2.5, 0.7, 0.0}, {-3, 2, 1}, {1.2, 1.4, 9}};
    for (ObjectNode *reference : {circle, line, link, level, offset, mesh, self}) {
        // One sample set serves all targets of a reference and must not be carried over to
        // another, since it holds the points of the curve it was first filled from.
        GpCurveSamples samples;
        for (const V3 &target : targets) {
            // Both pairs start from the same odd values, so outputs that a failing call leaves
            // untouched compare equal, while a difference in what is written shows up.
            V3 p{7, 7, 7}, q{0.3, 0.3, 0.3}, ps = p, qs = q;
            const int once = GpSnapTo(&p, &q, reference, &target);
            EXPECT_EQ(GpSnapToSampled(&samples, &ps, &qs, reference, &target), once) << reference->name;
            for (auto [a, b] : {std::pair{p, ps}, std::pair{q, qs}}) {
                EXPECT_EQ(a.x, b.x) << reference->name;
                EXPECT_EQ(a.y, b.y) << reference->name;
                EXPECT_EQ(a.z, b.z) << reference->name;
            }
        }
        // Links and levels count as curves here because they stand for the line and the circle. A
        // size of 100 after five targets also shows that the samples were not taken again and
        // appended.
        const bool curve = reference == circle || reference == line || reference == link || reference == level;
        EXPECT_EQ(samples.points.size(), curve ? 100u : 0u) << reference->name;
    }
}

TEST_F(ReferenceEval, ParameterArraysMapOntoTheUniformParameterWithoutDividingByZero)
{
    // In the first row 0.4 is halfway through the first of two intervals, giving 0.5 / 2 = 0.25;
    // in the second, 0.9 is halfway through the other, giving 1.5 / 2 = 0.75. A closed line has
    // one more interval, from its last value to 1. The degree 3 row has two spans that meet at
    // 0.125, and 0.5 maps to about 0.714.
    struct Case {
        std::vector<double> p;
        int degree, closed;
        double t, expected;
    } cases[] = {
        {{0, 0.8, 1}, 0, 0, 0.4, 0.25},
        {{0, 0.8, 1}, 0, 0, 0.9, 0.75},
        {{0, 0, 1}, 0, 0, 0.0, 0.5},    // the empty first interval is passed over
        {{0, 0, 0}, 0, 0, 0.0, 0.0},    // nothing matches: t itself
        {{0, 0.5}, 0, 1, 0.75, 0.75},
        {{0, 0.1, 0.2, 0.9, 1}, 3, 0, 0.5, ((0.5 - 0.125) / 0.875 + 1.0) / 2.0},
        {{0, 0.3, 0.3, 0.3, 1}, 3, 0, 0.5, 0.5},  // S = 0
    };
    for (const Case &c : cases) {
        double got = GpLineParam(c.p.data(), static_cast<int>(c.p.size()), c.t, c.degree, c.closed);
        EXPECT_NEAR(got, c.expected, 1e-12) << c.t << " degree " << c.degree;
        EXPECT_TRUE(std::isfinite(got));
    }
}

TEST_F(ReferenceEval, TheObjectsFormulaRewritesThePoint)
{
    ObjectNode *line = AddLine("line", {{0, 0, 0}, {2, 0, 0}});
    // The formula sees the evaluated point: x is 1 at the middle of the line, so y becomes 10. The
    // tolerance absorbs the scaling of the time inside Point.
    SetText(line, kTagSfor, "y = x * 10");
    V3 p = Point(line, {0.5, 0, 0});
    EXPECT_NEAR(p.y, 10.0, 1e-6);
    // A formula that does not parse fails the whole evaluation, with its own error number rather
    // than the 2156 of an object that cannot be evaluated.
    SetText(line, kTagSfor, "1 +");
    EvalRequest request{};
    request.parameter = {0.5, 0, 0};
    EXPECT_EQ(GpEvalPoint(&p, line, &request), 0);
    EXPECT_EQ(GpErrorNumber(), 2162);
}

TEST(Cycles, SplitTruncatesTowardZeroAndWrapKeepsTheSign)
{
    // After scaling, -1.25 is -1.2499999875: truncation gives cycle -1 and a negative rest, where
    // rounding down would give cycle -2 and a positive one. The 1.0 stays just below a full cycle
    // and counts as none.
    V3 t{2.5, -1.25, 1.0}, cycles;
    GpSplitCycles(&t, &cycles);
    EXPECT_EQ(cycles.x, 2.0);
    EXPECT_EQ(cycles.y, -1.0);
    EXPECT_EQ(cycles.z, 0.0);
    EXPECT_NEAR(t.y, -0.2499999875, 1e-12);
    // A whole number of cycles wraps to 1, the end of the curve, and not to 0.
    V3 w{2.0, 1.25, -0.25};
    GpWrapTime(&w);
    EXPECT_EQ(w.x, 1.0);
    EXPECT_EQ(w.y, 0.25);
    EXPECT_EQ(w.z, -0.25);
    // Zero is the exception among whole numbers: it has to stay 0, or a frame asked for at the
    // start would be taken from the end.
    V3 zero{0, 0, 0};
    GpWrapTime(&zero);
    EXPECT_EQ(zero.x, 0.0);
}

}  // namespace
