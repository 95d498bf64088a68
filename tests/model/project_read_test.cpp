// Reading project files: chunk selection, byte orders, nested groups,
// materials and the animation settings, from files built byte by byte.
#include "anim/gp_context.h"
#include "core/engine_globals.h"
#include "model/material.h"
#include "model/object_node.h"
#include "model/project_read.h"
#include "model/project_values.h"
#include "model/project_write.h"
#include "stand/project_load.h"
#include "tests/model/project_fixture.h"
#include "tests/support/run_program.h"

#include <cstring>

namespace {

using Project = ProjectTest;

// Gives width 320 unless the caller changes it, while DefaultRenderSettings gives 640, so the
// width tells whether a settings chunk was applied.
Bytes Settings(bool big, const SettingsBytes &s = SettingsBytes{})
{
    return Chunk("QREN", SettingsFields(s, big));
}

// The "QANI" fields of a "WIND" file (1086 bytes) or an "AMIG" one.
Bytes AnimationBytes(bool amig, bool big, const std::string &screen, int32_t samples = 3)
{
    Bytes b(big);
    b.i32(25).f64(0.5).text("base", 256).i32(0x1000);
    // The two field widths differ by machine but add up to 149 bytes either way (11 + 138 or 10 +
    // 139), so every later field has the same offset in both forms.
    b.text("%s%02d.tga", amig ? 10 : 11).text(screen, amig ? 139 : 138);
    b.text("1 2 +", 256).i8(0).i32(12).f64(0.75).i32(samples).f64(2.5);
    // Word i holds i * 3, so the last one, index 95, must come back as 285; a reader that stops
    // early or shifts by a word gives another number.
    for (int i = 0; i < 96; ++i)
        b.i32(i * 3);
    return b;
}

TEST_F(Project, TheSmallestProjectSetsTheVersionValues)
{
    TempDir dir;
    Bytes file = Group("FORM", "VORN", VersionChunk("WIND", 3, 2, false));
    dir.write("small.prj", std::string(file.data.begin(), file.data.end()));
    LoadRequest request{};
    request.selectMask = kSelectAllChunks;
    // Goes through a real file on disk, unlike the tests that use Load, so opening the file and
    // reporting a missing one are covered as well.
    EXPECT_EQ(LoadProjectFile(nullptr, dir.file("small.prj").c_str(), &request), 1);
    EXPECT_EQ(g_projectValues.version, 3);
    EXPECT_EQ(g_projectValues.revision, 2);
    EXPECT_TRUE(ProjectIsWind());
    EXPECT_TRUE(ProjectVersionAtLeast32());
    // The version chunk is the only one inside the group; the enclosing FORM is not counted.
    EXPECT_EQ(request.total, 1);

    EXPECT_EQ(LoadProjectFile(nullptr, dir.file("missing.prj").c_str(), &request), 0);
    EXPECT_TRUE(Shown(2066));
}

TEST_F(Project, BothByteOrdersReadTheSameSettings)
{
    for (bool big : {false, true}) {
        // Resets the settings between passes, so the second byte order cannot pass on values the
        // first one left behind.
        DefaultRenderSettings(rs());
        const char *machine = big ? "AMIG" : "WIND";
        // The version chunk goes first because it names the machine, and with it the byte order in
        // which the settings after it are read.
        Bytes file = Group("FORM", "VORN", VersionChunk(machine, 3, 1, big).add(Settings(big)));
        ASSERT_EQ(Load(file), 1) << machine;
        EXPECT_EQ(g_projectValues.version, 3) << machine;
        EXPECT_EQ(g_projectValues.revision, 1);
        EXPECT_EQ(g_projectValues.native, big ? 0 : 1);
        EXPECT_EQ(VnGetNative(), big ? 0 : 1);
        EXPECT_STREQ(rs()->backgroundName, "back%03d.iff");
        EXPECT_EQ(rs()->renderMode, 4);
        EXPECT_EQ(rs()->outputFormat, 6);
        EXPECT_EQ(rs()->ditherMode, 3);
        EXPECT_EQ(rs()->ditherAmount, 99);
        EXPECT_EQ(rs()->cameraPos.z, 3.0);
        EXPECT_EQ(rs()->aimPoint.y, 5.0);
        EXPECT_EQ(rs()->focalFactor, 5.5);
        EXPECT_EQ(rs()->flags, 0x1008u);
        EXPECT_EQ(rs()->width, 320);
        EXPECT_EQ(rs()->height, 200);
        EXPECT_EQ(rs()->viewLight, 60);
        EXPECT_EQ(rs()->skyColour2[3], 44);
        EXPECT_EQ(rs()->overflowSpread, 7);
        EXPECT_EQ(rs()->dofBlur, 0.25);
        EXPECT_EQ(rs()->mediumSteps, 6);
        EXPECT_STREQ(rs()->outputName, "out.tga");
        EXPECT_EQ(rs()->spareBlock[187], 187);
    }
}

TEST_F(Project, ChunkSelectionUnknownChunksAndCounters)
{
    Bytes chunks = VersionChunk("WIND", 3, 2, false);
    chunks.add(Chunk("QATT", Bytes().raw("attr")));
    chunks.add(Chunk("QXYZ", Bytes().raw("??")));
    chunks.add(Chunk("QINF", Bytes().raw("info")));
    // The body is no valid object data; the load can succeed only if the cleared SEL_QOBJ bit
    // makes the reader skip it.
    chunks.add(Chunk("QOBJ", Bytes().raw("not read while unselected")));
    chunks.add(Settings(false));
    LoadRequest request{};
    ASSERT_EQ(Load(Group("FORM", "VORN", chunks), kSelectAllChunks & ~SEL_QOBJ, &request), 1);
    EXPECT_TRUE(Shown(2046));
    ASSERT_FALSE(ShownTexts().empty());
    // An unknown chunk is reported by its name but does not fail the load.
    EXPECT_NE(ShownTexts()[0].find("QXYZ"), std::string::npos);
    EXPECT_EQ(request.counters[LC_QATT], 1);
    EXPECT_EQ(request.counters[LC_QOBJ], 0);
    EXPECT_EQ(request.counters[LC_QREN], 1);
    // The total takes in all six chunks, including the unknown QXYZ and the unselected QOBJ, whose
    // own counter stays at 0.
    EXPECT_EQ(request.total, 6);
    EXPECT_EQ(rs()->width, 320);  // the chunk after the unknown one was read
}

TEST_F(Project, NestedGroupsAreReadWithTheSameMask)
{
    SettingsBytes inner;
    // 800 is neither the default 640 nor the usual 320 of the test settings, so it can come only
    // from the nested chunk.
    inner.sizes[0] = 800;
    Bytes nested = Group("LIST", "VORN", Settings(false, inner));
    Bytes file = Group("FORM", "VORN", VersionChunk("WIND", 3, 2, false).add(nested));
    LoadRequest request{};
    ASSERT_EQ(Load(file, kSelectAllChunks, &request), 1);
    EXPECT_EQ(rs()->width, 800);
    EXPECT_EQ(request.counters[LC_QREN], 0);  // the inner group counts its own

    DefaultRenderSettings(rs());
    // With SEL_QREN cleared the width stays at 640, which shows that the caller's mask also holds
    // inside the nested group. The reset above is needed because the first load left 800.
    ASSERT_EQ(Load(file, kSelectAllChunks & ~SEL_QREN), 1);
    EXPECT_EQ(rs()->width, 640);
}

TEST_F(Project, GroupsNestedWithoutBoundAreRefused)
{
    Bytes inner = Settings(false);
    for (int i = 0; i < 100; ++i)
        inner = Group("FORM", "VORN", inner);
    // The loop wraps the settings 100 times and this call adds one more, so 101 groups lie around
    // the chunk. The test shows that this depth is refused, not where the bound lies.
    EXPECT_EQ(Load(Group("FORM", "VORN", inner)), 0);
    EXPECT_TRUE(Shown(2064));
}

TEST_F(Project, ATooShortVersionChunkFailsTheLoad)
{
    // Four bytes hold just the machine name, with no version or revision after it. The load ends
    // there, so the sound settings chunk that follows is not applied and the width keeps its
    // default.
    Bytes file = Group("FORM", "VORN", Chunk("QVRS", Bytes().raw("WIND")).add(Settings(false)));
    EXPECT_EQ(Load(file), 0);
    EXPECT_TRUE(Shown(2062));
    EXPECT_EQ(rs()->width, 640);
}

// An ExtMat as its class writes it, with the class id 0 in its header.
Bytes ExtMatWithClassZero(const char *name)
{
    auto *m = static_cast<Material *>(VnObjCreate(CLASS_EXTMAT, nullptr));
    std::snprintf(m->name, sizeof m->name, "%s", name);
    FILE *f = std::tmpfile();
    // The object writes itself through message 8, so this helper need not know the layout of an
    // ExtMat.
    EXPECT_NE(VnSendMsg(m, 8, reinterpret_cast<intptr_t>(f)), 0);
    Bytes b;
    b.data = StreamBytes(f);
    std::fclose(f);
    // Message 2 deletes the object; it was never put in a list, so TearDown would not find it.
    VnSendMsg(m, 2, 0);
    // Bytes 8 and 9 are the class id in the object header. Zeroing both gives id 0 in either byte
    // order, and the reader is expected to make a CLASS_EXTMAT from it.
    b.data[8] = b.data[9] = 0;
    return b;
}

TEST_F(Project, MaterialsAreMadeByClassAndInsertedInNameOrder)
{
    Bytes chunks = VersionChunk("WIND", 3, 2, false);
    chunks.add(Chunk("QMTR", MaterialBytes(TEST_MATERIAL_CLASS, "wood", 5, false)));
    chunks.add(Chunk("QMTR", ExtMatWithClassZero("brass")));
    chunks.add(Chunk("QMTR", MaterialBytes(TEST_MATERIAL_CLASS, "bad", -1, false)));  // refuses its data
    chunks.add(Chunk("QMTR", MaterialBytes(TEST_MATERIAL_CLASS, "copper", 7, false)));
    // A material that refuses its data is dropped and the load goes on to the next chunk, so the
    // result is still 1. A class that cannot make a material at all fails the load, as the next
    // test checks.
    ASSERT_EQ(Load(Group("FORM", "VORN", chunks)), 1);
    std::vector<std::string> names;
    std::vector<unsigned> classes;
    // The list ends in a tail node whose succ is null, so the loop tests n->succ rather than n;
    // testing n would treat the tail as a material.
    for (VnNode *n = vorn.materials.head; n->succ; n = n->succ) {
        names.emplace_back(n->name);
        classes.push_back(n->type);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"brass", "copper", "wood"}));
    EXPECT_EQ(classes, (std::vector<unsigned>{CLASS_EXTMAT, TEST_MATERIAL_CLASS, TEST_MATERIAL_CLASS}));
}

