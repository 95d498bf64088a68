// The small host services: diagnostics through the core library, dialog
// units, random numbers in [0, 1), and a main window that cannot be made.
#include "core/engine_rand.h"
#include "core/random_unit.h"
#include "platform/ui/ui.h"
#include "stand/host_services.h"
#include "stand/main_window.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HostServices, ErrorBoxTextsAreCutAt199Characters)
{
    testing::internal::CaptureStderr();
    ErrorBoxPrintf("%s|", std::string(300, 'x').c_str());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("stand\\rmiwin("), std::string::npos) << err;
    EXPECT_NE(err.find(std::string(199, 'x')), std::string::npos);
    EXPECT_EQ(err.find(std::string(200, 'x')), std::string::npos);
    EXPECT_EQ(err.find('|'), std::string::npos);
}

TEST(HostServices, HelpRequestsAreOnlyReported)
{
    testing::internal::CaptureStderr();
    GpHelp("methods.hlp", "PATH", 7);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("WSTUB: GpHelp methods.hlp PATH 7"), std::string::npos);
}

TEST(HostServices, DialogUnitsFollowTheBaseUnits)
{
    WinInitHeadless();
    // Base units 8 x 16: a horizontal unit is 2 pixels, a vertical one 2.
    EXPECT_EQ(DialogUnitsX(150), 300);
    EXPECT_EQ(DialogUnitsY(50), 100);
    EXPECT_EQ(DialogUnitsX(0), 0);
    WinReset();
}

TEST(HostServices, RandomUnitStaysBelowOneAndRepeats)
{
    EngineSrand(12345);
    double first[50];
    for (double &v : first) {
        v = RandomUnit();
        EXPECT_GE(v, 0.0);
        EXPECT_LT(v, 1.0);
    }
    EngineSrand(12345);
    for (double v : first)
        EXPECT_EQ(RandomUnit(), v);
}

TEST(MainWindowCreation, GivesUpWhenTheClassCannotBeRegistered)
{
    WinInitHeadless();
    ASSERT_TRUE(WinRegisterClass("Tolm", WinDefaultProc, nullptr));
    // Headless, the Retry/Cancel box answers Cancel.
    EXPECT_EQ(CreateMainWindow(), 0);
    EXPECT_EQ(WinTestBoxCount(), 1);
    EXPECT_EQ(MainWindow(), WinHandle::None);
    EXPECT_EQ(RunMainLoop(), 0);
    WinReset();
}

}  // namespace
