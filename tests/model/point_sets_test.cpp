// The point-set operations on objects a script makes: one table of every
// method on a 3 x 2 mesh and on a line, the projections onto a plane with
// their samples, snapping, joining and splitting, the tag replacement, and
// the same methods reached through M_BEND.
#include "tests/support/scene_fixture.h"

#include "core/tag_list.h"
#include "core/vector_ops.h"
#include "model/description.h"
#include "model/geom/bspline.h"
#include "model/mod_point_sets.h"
#include "model/mod_record.h"
#include "model/object_tree.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// A 3 x 2 mesh "m" in z = 0, a line "l" of four points along x at y = 2,
// and a plane "plane" (two triangles) at z = -1, under a level.
const std::string kScene = std::string("0 \"root\" 0 \"C\" C_LEVEL DROP ") +
    "0.0 0.0 0.0 1.0 0.0 0.0 2.0 0.0 0.0 0.0 1.0 0.0 1.0 1.0 0.0 2.0 1.0 0.0 3 2 1 0" + HeadText("m") +
    "C_MESH DROP "
    "0.0 2.0 0.0 1.0 2.0 0.0 2.0 2.0 0.0 3.0 2.0 0.0 4 3 0" + HeadText("l") + "C_LINE DROP "
    "-10.0 -10.0 -1.0 10.0 -10.0 -1.0 10.0 10.0 -1.0 -10.0 10.0 -1.0 4 0 1 2 0 2 3 2 0" + HeadText("plane") +
    "C_TRISET DROP ";

// Runs the scene text before each test and keeps pointers to its three objects. Tests send them
// through Apply, or through script text with Run, and read the results from the descriptions with
// M and L.
class PointSets : public SceneScript {
protected:
    void SetUp() override
    {
        SceneScript::SetUp();
        // A failed script or lookup stops the set-up, as the tests use these pointers without
        // checking them.
        ASSERT_EQ(Run(kScene), 1) << out;
        mesh = ObjFind("/root/m");
        line = ObjFind("/root/l");
        plane = ObjFind("/root/plane");
        ASSERT_TRUE(mesh && line && plane);
    }
    // M and L follow the object's pointers anew at every call, so they stay right when a method
    // changes the description, and when a test replaces `line` it need only set the pointer.
    MeshDsc *M() { return static_cast<MeshDsc *>(mesh->prim->dsc); }
    LineDsc *L() { return static_cast<LineDsc *>(line->prim->dsc); }
    // Visits the objects with one request of the method; the visit's result.
    int Apply(int method, std::vector<ObjectNode *> objects, const std::function<void(ModRecord &)> &fill = {})
    {
        // One record serves all the visits, because some methods carry state from object to
        // object: a projection or a snap takes the first object as its target and moves the later
        // ones. The order of `objects` therefore matters.
        ModRecord r{};
        r.method = method;
        if (fill)
            fill(r);
        // The handler is asked for after `fill` has run, so it sees the finished record. No
        // handler gives -1, which is neither of the results a visit can lead to.
        ModHandler h = GetModifyHandler(&r);
        EXPECT_NE(h, nullptr) << method;
        if (!h)
            return -1;
        // The first visit that fails ends the run with 0; objects after it are not visited.
        for (ObjectNode *o : objects)
            if (!VisitObject(h, o, &r))
                return 0;
        return 1;
    }
    ObjectNode *mesh = nullptr, *line = nullptr, *plane = nullptr;
};

