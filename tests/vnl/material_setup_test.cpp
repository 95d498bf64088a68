// Materials made by MAT_CREATE take part in a render: their class (ExtMat)
// sets up a render instance for each, with the channel flag off when the
// material has no channels and on when it has one.
#include "tests/support/scene_fixture.h"

#include "core/engine_globals.h"
#include "model/class_system.h"
#include "model/material.h"
#include "model/material_instance.h"
#include "ren/render_context.h"

#include <memory>
#include <string>

namespace {

// The items of MAT_CREATE, the name first: 16 small fields, the four
// doubles, the VNL file and picture names, colour, bump and dither, then
// the five channels (kind, text, a, b) and the ending tag name.
std::string MaterialText(const std::string &name, int colourKind)
{
    std::string t = "\"" + name + "\" 0 25 0 0 0 75 0 100 0 0 2 25 2 0 1 1 0.0 0.0 1.0 1.0 \"\" \"\" 0 0 0 0 20 0";
    for (int i = 0; i < 5; ++i)
        t += " " + std::to_string(i == 3 ? colourKind : 0) + " \"\" 0.0 0.0";
    return t + " \"C\" MAT_CREATE";
}

using MaterialSetup = SceneScript;

TEST_F(MaterialSetup, AScriptMaterialSetsUpForARender)
{
    ASSERT_NE(Int(MaterialText("chalk", 0)), 0) << out;
    ASSERT_NE(Int(MaterialText("paint", 3)), 0) << out;
    auto context = std::make_unique<RenderContext>();
    VnList instances;
    ASSERT_EQ(CreateMaterialInstances(context.get(), &instances, &g_vorn->materials, nullptr), 1);
    auto *chalk = reinterpret_cast<MaterialInstance *>(VnFindName(&instances, "chalk"));
    auto *paint = reinterpret_cast<MaterialInstance *>(VnFindName(&instances, "paint"));
    ASSERT_NE(chalk, nullptr);
    ASSERT_NE(paint, nullptr);
    EXPECT_EQ(chalk->node.type, CLASS_EXTMAT);
    EXPECT_EQ(chalk->props.evalFlags & 0x100, 0) << "no channels: the channel flag stays off";
    EXPECT_EQ(paint->props.evalFlags & 0x104, 0x104) << "a colour channel runs and delivers colours";
    FreeMaterialInstances(&instances);
}

}  // namespace