TEST_F(Project, AClassOfTheWrongFamilyMakesNoMaterialOrFilter)
{
    struct Case {
        const char *what;
        Bytes chunk;
        const char *shows;
    } cases[] = {
        {"filter class as material", Chunk("QMTR", MaterialBytes(TEST_FILTER_CLASS, "x", 1, false)),
         "Cannot make a material of class 900"},
        {"unregistered material", Chunk("QMTR", MaterialBytes(4000, "x", 1, false)),
         "Cannot make a material of class 4000"},
        {"material class as filter", [] {
             SettingsBytes s;
             // Announces one filter behind the settings fields; this count is what makes the
             // reader go on to the object appended below.
             s.filterCount = 1;
             return Chunk("QREN", SettingsFields(s, false).add(FilterBytes(CLASS_MATERIAL, "m", 1, false)));
         }(), "Cannot make a filter of class 120"},
        {"other class as filter", [] {
             SettingsBytes s;
             s.filterCount = 1;
             return Chunk("QREN", SettingsFields(s, false).add(FilterBytes(TEST_OTHER_CLASS, "o", 1, false)));
         }(), "Cannot make a filter of class 902"},
    };
    for (const Case &c : cases) {
        ClearShown();
        EXPECT_EQ(Load(Group("FORM", "VORN", VersionChunk("WIND", 3, 2, false).add(c.chunk))), 0) << c.what;
        // Exactly one text: the specific reason must not be followed by a second, general report.
        ASSERT_EQ(ShownTexts().size(), 1u) << c.what;
        EXPECT_NE(ShownTexts()[0].find(c.shows), std::string::npos) << ShownTexts()[0];
        // The lists are not emptied between cases, so an object left behind by any earlier case
        // would show here as well.
        EXPECT_TRUE(VnIsListEmpty(&vorn.materials)) << c.what;
        EXPECT_TRUE(VnIsListEmpty(&rs()->filters)) << c.what;
    }
}

