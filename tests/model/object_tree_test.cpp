// The object tree: paths (relative, absolute, ".." and "."), references by
// "SIDE" and "SOBJ", the current object, unlinking, copies, unique names,
// walks and searches.
#include "engine_fixture.h"
#include "scene_builder.h"

#include "model/description.h"
#include "model/obj_template.h"

#include <string>
#include <vector>

namespace {

// root (union level)
//   a (level): ball, inner (level): deep
//   x (cube)
//   b (level)
class ObjectTree : public EngineFixture {
protected:
    // AddNode appends, so the order of these calls is the order of the siblings: a, x, b below
    // root and ball, inner below a. Tests read it straight off child and next pointers, and the
    // walks and searches expect it too. A new node put in between changes what they should see.
    void SetUp() override
    {
        EngineFixture::SetUp();
        root = AddNode(nullptr, 2, "root");
        g_vorn->sceneRoot = root;
        a = AddNode(root, 0, "a");
        ball = AddNode(a, 22, "ball");
        inner = AddNode(a, 0, "inner");
        deep = AddNode(inner, 11, "deep");
        x = AddNode(root, 11, "x");
        b = AddNode(root, 0, "b");
    }
    // Starts at root as the list to search, so the current object has no part in it. A null path
    // gives null, which lets a table row say "nothing is found" with a null text.
    ObjectNode *Node(const char *path) { return path ? ObjFindPath(root, path) : nullptr; }
    ObjectNode *root, *a, *ball, *inner, *deep, *x, *b;
};

// One lookup with its surroundings. Both absolute paths are resolved through Node, so a misspelt
// `expected` also turns into null and makes the row a "not found" case; check the spelling against
// the tree when adding rows.
struct PathCase {
    const char *current;   // absolute path of the current object, or null
    const char *path;
    const char *expected;  // absolute path of the node found, or null
};

// From /root/a, "../x" drops a and leaves /root/x, while "root/b" is relative and looked for below
// a, where there is no root. A doubled slash is skipped but a trailing one finds nothing. Without
// a current object a relative name is matched against the top list, so "root" is found and "a" is
// not.
const PathCase kPaths[] = {
    {"/root/a", "ball", "/root/a/ball"},
    {"/root/a", "./ball", "/root/a/ball"},
    {"/root/a", "inner/deep", "/root/a/inner/deep"},
    {"/root/a", "inner//deep", "/root/a/inner/deep"},
    {"/root/a", "inner/", nullptr},
    {"/root/a", "../x", "/root/x"},
    {"/root/a", "./../b", "/root/b"},
    {"/root/a", "..", "/root"},
    {"/root/a", ".", "/root/a"},
    {"/root/a", "../../x", nullptr},  // becomes /x: no top object is named x
    {"/root/a", "../../../x", nullptr},
    {"/root/a", "/root/b", "/root/b"},
    {"/root/a", "root/b", nullptr},
    {"/root/a", "a-component-longer-than-15/deep", nullptr},
    {"/root", "..", nullptr},
    {nullptr, "root", "/root"},
    {nullptr, "/root/a/inner", "/root/a/inner"},
    {nullptr, "a", nullptr},
    {nullptr, ".", nullptr},
};

TEST_F(ObjectTree, PathsFindTheirObjects)
{
    for (const PathCase &c : kPaths) {
        // The pointer is written directly, not through ObjSetCurrent, so currentPath does not
        // follow it. The rows hold only as long as ObjFind starts from currentObject itself.
        g_vorn->currentObject = c.current ? Node(c.current) : nullptr;
        EXPECT_EQ(ObjFind(c.path), Node(c.expected)) << (c.current ? c.current : "(none)") << " + " << c.path;
    }
}

TEST_F(ObjectTree, ClimbingToTheTopMatchesTheRootItself)
{
    // From /root/a the two ".." use up both components and leave /x, which is matched against the
    // top list. With the root renamed to x it is the root that answers, not its child of the same
    // name.
    std::strcpy(root->name, "x");
    g_vorn->currentObject = a;
    EXPECT_EQ(ObjFind("../../x"), root);
}

TEST_F(ObjectTree, AbsoluteLookupFromASiblingList)
{
    // With root itself as the list, the first component must name root, with or without the
    // leading slash; the following ones go down through the children.
    EXPECT_EQ(ObjFindPath(root, "/root/a"), a);
    EXPECT_EQ(ObjFindPath(root, "root/a"), a);
    EXPECT_EQ(ObjFindPath(root, "root/a/inner/deep"), deep);
    EXPECT_EQ(ObjFindPath(root, "root/x/y"), nullptr);  // x has no children
}

TEST_F(ObjectTree, PathTextsStayInsideTheirBuffers)
{
    // The full path has 18 characters. Eight bytes hold seven and the zero, which is just
    // "/root/a", so the call returns 0 for a cut text but still leaves a terminated one.
    char small[8] = "";
    EXPECT_EQ(ObjPathName(small, sizeof small, deep), 0);
    EXPECT_STREQ(small, "/root/a");
    char full[64] = "";
    EXPECT_EQ(ObjPathName(full, sizeof full, deep), 1);
    EXPECT_STREQ(full, "/root/a/inner/deep");
    g_vorn->currentObject = a;
    // "inner/deep" below /root/a makes the same 18 characters, 19 bytes with the zero, so ten
    // bytes are too few and the result is 0.
    char out[10];
    EXPECT_EQ(ObjAbsPath(out, sizeof out, "inner/deep"), 0);

    // A tree deeper than every path buffer: the current path is cut, and a
    // lookup through it finds nothing instead of running over.
    ObjectNode *level = b;
    // The name has 15 letters and adds 16 characters with its slash: 60 levels and "/root/b" come
    // to 967 characters.
    for (int i = 0; i < 60; ++i)
        level = AddNode(level, 0, "fifteen-letters");
    // The return value is the previous current object, here a. The switch itself succeeds although
    // the path text does not fit, so currentObject is exact while currentPath is only a terminated
    // beginning.
    EXPECT_EQ(ObjSetCurrent(level), a);
    EXPECT_EQ(g_vorn->currentObject, level);
    EXPECT_LT(std::strlen(g_vorn->currentPath), sizeof g_vorn->currentPath);
    EXPECT_EQ(ObjFind("."), nullptr);
}

TEST_F(ObjectTree, SetCurrentAcceptsLevelsAndLinksToLevels)
{
    g_vorn->currentObject = a;
    // Refusal is told by null and leaves the current object alone; success returns the object that
    // was current before.
    EXPECT_EQ(ObjSetCurrent(x), nullptr);  // a cube
    EXPECT_EQ(g_vorn->currentObject, a);
    EXPECT_EQ(ObjSetCurrent(inner), a);
    EXPECT_STREQ(g_vorn->currentPath, "/root/a/inner");

    ObjectNode *toLevel = AddNode(b, 28, "lk");
    // The link sits in b's list, so ".." leads from /root/b to /root and then to a. The level it
    // points to becomes current, not the link, and currentPath names that level.
    SetText(toLevel, kTagSobj, "../a");
    EXPECT_EQ(ObjSetCurrent(toLevel), inner);
    EXPECT_EQ(g_vorn->currentObject, a);
    EXPECT_STREQ(g_vorn->currentPath, "/root/a");

    ObjectNode *toCube = AddNode(b, 28, "lk2");
    // A link is judged by what it leads to: x is a cube, so the link is refused as x itself was,
    // and a stays current.
    SetText(toCube, kTagSobj, "../x");
    EXPECT_EQ(ObjSetCurrent(toCube), nullptr);
    EXPECT_EQ(g_vorn->currentObject, a);
}

TEST_F(ObjectTree, UnlinkMovesTheCurrentObjectOutOfTheTakenSubtree)
{
    // The current object lies one level below the node taken out. ObjUnlink returns the parent,
    // and the current object and its path move there, since they would otherwise point into a tree
    // that is no longer in the scene.
    ObjSetCurrent(inner);
    EXPECT_EQ(ObjUnlink(a), root);
    EXPECT_EQ(g_vorn->currentObject, root);
    EXPECT_STREQ(g_vorn->currentPath, "/root");
    EXPECT_EQ(root->child, x);
    EXPECT_EQ(a->next, nullptr);
    // An unlinked subtree belongs to the caller, who frees it. From here on a, ball, inner and
    // deep are dangling and must not be used in this test.
    ObjFree(a);

    ObjSetCurrent(b);
    ObjUnlink(b);
    EXPECT_EQ(g_vorn->currentObject, root);
    EXPECT_EQ(x->next, nullptr);
    ObjFree(b);

    // The root has no parent to fall back to, so both sceneRoot and currentObject become null.
    ObjUnlink(root);
    EXPECT_EQ(g_vorn->sceneRoot, nullptr);
    EXPECT_EQ(g_vorn->currentObject, nullptr);
    ObjFree(root);
}

TEST_F(ObjectTree, InsertPlacesInFrontOfAChildOrAppends)
{
    ObjectNode *n1 = AddNode(nullptr, 11, "n1");
    // The second argument names the child that will follow the new node, so n1 lands between a and
    // x.
    ObjInsert(root, x, n1);
    EXPECT_EQ(a->next, n1);
    EXPECT_EQ(n1->next, x);
    ObjectNode *n2 = AddNode(nullptr, 11, "n2");
    ObjInsert(root, deep, n2);  // not a child of root: appended
    EXPECT_EQ(b->next, n2);
    EXPECT_EQ(n2->next, nullptr);
    EXPECT_EQ(ObjParent(root, n2), root);
    EXPECT_EQ(ObjPrevious(root, n2), b);
    EXPECT_EQ(ObjPrevious(root, a), nullptr);
    EXPECT_EQ(ObjParent(root, root), nullptr);
    // Two steps up from deep are inner and then a. Nine steps are more than the tree has, and the
    // climb stops at the topmost node instead of returning null.
    EXPECT_EQ(ObjAncestor(deep, 2), a);
    EXPECT_EQ(ObjAncestor(deep, 9), root);
}

// The known-place forms link and unlink at the place given, at the front
// without a previous sibling, and move the current object as ObjUnlink does.
TEST_F(ObjectTree, InsertAfterAndUnlinkChildWorkAtTheGivenPlace)
{
    // After a child, after the last child, at the front; each with the
    // sibling that follows the new node.
    const struct {
        // A null `after` asks for the front of the list; a null `next` says that the new node is
        // the last one.
        ObjectNode *after, *next;
    } places[] = {{a, x}, {b, nullptr}, {nullptr, a}};
    ObjectNode *n[3];
    // Each place is checked right after its insertion, as later ones change the list. At the end
    // the children run n[2], a, n[0], x, b, n[1].
    for (int i = 0; i < 3; ++i) {
        n[i] = AddNode(nullptr, 11, "n");
        ObjInsertAfter(root, places[i].after, n[i]);
        EXPECT_EQ(places[i].after ? places[i].after->next : root->child, n[i]) << i;
        EXPECT_EQ(n[i]->next, places[i].next) << i;
    }

    // The caller names the previous sibling, null for the first child. That makes the order
    // matter: only once n[2] is gone is a first again, and only once a is gone is n[0] first and
    // the sibling before x.
    ObjUnlinkChild(root, nullptr, n[2]);
    EXPECT_EQ(root->child, a);
    EXPECT_EQ(n[2]->next, nullptr);
    ObjUnlinkChild(root, b, n[1]);
    EXPECT_EQ(b->next, nullptr);
    ObjSetCurrent(inner);
    ObjUnlinkChild(root, nullptr, a);
    EXPECT_EQ(root->child, n[0]);
    EXPECT_EQ(g_vorn->currentObject, root);
    EXPECT_STREQ(g_vorn->currentPath, "/root");
    ObjSetCurrent(b);
    ObjUnlinkChild(root, n[0], x);
    EXPECT_EQ(g_vorn->currentObject, b) << "the current object stays where it is not taken";
    EXPECT_EQ(n[0]->next, b);
    // n[0] is still a child of root and is left out; the four nodes freed here have been unlinked.
    for (ObjectNode *node : {n[1], n[2], a, x})
        ObjFree(node);
}

TEST_F(ObjectTree, SideFindsTheNearestObjectOfAnotherType)
{
    // The parent holds a level with a cube of "SIDE" k, then a cube of "SIDE" k.
    ObjectNode *level = AddNode(b, 0, "L");
    // c1 lies one level deeper but comes earlier, because the search goes down into L before it
    // reaches c2. Hence both links below find c1.
    ObjectNode *innerCube = AddNode(level, 11, "c1");
    SetText(innerCube, kTagSide, "k");
    ObjectNode *cube = AddNode(b, 11, "c2");
    SetText(cube, kTagSide, "k");
    ObjectNode *link = AddNode(b, 28, "link");
    SetText(link, kTagSide, "k");
    ObjectNode *other = AddNode(b, 28, "link2");
    SetText(other, kTagSide, "k");
    // Each link carries "k" as well, yet neither finds itself or the other: objects of the
    // searcher's own type are passed over.
    EXPECT_EQ(ObjFindRef(link), innerCube);
    EXPECT_EQ(ObjFindRef(other), innerCube);

    // Searching outward: the match is a sibling of an ancestor.
    ObjectNode *far = AddNode(inner, 28, "far");
    // The list of inner has no other "q", nor has the list of a, so the search widens twice before
    // it meets x in root's list.
    SetText(far, kTagSide, "q");
    SetText(x, kTagSide, "q");
    EXPECT_EQ(ObjFindRef(far), x);
}

TEST_F(ObjectTree, SobjResolvesRelativeToTheReferringObjectsList)
{
    ObjectNode *lamp = AddNode(root, 11, "lamp");
    ObjectNode *ownLamp = AddNode(a, 11, "lamp");
    ObjectNode *link = AddNode(a, 28, "link");
    // A "SIDE" that matches nothing is no failure: the search goes on with "SOBJ". From a's list
    // "../lamp" is the lamp below root, although a has a lamp of its own.
    SetText(link, kTagSide, "nothing-matches");
    SetText(link, kTagSobj, "../lamp");
    EXPECT_EQ(ObjFindRef(link), lamp);

    ObjectNode *near = AddNode(a, 28, "near");
    SetText(near, kTagSobj, "lamp");
    EXPECT_EQ(ObjFindRef(near), ownLamp);

    ObjectNode *absolute = AddNode(a, 27, "group");
    SetText(absolute, kTagSobj, "/root/a/inner/deep");
    EXPECT_EQ(ObjFindRef(absolute), deep);

    ObjectNode *tooHigh = AddNode(a, 28, "high");
    // From a's list the first two ".." reach the top, and the third has nothing left to leave, so
    // there is no match.
    SetText(tooHigh, kTagSobj, "../../../lamp");
    EXPECT_EQ(ObjFindRef(tooHigh), nullptr);

    // "SOBJ" is resolved within the scene, so without a sceneRoot even a neighbour in the same
    // list is not found. The pointer is put back because the whole tree hangs from it.
    g_vorn->sceneRoot = nullptr;
    EXPECT_EQ(ObjFindRef(near), nullptr);
    g_vorn->sceneRoot = root;
}

TEST_F(ObjectTree, AGroupBindsItsTarget)
{
    ObjectNode *group = AddNode(a, 27, "pts");
    EXPECT_EQ(GroupBindTarget(group), 0);  // no description
    // The zeroed description starts with a null target, so the ball seen at the end can only come
    // from GroupBindTarget. GivePrim comes first because the description hangs from the node's
    // prim.
    GroupDsc dsc{};
    GivePrim(group);
    ASSERT_EQ(CreateDescription(group, &dsc), 1);
    SetText(group, kTagSobj, "ball");
    EXPECT_EQ(GroupBindTarget(group), 1);
    EXPECT_EQ(static_cast<GroupDsc *>(group->prim->dsc)->target, ball);
}

TEST_F(ObjectTree, FilteredCopyLeavesOutGroupsAndMarksLinks)
{
    ObjectNode *level = AddNode(b, 0, "L");
    // Of these three flags only OF_TRANSIENT survives on the level's copy. The link below loses
    // OF_PROTECTED and gets OF_NO_MODIFY instead.
    level->flag = OF_PROTECTED | OF_NO_MODIFY | OF_TRANSIENT;
    AddNode(level, 27, "group");
    ObjectNode *link = AddNode(level, 28, "link");
    link->flag = OF_PROTECTED;
    SetText(link, kTagSobj, "../x");
    ObjectNode *copy = ObjCopyFiltered(level);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->flag, OF_TRANSIENT);
    ASSERT_NE(copy->child, nullptr);
    // The group stood first in the level, so the link being the first and only child shows that
    // the group was left out.
    EXPECT_EQ(copy->child->type, 28);
    EXPECT_EQ(copy->child->next, nullptr);
    EXPECT_EQ(copy->child->flag, OF_NO_MODIFY);
    ASSERT_NE(copy->child->tags, nullptr);
    // The copy needs a tag list of its own, since ObjFree(copy) must leave the link's list alone;
    // only the text is the same.
    EXPECT_NE(copy->child->tags, link->tags);
    EXPECT_STREQ(ObjTagText(copy->child, kTagSobj), "../x");
    ObjFree(copy);
}

