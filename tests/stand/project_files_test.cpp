// Project files as a user hands them to the program: a small hand-built
// scene (a level holding a ball, its render settings and, for -p, its
// animation settings) rendered with -r or played with -p, and damaged or
// careless copies of it. Each either makes the picture it asks for or ends
// with status 7 and a message that names the fault; none makes a picture of
// another size, writes every frame to one file or fails without a word.
#include "tests/support/project_bytes.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 64, kHeight = 48;

// A node header of the object stream: name, presence bits (1 next,
// 2 children, 4 primitive header, 8 tags), type, flags, method, spare.
Bytes NodeHeader(const std::string &name, uint8_t presence, uint16_t type)
{
    Bytes b;
    return b.text(name, 16).i8(presence).i8(0).i16(static_cast<int16_t>(type)).i32(0).i32(0).i32(0);
}

// The level "root" holding one red ball of radius 1 at the origin, with
// the tag-list bytes given (none when empty).
Bytes BallTree(const Bytes &tags = Bytes())
{
    Bytes b = NodeHeader("root", 2, 2);
    b.add(NodeHeader("ball", static_cast<uint8_t>(tags.data.empty() ? 4 : 12), 22));
    b.i8(0).i8(220).i8(60).i8(40).i8(255).i8(0).i32(0);
    b.v3(0, 0, 0).v3(1, 0, 0).v3(0, 1, 0).v3(0, 0, 1).f64(0).f64(0);
    return b.add(tags);
}

// A PPM picture of 64 x 48 named "out" (numbered "out000.ppm" and on when
// played), seen from (0, 0, 10).
SettingsBytes BallSettings()
{
    SettingsBytes s;
    s.background = "";
    s.outputName = "out";
    s.renderMode = 2;
    s.outputFormat = 6;
    s.antiAlias = 0;
    s.cameraPos[2] = 10;
    s.cameraPos[0] = s.cameraPos[1] = 0;
    s.cameraAxis[0] = 1;
    s.cameraAxis[1] = 0;
    s.aimPoint[0] = s.aimPoint[1] = s.aimPoint[2] = 0;
    s.focalFactor = 4;
    s.flags = 8;
    s.pixelAspect = 1;
    const int16_t sizes[13] = {kWidth, kHeight, 0, 0, kWidth, kHeight, 1, 1, 1, 1, 0, 3, 50};
    std::copy(std::begin(sizes), std::end(sizes), s.sizes);
    s.patchQuality = 0;
    s.mediumSteps = 1;
    return s;
}

// "QANI" of a "WIND" file: three frames from time 0, named with the format.
Bytes AnimationChunk(const std::string &format)
{
    Bytes b;
    b.i32(3).f64(0).text("anim", 256).i32(0).text(format, 11).text("", 138).text("", 256).i8(0);
    b.i32(0).f64(0).i32(1).f64(1);
    for (int i = 0; i < 96; ++i)
        b.i32(0);
    return Chunk("QANI", b);
}

Bytes Project(const Bytes &chunks)
{
    return Group("FORM", "VORN", VersionChunk("WIND", 3, 2, false).add(chunks));
}

Bytes BallProject(const SettingsBytes &settings = BallSettings())
{
    return Project(Chunk("QOBJ", BallTree()).add(Chunk("QREN", SettingsFields(settings, false))));
}

class ProjectFiles : public ::testing::Test {
protected:
    // Writes the project and runs the program on it with the option, in a
    // directory that holds nothing else.
    ProgramRun Run(const Bytes &project, const std::string &option = "-r")
    {
        for (const std::string &name : Pictures())
            std::filesystem::remove_all(dir.file(name));
        dir.write("scene.prj", std::string(project.data.begin(), project.data.end()));
        return RunProgram({option, "scene.prj"}, "", dir.path());
    }
    // The files the runs left beside the project, sorted.
    std::vector<std::string> Pictures() const
    {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().filename() != "scene.prj")
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string Picture(const std::string &name) const { return ReadFileText(dir.file(name)); }
    TempDir dir;
};