TEST_F(PointSets, TransposingTwiceGivesTheMeshAndItsClosedFlagsBack)
{
    M()->flags = MESH_CLOSED_U;
    // Copied by value, since the transposition rewrites the mesh's points.
    const std::vector<V3> before(M()->points, M()->points + 6);
    ASSERT_EQ(Apply(MOD_TRANSPOSE, {mesh, line}), 1);
    // Points are stored with u running fastest, so index 1 was (1, 0, 0) and becomes the point one
    // step along v, (0, 1, 0). With nu now 2, the next column starts at index 2. The closed flag
    // changes sides along with the counts.
    EXPECT_EQ(M()->nu, 2);
    EXPECT_EQ(M()->nv, 3);
    EXPECT_EQ(M()->flags, MESH_CLOSED_V);
    ExpectPointNear(M()->points[1], {0, 1, 0}, 0, "(u 0, v 1) after (0, 0)");
    ExpectPointNear(M()->points[2], {1, 0, 0}, 0, "the next column");
    ExpectPointNear(L()->points[1], {1, 2, 0}, 0, "a line is passed over");
    ASSERT_EQ(Apply(MOD_TRANSPOSE, {mesh}), 1);
    EXPECT_EQ(M()->nu, 3);
    EXPECT_EQ(M()->flags, MESH_CLOSED_U);
    for (int i = 0; i < 6; ++i)
        ExpectPointNear(M()->points[i], before[i], 0, std::to_string(i));
}

TEST_F(PointSets, WantOfMemoryLeavesTheObjectAsItWas)
{
    // One method, the object it is tried on, and the count it needs, if it needs one.
    struct Case {
        int method;
        bool onMesh;   // else on the line (twice for a join)
        double count;  // x of the centre (resampling)
    };
    const Case cases[] = {
        {MOD_TRANSPOSE, true, 0}, {MOD_DUPLICATE_ENDS, true, 0}, {MOD_DUPLICATE_ENDS, false, 0},
        {MOD_RESAMPLE, true, 6},  {MOD_RESAMPLE, false, 6},      {MOD_JOIN, false, 0},
        {MOD_SPLIT_ROWS, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method);
        bool failed = false;
        // Refuses the n-th allocation, with n rising until the method gets through. The limit of
        // 100 keeps a method that never succeeds from looping for ever.
        for (long n = 1; n < 100; ++n) {
            // Read again in each round, because the methods that got through in earlier cases have
            // changed the objects; the mesh is already transposed when its ends are duplicated,
            // for example.
            const uint16_t nu = M()->nu, nv = M()->nv, count = L()->count;
            const V3 corner = M()->points[nu * nv - 1], end = L()->points[count - 1];
            std::vector<ObjectNode *> objects = {c.onMesh ? mesh : line};
            // Joining gets the line twice, so that there is something to join.
            if (c.method == MOD_JOIN)
                objects.push_back(line);
            VnFailAllocation(n);
            // y is 3 for every method; together with the count in x it asks for a 6 x 3 mesh when
            // the mesh is resampled.
            const int result = Apply(c.method, objects, [&](ModRecord &r) { r.centre = {c.count, 3, 0}; });
            // Switched off before the result is looked at, so that the checks and the next round
            // have memory again.
            VnFailAllocation(0);
            if (result == 1)
                break;
            failed = true;
            EXPECT_EQ(M()->nu, nu);
            EXPECT_EQ(M()->nv, nv);
            EXPECT_EQ(L()->count, count);
            ExpectPointNear(M()->points[nu * nv - 1], corner, 0, "mesh");
            ExpectPointNear(L()->points[count - 1], end, 0, "line");
        }
        // A case in which nothing was ever refused would prove nothing, so at least one failure
        // must have been seen.
        EXPECT_TRUE(failed);
    }
}

