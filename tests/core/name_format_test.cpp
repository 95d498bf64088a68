// The checked formatter of name formats from projects and scripts: only
// the conversions the caller supplies are formatted, everything else is
// literal text, and the result never leaves its buffer.
#include "core/name_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase {
    const char *format;
    const char *expected;
};

TEST(NameFormat, FramePictureNamesTakeOneNumber)
{
    const NameCase cases[] = {
        {"back%03d.iff", "back007.iff"},
        {"plain.iff", "plain.iff"},
        {"%d%%", "7%"},
        {"%5.3i", "  007"},
        {"%x-%5.3i", "7-%5.3i"},
        // Conversions the caller does not supply stay as they are.
        {"%s%n%p.iff", "%s%n%p.iff"},
        {"%d%d", "7%d"},
        {"%1000d", "%1000d"},
        {"%.9999d", "%.9999d"},
        {"%", "%"},
        {"%l", "%l"},
    };
    for (const NameCase &c : cases) {
        char out[64];
        EXPECT_EQ(VnFormatName(out, sizeof out, c.format, "d", 7), 1) << c.format;
        EXPECT_STREQ(out, c.expected) << c.format;
    }
}

TEST(NameFormat, ALongNameGoesInWholeAndOnlyTheBufferCutsIt)
{
    const std::string name(3000, 'x');
    std::string out(4000, '?');
    EXPECT_EQ(VnFormatName(out.data(), out.size(), "%s%03d.pic", "sd", name.c_str(), 7), 1);
    EXPECT_EQ(std::string(out.c_str()), name + "007.pic");
    char field[256];
    EXPECT_EQ(VnFormatName(field, sizeof field, "%s%03d.pic", "sd", name.c_str(), 7), 0);
    EXPECT_EQ(std::string(field), name.substr(0, 255));
}

TEST(NameFormat, NumberedOutputNamesTakeTheNameAndTheFrame)
{
    char out[64];
    VnFormatName(out, sizeof out, "%s%03d.pic", "sd", "noname", 12);
    EXPECT_STREQ(out, "noname012.pic");
    // The frame where the name belongs is not taken as the name.
    VnFormatName(out, sizeof out, "%d%s.pic", "sd", "noname", 12);
    EXPECT_STREQ(out, "%dnoname.pic");
}

TEST(NameFormat, AFormatTakesItsArgumentsWhenEveryPercentIsOneOfThemOrDoubled)
{
    struct Case {
        const char *format;
        int takes;
    } const cases[] = {
        {"%s%03d.pic", 1}, {"%s%03d.tga", 1}, {"%s%%%d", 1}, {"a%-5sb%xc", 1}, {"%.2s%5.3i", 1},
        {"f%03d.tga", 0},  {"%d%s", 0},       {"%s%s", 0},   {"%s", 0},        {"%s%d%d", 0},
        {"%s%d%", 0},      {"%s%1234d", 0},   {"%s%q%d", 0}, {"%%s%d", 0},     {"", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VnNameFormatTakes(c.format, "sd"), c.takes) << c.format;
    EXPECT_EQ(VnNameFormatTakes("plain.iff", ""), 1);
    EXPECT_EQ(VnNameFormatTakes("back%03d.iff", "d"), 1);
}

TEST(NameFormat, ALongResultIsCutAndTerminated)
{
    char out[8];
    EXPECT_EQ(VnFormatName(out, sizeof out, "%s-%d", "sd", "a long name", 3), 0);
    EXPECT_STREQ(out, "a long ");
    EXPECT_EQ(VnFormatName(out, 1, "x", ""), 0);
    EXPECT_STREQ(out, "");
}

}  // namespace