TEST_F(ObjectTree, CopiesDropOrKeepTheTransientFlag)
{
    // The flag is set on the top and on a child, because both kinds of copy treat the whole
    // subtree alike: ObjCopy clears OF_TRANSIENT, ObjDuplicate keeps it, and neither touches
    // OF_LIGHT.
    a->flag = OF_TRANSIENT | OF_LIGHT;
    ball->flag = OF_TRANSIENT;
    ObjectNode *plain = ObjCopy(a);
    ObjectNode *dup = ObjDuplicate(a);
    EXPECT_EQ(plain->flag, OF_LIGHT);
    EXPECT_EQ(plain->child->flag, 0u);
    EXPECT_EQ(dup->flag, OF_TRANSIENT | OF_LIGHT);
    EXPECT_EQ(dup->child->flag, OF_TRANSIENT);
    EXPECT_STREQ(plain->child->next->child->name, "deep");
    EXPECT_EQ(plain->next, nullptr);
    ObjFree(plain);
    ObjFree(dup);
}

TEST_F(ObjectTree, AFailedCopyLeavesNothingBehind)
{
    // A description on deep and a tag on ball give the copy more kinds of allocation that can
    // fail.
    RectangleDsc rect{};
    GivePrim(deep);
    ASSERT_EQ(CreateDescription(deep, &rect), 1);
    SetText(ball, kTagSmat, "stone");
    ObjectNode *copy = nullptr;
    // The first allocation fails, then the second, and so on until a copy gets through with none
    // refused. Failing is switched off after each try, and the bound of 100 ends the loop if no
    // copy ever succeeds.
    for (long failAt = 1; !copy; ++failAt) {
        VnFailAllocation(failAt);
        copy = ObjCopy(a);
        VnFailAllocation(0);
        ASSERT_LT(failAt, 100);
    }
    EXPECT_EQ(copy->child->next->child->prim->dsc != nullptr, true);
    ObjFree(copy);
}