TEST_F(PointSets, ReversalClosedFlagsAndDegreeFollowTheTemplate)
{
    // In the template's flags 4 stands for u and 8 for v. With 4 alone the rows keep their places
    // and only the points within each are turned round: index 0 becomes (2, 0, 0), index 3 (2, 1,
    // 0). A line has only the u direction.
    ASSERT_EQ(Apply(MOD_REVERSE, {mesh, line}, [](ModRecord &r) { r.templ.flags = 4; }), 1);
    ExpectPointNear(M()->points[0], {2, 0, 0}, 0, "rows run backwards along u");
    ExpectPointNear(M()->points[3], {2, 1, 0}, 0, "second row");
    ExpectPointNear(L()->points[0], {3, 2, 0}, 0, "the line backwards");
    ASSERT_EQ(Apply(MOD_CLOSED_FLAGS, {mesh, line}, [](ModRecord &r) { r.templ.flags = 4 | 8; }), 1);
    EXPECT_EQ(M()->flags & 3, 3);
    EXPECT_EQ(L()->flags & LINE_CLOSED, LINE_CLOSED);
    // The flags are set to the template's, not added to it: 8 alone closes v, opens u again, and
    // so opens the line too.
    ASSERT_EQ(Apply(MOD_CLOSED_FLAGS, {mesh, line}, [](ModRecord &r) { r.templ.flags = 8; }), 1);
    EXPECT_EQ(M()->flags & 3, MESH_CLOSED_V);
    EXPECT_EQ(L()->flags & LINE_CLOSED, 0);
    // The degree is taken from the template's word, for meshes and lines alike.
    ASSERT_EQ(Apply(MOD_DEGREE, {mesh, line}, [](ModRecord &r) { r.templ.word = 1; }), 1);
    EXPECT_EQ(M()->degree, 1);
    EXPECT_EQ(L()->degree, 1);
}

TEST_F(PointSets, DuplicatedEndsAreAddedOnceOnMeshesAndLines)
{
    // The second pass must find the ends already repeated and add nothing, so both passes expect
    // the same counts: two more at each end, 2 + 4 rows and 4 + 4 points.
    for (int call = 0; call < 2; ++call) {
        ASSERT_EQ(Apply(MOD_DUPLICATE_ENDS, {mesh, line}), 1);
        EXPECT_EQ(M()->nv, 6) << call;
        EXPECT_EQ(L()->count, 8) << call;
    }
    // With three points to a row, index 3 starts row 1, index 6 row 2, and 17 is the last of the
    // 18 points. The line's x values now run 0, 0, 0, 1, 2, 3, 3, 3.
    ExpectPointNear(M()->points[3], {0, 0, 0}, 0, "row 1 repeats row 0");
    ExpectPointNear(M()->points[6], {0, 0, 0}, 0, "row 2 is the old row 0");
    ExpectPointNear(M()->points[17], {2, 1, 0}, 0, "the last row repeated");
    ExpectPointNear(L()->points[1], {0, 2, 0}, 0, "line start");
    ExpectPointNear(L()->points[7], {3, 2, 0}, 0, "line end");
}

