// The message catalogue's table: sorted without duplicates (GetString finds
// entries by binary search), and every text a well-formed printf format that
// takes the arguments its callers pass.
#include "platform/vorn/catalogue.h"
#include "platform/vorn/vorn.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

// The table is internal to libvorn, so the test compiles its own copy of it
// (internal to this file) and checks that the library answers the same.
namespace copy {
#include "platform/vorn/catalogue_texts.cpp"
}

namespace {

// The conversions of a printf format, one letter each ('l' folded in as an
// upper-case letter: "ld" -> 'D', "lu" -> 'U', "lx" -> 'X'); none when the
// format holds anything but the conversions the engine passes.
std::optional<std::string> Conversions(const char *format)
{
    std::string out;
    for (const char *p = format; *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        while (*p && std::strchr("-+ #0", *p))
            ++p;
        while (std::isdigit(static_cast<unsigned char>(*p)))
            ++p;
        if (*p == '.') {
            ++p;
            while (std::isdigit(static_cast<unsigned char>(*p)))
                ++p;
        }
        bool isLong = *p == 'l';
        if (isLong)
            ++p;
        const char *allowed = isLong ? "dux" : "sduxcgfe";
        if (*p == '\0' || !std::strchr(allowed, *p))
            return std::nullopt;
        out += isLong ? static_cast<char>(std::toupper(*p)) : *p;
    }
    return out;
}

TEST(CatalogueTable, IsSortedWithoutDuplicatesAndEveryTextIsFoundByGetString)
{
    ASSERT_GT(copy::kCatalogueEntryCount, 0u);
    for (std::size_t i = 0; i < copy::kCatalogueEntryCount; ++i) {
        const CatalogueEntry &e = copy::kCatalogueEntries[i];
        ASSERT_NE(e.text, nullptr) << e.number;
        if (i > 0) {
            EXPECT_LT(copy::kCatalogueEntries[i - 1].number, e.number) << "at entry " << i;
        }
        EXPECT_STREQ(GetString(nullptr, e.number), e.text) << e.number;
    }
}

TEST(CatalogueTable, EveryTextIsAWellFormedFormat)
{
    for (std::size_t i = 0; i < copy::kCatalogueEntryCount; ++i) {
        const CatalogueEntry &e = copy::kCatalogueEntries[i];
        EXPECT_TRUE(Conversions(e.text).has_value()) << e.number << ": " << e.text;
    }
}

TEST(CatalogueTable, ConversionParserRefusesWhatTheEngineNeverPasses)
{
    struct Case {
        const char *format;
        const char *conversions;  // null: refused
    } const cases[] = {
        {"plain 100%% sure", ""},
        {"%s(%d): %s", "sds"},
        {"%-8.3f %ld %lu %lx %03x %c %g %e", "fDUXxcge"},
        {"%n", nullptr},
        {"%*d", nullptr},
        {"%p", nullptr},
        {"%lf", nullptr},
        {"cut off %", nullptr},
        {"%5", nullptr},
    };
    for (const Case &c : cases) {
        std::optional<std::string> got = Conversions(c.format);
        if (c.conversions) {
            EXPECT_EQ(got, std::optional<std::string>(c.conversions)) << c.format;
        } else {
            EXPECT_FALSE(got.has_value()) << c.format;
        }
    }
}

// Numbers whose callers pass arguments, and a few labels that must take none.
TEST(CatalogueTable, TextsTakeTheArgumentsTheirCallersPass)
{
    struct Case {
        int number;
        const char *conversions;
    } const cases[] = {
        {14, "s"},      // the program's name
        {2002, ""},     // requester caption
        {2014, "ds"},   // tag number and the item's text
        {2028, "ss"},   // group id and form type
        {2066, "s"},    // path
        {2106, "s"},    // option or word
        {2202, "s"},    // formatted text of a fatal exit
        {2244, "s"},    // token text of an expression error
        {2272, ""},     // position label
        {2274, ""},     // used as a name, never formatted
        {2278, "d"},    // record count
        {2282, "d"},    // class id of a material
        {2284, "d"},    // class id of a filter
        {2286, "s"},    // name format
        {2288, "sd"},   // name format and its field's length
        {11800, ""},
        {11802, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Conversions(GetString(nullptr, c.number)), std::optional<std::string>(c.conversions))
            << c.number;
    }
}

TEST(CatalogueTable, FormattedTextsReadAsTheUserSeesThem)
{
    char text[200];
    std::snprintf(text, sizeof text, GetString(nullptr, 2106), "-q");
    EXPECT_STREQ(text, "Unknown word -q");
    std::snprintf(text, sizeof text, GetString(nullptr, 14), "vorn.exe");
    EXPECT_EQ(std::string(text).rfind("Usage: vorn.exe ", 0), 0u) << text;
    std::snprintf(text, sizeof text, GetString(nullptr, 2028), "FORM", "ILBM");
    EXPECT_NE(std::string(text).find("FORM"), std::string::npos) << text;
    EXPECT_NE(std::string(text).find("ILBM"), std::string::npos) << text;
    EXPECT_STRNE(GetString(nullptr, 2274), "");
}

}  // namespace
