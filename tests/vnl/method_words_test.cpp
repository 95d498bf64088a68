// The MTH_ words and ASPEC: methods defined in VNL are added, found and
// removed in the animation's method list, the built-in ones cannot be
// removed, and ASPEC sets the animation settings.
#include "anim/gp_context.h"
#include "core/engine_globals.h"
#include "tests/vnl/script_fixture.h"

#include <cstring>
#include <string>

namespace {

// Runs scripts against an animation context of its own, with two words, MOVER and OTHER, ready to
// be made into methods.
class MethodWords : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        // The member has no initialiser, so it is zeroed before g_vorn is pointed at it and GpInit
        // fills in its gp, which is read only afterwards.
        std::memset(&vorn, 0, sizeof vorn);
        g_vorn = &vorn;
        ASSERT_EQ(GpInit(), 1);
        GpSetDefaults();
        gp = vorn.gp;
        gp->interpreter = ctx;
        ASSERT_EQ(Run(": MOVER 1 ; : OTHER 1 ;").result, 1);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: GpFree runs while g_vorn is still set, then the pointer is
        // cleared because vorn is a member and dies with the fixture.
        GpFree();
        g_vorn = nullptr;
        ScriptTest::TearDown();
    }
    // Runs a text that must leave a method's address on the stack and pops it. A 0 comes back as
    // nullptr, which is how a failed MTH_FIND shows.
    MethodEntry *Entry(const std::string &text)
    {
        ScriptRun run = Run(text);
        EXPECT_EQ(run.result, 1) << text << "\n" << run.out;
        return reinterpret_cast<MethodEntry *>(VnlPopInt(ctx));
    }
    GlobalContext vorn;
    // Borrowed from vorn.gp; valid only between GpInit and GpFree.
    GpContext *gp = nullptr;
};

TEST_F(MethodWords, MthCreateAddsMethodsWithConsecutiveIdsAfterTheBuiltinOnes)
{
    MethodEntry *mover = Entry("& MOVER \"MOVER\" MTH_CREATE");
    MethodEntry *other = Entry("& OTHER \"A NAME LONGER THAN FIFTEEN\" MTH_CREATE");
    EXPECT_EQ(mover->id, 29);
    EXPECT_EQ(mover->kind, 2);
    EXPECT_STREQ(mover->name, "MOVER");
    EXPECT_EQ(other->id, 30);
    // The field holds 15 characters and the ending zero, so the rest of the name is lost, and the
    // deletion further down looks the method up by this cut text.
    EXPECT_STREQ(other->name, "A NAME LONGER T");
    VnlCell xt;
    // "& MOVER" pushes the word's execution token, and the entry must hold the same token that a
    // dictionary search gives.
    ASSERT_TRUE(VnlFindWord(ctx, "MOVER", &xt, nullptr, nullptr));
    EXPECT_EQ(mover->token, xt);
    // Last in the method list, found by name and by id.
    EXPECT_EQ(reinterpret_cast<MethodEntry *>(gp->methods.tailPred), other);
    EXPECT_EQ(Entry("\"MOVER\" MTH_FIND"), mover);
    EXPECT_EQ(GpFindMethodByName("MOVER"), mover);
    EXPECT_EQ(GpFindMethod(30), other);
    EXPECT_EQ(Entry("\"NOTHING\" MTH_FIND"), nullptr);
    EXPECT_EQ(Entry("\"PATH\" MTH_FIND"), GpFindMethod(1));

    // Deleting the highest id frees it for the next method.
    EXPECT_EQ(Run("\"A NAME LONGER T\" MTH_FIND MTH_DELETE").result, 1);
    EXPECT_EQ(GpFindMethod(30), nullptr);
    EXPECT_EQ(Entry("& OTHER \"AGAIN\" MTH_CREATE")->id, 30);
}

// MethodWords is already a test fixture, so only the parameter interface is added to it.
class MethodWordRefusals : public MethodWords, public testing::WithParamInterface<ScriptCase> {};