TEST_F(PointSets, ResamplingCountsDependOnTheDegree)
{
    // Degree and count asked for, the result of the visit, and the points the line has afterwards;
    // a refused count leaves the four it had.
    struct Case {
        uint16_t degree;
        double count;
        int result;
        uint16_t after;
    };
    // Three points are too few for degree 3, while two are enough for degree 1. 70000 does not fit
    // the 16-bit count and must be refused, not wrapped; 1.9 is not rounded up to 2.
    const Case cases[] = {
        {3, 3, 0, 4}, {1, 2, 1, 2}, {3, 6, 1, 6}, {1, 70000, 0, 4}, {1, -2, 0, 4}, {1, 1.9, 0, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        // The line is made anew for each row, so that every row starts from four evenly spaced
        // points. The old pointer is of no use after O_DELETE, hence the new lookup before the
        // degree is set.
        ASSERT_EQ(Run("\"/root/l\" O_FIND O_DELETE 0.0 2.0 0.0 1.0 2.0 0.0 2.0 2.0 0.0 3.0 2.0 0.0 4 3 0" +
                      HeadText("l") + "C_LINE DROP"),
                  1)
            << out;
        line = ObjFind("/root/l");
        L()->degree = c.degree;
        EXPECT_EQ(Apply(MOD_RESAMPLE, {line}, [&](ModRecord &r) { r.centre.x = c.count; }), c.result);
        EXPECT_EQ(L()->count, c.after);
        ExpectPointNear(L()->points[0], {0, 2, 0}, 1e-12, "the start stays");
        ExpectPointNear(L()->points[L()->count - 1], {3, 2, 0}, 1e-12, "the end stays");
    }
    // A mesh takes its two counts from x and y of the centre: 4 x 3 points, the last at index 11.
    EXPECT_EQ(Apply(MOD_RESAMPLE, {mesh}, [](ModRecord &r) { r.centre = {4, 3, 0}; }), 1);
    EXPECT_EQ(M()->nu, 4);
    EXPECT_EQ(M()->nv, 3);
    ExpectPointNear(M()->points[11], {2, 1, 0}, 1e-9, "the far corner stays");
}

TEST_F(PointSets, AGroupOnALineResamplesTheSpanItSelects)
{
    ASSERT_EQ(Run("0.0 5.0 0.0 1.0 5.0 0.0 2.0 5.0 0.0 3.0 5.0 0.0 4.0 5.0 0.0 5.0 5.0 0.0 6 1 0" + HeadText("six") +
                  "C_LINE DROP"),
              1)
        << out;
    // The group's selection on the line "six", the count asked for, the result of the visit, and
    // the points the whole line has afterwards.
    struct Case {
        const char *indices;  // deepest first, then the count
        double n;
        int result;
        uint16_t after;
    };
    // The rows share one line and build on each other. In the third, the span from 1 to 4 holds 4
    // points and becomes 6, so the line goes from 6 to 6 - 4 + 6 = 8; the last row is refused and
    // finds those 8 still there. New rows must follow on from this count.
    const Case cases[] = {
        {"3 2 1 3", 6, 1, 6},   // a span of 3 points does nothing
        {"4 1 2", 4, 1, 6},     // as many points as the span has: nothing
        {"4 1 2", 6, 1, 8},     // points 1 to 4 become 6
        {"1 0 2", 70000, 0, 8}, // a count beyond 16 bits
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.indices);
        // The group is tied to its line by the "SOBJ" text "six", and the numbers in front say
        // which points it selects.
        ObjectNode *group = Obj(std::string(c.indices) + " 0 0 0 0 \"g\" 0 \"C\" \"six\" \"SOBJ\" C_GROUP");
        ASSERT_NE(group, nullptr) << out;
        EXPECT_EQ(Apply(MOD_RESAMPLE, {group}, [&](ModRecord &r) { r.centre.x = c.n; }), c.result);
        auto *six = static_cast<LineDsc *>(ObjFind("/root/six")->prim->dsc);
        EXPECT_EQ(six->count, c.after);
        // Points 0 and 5 lie outside the selected spans, so they must come through exactly,
        // without a tolerance.
        ExpectPointNear(six->points[0], {0, 5, 0}, 0, "the head stays");
        ExpectPointNear(six->points[six->count - 1], {5, 5, 0}, 0, "the tail stays");
        // Removes the group, so that the next round's "g" is the only one.
        ASSERT_EQ(Run("\"/root/g\" O_FIND O_DELETE"), 1) << out;
    }
}