TEST_F(Project, AnimationSettingsOfBothMachines)
{
    // 139 characters fill even the wider AMIG field, so the stream brings no terminator for the
    // screen text in either form.
    std::string longScreen(139, 's');
    for (bool amig : {false, true}) {
        std::strcpy(vorn.gp->format, "%s%03d.pic");
        Bytes file = Group("FORM", "VORN",
                           VersionChunk(amig ? "AMIG" : "WIND", 3, 2, amig).add(Chunk("QANI", AnimationBytes(amig, amig, longScreen))));
        ASSERT_EQ(Load(file), 1) << amig;
        GpContext *gp = vorn.gp;
        EXPECT_EQ(gp->frames, 25);
        EXPECT_EQ(gp->time, 0.5);
        EXPECT_STREQ(gp->scrfilename, "base");
        EXPECT_EQ(gp->flags, 0x1000u);
        // These are exactly 10 characters, which fill the AMIG field completely; the terminator
        // must come from the reader there, while the 11-byte WIND field has room for one.
        EXPECT_STREQ(gp->format, "%s%02d.tga");
        EXPECT_EQ(gp->screen[0], 0);  // cleared after reading
        // The last kept byte is forced to zero, and the 's' just before it shows that the rest of
        // the text was left as read.
        EXPECT_EQ(gp->screen[137], 0);
        EXPECT_EQ(gp->screen[136], 's');
        EXPECT_STREQ(gp->framecmd, "1 2 +");
        EXPECT_EQ(gp->currentfrm, 12);
        EXPECT_EQ(gp->endtime, 0.75);
        EXPECT_EQ(gp->samples, 3);
        EXPECT_EQ(gp->seconds, 2.5);
        EXPECT_EQ(gp->projectWords[95], 285);
    }
}

