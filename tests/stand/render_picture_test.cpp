// The shell's side of a picture: the abort flag, material VNL files loaded
// by name, messages sent with tag pairs, and where new nodes go in the
// scene.
#include "tests/support/scene_fixture.h"

#include "core/class_calls.h"
#include "core/engine_globals.h"
#include "model/class_system.h"
#include "model/material.h"
#include "model/object_tree.h"
#include "model/scene_insert.h"
#include "stand/progress.h"
#include "stand/render_picture.h"
#include "tests/support/run_program.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The pairs of the last message 1303, copied by RecorderDispatch so that a test can look at them
// after the call has returned.
std::vector<ArgTag> g_received;

intptr_t RecorderDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    // Everything but the recorded message goes on to the parent class, so the object is still
    // created and handled as an ordinary one.
    if (message != 1303)
        return VnInherit(cls, object, message, argument);
    g_received.clear();
    // The list has no count: a pair with tag 0 ends it and is not recorded itself.
    for (auto *t = reinterpret_cast<const ArgTag *>(argument); t->tag; ++t)
        g_received.push_back(*t);
    return 77;
}

using ShellPicture = SceneScript;

TEST_F(ShellPicture, TheAbortFlagIsSetByPicturesAndCleared)
{
    ClearRenderAbort();
    EXPECT_EQ(PollRenderAbort(nullptr), 0);
    // Setting the flag returns 0, not the new state; the state is read through PollRenderAbort or
    // RenderAbortSet.
    EXPECT_EQ(SetRenderAbort(), 0);
    EXPECT_EQ(PollRenderAbort(nullptr), 1);
    ClearRenderAbort();
    EXPECT_EQ(RenderAbortSet(), 0);
}

TEST_F(ShellPicture, AMaterialVnlFileIsLoadedWhateverItsNameHolds)
{
    TempDir dir;
    // A quote would end a literal made naively. (A backslash is a path
    // separator here, as in every path the engine takes.)
    std::string name = "odd \" name.vnl";
    dir.write(name, "\"loaded\" PUTS\n");
    ExtMat m{};
    // The file name travels in the material's fixed text field, and snprintf would cut a path too
    // long for it.
    std::snprintf(m.base.text, sizeof m.base.text, "%s", dir.file(name).c_str());
    EXPECT_EQ(Run("1"), 1);
    testing::internal::CaptureStdout();
    int result = LoadMaterialVnlFile(ctx, &m.base);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 1) << printed;
    EXPECT_EQ(printed, "loaded\n");
}

TEST_F(ShellPicture, SendMsgVarTagsPassesThePairsUpToFifty)
{
    ASSERT_NE(ClCreateTags(CLASS_ROOT, CLTAG_DISPATCHER, &RecorderDispatch, CLTAG_NAME, "Recorder", CLTAG_ID, 950,
                           CLTAG_SIZE, sizeof(VnNode), 0),
              nullptr);
    void *object = ObjCreateTags(950);
    ASSERT_NE(object, nullptr);
    // Variadic arguments are not converted to a parameter type, so the values are given at pointer
    // width explicitly. The closing 0u ends the list, which leaves two recorded pairs, and 77 is
    // the dispatcher's own reply handed back.
    EXPECT_EQ(SendMsgVarTags(nullptr, object, 1303, 1358u, uintptr_t{1}, 1353u, uintptr_t{42}, 0u), 77);
    ASSERT_EQ(g_received.size(), 2u);
    EXPECT_EQ(g_received[1].tag, 1353u);
    EXPECT_EQ(g_received[1].value, 42u);
    VnSendMsg(object, 2, 0);
}

TEST_F(ShellPicture, ANodeWithoutAParentNeverTakesTheRootsPlace)
{
    // Builds a root level with one child, "a", so the checks below can tell a root that was
    // replaced or emptied from one left alone.
    ASSERT_EQ(Run("2 \"root\" 0 \"C\" C_LEVEL DROP 0.0 0.0 0.0 0 0 0 0 \"a\" 0 \"C\" C_OFFSET DROP"), 1);
    ObjectNode *old = root();
    ObjectNode *level = ObjNew(2, nullptr);
    SceneInsertNode(nullptr, nullptr, level);
    EXPECT_EQ(root(), old);
    // With neither parent nor neighbour given, the new level becomes the root's next sibling, and
    // the root keeps its place and its child.
    EXPECT_EQ(old->next, level);
    EXPECT_STREQ(old->child->name, "a");
    EXPECT_EQ(g_vorn->currentObject, level) << "a new level is where the next objects go";
}

}  // namespace
