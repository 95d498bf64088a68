// The -w option names the view window whose camera a project load takes:
// it sets the view name and pins it with GlobalContext flag 8.
#include "core/engine_globals.h"
#include "model/view_window.h"
#include "stand/command_line.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(ViewOption, NamesAndPinsTheViewWindow)
{
    GlobalContext vorn;
    std::memset(&vorn, 0, sizeof vorn);
    g_vorn = &vorn;
    CommandLineSecondPass({"vorn", "-w", "camera2"});
    EXPECT_STREQ(g_viewName, "camera2");
    EXPECT_NE(vorn.flags & GC_VIEW_NAME_PINNED, 0u);

    vorn.flags = 0;
    g_viewName[0] = 0;
    CommandLineSecondPass({"vorn"});
    EXPECT_EQ(vorn.flags & GC_VIEW_NAME_PINNED, 0u);
    g_vorn = nullptr;
}