TEST_F(Project, AMotionBlurSampleCountAbove8191IsADamagedValue)
{
    struct Case {
        int32_t samples;
        bool loads;
    };
    // 8191 is the highest count accepted. Zero and negative counts load and are stored unchanged;
    // only the upper side is checked.
    const Case cases[] = {{3, true}, {8191, true}, {1, true}, {0, true}, {-7, true},
                          {8192, false}, {40000, false}, {INT32_MAX, false}};
    for (const Case &c : cases) {
        ClearShown();
        // No case uses 5, so finding the case's own number afterwards proves that it came from the
        // file.
        vorn.gp->samples = 5;
        Bytes chunk = Chunk("QANI", AnimationBytes(false, false, "", c.samples));
        Bytes file = Group("FORM", "VORN", VersionChunk("WIND", 3, 2, false).add(chunk));
        EXPECT_EQ(Load(file), c.loads ? 1 : 0) << c.samples;
        EXPECT_EQ(Shown(2064), !c.loads) << c.samples;
        if (c.loads) {
            EXPECT_EQ(vorn.gp->samples, c.samples);
        }
    }
}

TEST_F(Project, ANameFormatThatCannotNumberTheFramesFailsTheLoadAndTheFormatBeforeStays)
{
    struct Case {
        const char *format;
        bool amig;
        const char *shows;
    } const cases[] = {
        {"f%03d.tga", false, "Name format \"f%03d.tga\" needs one %s and then one number conversion"},
        {"%d%s", false, "Name format \"%d%s\" needs one %s"},
        {"%s%s", true, "Name format \"%s%s\" needs one %s"},
        {"b0_%03d.tga", false, "Name format \"b0_%03d.tga\" is longer than 10 characters"},
    };
    for (const Case &c : cases) {
        ClearShown();
        std::strcpy(vorn.gp->format, "%s%03d.pic");
        Bytes body = AnimationBytes(c.amig, c.amig, "");
        // The format field follows frames, time, base name and flags.
        std::string field(c.format);
        // Pads with zeros to the exact field width, so the copy below replaces the whole field and
        // no character of the earlier format remains.
        field.resize(c.amig ? 10 : 11, '\0');
        // The offset is 272. Bytes are overwritten in place, so the chunk keeps its size and only
        // the format can be the cause of the failure.
        std::copy(field.begin(), field.end(), body.data.begin() + 4 + 8 + 256 + 4);
        Bytes file = Group("FORM", "VORN", VersionChunk(c.amig ? "AMIG" : "WIND", 3, 2, c.amig).add(Chunk("QANI", body)));
        EXPECT_EQ(Load(file), 0) << c.format;
        ASSERT_EQ(ShownTexts().size(), 1u) << c.format;
        EXPECT_NE(ShownTexts()[0].find(c.shows), std::string::npos) << ShownTexts()[0];
        // The old format survives only if the new one is checked before it is stored.
        EXPECT_STREQ(vorn.gp->format, "%s%03d.pic") << c.format;
    }
}

