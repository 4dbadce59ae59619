// sysinfo-win32_test.cc - the operating-system line of the log header on Windows
#include "platform/sysinfo.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowsSysinfo, EveryWindowsSinceVersion5IsOneLine) {
    char text[64];
    EXPECT_FALSE(PlatformOsLine(text, sizeof text));  // INFORMATION, not a WARNING
    EXPECT_STREQ(text, "Windows NT/2K/XP/7/8/10\n");
}

}  // namespace
