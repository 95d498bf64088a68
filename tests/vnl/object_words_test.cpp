// The object-tree words on a scene a script builds: walking, searching by
// path and pattern, the subtree walk with a VNL word, properties, tags,
// path names, deleting and duplicating.
#include "tests/support/scene_fixture.h"

#include "core/engine_globals.h"
#include "core/tag_list.h"
#include "model/object_tree.h"

#include <string>

namespace {

// root { a, b { c, d }, e }, with b current at the end and then root again.
const char *kScene =
    "0 \"root\" 0 \"C\" C_LEVEL DROP "
    "1.0 2.0 3.0 0 0 0 0 \"a\" 0 \"C\" C_OFFSET DROP "
    "0 \"b\" 0 \"C\" C_LEVEL DROP "
    "0.0 0.0 0.0 0 0 0 0 \"c\" 0 \"C\" C_OFFSET DROP "
    "2.0 0.0 0.0 0 0 0 0 \"d\" 0 \"C\" C_OFFSET DROP "
    "\"/root\" O_FIND O_CURRENT DROP "
    "0.0 0.0 0.0 0 0 0 0 \"e\" 0 \"C\" C_OFFSET DROP ";

// Builds the scene afresh for each test, so a test may delete objects or change the current one
// without affecting the next.
class ObjectWords : public SceneScript {
protected:
    void SetUp() override
    {
        SceneScript::SetUp();
        ASSERT_EQ(Run(kScene), 1) << out;
        // The tests count stack items and pop lists down to a 0, so nothing of the scene script
        // may remain below.
        ASSERT_EQ(VnlItemCount(ctx), 0);
    }
    ObjectNode *Find(const char *path) { return ObjFind(path); }
    // Pops an object list (0 first) into names, top last.
    std::string PopList()
    {
        std::string names;
        for (;;) {
            auto *n = reinterpret_cast<ObjectNode *>(VnlPopInt(ctx));
            if (!n)
                return names;
            // The last object is popped first, so each name goes in front: popping d and then c
            // gives "c d".
            names = std::string(n->name) + (names.empty() ? "" : " ") + names;
        }
    }
};

TEST_F(ObjectWords, WalkTheTreeAndPrintWhatTheyFind)
{
    // Seven answers are printed in turn: root's first child is a; root has no parent; from d back
    // to c, up to b and on to e; a has no previous object; the current object is root; e has no
    // next one; and 0 is accepted and gives 0.
    ASSERT_EQ(Run("O_GETROOT O_GETSUB DUP \"/root/a\" O_FIND = . "
                  "O_GETROOT O_GETPAR . "
                  "\"/root/b/d\" O_FIND O_GETPREV O_GETPAR O_GETNEXT \"/root/e\" O_FIND = . "
                  "\"/root/a\" O_FIND O_GETPREV . "
                  "O_GETCURR O_GETROOT = . "
                  "\"/root/e\" O_FIND O_GETNEXT . "
                  "0 O_GETSUB ."),
              1);
    EXPECT_EQ(out, "1 \n0 \n1 \n0 \n1 \n0 \n0 \n");
}

TEST_F(ObjectWords, CurrentRefusesAnObjectThatCannotHoldOthers)
{
    // An offset has no children, so the word answers 0 and the current object stays as it was.
    EXPECT_EQ(Int("\"/root/a\" O_FIND O_CURRENT"), 0);
    EXPECT_EQ(g_vorn->currentObject, root());
    // The answer is the object that was current before the call, not the new one, so a script can
    // restore it later.
    EXPECT_EQ(Obj("\"/root/b\" O_FIND O_CURRENT"), root());
    EXPECT_EQ(g_vorn->currentObject, Find("/root/b"));
    EXPECT_EQ(Obj("\"d\" O_FIND"), Find("/root/b/d")) << "relative to the current object";
}

TEST_F(ObjectWords, FindWildPushesAnObjectList)
{
    // A pattern without a leading slash starts at the current object, here root, and matches its
    // direct children only.
    ASSERT_EQ(Run("\"*\" O_FINDWILD"), 1);
    EXPECT_EQ(PopList(), "a b e");
    ASSERT_EQ(Run("\"b/?\" O_FINDWILD"), 1);
    EXPECT_EQ(PopList(), "c d");
    ASSERT_EQ(Run("\"/root/*/d\" O_FINDWILD"), 1);
    EXPECT_EQ(PopList(), "d");
    ASSERT_EQ(Run("\"zz*\" O_FINDWILD"), 1);
    EXPECT_EQ(PopList(), "");
    ASSERT_EQ(Run("\"../../x\" O_FINDWILD"), 1);
    EXPECT_EQ(PopList(), "") << "climbing above the root finds nothing";
    // DROP removes the previous current object that O_CURRENT pushed; otherwise it would stay
    // below the list. With b current, ".." leads to root, so its children are listed.
    ASSERT_EQ(Run("\"/root/b\" O_FIND O_CURRENT DROP \"../*\" O_FINDWILD"), 1);
    EXPECT_EQ(PopList(), "a b e");
    ASSERT_EQ(Run("\"./././c\" O_FINDWILD"), 1);
    EXPECT_EQ(PopList(), "c");
    // A search without a match still pushes the ending 0, which PopList has taken each time, so
    // nothing is left over.
    EXPECT_EQ(VnlItemCount(ctx), 0);
}

TEST_F(ObjectWords, ScanVisitsChildrenBeforeTheirParent)
{
    // O_SCAN hands the word an object and goes on while the answer is not 0. COUNT drops the
    // object, adds one to n and answers 1; a, c, d, b, e and root make 6.
    ASSERT_EQ(Run("VARIABLE n 0 n STORE "
                  ": COUNT DROP n FETCH 1 + n STORE 1 ; "
                  "O_GETROOT & COUNT O_SCAN . n FETCH ."),
              1)
        << out;
    EXPECT_EQ(out, "1 \n6 \n");
    // A word that always answers 0 stops at the deepest first object.
    ASSERT_EQ(Run("VARIABLE seen : STOP seen STORE 0 ; "
                  "O_GETROOT & STOP O_SCAN . seen FETCH \"/root/a\" O_FIND = ."),
              1)
        << out;
    // O_SCAN passes the 0 on as its own result, and the object seen is a, root's first child,
    // which has no children to visit before it.
    EXPECT_EQ(out, "0 \n1 \n");
}

TEST_F(ObjectWords, PropWithFlags5PushesCentreThenAxes)
{
    ASSERT_EQ(Run("\"/root/a\" O_FIND 5 O_PROP"), 1) << out;
    // Three centre coordinates and nine axis values make 12; the axes were pushed last, so they
    // must be popped first to reach the centre.
    EXPECT_EQ(VnlItemCount(ctx), 12);
    for (int i = 0; i < 9; ++i)
        VnlPopFloat(ctx);
    EXPECT_DOUBLE_EQ(VnlPopFloat(ctx), 3.0);
    EXPECT_DOUBLE_EQ(VnlPopFloat(ctx), 2.0);
    EXPECT_DOUBLE_EQ(VnlPopFloat(ctx), 1.0);
    // Flag 1 asks for the centre alone. With c at x = 0 and d at x = 2 the centre is (1, 0, 0),
    // printed from the top of the stack as z, y, x.
    ASSERT_EQ(Run("\"/root/b\" O_FIND 1 O_PROP F. F. F."), 1) << out;
    EXPECT_EQ(out, "0.000000 \n0.000000 \n1.000000 \n") << "the centre of c and d";
}

TEST_F(ObjectWords, CreaTagSetsTagsAndFindTagFindsThem)
{
    ObjectNode *a = Find("/root/a");
    auto address = Int("\"/root/a\" O_FIND \"C\" 7 \"IVAL\" \"text\" \"SNAM\" O_CREATAG");
    // The result is the address of the object's tag list field, not of a tag, so it stays the same
    // whichever tags are set.
    EXPECT_EQ(address, reinterpret_cast<intptr_t>(&a->tags));
    Int("\"/root/a\" O_FIND \"C\" 9 \"IVAL\" O_CREATAG");
    int32_t value = 0;
    EXPECT_EQ(TagGet(a->tags, TagId("IVAL"), &value, 0), 1);
    EXPECT_EQ(value, 9) << "a second O_CREATAG overwrites";
    auto *item = reinterpret_cast<TagItem *>(Int("\"/root/a\" O_FIND \"SNAM\" O_FINDTAG"));
    ASSERT_NE(item, nullptr);
    // For a text tag the item's value is the address of the characters.
    EXPECT_STREQ(reinterpret_cast<const char *>(item->value), "text");
    EXPECT_EQ(Int("\"/root/a\" O_FIND \"SNOP\" O_FINDTAG"), 0);
    EXPECT_EQ(Int("\"/root/a\" O_FIND \"\" O_FINDTAG"), 0) << "an empty name finds nothing";
}

TEST_F(ObjectWords, MakeNameWritesThePathAndStaysInItsBuffer)
{
    ASSERT_EQ(Run("80 STRING buf \"/root/b/d\" O_FIND buf O_MAKENAME buf PUTS"), 1) << out;
    EXPECT_EQ(out, "/root/b/d\n");
    ASSERT_EQ(Run("4 STRING small \"/root/b/d\" O_FIND small O_MAKENAME small PUTS"), 1) << out;
    // The string takes a whole cell of 8 bytes: 7 characters and the zero.
    EXPECT_EQ(out, "/root/b\n") << "cut to the buffer's room";
}

TEST_F(ObjectWords, DeletingAnAncestorOfTheCurrentObjectMovesTheCurrentObject)
{
    ASSERT_EQ(Run("\"/root/b\" O_FIND O_CURRENT DROP \"/root/b\" O_FIND O_DELETE"), 1) << out;
    EXPECT_EQ(g_vorn->currentObject, root());
    EXPECT_EQ(Find("/root/b"), nullptr);
    // The neighbours are joined again: with b gone, a is followed directly by e.
    EXPECT_EQ(Find("/root/a")->next, Find("/root/e"));
    // New objects then go below the root, not into freed memory.
    ASSERT_EQ(Run("0.0 0.0 0.0 0 0 0 0 \"f\" 0 \"C\" C_OFFSET DROP"), 1) << out;
    EXPECT_NE(Find("/root/f"), nullptr);
    // Deleting the root leaves no tree, and the current object must become 0 as well, since it
    // would otherwise name a deleted object.
    ASSERT_EQ(Run("O_GETROOT O_DELETE O_GETROOT . O_GETCURR ."), 1);
    EXPECT_EQ(out, "0 \n0 \n");
    ASSERT_EQ(Run("0 O_DELETE"), 1);
}

TEST_F(ObjectWords, DuplicateCopiesWithTheSubtreeUnderTheCurrentObject)
{
    ObjectNode *copy = Obj("\"/root/b\" O_FIND M_DUPLICATE");
    ASSERT_NE(copy, nullptr) << out;
    EXPECT_NE(copy, Find("/root/b"));
    // Root is current, so the copy is appended after its last child, e.
    EXPECT_EQ(Find("/root/e")->next, copy);
    ASSERT_NE(copy->child, nullptr);
    // The children are copied in their order, c and then d, so the second child of the copy is d.
    EXPECT_STREQ(copy->child->next->name, "d");
    EXPECT_EQ(Int("0 M_DUPLICATE"), 0);
}

}  // namespace