TEST_F(Project, AReaderThatRunsOutOfDataStillSaysWhy)
{
    // An object chunk cut in its first node, as the last chunk of the file.
    Bytes node;
    // That is 20 bytes of a node (16 + 1 + 1 + 2), after which the data ends.
    node.text("cube", 16).i8(4).i8(0).i16(11);
    ClearShown();
    EXPECT_EQ(Load(Group("FORM", "VORN", VersionChunk("WIND", 3, 2, false).add(Chunk("QOBJ", node)))), 0);
    EXPECT_EQ(ShownTexts().size(), 1u);
    EXPECT_TRUE(Shown(2064));
}

TEST_F(Project, AShortAnimationChunkFailsTheLoad)
{
    Bytes body = AnimationBytes(false, false, "");
    // The 96 words start at offset 702, so a cut at 1000 falls inside the word with index 74; all
    // fields before the words are still whole.
    body.data.resize(1000);
    EXPECT_EQ(Load(Group("FORM", "VORN", VersionChunk("WIND", 3, 2, false).add(Chunk("QANI", body)))), 0);
    EXPECT_TRUE(Shown(2064));
    // The chunk holds 25 frames and that field was complete, yet the default 40 stands: a chunk
    // that fails must leave the earlier settings alone.
    EXPECT_EQ(vorn.gp->frames, 40);
}