TEST_F(PointSets, RefineEqualizeJoinAndSplitReworkThePoints)
{
    // Both keep the curve's ends where they were.
    auto ends = [&](V3 *start, V3 *end) {
        // Evaluates the curve at parameters 0 and 1 instead of reading the first and last point,
        // since the methods may place the points differently as long as the curve keeps its ends.
        BSplineCurvePoint(start, L()->points, L()->count, 0.0, 0);
        BSplineCurvePoint(end, L()->points, L()->count, 1.0, 0);
    };
    L()->degree = 3;
    // Moves a point to make the spacing uneven before the curve is refined and equalized.
    L()->points[1].x = 0.2;
    V3 start, end, s2, e2;
    ends(&start, &end);
    ASSERT_EQ(Apply(MOD_REFINE, {line}), 1);
    EXPECT_GT(L()->count, 4);
    ends(&s2, &e2);
    ExpectPointNear(s2, start, 1e-9, "refined start");
    ExpectPointNear(e2, end, 1e-9, "refined end");
    ASSERT_EQ(Apply(MOD_EQUALIZE, {line, mesh}), 1);
    ends(&s2, &e2);
    ExpectPointNear(s2, start, 1e-6, "equalized start");
    ExpectPointNear(e2, end, 1e-6, "equalized end");

    const uint16_t refined = L()->count;
    // The same line is given twice and counts twice. The mesh is visited as well but adds no
    // points, as the count of 2 * refined below shows.
    ASSERT_EQ(Apply(MOD_JOIN, {line, line, mesh}), 1);
    ObjectNode *joined = nullptr;
    // The result has no name the test could look up, so it is found as the only other line below
    // root; the mesh and the plane are of other types.
    for (ObjectNode *o = root()->child; o; o = o->next)
        if (o != line && TypeOf(o) == ObjectType::Line)
            joined = o;
    ASSERT_NE(joined, nullptr) << "the copy goes below the current object";
    EXPECT_EQ(static_cast<LineDsc *>(joined->prim->dsc)->count, 2 * refined);
    EXPECT_EQ(L()->count, refined) << "the visited line is not changed";

    // Each mesh row becomes a line named after the template. Both are called "row", so a lookup by
    // name could give only one of them; the loop below collects them in the order of the children.
    ASSERT_EQ(Apply(MOD_SPLIT_ROWS, {mesh}, [](ModRecord &r) { std::strcpy(r.templ.name, "row"); }), 1);
    std::vector<ObjectNode *> rows;
    for (ObjectNode *o = root()->child; o; o = o->next)
        if (std::string(o->name) == "row")
            rows.push_back(o);
    ASSERT_EQ(rows.size(), 2u);
    // The second row's points are (0, 1, 0), (1, 1, 0) and (2, 1, 0).
    auto *row1 = static_cast<LineDsc *>(rows[1]->prim->dsc);
    EXPECT_EQ(row1->count, 3);
    ExpectPointNear(row1->points[2], {2, 1, 0}, 0, "second row's last point");
    EXPECT_EQ(M()->nv, 2) << "the mesh stays";
}

TEST_F(PointSets, JoinedLinesGetParametersForEveryPoint)
{
    // Eight numbers for two points: six are coordinates and the other two are parameters. The line
    // "l" has none of its own, so the join has to supply them.
    ASSERT_EQ(Run("0.0 1.0 0.5 1.0 0.0 0.0 1.0 0.0 2 1 16" + HeadText("p") + "C_LINE DROP"), 1) << out;
    ObjectNode *withParams = ObjFind("/root/p");
    ASSERT_EQ(Apply(MOD_JOIN, {line, withParams}), 1);
    ObjectNode *joined = nullptr;
    // Both sources are lines too and must be left out of the search.
    for (ObjectNode *o = root()->child; o; o = o->next)
        if (o != line && o != withParams && TypeOf(o) == ObjectType::Line)
            joined = o;
    ASSERT_NE(joined, nullptr);
    auto *j = static_cast<LineDsc *>(joined->prim->dsc);
    // Four points and two, with nothing merged at the seam. The parameters at index 4 and 5 belong
    // to the second line.
    ASSERT_EQ(j->count, 6);
    ASSERT_TRUE(j->flags & LINE_PARAMS);
    // The line without parameters counts as evenly spaced: its i / 3 are
    // scaled by 0.5 - 1 / 2, the other's 0 and 1 go to 0.5 and 1.
    EXPECT_DOUBLE_EQ(j->params[3], 0.0);
    EXPECT_DOUBLE_EQ(j->params[4], 0.5);
    EXPECT_DOUBLE_EQ(j->params[5], 1.0);
}

