// A started class system for the model tests: a cleared GlobalContext with
// its lists, every built-in class registered, requests captured instead of
// printed, and a check that every block made in a test went back with its
// size.
#ifndef VORN_TESTS_MODEL_ENGINE_FIXTURE_H
#define VORN_TESTS_MODEL_ENGINE_FIXTURE_H

#include "core/engine_globals.h"
#include "model/class_system.h"
#include "model/ext_classes.h"
#include "model/material.h"
#include "model/object_tree.h"

#include "platform/vorn/vorn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline std::vector<std::string> &CapturedRequests()
{
    static std::vector<std::string> texts;
    return texts;
}

inline void CaptureRequest(const char *, const char *text)
{
    CapturedRequests().push_back(text);
}

// True when some captured request holds the text.
inline bool RequestSaid(const std::string &text)
{
    for (const std::string &t : CapturedRequests())
        if (t.find(text) != std::string::npos)
            return true;
    return false;
}

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        VnMemUsage(&blocksBefore_, nullptr, &mismatchesBefore_);
        CapturedRequests().clear();
        VnSetRequestHandler(&CaptureRequest);
        g_vorn = static_cast<GlobalContext *>(AllocMem(sizeof(GlobalContext), VN_MEM_CLEAR));
        VnNewList(&g_vorn->materials);
        VnNewList(&g_vorn->classLibraries);
        VnNewList(&g_vorn->pictures);
        VnSetVorn(g_vorn);
        ASSERT_EQ(InitClassSystem(), 1);
    }

    void TearDown() override
    {
        VnFailAllocation(0);
        ObjFreeList(g_vorn->sceneRoot);
        DeleteMaterials();
        FreeExtClasses();
        VnClFree();
        VnSetVorn(nullptr);
        FreeMem(g_vorn, sizeof(GlobalContext));
        g_vorn = nullptr;
        VnSetRequestHandler(nullptr);
        size_t blocks, mismatches;
        VnMemUsage(&blocks, nullptr, &mismatches);
        EXPECT_EQ(mismatches, mismatchesBefore_) << "a block was freed with another size";
        EXPECT_EQ(blocks, blocksBefore_) << "blocks were left behind";
    }

private:
    size_t blocksBefore_ = 0;
    size_t mismatchesBefore_ = 0;
};

#endif
