// Materials made, found and deleted by scripts, and the field references
// of EVAL that read and assign the animation settings, materials and scene
// objects.
#include "tests/support/scene_fixture.h"

#include "anim/gp_context.h"
#include "core/engine_globals.h"
#include "core/tag_list.h"
#include "model/material.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The items of MAT_CREATE: the name first, the tag list last. The 16 small
// fields count up from `spec`; the channel "ind" has kind 3.
std::string MaterialText(const std::string &name, int spec)
{
    // The shape of one call: for spec 10 the sixteen fields run from 10 to 25, so the tests can
    // tell from a value alone which item reached which field.
    std::string t = "\"" + name + "\"";
    for (int i = 0; i < 16; ++i)
        t += " " + std::to_string(spec + i);
    t += " 1.5 2.5 3.5 4.5 \"script.vnl\" \"pic%02d.iff\" 200 100 50 7 30 40";
    const char *channels[] = {"sco", "map", "bmp", "col", "ind"};
    // Channel i carries a = i.25 and b = i.75, so "ind", with i = 4, holds 4.25 and 4.75. Kinds
    // follow the index except for "ind", which gets 3.
    for (int i = 0; i < 5; ++i)
        t += " " + std::to_string(i == 4 ? 3 : i) + " \"" + channels[i] + "\" " + std::to_string(i) + ".25 " +
             std::to_string(i) + ".75";
    // "C" lies deepest and marks where the tag list starts; each tag is then a value followed by
    // its name, here 5 under IVAL.
    return t + " \"C\" 5 \"IVAL\" MAT_CREATE";
}

// Collects the names in list order, which lets a test check sorting as well as membership.
std::vector<std::string> ListNames()
{
    std::vector<std::string> names;
    // The walk stops at the node whose succ is null: that is the list's own end marker, and
    // casting it to Material would read a name that is not there.
    for (VnNode *n = g_vorn->materials.head; n && n->succ; n = n->succ)
        names.emplace_back(reinterpret_cast<Material *>(n)->name);
    return names;
}

using MaterialWords = SceneScript;

// The checks take the first, a middle and the last item of each group, so an item read too early
// or too late shifts at least one of them.
TEST_F(MaterialWords, CreateReadsEveryFieldInItsOrder)
{
    auto *x = reinterpret_cast<ExtMat *>(Int(MaterialText("gold", 10)));
    ASSERT_NE(x, nullptr) << out;
    // An empty stack shows that the word consumed everything down to the "C" marker and that Int
    // took the one result.
    EXPECT_EQ(VnlItemCount(ctx), 0);
    Material &m = x->base;
    EXPECT_STREQ(m.name, "gold");
    EXPECT_EQ(m.spec, 10);
    // With spec 10, item 6 of the small fields (counted from 0) gives 16 here, and item 15 gives
    // 25 in frey.
    EXPECT_EQ(m.picNumber, 16);
    EXPECT_EQ(m.frey, 25);
    EXPECT_DOUBLE_EQ(m.splu, 1.5);
    EXPECT_DOUBLE_EQ(m.splh, 4.5);
    EXPECT_STREQ(m.text, "script.vnl");
    EXPECT_STREQ(m.imag, "pic%02d.iff");
    EXPECT_EQ(m.colour[0], 200);
    EXPECT_EQ(m.colour[3], 7);
    EXPECT_EQ(m.bump, 30);
    EXPECT_EQ(m.dith, 40);
    EXPECT_EQ(x->channel[CH_SCO].kind, 0);
    EXPECT_STREQ(x->channel[CH_MAP].text, "map");
    EXPECT_DOUBLE_EQ(x->channel[CH_IND].a, 4.25);
    EXPECT_DOUBLE_EQ(x->channel[CH_IND].b, 4.75);
    int32_t value = 0;
    // TagGet returns 1 for a tag it finds and writes the number through the pointer; the 0 is not
    // what comes back here.
    EXPECT_EQ(TagGet(x->tags, TagId("IVAL"), &value, 0), 1);
    EXPECT_EQ(value, 5);
}

