// Render settings: the start-up defaults, the range rule for values read
// from files and the filter objects of the "QREN" chunk.
#include "model/project_read.h"
#include "model/render_settings.h"
#include "pictures/post_processor_list.h"
#include "tests/model/project_fixture.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using Settings = ProjectTest;

// Checks how render settings are filled, both by DefaultRenderSettings and from a QREN chunk
// inside a project built in memory. The loading tests send a SettingsBytes through SettingsFields,
// Chunk and ProjectWith, which puts the version chunk before the settings, and then inspect the
// settings that rs() points to. Two treatments are told apart: some values are brought into range
// and the load goes on, while a bad picture size, window or filter ends it with 0. Filter lists
// are followed too, through loading, copying and freeing.
Bytes ProjectWith(const Bytes &settingsChunk)
{
    return Group("FORM", "VORN", VersionChunk("WIND", 3, 2, false).add(settingsChunk));
}

TEST_F(Settings, StartUpDefaults)
{
    RenderSettings s;
    // Zeroing first makes a default that is never written show up as 0. For windowX, windowY and
    // aimPoint.x, whose default is 0, the checks only rule out a wrong non-zero value.
    std::memset(&s, 0, sizeof s);
    s.memoryBudget = 12345;
    std::strcpy(s.backgroundName, "kept");
    // This has to come after the memset, which would wipe the links of the list.
    VnNewList(&s.filters);
    DefaultRenderSettings(&s);
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.height, 512);
    EXPECT_EQ(s.windowX, 0);
    EXPECT_EQ(s.windowY, 0);
    EXPECT_EQ(s.windowW, 640);
    EXPECT_EQ(s.windowH, 512);
    EXPECT_EQ(s.cameraPos.z, 10.0);
    EXPECT_EQ(s.cameraAxis.x, 1.0);
    EXPECT_EQ(s.aimPoint.x, 0.0);
    EXPECT_EQ(s.focalFactor, 4.0);
    EXPECT_EQ(s.flags, 8u);
    EXPECT_EQ(s.renderMode, 2);
    EXPECT_EQ(s.outputFormat, 2);
    EXPECT_EQ(s.ditherAmount, 64);
    EXPECT_EQ(s.reflectDepth, 3);
    EXPECT_EQ(s.viewLight, 50);
    EXPECT_STREQ(s.outputName, "noname.pic");
    EXPECT_STREQ(s.backgroundName, "kept");
    EXPECT_EQ(s.memoryBudget, 12345);  // a budget given with -m survives
    EXPECT_TRUE(VnIsListEmpty(&s.filters));
}

TEST_F(Settings, ValuesLaterCodeShiftsOrDividesByAreBroughtIntoRange)
{
    // Each case changes one field of an otherwise valid SettingsBytes. The lambdas capture
    // nothing, so they convert to these plain function pointers.
    struct Case {
        const char *what;
        void (*set)(SettingsBytes &);
        bool (*check)(const RenderSettings &);
    } cases[] = {
        {"anti-alias above", [](SettingsBytes &s) { s.antiAlias = 40; }, [](const RenderSettings &r) { return r.antiAlias == 8; }},
        {"anti-alias negative", [](SettingsBytes &s) { s.antiAlias = -3; }, [](const RenderSettings &r) { return r.antiAlias == 0; }},
        {"patch quality", [](SettingsBytes &s) { s.patchQuality = 200; }, [](const RenderSettings &r) { return r.patchQuality == 10; }},
        {"patch quality negative", [](SettingsBytes &s) { s.patchQuality = -1; }, [](const RenderSettings &r) { return r.patchQuality == 0; }},
        {"zero scale", [](SettingsBytes &s) { s.sizes[6] = 0; }, [](const RenderSettings &r) { return r.scaleX == 1; }},
        {"medium steps -1", [](SettingsBytes &s) { s.mediumSteps = -1; }, [](const RenderSettings &r) { return r.mediumSteps == 0; }},
        {"pixel aspect 0", [](SettingsBytes &s) { s.pixelAspect = 0; }, [](const RenderSettings &r) { return r.pixelAspect == 1.0; }},
        {"values in range stay", [](SettingsBytes &) {},
         [](const RenderSettings &r) { return r.antiAlias == 2 && r.patchQuality == 3 && r.windowW == 100 && r.pixelAspect == 1.25; }},
    };
    for (const Case &c : cases) {
        SettingsBytes s;
        c.set(s);
        // The load must answer 1 even for a value out of range, because these fields are corrected
        // and not refused: 40 becomes 8 and -3 becomes 0 for antiAlias.
        ASSERT_EQ(Load(ProjectWith(Chunk("QREN", SettingsFields(s, false)))), 1) << c.what;
        EXPECT_TRUE(c.check(*rs())) << c.what;
    }
}

