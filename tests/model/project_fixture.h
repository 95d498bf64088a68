// Engine state for the project reader tests: a GlobalContext with render
// settings and an animation context, the registry with the output base
// classes, and small classes that stand for a material and a filter.
#ifndef VORN_TESTS_MODEL_PROJECT_FIXTURE_H
#define VORN_TESTS_MODEL_PROJECT_FIXTURE_H

#include "core/iff.h"
#include "model/render_settings.h"
#include "pictures/post_processor.h"
#include "platform/vorn/global_context.h"
#include "tests/support/project_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Test classes: a filter with one setting, a material with a name and a
// value (value -1 in the stream refuses message 9).
enum : unsigned {
    TEST_FILTER_CLASS = 900,
    TEST_FILTER_REFUSING_CLASS = 901,
    TEST_OTHER_CLASS = 902,
    TEST_MATERIAL_CLASS = 910,
};

struct TestFilter {
    PostProcessor base;
    int32_t setting;
};

class ProjectTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs the project reader over the bytes with the select mask.
    int Load(const Bytes &file, uint32_t mask = 0x1FFFFFFF, LoadRequest *out = nullptr);
    int LoadStream(FILE *stream, uint32_t mask = 0x1FFFFFFF);
    // True when a shown report holds the message's text before its first
    // conversion.
    static bool Shown(int number);
    static std::vector<std::string> &ShownTexts();
    static void ClearShown();
    // A filter object of the test class with its name and setting, appended.
    void AddFilter(VnList *list, const char *name, int32_t setting);
    RenderSettings *rs() { return vorn.renderSettings; }
    GlobalContext vorn;
};

// The filter's own data in the stream: class-object header, 16-byte name,
// i32 setting.
Bytes FilterBytes(uint16_t classId, const std::string &name, int32_t setting, bool bigEndian);
// A material of the test material class: class-object header, 16-byte
// name, i32 value.
Bytes MaterialBytes(uint16_t classId, const std::string &name, int32_t value, bool bigEndian);

#endif