TEST_F(Project, TheSavePathRoundTripsSettingsFiltersMaterialsAndAnimation)
{
    SettingsBytes s;
    // Must match the number of filters appended to the settings fields below.
    s.filterCount = 2;
    Bytes settings = SettingsFields(s, false).add(FilterBytes(TEST_FILTER_CLASS, "first", 11, false))
                         .add(FilterBytes(TEST_FILTER_CLASS, "second", 22, false));
    Bytes chunks = VersionChunk("WIND", 3, 2, false).add(Chunk("QREN", settings));
    chunks.add(Chunk("QMTR", MaterialBytes(TEST_MATERIAL_CLASS, "wood", 5, false)));
    chunks.add(Chunk("QANI", AnimationBytes(false, false, "screen")));
    ASSERT_EQ(Load(Group("FORM", "VORN", chunks)), 1);

    RenderSettings before;
    // A raw copy for comparison only. Its list pointers still refer to the live lists, so nothing
    // may be freed through it.
    std::memcpy(&before, rs(), sizeof before);
    GpContext gpBefore;
    std::memcpy(&gpBefore, vorn.gp, sizeof gpBefore);

    FILE *saved = std::tmpfile();
    ASSERT_EQ(SaveProjectFile(saved), 1);
    std::vector<uint8_t> first = StreamBytes(saved);

    // Change everything, then read the saved file back.
    DefaultRenderSettings(rs());
    GpSetDefaults();
    vorn.gp->frames = 2;
    // Loaded materials are inserted into the existing list, so the old ones have to go first or
    // \"wood\" could be found without having been read back.
    while (VnNode *m = VnRemHead(&vorn.materials))
        VnSendMsg(m, 2, 0);
    // LoadStream starts at the current position, so the stream has to go back to its beginning
    // after the save.
    std::rewind(saved);
    ASSERT_EQ(LoadStream(saved), 1);
    std::fclose(saved);

    // Stops before the filter lists, whose pointers differ once the objects are made anew; the
    // filters are compared by name and setting below.
    EXPECT_EQ(std::memcmp(rs(), &before, offsetof(RenderSettings, filters)), 0);
    EXPECT_EQ(std::memcmp(rs()->spareBlock, before.spareBlock, sizeof before.spareBlock), 0);
    std::vector<std::pair<std::string, int>> filters;
    for (VnNode *n = rs()->filters.head; n->succ; n = n->succ)
        filters.emplace_back(n->name, reinterpret_cast<TestFilter *>(n)->setting);
    EXPECT_EQ(filters, (std::vector<std::pair<std::string, int>>{{"first", 11}, {"second", 22}}));
    EXPECT_EQ(std::memcmp(vorn.gp, &gpBefore, offsetof(GpContext, methodBlock)), 0);
    ASSERT_FALSE(VnIsListEmpty(&vorn.materials));
    EXPECT_STREQ(vorn.materials.head->name, "wood");

    // Saved again, the file is the same byte for byte.
    FILE *again = std::tmpfile();
    ASSERT_EQ(SaveProjectFile(again), 1);
    EXPECT_EQ(StreamBytes(again), first);
    std::fclose(again);
}

TEST_F(Project, ASavedProjectTruncatedAnywhereFailsWithAMessage)
{
    // One filter in the file makes some of the cuts fall inside an object's data, not just inside
    // plain settings.
    AddFilter(&rs()->filters, "f", 3);
    FILE *saved = std::tmpfile();
    ASSERT_EQ(SaveProjectFile(saved), 1);
    std::vector<uint8_t> whole = StreamBytes(saved);
    std::fclose(saved);
    // Starts at 12, the length of the group header (FORM, size and type), and stops one byte short
    // of the whole file, so each length tried is a real cut.
    for (size_t length = 12; length < whole.size(); ++length) {
        // Without this, a message from a shorter cut would satisfy the check for the next length.
        ClearShown();
        Bytes part;
        part.data.assign(whole.begin(), whole.begin() + static_cast<long>(length));
        EXPECT_EQ(Load(part), 0) << length;
        EXPECT_FALSE(ShownTexts().empty()) << length;
    }
}

TEST_F(Project, TheFuzzSeedsAreSoundProjects)
{
    // The scene seed must stay last, because the checks after the loop read the state it leaves.
    // Shown texts are not cleared between seeds, so a report from one also fails those after it.
    for (const char *name : {"small.prj", "amig.prj", "scene.prj"}) {
        std::string path = std::string(VORN_SOURCE_DIR) + "/fuzz/seeds/" + name;
        LoadRequest request{};
        request.selectMask = kSelectAllChunks;
        EXPECT_EQ(LoadProjectFile(nullptr, path.c_str(), &request), 1) << name;
        EXPECT_TRUE(ShownTexts().empty()) << name << ": " << (ShownTexts().empty() ? "" : ShownTexts()[0]);
    }
    // The scene seed: its tree, its view window and its nested settings.
    ASSERT_NE(vorn.sceneRoot, nullptr);
    EXPECT_STREQ(vorn.sceneRoot->name, "root");
    EXPECT_STREQ(g_viewName, "camera");
    EXPECT_EQ(rs()->memoryBudget, 8388608);
}

}  // namespace
