// View-window chunks: which window is taken, what it gives the settings,
// and the memory rule, from chunks built byte by byte.
#include "core/engine_globals.h"
#include "core/tag_list.h"
#include "model/object_node.h"
#include "model/view_window.h"
#include "tests/model/project_fixture.h"

#include <cstring>

namespace {

using ViewWindows = ProjectTest;

// Builds QWIN chunks byte by byte and checks what loading them gives the settings, the view name
// and the memory budget. WindowChunk turns a Window into a header and a record that carries the
// view, the render settings and the filters; Project puts a version chunk before the windows and a
// material after them. The defaults describe a perspective window, and a test changes just the
// fields it is about. The machine named in the version chunk must fit the layout of the memory
// values. The globals g_viewName, g_memoryBudgetGiven and vorn.flags steer a load, so they are set
// before it.
struct Window {
    std::string name = "front";
    int32_t kind = 3;
    int32_t projection = 3;
    double aim[3] = {1, 2, 3};
    double toCamera[3] = {0, 0, 1};
    double axis[3] = {0, 0, -1};
    double distance = 10;
    double viewSize = 0.5;
    int32_t memoryKb = 8192;
    int16_t width = 400;
    int16_t windowW = 0;
    int filters = 0;
    int32_t recordFlag = 1;
};

Bytes WindowChunk(const Window &w, bool big = false, bool amig = false)
{
    Bytes record(big);
    record.i32(w.projection).i32(0);
    // Of the ten vectors only 3, 5 and 9 carry the window's data. The others hold 99, so that
    // taking a wrong one shows up in the camera checks.
    for (int i = 0; i < 10; ++i) {
        if (i == 3)
            record.v3(w.axis[0], w.axis[1], w.axis[2]);
        else if (i == 5)
            record.v3(w.toCamera[0], w.toCamera[1], w.toCamera[2]);
        else if (i == 9)
            record.v3(w.aim[0], w.aim[1], w.aim[2]);
        else
            record.v3(99, 99, 99);
    }
    record.f64(w.distance).f64(77).f64(w.viewSize).v3(9, 9, 9).zeros(166).f64(5);
    // An AMIG record stores two 16-bit values here and the others two 32-bit ones, so everything
    // after them lies four bytes earlier.
    if (amig)
        record.i16(static_cast<int16_t>(w.memoryKb)).i16(0);
    else
        record.i32(w.memoryKb).i32(0);
    record.zeros(12);
    SettingsBytes s;
    s.sizes[0] = w.width;
    s.sizes[4] = w.windowW;
    s.sizes[5] = 0;
    s.filterCount = static_cast<int16_t>(w.filters);
    record.add(SettingsFields(s, big));
    // The filters are named after their window, which shows whose filters ended up in the
    // settings.
    for (int i = 0; i < w.filters; ++i)
        record.add(FilterBytes(TEST_FILTER_CLASS, w.name + std::to_string(i), 100 + i, big));
    record.zeros(480);

    Bytes chunk(big);
    chunk.zeros(20).i32(0).i32(w.kind).zeros(20).text(w.name, 128).i32(w.recordFlag).i32(0);
    // The record is built first because its length goes into the header. The field's place is 20 +
    // 4 + 4 + 20 + 128 + 4 + 4 = 184, on which a test of damaged windows relies.
    chunk.i32(static_cast<int32_t>(record.data.size())).zeros(139 + 1 + 8);
    chunk.add(record);
    return Chunk("QWIN", chunk);
}

Bytes Project(const std::vector<Window> &windows, bool big = false, bool amig = false)
{
    Bytes chunks = VersionChunk(amig ? "AMIG" : "WIND", 3, 2, big);
    for (const Window &w : windows)
        chunks.add(WindowChunk(w, big, amig));
    // A chunk after the windows shows that they were passed over exactly.
    chunks.add(Chunk("QMTR", MaterialBytes(TEST_MATERIAL_CLASS, "after", 1, big)));
    return Group("FORM", "VORN", chunks);
}

TEST_F(ViewWindows, APerspectiveWindowGivesCameraFocalFactorMemoryAndName)
{
    Window w;
    w.filters = 2;
    Bytes file = Group("FORM", "VORN", VersionChunk("WIND", 3, 2, false).add(WindowChunk(w)));
    ASSERT_EQ(Load(file), 1);
    EXPECT_STREQ(g_viewName, "front");
    EXPECT_EQ(rs()->focalFactor, 4.0);
    EXPECT_EQ(rs()->flags & RS_PARALLEL, 0u);
    EXPECT_EQ(rs()->aimPoint.z, 3.0);
    EXPECT_EQ(rs()->cameraPos.x, 1.0);
    // The camera stands at the aim point plus distance x direction: 3 + 10 x 1 = 13.
    EXPECT_EQ(rs()->cameraPos.z, 13.0);
    EXPECT_EQ(rs()->cameraAxis.z, -1.0);
    EXPECT_EQ(rs()->memoryBudget, 8388608);
    EXPECT_EQ(rs()->width, 400);
    EXPECT_EQ(rs()->windowW, 400);  // 0 means the whole picture
    EXPECT_EQ(rs()->windowH, rs()->height);
    std::vector<std::string> names;
    for (VnNode *n = rs()->filters.head; n->succ; n = n->succ)
        names.emplace_back(n->name);
    EXPECT_EQ(names, (std::vector<std::string>{"front0", "front1"}));
}

TEST_F(ViewWindows, AParallelWindowTakesTheViewSizeAsItIs)
{
    Window w;
    w.projection = 1;
    w.viewSize = 20;
    ASSERT_EQ(Load(Project({w})), 1);
    EXPECT_EQ(rs()->focalFactor, 20.0);
    EXPECT_NE(rs()->flags & RS_PARALLEL, 0u);
}

TEST_F(ViewWindows, WithThePinnedNameOnlyThatWindowIsTaken)
{
    Window a, b, c;
    a.name = "front";
    b.name = "camera";
    b.aim[0] = 50;
    c.name = "side";
    c.aim[0] = 70;
    // The name and the pin flag work together. The wanted window is the middle one, so one before
    // it and one after it have to be passed over.
    std::strcpy(g_viewName, "camera");
    vorn.flags |= GC_VIEW_NAME_PINNED;
    ASSERT_EQ(Load(Project({a, b, c})), 1);
    EXPECT_EQ(rs()->aimPoint.x, 50.0);
    EXPECT_STREQ(g_viewName, "camera");
    ASSERT_FALSE(VnIsListEmpty(&vorn.materials));  // the chunk after the windows
    EXPECT_STREQ(vorn.materials.head->name, "after");
}

TEST_F(ViewWindows, WithoutThePinTheLastViewWindowDecides)
{
    Window a, b, other;
    a.name = "front";
    b.name = "camera";
    b.aim[0] = 50;
    other.name = "toolbox";
    other.kind = 7;  // not a view window
    other.aim[0] = 90;
    // Without the flag this name is only a starting value and does not select "front". The toolbox
    // comes last but is of another kind, so "camera" is the last one that counts.
    std::strcpy(g_viewName, "front");
    ASSERT_EQ(Load(Project({a, b, other})), 1);
    EXPECT_STREQ(g_viewName, "camera");
    EXPECT_EQ(rs()->aimPoint.x, 50.0);
}

TEST_F(ViewWindows, AWindowWithoutARecordChangesNothing)
{
    Window w;
    w.recordFlag = 0;
    ASSERT_EQ(Load(Project({w})), 1);
    // The empty name shows that the window was not taken, although the load itself succeeds.
    EXPECT_EQ(g_viewName[0], 0);
    EXPECT_EQ(rs()->focalFactor, 4.0);
}

TEST_F(ViewWindows, TheMemoryRule)
{
    struct Case {
        int32_t kb;
        bool given;
        bool amig;
        int32_t budget;
    } cases[] = {
        {8192, false, false, 8388608},
        {8192, true, false, 777},         // a budget given with -m stays
        {0x7FFFFFFF, false, false, 0x7FFFFFFF},  // kilobytes x 1024 cannot overflow
        {-5, false, false, 0},
        {4096, false, true, 4194304},     // the big-endian platform's 16-bit values
    };
    for (const Case &c : cases) {
        // The mark 777 shows whether the chunk's value was taken or the budget was left as it was.
        rs()->memoryBudget = 777;
        g_memoryBudgetGiven = c.given;
        Window w;
        w.memoryKb = c.kb;
        ASSERT_EQ(Load(Project({w}, c.amig, c.amig)), 1) << c.kb;
        EXPECT_EQ(rs()->memoryBudget, c.budget) << c.kb;
    }
    // The function is called directly because 2 to the power of 40 does not fit the chunk's 32-bit
    // field; the result stops at the largest int32_t.
    EXPECT_EQ(MemoryBudgetFromKb(int64_t(1) << 40), INT32_MAX);
}

TEST_F(ViewWindows, DamagedWindowsFailWithAMessageAndLeaveTheSettings)
{
    struct Case {
        const char *what;
        Bytes chunk;
    } cases[] = {
        {"short header", Chunk("QWIN", Bytes().zeros(100))},
        {"record beyond the chunk", [] {
             Bytes c = WindowChunk(Window{});
             // The record length field lies 184 bytes into the header.
             c.data[8 + 184 + 3] = 0x7F;
             return c;
         }()},
        {"record cut short", [] {
             Bytes c = WindowChunk(Window{});
             // The chunk's size is rewritten, high byte first, to fit the shortened data. The
             // chunk is then sound in itself, and only the record length inside it is too large.
             uint32_t size = static_cast<uint32_t>(c.data.size() - 8 - 700);
             c.data.resize(c.data.size() - 700);
             for (int i = 0; i < 4; ++i)
                 c.data[4 + i] = static_cast<uint8_t>(size >> (24 - 8 * i));
             // The header's record length still says more than the chunk holds.
             return c;
         }()},
    };
    for (const Case &c : cases) {
        ClearShown();
        Bytes file = Group("FORM", "VORN", VersionChunk("WIND", 3, 2, false).add(c.chunk));
        EXPECT_EQ(Load(file), 0) << c.what;
        EXPECT_FALSE(ShownTexts().empty()) << c.what;
        EXPECT_EQ(rs()->focalFactor, 4.0) << c.what;
    }
}

TEST_F(ViewWindows, AnUnknownMachineCannotPlaceTheMemoryValues)
{
    Bytes file = Group("FORM", "VORN", VersionChunk("UNIX", 3, 2, false).add(WindowChunk(Window{})));
    EXPECT_EQ(Load(file), 0);
    EXPECT_TRUE(Shown(2060));
}

TEST_F(ViewWindows, ViewpointsAreMatchedByTheirWindowTag)
{
    // Plain objects on the stack are enough here, but the tag list added to one of them must be
    // freed by hand at the end.
    ObjectNode plain{}, tagged{}, cube{};
    plain.type = tagged.type = 36;
    cube.type = 11;
    ASSERT_EQ(TagListAdd(&tagged.tags, TagId("SWND"), "camera2", 0), 1);
    struct Case {
        ObjectNode *object;
        const char *view;
        // An answer of 0 is a match and 1 is none. A viewpoint without the tag fits any view,
        // names must agree in full, so "camera" does not find "camera2", and the cube fails by its
        // type.
        int answer;
    } cases[] = {{&plain, "anything", 0}, {&tagged, "camera2", 0}, {&tagged, "camera", 1}, {&cube, "camera2", 1}};
    for (const Case &c : cases) {
        ViewObjectSearch search{36, c.view, nullptr};
        EXPECT_EQ(MatchWindowName(c.object, &search), c.answer) << c.view;
        EXPECT_EQ(search.found, c.answer == 0 ? c.object : nullptr);
    }
    TagListFree(tagged.tags);
}

}  // namespace