TEST_F(Settings, APictureSizeOrWindowOutOfRangeFailsTheLoadAndKeepsTheSizeBefore)
{
    // The field is an index into SettingsBytes::sizes: 0 and 1 are the picture size, 2 and 3 the
    // window's origin, 4 and 5 its size. The name is the one the message has to contain.
    struct Case {
        const char *what;
        int field;
        int16_t value;
        const char *name;
    } const cases[] = {
        {"zero width", 0, 0, "width"},
        {"negative width", 0, -80, "width"},
        {"negative height", 1, -5, "height"},
        {"window beyond the picture", 2, 400, "windowX"},
        {"window above the picture", 3, -7, "windowY"},
        {"window wider than the picture", 4, 900, "windowW"},
        {"window of negative height", 5, -2, "windowH"},
    };
    for (const Case &c : cases) {
        ClearShown();
        // Every case starts from the defaults again, so the 640 by 512 checked below cannot be
        // left over from the case before.
        DefaultRenderSettings(rs());
        SettingsBytes s;
        s.sizes[c.field] = c.value;
        EXPECT_EQ(Load(ProjectWith(Chunk("QREN", SettingsFields(s, false)))), 0) << c.what;
        ASSERT_EQ(ShownTexts().size(), 1u) << c.what;
        EXPECT_NE(ShownTexts()[0].find(std::string("Value of ") + c.name + " out of range"), std::string::npos)
            << ShownTexts()[0];
        // The old size must survive even when only a window field is wrong and the chunk's own
        // width and height were acceptable.
        EXPECT_EQ(rs()->width, 640) << c.what;
        EXPECT_EQ(rs()->height, 512) << c.what;
        EXPECT_EQ(rs()->windowW, 640) << c.what;
        EXPECT_EQ(rs()->windowH, 512) << c.what;
    }
    // At the edges of their ranges the values stay.
    SettingsBytes edge;
    // The window ends exactly at the picture's edges: 0 + 1 = 1 across and 32766 + 1 = 32767 down,
    // the largest value an int16_t holds.
    const int16_t sizes[6] = {1, 32767, 0, 32766, 1, 1};
    std::copy(sizes, sizes + 6, edge.sizes);
    ASSERT_EQ(Load(ProjectWith(Chunk("QREN", SettingsFields(edge, false)))), 1);
    EXPECT_EQ(rs()->width, 1);
    EXPECT_EQ(rs()->height, 32767);
    EXPECT_EQ(rs()->windowY, 32766);
    EXPECT_EQ(rs()->windowH, 1);
}

TEST_F(Settings, AChunkWithoutFiltersDeletesThePreviousOnes)
{
    AddFilter(&rs()->filters, "old", 1);
    ASSERT_EQ(Load(ProjectWith(Chunk("QREN", SettingsFields(SettingsBytes{}, false)))), 1);
    EXPECT_TRUE(VnIsListEmpty(&rs()->filters));
}

TEST_F(Settings, AFilterThatRefusesItsDataFailsTheLoadAndKeepsTheOnesBefore)
{
    SettingsBytes s;
    // The count has to match the three filters appended below. The setting -1 makes the second one
    // fail, so reading stops there and "never" does not reach the list.
    s.filterCount = 3;
    Bytes body = SettingsFields(s, false).add(FilterBytes(TEST_FILTER_CLASS, "good", 4, false))
                     .add(FilterBytes(TEST_FILTER_CLASS, "bad", -1, false))
                     .add(FilterBytes(TEST_FILTER_CLASS, "never", 6, false));
    EXPECT_EQ(Load(ProjectWith(Chunk("QREN", body))), 0);
    ASSERT_FALSE(VnIsListEmpty(&rs()->filters));
    EXPECT_STREQ(rs()->filters.head->name, "good");
    // The last real node is followed by an end marker whose succ is null, so this proves that the
    // list holds exactly one filter.
    EXPECT_EQ(rs()->filters.head->succ->succ, nullptr);
}

TEST_F(Settings, FilterCountsTheChunkCannotHoldFailCleanly)
{
    // Only one filter follows the fields, so 5 and 32767 ask for more than the chunk holds, and -1
    // is no count at all.
    for (int16_t count : {int16_t(-1), int16_t(5), int16_t(32767)}) {
        ClearShown();
        SettingsBytes s;
        s.filterCount = count;
        Bytes body = SettingsFields(s, false).add(FilterBytes(TEST_FILTER_CLASS, "one", 4, false));
        EXPECT_EQ(Load(ProjectWith(Chunk("QREN", body))), 0) << count;
        EXPECT_FALSE(ShownTexts().empty()) << count;
    }
}

TEST_F(Settings, TextFieldsFromFilesAreZeroTerminated)
{
    SettingsBytes s;
    s.background = std::string(300, 'b');
    // 256 characters is the closest case, just one more than the 255 that may remain in front of
    // the terminating zero.
    s.outputName = std::string(256, 'o');
    ASSERT_EQ(Load(ProjectWith(Chunk("QREN", SettingsFields(s, false)))), 1);
    EXPECT_EQ(std::strlen(rs()->backgroundName), 255u);
    EXPECT_EQ(std::strlen(rs()->outputName), 255u);
}

TEST_F(Settings, ACopiedFilterListHoldsFreshObjectsWithTheSameSettings)
{
    AddFilter(&rs()->filters, "a", 1);
    AddFilter(&rs()->filters, "b", 2);
    VnList copies;
    VnNewList(&copies);
    ASSERT_EQ(ClonePostProcessorList(&rs()->filters, &copies), 1);
    std::vector<std::pair<std::string, int>> got;
    for (VnNode *n = copies.head; n->succ; n = n->succ) {
        EXPECT_NE(n, rs()->filters.head);
        got.emplace_back(reinterpret_cast<TestFilter *>(n)->base.base.name, reinterpret_cast<TestFilter *>(n)->setting);
    }
    EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{{"a", 1}, {"b", 2}}));
    FreePostProcessorList(&copies);
    EXPECT_TRUE(VnIsListEmpty(&copies));

    // An empty source is a success that copies nothing, so the answer 1 does not promise that the
    // target holds a filter.
    VnList empty, target;
    VnNewList(&empty);
    VnNewList(&target);
    EXPECT_EQ(ClonePostProcessorList(&empty, &target), 1);
    EXPECT_TRUE(VnIsListEmpty(&target));
}

}  // namespace