TEST_F(ProjectFiles, TheBallProjectMakesItsPicture)
{
    ProgramRun run = Run(BallProject());
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    int width = 0, height = 0;
    std::string pixels = PpmPixels(Picture("out"), &width, &height);
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    // The ball is in the middle, the background in the corner.
    const size_t middle = 3 * (size_t(kHeight / 2) * kWidth + kWidth / 2);
    ASSERT_EQ(pixels.size(), size_t(3 * kWidth * kHeight));
    EXPECT_NE(pixels.substr(middle, 3), pixels.substr(0, 3));
}

TEST_F(ProjectFiles, ASizeOrWindowRspecWouldRefuseFailsTheProjectWithRspecsText)
{
    struct Case {
        const char *what;
        int field;
        int16_t value;
        const char *shows;
    } const cases[] = {
        {"width 0", 0, 0, "Value of width out of range"},
        {"width -80", 0, -80, "Value of width out of range"},
        {"height 0", 1, 0, "Value of height out of range"},
        {"height -5", 1, -5, "Value of height out of range"},
        {"window left beyond the picture", 2, kWidth, "Value of windowX out of range"},
        {"window top above the picture", 3, -7, "Value of windowY out of range"},
        {"window wider than the picture", 4, kWidth + 1, "Value of windowW out of range"},
        {"window of negative height", 5, -2, "Value of windowH out of range"},
    };
    for (const Case &c : cases) {
        SettingsBytes s = BallSettings();
        s.sizes[c.field] = c.value;
        ProgramRun run = Run(BallProject(s));
        EXPECT_EQ(run.status, 7) << c.what << "\n" << run.out << run.err;
        EXPECT_NE(run.err.find(c.shows), std::string::npos) << c.what << "\n" << run.err;
        EXPECT_EQ(Pictures(), std::vector<std::string>{}) << c.what;
    }
}

TEST_F(ProjectFiles, ANameFormatThatCannotNumberTheFramesFailsThePlayBeforeAnyFrame)
{
    struct Case {
        const char *format;
        const char *shows;
    } const cases[] = {
        {"f%03d.ppm", "Name format \"f%03d.ppm\" needs one %s and then one number conversion"},
        {"%d%s", "Name format \"%d%s\" needs one %s"},
        {"%s%s", "Name format \"%s%s\" needs one %s"},
        {"%s.ppm", "Name format \"%s.ppm\" needs one %s"},
        {"%s%d%d", "Name format \"%s%d%d\" needs one %s"},
        {"%s%1234d", "Name format \"%s%1234d\" needs one %s"},
        {"b0_%03d.ppm", "Name format \"b0_%03d.ppm\" is longer than 10 characters"},
        {"%s%03d.ppmx", "Name format \"%s%03d.ppmx\" is longer than 10 characters"},
    };
    for (const Case &c : cases) {
        Bytes chunks = Chunk("QOBJ", BallTree()).add(Chunk("QREN", SettingsFields(BallSettings(), false)));
        ProgramRun run = Run(Project(chunks.add(AnimationChunk(c.format))), "-p");
        EXPECT_EQ(run.status, 7) << c.format << "\n" << run.out << run.err;
        EXPECT_NE(run.err.find(c.shows), std::string::npos) << c.format << "\n" << run.err;
        EXPECT_EQ(Pictures(), std::vector<std::string>{}) << c.format;
    }
}