TEST_F(MaterialWords, CreateKeepsTheListInNameOrderAndFindFindsThem)
{
    // The names are created out of alphabetical order, so the sorted result below can come only
    // from the insertion, not from the order of the calls.
    for (const char *name : {"wood", "brass", "glass", "alu"})
        ASSERT_NE(Int(MaterialText(name, 1)), 0) << out;
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"alu", "brass", "glass", "wood"}));
    // DUP keeps the found address below the comparison, so the test prints 1 for a non-zero
    // address without printing the address itself, which differs from run to run.
    ASSERT_EQ(Run("\"glass\" MAT_FIND DUP 0 = NOT . \"nosuch\" MAT_FIND ."), 1);
    EXPECT_EQ(out, "1 \n0 \n");
    // The search after the deletion yields 0, and MAT_DELETE accepts a 0 without stopping the
    // text, so the result of a failed search may be passed to it.
    ASSERT_EQ(Run("\"brass\" MAT_FIND MAT_DELETE \"brass\" MAT_FIND . 0 MAT_DELETE"), 1) << out;
    EXPECT_EQ(out, "0 \n");
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"alu", "glass", "wood"}));
}

TEST_F(MaterialWords, ACreateWithTooFewItemsStopsAndLeavesNoMaterial)
{
    // The tag list is complete but empty; it is the items below "C" that are lacking, which gives
    // report 2130.
    EXPECT_EQ(Run("\"C\" MAT_CREATE"), 0);
    EXPECT_TRUE(Reported(2130)) << out;
    EXPECT_TRUE(ListNames().empty());
}

// Gives each test one material, "gold", with small fields 10 to 25, and one object, /root/dot,
// whose values are chosen to show width and sign effects.
class FieldRefs : public SceneScript {
protected:
    void SetUp() override
    {
        SceneScript::SetUp();
        ASSERT_NE(Int(MaterialText("gold", 10)), 0) << out;
        // C_LEVEL makes root the current object, so the offset that follows lands below it as
        // /root/dot. Its 200 goes to r and the 17 to flag.
        ASSERT_EQ(Run("0 \"root\" 0 \"C\" C_LEVEL DROP 1.0 2.0 3.0 200 20 30 40 \"dot\" 17 \"C\" C_OFFSET DROP"), 1)
            << out;
    }
    // Runs one expression and pops its value as a double. It uses EXPECT because a fatal assertion
    // needs a void function; if the stack is empty it returns -12345, which no test expects, so
    // the caller's comparison fails as well.
    double Eval(const std::string &expression)
    {
        EXPECT_EQ(Run("\"" + expression + "\" EVAL"), 1) << expression << "\n" << out;
        return VnlItemCount(ctx) > 0 ? VnlPopFloat(ctx) : -12345;
    }
};

// data() takes a material name or an object path, while attr() names the kind by a letter and a
// colon. For the animation the letter may be in either case and text between the colon and the
// arrow has no effect.
TEST_F(FieldRefs, ReadTheAnimationSettingsMaterialsAndObjects)
{
    EXPECT_EQ(Eval("attr(A:->frames)"), 40);
    EXPECT_EQ(Eval("attr(a:anything->frames)"), 40);
    EXPECT_EQ(Eval("attr(A:->seconds)"), 1.0);
    EXPECT_EQ(Eval("data(gold->spec)"), 10);
    EXPECT_EQ(Eval("attr(M:gold->spec)"), 10);
    EXPECT_EQ(Eval("data(gold->splv)"), 2.5);
    // The colour items are 200 100 50 7, so tr.g is the second of them.
    EXPECT_EQ(Eval("data(gold->tr.g)"), 100);
    EXPECT_EQ(Eval("data(gold->inda)"), 4.25);
    EXPECT_EQ(Eval("data(gold->indh)"), 3);
    // 200 does not fit a signed byte and reads as 200 - 256 = -56.
    EXPECT_EQ(Eval("data(/root/dot->r)"), -56) << "an 8-bit field reads signed";
    EXPECT_EQ(Eval("attr(O:/root/dot->flag)"), 17);
    EXPECT_EQ(Eval("data(/root/dot->type)"), 33);
    EXPECT_EQ(Eval("data(/root->type)"), 0);
}

TEST_F(FieldRefs, AssignStoreInTheFieldsWidth)
{
    EXPECT_EQ(Eval("data(gold->spec) = 300"), 300);
    // The expression yields 65536 + 7 = 65543, but the field keeps only 7, as checked further
    // down.
    EXPECT_EQ(Eval("data(gold->bump) = 65536 + 7"), 65543);
    EXPECT_EQ(Eval("data(gold->splu) += 1"), 2.5);
    EXPECT_EQ(Eval("attr(A:->frames) = 25"), 25);
    EXPECT_EQ(gp()->frames, 25);
    EXPECT_EQ(Eval("data(/root/dot->g) = 255"), 255);
    EXPECT_EQ(Eval("data(/root/dot->g)"), -1) << "an 8-bit field keeps its low bits";
    auto *gold = FindMaterial("gold");
    EXPECT_EQ(gold->spec, 300);
    EXPECT_EQ(gold->bump, 7) << "a 16-bit field keeps its low bits";
    // A text field can be read as its address but not assigned.
    double name = Eval("data(gold->name) = 5");
    // The expression still succeeds and gives the text's address, not 5. Both sides pass through
    // double, so they are compared in the same form.
    EXPECT_EQ(name, static_cast<double>(reinterpret_cast<intptr_t>(gold->name)));
    EXPECT_STREQ(gold->name, "gold");
}