TEST_F(PointSets, SnappingTakesTheNearestVertexAndTheLowerIndexOnATie)
{
    // Returns 0 from the script, so no line named "single" is made.
    ASSERT_EQ(Run("1.0 7.0 0.0 1 0 0" + HeadText("single") + "C_LINE DROP"), 0) << "a line needs 2 points";
    ASSERT_EQ(Run("1.0 5.0 0.0 1.0 9.0 0.0 2 1 0" + HeadText("probe") + "C_LINE DROP"), 1) << out;
    ObjectNode *probe = ObjFind("/root/probe");
    // The target's points (0, 2), (1, 2), (2, 2), (3, 2): (1, 5) is nearest
    // to (1, 2); a point 1.5 from two of them takes the first.
    static_cast<LineDsc *>(probe->prim->dsc)->points[1] = {1.5, 2, 0};
    // The first object visited is the target and stays; the points of the second move. The probe's
    // second point, at x = 1.5, is 0.5 away from both (1, 2) and (2, 2) and goes to the former,
    // which has the lower index.
    ASSERT_EQ(Apply(MOD_SNAP, {line, probe}), 1);
    auto *p = static_cast<LineDsc *>(probe->prim->dsc);
    ExpectPointNear(p->points[0], {1, 2, 0}, 0, "nearest");
    ExpectPointNear(p->points[1], {1, 2, 0}, 0, "tie: the lower index");
    ASSERT_EQ(Run("1.0 1.0 1.0" + HeadText("o") + "C_OFFSET DROP"), 1) << out;
    // The offset comes first and would be the target. Its visit fails, so the line is not reached.
    EXPECT_EQ(Apply(MOD_SNAP, {ObjFind("/root/o"), line}), 0) << "an offset cannot be the snap target";
}

TEST_F(PointSets, ProjectionsLandLinesOnThePlaneAndKeepMeshesBehindIt)
{
    // A method and the vectors that send it straight down from the line to the plane; the four
    // methods use the centre and vec2 differently.
    struct Case {
        int method;
        V3 centre, vec1, vec2;
    };
    const Case cases[] = {
        {MOD_PROJECT_ALONG, {0, 0, 0}, {0, 0, -5}, {0, 0, -1}},
        {MOD_PROJECT_POINT, {1.5, 2, -5}, {0, 0, -5}, {0, 0, 0}},
        {MOD_PROJECT_AXIS, {0, 0, -5}, {0, 0, -5}, {1, 0, 0}},
        {MOD_PROJECT_NORMAL, {0, 0, 0}, {0, 0, -5}, {0, 1, 0}},
    };
    // The points are put back to z = 1 in each round, since the method before has left them on the
    // plane at z = -1.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method);
        for (int i = 0; i < 4; ++i)
            L()->points[i] = {static_cast<double>(i), 2, 1};
        ASSERT_EQ(Apply(c.method, {plane, line}, [&](ModRecord &r) {
                      r.centre = c.centre;
                      r.geo.vec1 = c.vec1;
                      r.geo.vec2 = c.vec2;
                      // The distance kept from the surface by a whole mesh. A line ignores it and
                      // lands at exactly -1, while the mesh further down ends at -1.01.
                      r.geo.vec3.x = 0.01;
                  }),
                  1);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(L()->points[i].z, -1.0, 1e-9) << i;
    }

    // A ray that misses travels the full length.
    ASSERT_EQ(Apply(MOD_PROJECT_ALONG, {plane, line}, [](ModRecord &r) {
                  r.geo.vec1 = {0, 0, 3};
                  r.geo.vec2 = {0, 0, 1};
              }),
              1);
    // The points start at z = -1, where the last case left them, and go up by the 3 of vec1: -1 +
    // 3 = 2.
    EXPECT_NEAR(L()->points[0].z, 2.0, 1e-9);

    // The plane is flat, so averaging over more rays cannot change the height: every sample count,
    // zero and negative ones included, must give the same z.
    for (int samples : {0, 1, 2, 3, 5, 9, -4}) {
        SCOPED_TRACE(samples);
        for (int i = 0; i < 6; ++i)
            M()->points[i].z = 0;
        ModRecord r{};
        r.method = MOD_PROJECT_ALONG;
        r.geo.vec1 = {0, 0, -5};
        r.geo.vec2 = {0, 0, -1};
        r.geo.vec3.x = 0.01;
        // Calls ModProject directly, as the sample count is an argument and not part of the
        // record. The plane goes first with the same record, which carries it over as the surface
        // for the mesh.
        ASSERT_EQ(ModProject(plane, &r, MOD_PROJECT_ALONG, samples), 1);
        ASSERT_EQ(ModProject(mesh, &r, MOD_PROJECT_ALONG, samples), 1);
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(M()->points[i].z, -1.01, 1e-9) << i;
    }
}