TEST_F(ProjectFiles, NameFormatsWithTheNameAndTheNumberGiveEachFrameItsFile)
{
    struct Case {
        const char *format;
        std::vector<std::string> files;
    } const cases[] = {
        {"%s%03d.ppm", {"out000.ppm", "out001.ppm", "out002.ppm"}},
        {"%s%%%d.ppm", {"out%0.ppm", "out%1.ppm", "out%2.ppm"}},
        {"x%s-%x", {"xout-0", "xout-1", "xout-2"}},
    };
    for (const Case &c : cases) {
        Bytes chunks = Chunk("QOBJ", BallTree()).add(Chunk("QREN", SettingsFields(BallSettings(), false)));
        ProgramRun run = Run(Project(chunks.add(AnimationChunk(c.format))), "-p");
        EXPECT_EQ(run.status, 0) << c.format << "\n" << run.out << run.err;
        EXPECT_EQ(Pictures(), c.files) << c.format;
    }
}

// A string tag: id, value word, length, bytes; then the list's end.
Bytes StringTag(const std::string &id, int32_t length, const std::string &text)
{
    Bytes b;
    b.raw(id).i32(0).i32(length).raw(text).i8(0);
    return b.zeros(8);
}

// A Material (class 120, or the id given) named "wood": its 16-byte name,
// 16 numbers, four doubles, the two texts, colour and two numbers.
Bytes MaterialChunk(uint16_t classId, size_t cut = 0)
{
    Bytes b = ObjectHeaderBytes(classId, false);
    b.text("wood", 16);
    for (int16_t i = 0; i < 16; ++i)
        b.i16(0);
    b.f64(0).f64(0).f64(1).f64(1).text("", 256).text("", 256).i8(40).i8(200).i8(60).i8(255).i16(0).i16(0);
    b.data.resize(b.data.size() - cut);
    return Chunk("QMTR", b);
}

TEST_F(ProjectFiles, ADamagedProjectSaysWhyItFailed)
{
    const Bytes settings = Chunk("QREN", SettingsFields(BallSettings(), false));
    // The ball's chunk with its size halved, as the last chunk of the file.
    Bytes ball = BallTree();
    Bytes halved = Chunk("QOBJ", ball);
    halved.data.resize(8 + ball.data.size() / 2);
    halved.data[4] = halved.data[5] = 0;
    halved.data[6] = static_cast<uint8_t>((ball.data.size() / 2) >> 8);
    halved.data[7] = static_cast<uint8_t>(ball.data.size() / 2);
    struct Case {
        const char *what;
        Bytes project;
        const char *shows;
    } const cases[] = {
        {"a material tag text of 0x7fffffff bytes",
         Project(Bytes(settings).add(Chunk("QOBJ", BallTree(StringTag("SMAT", 0x7fffffff, "wood"))))),
         "File data too short or damaged"},
        {"an object chunk whose size is halved", Project(Bytes(settings).add(halved)),
         "File data too short or damaged"},
        {"a material of a class no library registered",
         Project(MaterialChunk(999).add(Chunk("QOBJ", BallTree())).add(settings)),
         "Cannot make a material of class 999"},
        {"a material of an output class",
         Project(MaterialChunk(161).add(Chunk("QOBJ", BallTree())).add(settings)),
         "Cannot make a material of class 161"},
    };
    for (const Case &c : cases) {
        ProgramRun run = Run(c.project);
        EXPECT_EQ(run.status, 7) << c.what << "\n" << run.out << run.err;
        EXPECT_NE(run.err.find(c.shows), std::string::npos) << c.what << "\n" << run.err;
        EXPECT_EQ(Pictures(), std::vector<std::string>{}) << c.what;
    }
}

TEST_F(ProjectFiles, AMaterialWhoseDataIsShortIsDroppedAndThePictureMadeWithoutIt)
{
    ProgramRun run = Run(BallProject());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string without = Picture("out");
    ASSERT_FALSE(without.empty());

    const Bytes rest = Chunk("QOBJ", BallTree()).add(Chunk("QREN", SettingsFields(BallSettings(), false)));
    for (size_t cut : {size_t(1), size_t(100), size_t(560)}) {
        run = Run(Project(MaterialChunk(120, cut).add(rest)));
        EXPECT_EQ(run.status, 0) << cut << "\n" << run.err;
        EXPECT_TRUE(Picture("out") == without) << cut;
    }
}

}  // namespace
