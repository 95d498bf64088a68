// The release at exit: objects of the render settings go while their
// classes are still registered.
#include "core/engine_globals.h"
#include "model/render_settings.h"
#include "stand/exit_engine.h"

#include <gtest/gtest.h>

namespace {

// The node comes first, so a pointer to the object and one to its node hold the same address, and
// the dispatcher can cast what it is handed.
struct Filter {
    VnNode node;
};

int g_deleted = 0;
// Written at every delete, so after the release it holds the answer for the last object.
bool g_classPresentAtDelete = false;

intptr_t FilterDispatch(ClassRecord *, void *object, uint32_t message, intptr_t)
{
    auto *f = static_cast<Filter *>(object);
    if (message == 19) {
        VnRemove(&f->node);
    } else if (message == 2) {
        ++g_deleted;
        // The type is read before FreeMem gives back the block that holds the node.
        g_classPresentAtDelete = VnFindClass(f->node.type) != nullptr;
        FreeMem(f, sizeof(Filter));
    }
    return 0;
}

TEST(Release, FilterAndOutputObjectsAreDeletedBeforeTheClassesGo)
{
    g_vorn = static_cast<GlobalContext *>(AllocMem(sizeof(GlobalContext), VN_MEM_CLEAR));
    g_vorn->renderSettings = static_cast<RenderSettings *>(AllocMem(sizeof(RenderSettings), VN_MEM_CLEAR));
    // Cleared memory is not yet an empty list: both lists need their end links before VnAddTail
    // can link into them.
    VnNewList(&g_vorn->renderSettings->filters);
    VnNewList(&g_vorn->renderSettings->filterCopies);
    ASSERT_NE(VnInit(g_vorn), 0);
    ArgTag tags[] = {{CLTAG_DISPATCHER, reinterpret_cast<uintptr_t>(&FilterDispatch)}, {CLTAG_ID, 500}, {0, 0}};
    ASSERT_NE(VnClCreate(-1, tags), nullptr);
    for (VnList *list : {&g_vorn->renderSettings->filters, &g_vorn->renderSettings->filterCopies}) {
        auto *f = static_cast<Filter *>(AllocMem(sizeof(Filter), VN_MEM_CLEAR));
        f->node.type = 500;
        VnAddTail(list, &f->node);
    }
    auto *out = static_cast<Filter *>(AllocMem(sizeof(Filter), VN_MEM_CLEAR));
    out->node.type = 500;
    // This object hangs on a plain pointer, not in a list. One filter, one copy and this one make
    // the 3 deletes expected below.
    g_vorn->renderSettings->outputObject = out;

    size_t blocksBefore;
    VnMemUsage(&blocksBefore, nullptr, nullptr);
    ReleaseEngine();
    EXPECT_EQ(g_deleted, 3);
    EXPECT_TRUE(g_classPresentAtDelete);
    EXPECT_EQ(g_vorn, nullptr);
    EXPECT_EQ(VnFindClass(500), nullptr);
    size_t blocksAfter, mismatches;
    VnMemUsage(&blocksAfter, nullptr, &mismatches);
    EXPECT_EQ(mismatches, 0u);
    EXPECT_LT(blocksAfter, blocksBefore);
}

}  // namespace
