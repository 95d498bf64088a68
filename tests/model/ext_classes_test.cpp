// Plug-in class libraries: a good library whose class the engine then
// uses, libraries without an entry point or whose entry fails (2228), a
// file that is not a library (2070), and the loader's directory rules.
#include "engine_fixture.h"
#include "scene_builder.h"

#include "core/error.h"
#include "model/description.h"
#include "tests/support/run_program.h"

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// The tests copy prebuilt plug-in libraries into a fresh classes directory, point the loader at it
// and run LoadExtClasses. What happened is then read from three places: the class registry, the
// classLibraries list of the global context and the captured requests. The fixture directory has
// to be set before the load, and the loader's setting is reset before the engine is taken down.
// The last test skips the fixture: it runs a copy of the real program in a child process and reads
// the same messages from its error output.
const std::string kPlugins = VORN_TEST_PLUGIN_DIR;

// Builds the message a test expects from the catalogue text of that number: the first %s, two
// characters long, gives way to the path. A text without %s comes back unchanged.
std::string Text(int number, const std::string &path)
{
    std::string format = CatalogueText(number);
    size_t at = format.find("%s");
    return at == std::string::npos ? format : format.replace(at, 2, path);
}

class ExtClasses : public EngineFixture {
protected:
    // The base set-up comes first because it creates g_vorn and the class system the loader works
    // with. The directory starts empty, so a test sees just the libraries it installs.
    void SetUp() override
    {
        EngineFixture::SetUp();
        classes = dir.file("classes");
        fs::create_directory(classes);
        ExtClassesSetDirectory(classes.c_str());
    }
    void TearDown() override
    {
        ExtClassesSetDirectory(nullptr);
        EngineFixture::TearDown();
    }
    // The target name includes its extension, so one plug-in can be installed under several names.
    // copy_file throws when the target already exists.
    void Install(const std::string &plugin, const std::string &as)
    {
        fs::copy_file(kPlugins + "/" + plugin + ".so", classes + "/" + as);
    }
    // The walk stops at the node whose succ is null. That node is the list's end mark and is not
    // counted, so an empty list gives 0.
    int Libraries()
    {
        int n = 0;
        for (VnNode *node = g_vorn->classLibraries.head; node->succ; node = node->succ)
            ++n;
        return n;
    }
    TempDir dir;
    std::string classes;
};

TEST_F(ExtClasses, AGoodLibraryAddsAClassTheEngineUses)
{
    Install("good_plugin", "shapes.so");
    ASSERT_EQ(LoadExtClasses(), 1);
    EXPECT_TRUE(CapturedRequests().empty());
    ClassRecord *cls = VnFindClass(4000);
    ASSERT_NE(cls, nullptr);
    EXPECT_STREQ(cls->name, "TestShape");

    // An object of the plug-in's type: created by the registry, sent a
    // message of its own, and given a description through message 102.
    auto *instance = static_cast<VnNode *>(VnObjCreate(4000, nullptr));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->type, 4000);
    EXPECT_EQ(VnSendMsg(instance, 2000, 5), 1005);
    VnSendMsg(instance, 2, 0);

    ObjectNode *shape = AddNode(nullptr, 4000, "shape");
    GivePrim(shape);
    char templ[48] = "plug-in geometry";
    ASSERT_EQ(CreateDescription(shape, templ), 1);
    EXPECT_STREQ(static_cast<char *>(shape->prim->dsc), "plug-in geometry");
    // The object goes before the libraries that implement its class, the same order as in the base
    // TearDown. TearDown calls FreeExtClasses once more, so that call has to cope with an already
    // emptied list.
    ObjFree(shape);

    FreeExtClasses();
    EXPECT_TRUE(RequestSaid("good_plugin finished"));
    EXPECT_TRUE(VnIsListEmpty(&g_vorn->classLibraries));
}