TEST_F(ObjectTree, CopyGeometryPairsNodesInOrder)
{
    PointDsc p{{1, 2, 3}};
    GivePrim(ball);
    // The type is changed before the description is made, so that the engine treats ball's
    // description as a point.
    ball->type = 33;
    ASSERT_EQ(CreateDescription(ball, &p), 1);
    ObjectNode *copy = ObjCopy(a);
    // The copy was taken with z = 3. Changing the original afterwards and getting 9 in the copy
    // shows that ObjCopyGeometry writes into its first argument from its second, node by node.
    static_cast<PointDsc *>(ball->prim->dsc)->pos = {7, 8, 9};
    ObjCopyGeometry(copy, a);
    EXPECT_EQ(static_cast<PointDsc *>(copy->child->prim->dsc)->pos.z, 9);
    ObjFree(copy);
}

// The list's names in order, the name asked for, and the name that should come back.
struct UniqueCase {
    std::vector<const char *> names;
    const char *name;
    const char *expected;
};

TEST_F(ObjectTree, UniqueNamesFitTheirSixteenBytes)
{
    // The rows agree with this rule: a free name is kept; for a taken one the number starts at the
    // highest in the list, whatever name bears it, and rises while the result is taken. "ball.4"
    // thus gives "cube.4", but "x.9" leads to "x.10". The base is cut to fit 15 characters: 12
    // letters and ".99".
    const UniqueCase cases[] = {
        {{"cube", "ball.4"}, "cube", "cube.4"},
        {{"abcdefghijklmno"}, "abcdefghijklmno", "abcdefghijklm.1"},
        {{"ball"}, "cube", "cube"},
        {{"cube", "cube.1"}, "cube", "cube.2"},
        {{"x.9"}, "x.9", "x.10"},
        {{"abcdefghijklmn", "z.99"}, "abcdefghijklmn", "abcdefghijkl.99"},
    };
    for (const UniqueCase &c : cases) {
        ObjectNode *list = nullptr, *last = nullptr;
        for (const char *n : c.names) {
            // These nodes have no parent; they are chained by hand into a plain list, which is why
            // ObjFreeList releases them.
            ObjectNode *node = AddNode(nullptr, 11, n);
            (last ? last->next : list) = node;
            last = node;
        }
        char out[16];
        EXPECT_EQ(ObjUniqueName(out, list, c.name), 0);
        EXPECT_STREQ(out, c.expected) << c.name;
        ObjFreeList(list);
    }
}