TEST_P(MethodWordRefusals, LeaveTheMethodListAsItWas)
{
    Check(GetParam());
    int count = 0;
    // The list ends in a marker node whose succ is null; it is not counted.
    for (VnNode *n = gp->methods.head; n->succ; n = n->succ)
        ++count;
    // 29 is the number of entries before any script adds one, so neither a refused creation nor a
    // refused deletion has changed the list.
    EXPECT_EQ(count, 29);
    EXPECT_NE(GpFindMethodByName("PATH"), nullptr);
}

// The deletions end in 2152, whether the address is a built-in method, 0 or some place in the
// dictionary. The creations end in 2114 when the item is no word and in 2130 when it is absent.
INSTANTIATE_TEST_SUITE_P(
    Words, MethodWordRefusals,
    testing::Values(
        // The built-in methods stay.
        ScriptCase{"\"PATH\" MTH_FIND MTH_DELETE", "", 0, 2152, 0},
        ScriptCase{"\"NONE\" MTH_FIND MTH_DELETE", "", 0, 2152, 0},
        // Something that is no method at all is not read.
        ScriptCase{"0 MTH_DELETE", "", 0, 2152, 0},
        ScriptCase{"HERE MTH_DELETE", "", 0, 2152, 0},
        // Only a word can carry a method.
        ScriptCase{"12345 \"BAD\" MTH_CREATE", "", 0, 2114, 0},
        ScriptCase{"HERE \"BAD\" MTH_CREATE", "", 0, 2114, 0},
        ScriptCase{"\"NAME\" MTH_CREATE", "", 0, 2130, 0}));

TEST_F(MethodWords, AspecSetsTheAnimationSettings)
{
    // The ten items, deepest first: frames, time, file name, flags, format, screen, frame command,
    // current frame, extra samples, seconds.
    ScriptRun run = Run("25 0.5 \"base\" 8 \"%s%02d.x\" \"screen\" \"1 DROP\" 7 3 2.5 ASPEC");
    ASSERT_EQ(run.result, 1) << run.out;
    EXPECT_EQ(gp->frames, 25);
    EXPECT_EQ(gp->time, 0.5);
    EXPECT_STREQ(gp->scrfilename, "base");
    EXPECT_EQ(gp->flags, 8u);
    EXPECT_STREQ(gp->format, "%s%02d.x");
    EXPECT_STREQ(gp->screen, "screen");
    EXPECT_STREQ(gp->framecmd, "1 DROP");
    EXPECT_EQ(gp->currentfrm, 7);
    // The item counts the samples beyond the first, so 3 gives 3 + 1 = 4.
    EXPECT_EQ(gp->samples, 4);
    EXPECT_EQ(gp->seconds, 2.5);
    EXPECT_EQ(VnlItemCount(ctx), 0);

    // Sample item 0 is one sample; texts longer than their fields are cut,
    // all but the format, which fills its field here.
    std::string longText(400, 'x');
    run = Run("40 1 \"" + longText + "\" 0 \"%s%03d.pic\" \"" + longText + "\" \"" + longText +
              "\" 0 0 1 ASPEC");
    ASSERT_EQ(run.result, 1) << run.out;
    EXPECT_EQ(gp->samples, 1);
    EXPECT_EQ(gp->time, 1.0);  // an integer item is taken as a float
    EXPECT_EQ(gp->seconds, 1.0);
    // 400 characters exceed each of these fields; the text is cut to leave room for the ending
    // zero.
    EXPECT_EQ(std::strlen(gp->scrfilename), sizeof gp->scrfilename - 1);
    EXPECT_STREQ(gp->format, "%s%03d.pic");
    EXPECT_EQ(std::strlen(gp->screen), sizeof gp->screen - 1);
    EXPECT_EQ(std::strlen(gp->framecmd), sizeof gp->framecmd - 1);
}