TEST_F(PointSets, AProjectedGroupMovesOnlyTheMeshPointsItSelects)
{
    // The selection holds the points 5 and 0, two in all: opposite corners of the mesh.
    ObjectNode *group = Obj("5 0 2 0 0 0 0 \"g\" 0 \"C\" \"m\" \"SOBJ\" C_GROUP");
    ASSERT_NE(group, nullptr) << out;
    ASSERT_EQ(Apply(MOD_PROJECT_ALONG, {plane, group}, [](ModRecord &r) {
                  r.geo.vec1 = {0, 0, -5};
                  r.geo.vec2 = {0, 0, -1};
                  r.geo.vec3.x = 0.01;
              }),
              1);
    // The selected points lie on the plane itself, at -1.0 and not at the -1.01 of a whole mesh,
    // although vec3.x is set here too.
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(M()->points[i].z, i == 0 || i == 5 ? -1.0 : 0.0, 1e-9) << i;
    // Points the group at a name that does not exist. The plane's visit comes first; the group
    // then has no points to move and its visit gives 0.
    ASSERT_EQ(TagSet(&group->tags, TagId("SOBJ"), "noSuch"), 1);
    EXPECT_EQ(Apply(MOD_PROJECT_ALONG, {plane, group}), 0) << "a group without its object";
}

TEST_F(PointSets, SampleCountsGiveOneFiveNineTwentyFiveAndEightyOneRays)
{
    const V3 p = {0, 0, 0}, left = {-1, 0, 0}, up = {0, 1, 0}, right = {1, 0, 0}, down = {0, -1, 0};
    V3 out[kProjectMaxSamples];
    // Pairs of the sample setting and the number of rays it gives. Settings of zero and below fall
    // back to one ray, and from 5 on the number stays at 81, so the output array must hold at
    // least that many.
    const int want[][2] = {{0, 1}, {1, 5}, {2, 9}, {3, 25}, {5, 81}, {9, 81}, {-3, 1}};
    for (const auto &w : want)
        EXPECT_EQ(ProjectSamples(out, w[0], &p, &left, &up, &right, &down), w[1]) << w[0];
    ProjectSamples(out, 1, &p, &left, &up, &right, &down);
    // A quarter of the way to left and a quarter to up: (-0.25, 0, 0) + (0, 0.25, 0).
    ExpectPointNear(out[1], {-0.25, 0.25, 0}, 1e-12, "between left and up");
}