// The value of an assignment to a field is the double it computed; the
// field keeps that value in its own form, an integer truncated to its
// width. The field starts at `start` (spec of gold is 10).
TEST_F(FieldRefs, AnAssignmentGivesTheComputedValueNotWhatTheFieldKept)
{
    const struct {
        const char *start, *assignment;
        double value, kept;
    } cases[] = {
        {"", "data(/root/dot->r) = 300", 300, 44},
        {"", "data(gold->spec) = 70000", 70000, 4464},
        {"", "data(gold->spec) = 2.7", 2.7, 2},
        {"data(gold->spec) = 2", "data(gold->spec) += 0.6", 2.6, 2},
        {"", "data(gold->spec) -= 0.5", 9.5, 9},
        {"", "data(gold->spec) *= 1.5", 15, 15},
        {"", "data(gold->spec) /= 4", 2.5, 2},
        {"", "attr(A:->frames) = 3000000000", 3000000000.0, -1294967296},
        {"", "data(gold->splu) *= 3", 4.5, 4.5},
    };
    // The kept values follow from the widths: 300 - 256 = 44, 70000 - 65536 = 4464 and 3000000000
    // - 4294967296 = -1294967296. Fractions are cut, so 9.5 is kept as 9.
    for (const auto &c : cases) {
        // All four fields are reset before each case, because the cases change them and the
        // compound assignments start from the stored value.
        ASSERT_TRUE(Run("\"data(gold->spec) = 10, data(/root/dot->r) = 200, attr(A:->frames) = 40, "
                        "data(gold->splu) = 1.5\" EVAL DROP") == 1)
            << out;
        if (*c.start)
            Eval(c.start);
        EXPECT_DOUBLE_EQ(Eval(c.assignment), c.value) << c.assignment;
        // Copies the text up to and including the first closing bracket, so "data(gold->spec) +=
        // 0.6" becomes "data(gold->spec)", which reads the field back.
        std::string field(c.assignment, std::strchr(c.assignment, ')') + 1);
        EXPECT_DOUBLE_EQ(Eval(field), c.kept) << c.assignment;
    }
    // An integer field is still not divided by 0.
    EXPECT_EQ(Run("\"data(gold->spec) /= 0\" EVAL"), 0);
    EXPECT_TRUE(Reported(2096)) << out;
}

TEST_F(FieldRefs, AnIntegerVariableNamesTheRecordByAddress)
{
    // From here on gold is both a variable and a material name; the variable wins, and its content
    // is taken as the record's address.
    ASSERT_EQ(Run("VARIABLE gold \"gold\" MAT_FIND gold STORE"), 1);
    EXPECT_EQ(Eval("data(gold->spec)"), 10);
    // Another material under the same name is not the one selected.
    ASSERT_NE(Int(MaterialText("gold", 50)), 0) << out;
    ASSERT_EQ(Run("\"gold\" MAT_FIND DROP"), 1);
    EXPECT_EQ(Eval("data(gold->spec)"), 10);
    ASSERT_EQ(Run("VARIABLE o \"/root/dot\" O_FIND o STORE VARIABLE z 0 z STORE"), 1);
    EXPECT_EQ(Eval("attr(O:o->flag)"), 17);
    EXPECT_EQ(Run("\"data(z->spec)\" EVAL"), 0) << "an address of 0 finds nothing";
    EXPECT_TRUE(Reported(2260));
}

// Each expression spoils one part: the field, the material, a field the object lacks, the kind
// letter, the colon, the path, or the case of the field name, which matters although the case of
// the A before the colon does not.
TEST_F(FieldRefs, UnknownRecordsAndFieldsFailWith2260)
{
    for (const char *e : {"data(gold->nosuch)", "data(silver->spec)", "attr(O:/root->r)", "attr(X:gold->spec)",
                          "attr(Mgold->spec)", "data(/root/none->type)", "attr(A:->Frames)"}) {
        EXPECT_EQ(Run(std::string("\"") + e + "\" EVAL"), 0) << e;
        EXPECT_TRUE(Reported(2260)) << e << "\n" << out;
    }
}

}  // namespace