TEST_F(MethodWords, AspecRefusesANameFormatThatCannotGiveEachFrameItsOwnName)
{
    struct Case {
        const char *format;
        // The text to look for in the output; it may be just the beginning of the report, since it
        // is searched for as a substring.
        const char *shows;
    } const cases[] = {
        {"f%03d.tga", "Name format \"f%03d.tga\" needs one %s and then one number conversion"},
        {"%d%s", "Name format \"%d%s\" needs one %s"},
        {"%s%s", "Name format \"%s%s\" needs one %s"},
        {"%s.tga", "Name format \"%s.tga\" needs one %s"},
        {"%s%03d%", "Name format \"%s%03d%\" needs one %s"},
        {"b0_%03d.tga", "Name format \"b0_%03d.tga\" is longer than 10 characters"},
        {"%s%03d.picture", "Name format \"%s%03d.picture\" is longer than 10 characters"},
    };
    for (const Case &c : cases) {
        // Frames 3 and current frame 7 differ from the defaults 40 and 0, so a setting stored
        // before the format was checked would show below.
        ScriptRun run = Run(std::string("3 0.5 \"base\" 8 \"") + c.format + "\" \"\" \"\" 7 0 1.0 ASPEC");
        EXPECT_EQ(run.result, 0) << c.format;
        EXPECT_NE(run.out.find(c.shows), std::string::npos) << run.out;
        // Nothing is set.
        EXPECT_EQ(gp->frames, 40) << c.format;
        EXPECT_STREQ(gp->format, "%s%03d.pic") << c.format;
        EXPECT_EQ(gp->currentfrm, 0) << c.format;
    }
    // A doubled percent is a percent sign of the name.
    ASSERT_EQ(Run("3 0.5 \"base\" 8 \"%s%%%03d\" \"\" \"\" 7 0 1.0 ASPEC").result, 1);
    // The format reads as %s, then %%, then %03d: still one text and one number conversion, and 8
    // characters, within the limit of 10.
    EXPECT_STREQ(gp->format, "%s%%%03d");
}

TEST_F(MethodWords, AspecWithTooFewItemsChangesNothing)
{
    // The five items present would suit the last five settings. Samples and current frame must
    // still hold their defaults, so the word may not store items while it takes them off the
    // stack.
    Check(ScriptCase{"\"a\" \"b\" 7 3 2.5 ASPEC", "", 0, 2130, 0});
    EXPECT_EQ(gp->frames, 40);
    EXPECT_EQ(gp->samples, 1);
    EXPECT_EQ(gp->currentfrm, 0);
}

TEST_F(MethodWords, AspecRefusesMoreThan8191SamplesAndKeepsFewAsNoMotionBlur)
{
    struct Case {
        const char *extra;
        int message;
        int32_t samples;
    };
    // The limit applies after the one is added: 8190 gives 8191 and passes, 8191 gives 8192 and is
    // refused. A negative sum is kept, and -9999999999 is first raised to INT32_MIN, not cut to
    // its low 32 bits, before the one is added.
    const Case cases[] = {{"8190", 0, 8191}, {"8191", 2280, 1}, {"2147483646", 2280, 1},
                          {"-5", 0, -4}, {"-9999999999", 0, INT32_MIN + 1}};
    for (const Case &c : cases) {
        // Starting from 1 makes a refusal visible as an unchanged 1, whatever the case before it
        // stored.
        gp->samples = 1;
        // The pointer from c_str stays valid during Check, because the temporary string lives
        // until the end of the full expression.
        Check(ScriptCase{("25 0.5 \"base\" 8 \"%sf%02d\" \"s\" \"\" 7 " + std::string(c.extra) + " 2.5 ASPEC").c_str(),
                         "", c.message ? 0 : 1, c.message, c.message ? -1 : 0});
        EXPECT_EQ(gp->samples, c.samples) << c.extra;
    }
}

}  // namespace
