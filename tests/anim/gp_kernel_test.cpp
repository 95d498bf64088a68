// The animation context: its built-in method list, defaults, look-ups and
// the shared VNL variables it keeps the addresses of.
#include "anim/gp_context.h"
#include "core/engine_globals.h"
#include "vnl/vnl_sizes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Runs the animation context without the rest of the engine, on a zeroed global context that
// belongs to the fixture and is made current through g_vorn. Each test starts from a fresh GpInit
// with the defaults set and inspects the method list, the settings or the interpreter's variables.
// An interpreter that a test stores in the context is freed together with it in TearDown.
class GpKernel : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(&vorn, 0, sizeof vorn);
        g_vorn = &vorn;
        ASSERT_EQ(GpInit(), 1);
        GpSetDefaults();
    }
    void TearDown() override
    {
        // TearDown also runs when the assertion in SetUp failed, and then there may be no context.
        // The interpreter goes first because its pointer is kept in the context that GpFree
        // releases.
        if (g_vorn->gp) {
            VnlFree(g_vorn->gp->interpreter);
            GpFree();
        }
        EXPECT_EQ(vorn.gp, nullptr);
        g_vorn = nullptr;
    }
    GlobalContext vorn;
};

TEST_F(GpKernel, ListsThe29BuiltinMethodsInTheirOrder)
{
    // The order of the list, which is not the order of the ids: 13 follows 6, and 12 comes after
    // 24.
    const int order[] = {0, 1, 2, 3, 4, 5, 6, 13, 9, 14, 15, 20, 7, 8, 10, 11, 17, 16, 19, 18, 21, 22, 23, 24, 12,
                         25, 26, 27, 28};
    int i = 0;
    // The list ends in a node without a successor that is no entry, so the loop stops before
    // reading it as one.
    for (VnNode *n = vorn.gp->methods.head; n->succ; n = n->succ, ++i) {
        ASSERT_LT(i, 29);
        EXPECT_EQ(reinterpret_cast<MethodEntry *>(n)->id, order[i]);
        // Compares pointers, not text: the list node must refer to the name buffer of its own
        // entry.
        EXPECT_EQ(n->name, reinterpret_cast<MethodEntry *>(n)->name);
    }
    EXPECT_EQ(i, 29);
    EXPECT_EQ(GpNewMethodId(), 29);
}

TEST_F(GpKernel, FindsMethodsByExactName)
{
    // Case and full length count, so neither Path nor SURFACES is found. SURFACE and DRAG both
    // lead to id 28, which the list holds once.
    struct Case {
        const char *name;
        int id;  // -1: not found
    } cases[] = {{"NONE", 0}, {"PATH", 1}, {"MOVE & DIR", 13}, {"VNL", 12}, {"SURFACE", 28}, {"DRAG", 28},
                 {"drag", -1}, {"Path", -1}, {"", -1}, {"SURFACES", -1}};
    for (const Case &c : cases) {
        MethodEntry *e = GpFindMethodByName(c.name);
        if (c.id < 0) {
            EXPECT_EQ(e, nullptr) << c.name;
        } else {
            ASSERT_NE(e, nullptr) << c.name;
            EXPECT_EQ(e->id, c.id) << c.name;
        }
    }
}

TEST_F(GpKernel, NamesTheMethodOfAnId)
{
    // The longest name asked for, CONTROL CURVES, needs 15 bytes with its terminator.
    char buffer[16] = "untouched";
    EXPECT_EQ(GpMethodNameOfId(buffer, 0), 1);
    EXPECT_STREQ(buffer, "NONE");
    EXPECT_EQ(GpMethodNameOfId(buffer, 9), 1);
    EXPECT_STREQ(buffer, "CONTROL CURVES");
    std::strcpy(buffer, "untouched");
    // An id without an entry returns 0 and must leave the caller's buffer as it was.
    EXPECT_EQ(GpMethodNameOfId(buffer, 29), 0);
    EXPECT_STREQ(buffer, "untouched");
}

TEST_F(GpKernel, SetsTheDefaultSettings)
{
    EXPECT_EQ(vorn.gp->frames, 40);
    EXPECT_STREQ(vorn.gp->format, "%s%03d.pic");
    EXPECT_EQ(vorn.gp->samples, 1);
    EXPECT_EQ(vorn.gp->seconds, 1.0);
    EXPECT_EQ(vorn.gp->time, 0.0);
    EXPECT_NE(vorn.gp->scrfilename[0], '\0');
}

TEST_F(GpKernel, KeepsTheAddressOfEverySharedVariable)
{
    VnlContext *vnl = VnlCreate(kVnlDefaultDataStack, kVnlDefaultReturnStack, kVnlDefaultControlFlow,
                                kVnlDefaultDictionary, kVnlDefaultStrings);
    vorn.gp->interpreter = vnl;
    ASSERT_EQ(GpDefineVariables(), 1);
    EXPECT_EQ(vnl->dataDepth, 0);
    // Must stand in the order of the GPV_ indices, since position k is compared with variables[k].
    const char *names[GPV_COUNT] = {"a", "b", "c", "i", "j", "k", "x", "y", "z", "t", "u", "v",
                                    "m1", "m2", "f", "d", "rnd", "dt", "e", "o1", "o2", "l", "fx", "fy",
                                    "fz", "s", "p1", "p2", "T", "Res", "Frm", "Smp", "Sec", "d1", "d2", "g"};
    for (int k = 0; k < GPV_COUNT; ++k) {
        VnlCell xt;
        ASSERT_TRUE(VnlFindWord(vnl, names[k], &xt, nullptr, nullptr)) << names[k];
        // A variable's value lies in the cell right after the one its token points to.
        EXPECT_EQ(vorn.gp->variables[k], reinterpret_cast<VnlCell *>(xt) + 1) << names[k];
    }
}

}  // namespace