TEST_F(ExtClasses, BrokenLibrariesAreReportedAndTheOthersStillLoad)
{
    Install("no_entry_plugin", "a_noentry.so");
    Install("failing_plugin", "b_failing.so");
    TempDir scratch;
    scratch.write("c_notlib.so", "this is not a library\n");
    fs::copy_file(scratch.file("c_notlib.so"), classes + "/c_notlib.so");
    // The upper-case extension is accepted too.
    Install("good_plugin", "d_good.SO");
    // Three of the four files are broken, yet the load reports success; failures show up as
    // requests. A file that could not be loaded still keeps its record, hence the count of 4.
    ASSERT_EQ(LoadExtClasses(), 1);
    EXPECT_EQ(Libraries(), 4);
    EXPECT_TRUE(RequestSaid(Text(2228, classes + "/a_noentry.so")));
    EXPECT_TRUE(RequestSaid(Text(2228, classes + "/b_failing.so")));
    EXPECT_TRUE(RequestSaid(Text(2070, classes + "/c_notlib.so")));
    EXPECT_NE(VnFindClass(4000), nullptr);
    FreeExtClasses();
    // A library whose entry failed stays loaded and is told to finish.
    EXPECT_TRUE(RequestSaid("failing_plugin finished"));
    EXPECT_TRUE(RequestSaid("good_plugin finished"));
}

TEST_F(ExtClasses, EachLibraryNameIsTakenOnceAndDirectoriesArePassedOver)
{
    // Two records come out of these five entries. The name of a.x.so up to its first dot is the
    // already taken "a", c.so is a directory and notes.txt has another extension.
    Install("good_plugin", "a.so");
    Install("failing_plugin", "a.x.so");
    Install("failing_plugin", "b.so");
    fs::create_directory(classes + "/c.so");
    Install("failing_plugin", "notes.txt");
    ASSERT_EQ(LoadExtClasses(), 1);
    ASSERT_EQ(Libraries(), 2);
    // The casts from node to record rely on the node being the first member of ClassLibrary.
    auto *first = reinterpret_cast<ClassLibrary *>(g_vorn->classLibraries.head);
    auto *second = reinterpret_cast<ClassLibrary *>(first->node.succ);
    EXPECT_STREQ(first->name, "a");
    EXPECT_EQ(std::string(first->path), classes + "/a.so");
    EXPECT_STREQ(second->name, "b");
    EXPECT_NE(VnFindClass(4000), nullptr);
}

// A directory that does not exist counts as success with an empty list, not as an error.
TEST_F(ExtClasses, NoClassesDirectoryLoadsNothing)
{
    ExtClassesSetDirectory(dir.file("missing").c_str());
    EXPECT_EQ(LoadExtClasses(), 1);
    EXPECT_EQ(Libraries(), 0);
}

TEST_F(ExtClasses, NoMemoryForARecordEndsTheScan)
{
    Install("good_plugin", "a.so");
    Install("good_plugin", "b.so");
    VnFailAllocation(2);
    // Running out of memory makes the load return 0, unlike a broken library, which leaves the
    // result at 1.
    EXPECT_EQ(LoadExtClasses(), 0);
    VnFailAllocation(0);
    EXPECT_EQ(VnFindClass(4000), nullptr);  // nothing was loaded
}

// The program takes its libraries from "classes" beside its executable.
TEST(ExtClassesProgram, TheProgramLoadsItsLibrariesAtStartUp)
{
    TempDir dir;
    fs::copy_file(VORN_PROGRAM, dir.file("vorn"));
    // The copy must be executable, or the child process could not start it.
    fs::permissions(dir.file("vorn"), fs::perms::owner_all);
    fs::create_directory(dir.file("classes"));
    fs::copy_file(kPlugins + "/good_plugin.so", dir.file("classes/good.so"));
    dir.write("classes/junk.so", "junk");
    // The program runs in another directory, so its libraries can be found only beside the
    // executable, not through the working directory.
    TempDir work;
    std::string copied = dir.file("vorn");
    ProgramRun own = RunProgramAt(copied, {}, "", work.path());
    // The junk library is reported in the error output but does not change the exit status.
    EXPECT_EQ(own.status, 0) << own.err;
    EXPECT_NE(own.err.find(Text(2070, dir.file("classes/junk.so"))), std::string::npos) << own.err;
    EXPECT_NE(own.err.find("good_plugin finished"), std::string::npos) << own.err;
}

}  // namespace