TEST_F(PointSets, ReplacingATagChangesOnlyTheFirstEqualItem)
{
    // Added twice on purpose, so that the list holds two equal items and a replacement of both
    // could be told from a replacement of one.
    ASSERT_EQ(TagListAdd(&line->tags, TagId("SMAT"), "red", 0), 1);
    ASSERT_EQ(TagListAdd(&line->tags, TagId("SMAT"), "red", 0), 1);
    // Builds the fill function for Apply from a find and a replace text of the form ID=value. The
    // inner lambda copies the two pointers, as it runs after this one has returned.
    auto set = [](const char *find, const char *replace) {
        return [=](ModRecord &r) {
            std::strcpy(r.text.find, find);
            std::strcpy(r.text.replace, replace);
        };
    };
    ASSERT_EQ(Apply(MOD_REPLACE_TAG, {line, mesh}, set("SMAT=red", "SMAT=blue")), 1);
    int red = 0, blue = 0;
    // A tag list may consist of several pieces: the value of a TAG_MORE item is the address of the
    // next one, and TAG_END closes the list. The jump must skip the ++t below, or the first item
    // of the new piece would be missed.
    for (TagItem *t = line->tags; t; ) {
        if (t->id == TAG_END)
            break;
        if (t->id == TAG_MORE) {
            t = reinterpret_cast<TagItem *>(t->value);
            continue;
        }
        if (t->id == TagId("SMAT")) {
            const std::string v = reinterpret_cast<const char *>(t->value);
            red += v == "red";
            blue += v == "blue";
        }
        ++t;
    }
    EXPECT_EQ(red, 1);
    EXPECT_EQ(blue, 1);
    // Finding nothing to replace is a success; only a text that does not parse makes the visit
    // fail, as the next two calls show.
    EXPECT_EQ(Apply(MOD_REPLACE_TAG, {line}, set("SMAT=green", "SMAT=blue")), 1) << "no such item";
    EXPECT_EQ(Apply(MOD_REPLACE_TAG, {line}, set("nonsense", "SMAT=blue")), 0);
    // Fills the whole field with letters and no zero, so the parser has to stop at the end of the
    // field.
    EXPECT_EQ(Apply(MOD_REPLACE_TAG, {line}, [](ModRecord &r) { std::memset(r.text.find, 'S', sizeof r.text.find); }),
              0)
        << "a find text without its zero does not parse";
}

TEST_F(PointSets, TheMethodsReachedThroughBendChangeWhatTheyPredict)
{
    // Twelve numbers for four vectors. The second and third are the same downward ones the
    // projection tests put into vec1 and vec2.
    const std::string bend = " 0.0 0.0 0.0 0.0 0.0 -5.0 0.0 0.0 -1.0 0.0 0.0 0.0 ";
    ASSERT_EQ(Run("0 \"/root/m\" O_FIND" + bend + "69 0 M_BEND"), 1) << out;
    EXPECT_EQ(M()->nu, 2);
    // The duplicated ends take the line from 4 to 8 points, so the projection that follows has 8
    // to move.
    ASSERT_EQ(Run("0 \"/root/l\" O_FIND" + bend + "74 0 M_BEND"), 1) << out;
    EXPECT_EQ(L()->count, 8);
    // The plane is put on the stack last and still serves as the surface, so the word visits the
    // object on top first, the reverse of the order in the text.
    ASSERT_EQ(Run("0 \"/root/l\" O_FIND \"/root/plane\" O_FIND" + bend + "50 0 M_BEND"), 1) << out;
    for (int i = 0; i < L()->count; ++i)
        EXPECT_NEAR(L()->points[i].z, -1.0, 1e-9) << i;
    // Resampling to 0 points fails: the text stops with 2102.
    EXPECT_EQ(Run("0 \"/root/l\" O_FIND" + bend + "64 0 M_BEND 7 ."), 0);
    // The count is read from the centre's x, which is 0.0 in the shared numbers. As the text stops
    // there, the "7 ." behind the word does not run and no 7 is printed.
    EXPECT_TRUE(Reported(2102));
    EXPECT_EQ(out.find("7"), std::string::npos);
    // A split through the bend word takes none of its numbers for a tag list.
    ASSERT_EQ(Run("0 \"/root/m\" O_FIND 0.0 0.0 0.0 0.0 0.0 0.0 0.0 12345.0 0.0 0.0 0.0 0.0 68 0 M_BEND"), 1) << out;
}

}  // namespace
