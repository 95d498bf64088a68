// The core library's lists: walks end at the header's end marker, names
// are found and kept in order.
#include "platform/vorn/vorn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the doubly linked lists by walking them in both directions after insertions and removals.
// Each Named holds a node together with the string its name points into, so it must stay where it
// was built: a copy's node would still point into the first object's text. Walk and WalkBack turn
// a list into names, which shows a broken link in either direction.
struct Named {
    VnNode node;
    std::string text;
    explicit Named(const char *n) : node{}, text(n) { node.name = text.data(); }
};

std::vector<std::string> Walk(VnList &list)
{
    std::vector<std::string> names;
    // The test is on n->succ, not on n: the end marker is a node without a successor and must not
    // be read as an entry. In an empty list the head is that marker.
    for (VnNode *n = list.head; n->succ; n = n->succ)
        names.emplace_back(n->name);
    return names;
}

std::vector<std::string> WalkBack(VnList &list)
{
    std::vector<std::string> names;
    // The same from the other end, where the front marker has no predecessor.
    for (VnNode *n = list.tailPred; n->pred; n = n->pred)
        names.emplace_back(n->name);
    return names;
}

TEST(Lists, AnEmptyListWalksToNothingAndRemovesNothing)
{
    VnList list;
    VnNewList(&list);
    EXPECT_TRUE(VnIsListEmpty(&list));
    EXPECT_TRUE(Walk(list).empty());
    // An empty list answers null, never its own marker.
    EXPECT_EQ(VnRemHead(&list), nullptr);
    EXPECT_EQ(VnRemTail(&list), nullptr);
    EXPECT_EQ(VnFindName(&list, "a"), nullptr);
}

TEST(Lists, HeadAndTailInsertionsAndRemovalsKeepBothDirections)
{
    Named a("a"), b("b"), c("c"), d("d");
    VnList list;
    VnNewList(&list);
    VnAddTail(&list, &b.node);
    VnAddHead(&list, &a.node);
    VnAddTail(&list, &c.node);
    VnAddTail(&list, &d.node);
    EXPECT_EQ(Walk(list), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(WalkBack(list), (std::vector<std::string>{"d", "c", "b", "a"}));
    // Removal takes the node alone and needs no list. With c gone, a and d come off the two ends
    // and b is left.
    VnRemove(&c.node);
    EXPECT_EQ(VnRemHead(&list), &a.node);
    EXPECT_EQ(VnRemTail(&list), &d.node);
    EXPECT_EQ(Walk(list), (std::vector<std::string>{"b"}));
    EXPECT_EQ(VnRemHead(&list), &b.node);
    EXPECT_TRUE(VnIsListEmpty(&list));
}

TEST(Lists, FindNameGivesTheFirstOfThatName)
{
    Named a("wood"), b("glass"), c("wood");
    VnList list;
    VnNewList(&list);
    for (Named *n : {&a, &b, &c})
        VnAddTail(&list, &n->node);
    EXPECT_EQ(VnFindName(&list, "wood"), &a.node);
    EXPECT_EQ(VnFindName(&list, "glass"), &b.node);
    // The whole name has to match; the beginning of "wood" is not enough.
    EXPECT_EQ(VnFindName(&list, "woo"), nullptr);
}

TEST(Lists, SortedInsertKeepsNameOrderAndEqualNamesInArrivalOrder)
{
    Named m("marble"), a("amber"), z("zinc"), g("gold"), g2("gold");
    VnList list;
    VnNewList(&list);
    for (Named *n : {&m, &a, &z, &g, &g2})
        VnSortedInsert(&list, &n->node, 15);
    EXPECT_EQ(Walk(list), (std::vector<std::string>{"amber", "gold", "gold", "marble", "zinc"}));
    // The walk shows "gold" twice and cannot tell the two apart; finding g first proves that g2
    // went in behind it.
    EXPECT_EQ(VnFindName(&list, "gold"), &g.node);
    EXPECT_EQ(WalkBack(list).front(), "zinc");
}

}  // namespace
