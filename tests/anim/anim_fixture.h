// A started animation kernel for the animation tests: the class system, the
// GpContext with its defaults, the main interpreter with the shared
// variables, an empty scene root, and helpers that run VNL text in the main
// interpreter and read values back from it.
#ifndef VORN_TESTS_ANIM_ANIM_FIXTURE_H
#define VORN_TESTS_ANIM_ANIM_FIXTURE_H

#include "anim/gp_context.h"
#include "tests/model/engine_fixture.h"
#include "tests/model/scene_builder.h"
#include "vnl/vnl_sizes.h"

#include <gtest/gtest.h>

#include <string>

class AnimFixture : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        ASSERT_EQ(GpInit(), 1);
        GpSetDefaults();
        gp = g_vorn->gp;
        vnl = VnlCreate(kVnlDefaultDataStack, kVnlDefaultReturnStack, kVnlDefaultControlFlow, kVnlDefaultDictionary,
                        kVnlDefaultStrings);
        ASSERT_NE(vnl, nullptr);
        gp->interpreter = vnl;
        ASSERT_EQ(GpDefineVariables(), 1);
        root = AddNode(nullptr, 0, "root");
        g_vorn->sceneRoot = root;
    }

    void TearDown() override
    {
        VnlFree(vnl);
        GpFree();
        EngineFixture::TearDown();
    }

    // Runs the text in the main interpreter; what it printed goes to `out`.
    int Run(const std::string &text)
    {
        testing::internal::CaptureStdout();
        int result = VnlInterpret(vnl, text.c_str());
        out = testing::internal::GetCapturedStdout();
        return result;
    }

    // The value the text leaves on the stack.
    double Float(const std::string &text)
    {
        EXPECT_EQ(Run(text), 1) << text << "\n" << out;
        return VnlPopFloat(vnl);
    }
    int64_t Integer(const std::string &text)
    {
        EXPECT_EQ(Run(text), 1) << text << "\n" << out;
        return VnlPopInt(vnl);
    }

    // A method node of the id appended below the parent.
    ObjectNode *AddMethod(ObjectNode *parent, int id, const char *name)
    {
        ObjectNode *node = AddNode(parent, 0, name);
        node->tool = static_cast<int16_t>(id);
        return node;
    }

    // An object of the type with a description made from `dsc` (arrays
    // copied), appended below the parent.
    template <typename Dsc>
    ObjectNode *AddShape(ObjectNode *parent, ObjectType type, const char *name, const Dsc &dsc)
    {
        ObjectNode *node = AddNode(parent, TypeId(type), name);
        GivePrim(node);
        EXPECT_EQ(CreateDescription(node, &dsc), 1);
        return node;
    }

    GpContext *gp = nullptr;
    VnlContext *vnl = nullptr;
    ObjectNode *root = nullptr;
    std::string out;
};

#endif