// Adds the name to the string behind `user` and returns 0 at "x", which ends the walk there.
int Record(ObjectNode *node, void *user)
{
    auto *trail = static_cast<std::string *>(user);
    *trail += node->name;
    *trail += ' ';
    return std::strcmp(node->name, "x") != 0;
}

TEST_F(ObjectTree, WalksVisitChildrenFirstAndStopAtAZero)
{
    std::string trail;
    // Children come before their parent, so root would be last. The stop at x keeps b and root out
    // of the trail, and the callback's 0 is handed on as the result.
    EXPECT_EQ(ObjWalk(root, &Record, &trail), 0);
    EXPECT_EQ(trail, "ball deep inner a x ");
    trail.clear();
    // Walks ball and its siblings with their subtrees but not their parent a. No node is named x
    // here, so the walk ends with 1.
    EXPECT_EQ(ObjWalkList(a->child, &Record, &trail), 1);
    EXPECT_EQ(trail, "ball deep inner ");
}

TEST_F(ObjectTree, SearchesGoPreOrder)
{
    deep->flag = OF_LIGHT;
    x->flag = OF_LIGHT;
    // Both nodes have the flag; deep wins because the whole of a's subtree comes before x, however
    // deep the match lies.
    EXPECT_EQ(ObjFindFlag(root, OF_LIGHT), deep);
    EXPECT_EQ(ObjFindFlag(x, OF_HIDDEN), nullptr);
    EXPECT_EQ(ObjFindType(root, 11), deep);
    // The levels root and a come first in the order but are passed over.
    EXPECT_EQ(ObjFindPrimitive(root, 0), ball);
    SetText(x, kTagSmat, "stone");
    SetText(deep, kTagSsid, "id7");
    EXPECT_EQ(ObjFindByMaterial(root, "stone"), x);
    // The search stays within the given subtree, and x lies outside a.
    EXPECT_EQ(ObjFindByMaterial(a, "stone"), nullptr);
    EXPECT_EQ(ObjFindByMaterial(nullptr, "stone"), nullptr);
    EXPECT_EQ(ObjFindBySSID(a, "id7"), deep);
}

TEST_F(ObjectTree, NewNodesTakeTheTemplatesTags)
{
    ObjTemplate t{};
    std::strcpy(t.name, "fresh");
    t.flags = OF_LIGHT;
    t.tool = 3;
    TagSet(&t.tags, kTagSmat, reinterpret_cast<uintptr_t>("wood"));
    // Keeps the address, since ObjNew moves the list instead of copying it: the node gets this
    // very pointer and the template's is cleared. That leaves one owner, and ObjFree(node)
    // releases the list once.
    TagItem *tags = t.tags;
    ObjectNode *node = ObjNew(11, &t);
    EXPECT_STREQ(node->name, "fresh");
    EXPECT_EQ(node->flag, OF_LIGHT);
    EXPECT_EQ(node->tool, 3);
    EXPECT_EQ(node->tags, tags);
    EXPECT_EQ(t.tags, nullptr);
    ObjFree(node);
    // Without a template a new level is named "root".
    ObjectNode *plain = ObjNew(0, nullptr);
    EXPECT_STREQ(plain->name, "root");
    ObjFree(plain);
}

}  // namespace
