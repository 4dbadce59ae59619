// keyboard_test.cc - extended keys joined, and the polling between the monitors' passes
#include "console/keyboard.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "tests/support/log_fixture.h"

namespace {

using KeyboardTest = LogTest;

TEST_F(KeyboardTest, ExtendedKeysAreOneKey) {
    const struct {
        std::vector<int> codes;  // what the console delivers
        int key;                 // what ReadKey makes of it
    } kCases[] = {
        {{'a'}, 'a'},
        {{0x1B}, KEY_ESC},
        {{'\r'}, KEY_ENTER},
        {{0xE0, 0x49}, KEY_PAGE_UP},    // the grey Page Up
        {{0x00, 0x49}, KEY_PAGE_UP},    // Page Up on the number pad
        {{0xE0, 0x51}, KEY_PAGE_DOWN},
        {{0xE0, 0x1B}, KEY_EXTENDED | 0x1B},  // a second code is never taken for Escape
        {{0x00, 0x3B}, KEY_EXTENDED | 0x3B},  // F1
        {{0xE0}, KEY_NONE},                  // input ended within the key
    };
    for (const auto &c : kCases) {
        for (int code : c.codes) console_.Key(code);
        EXPECT_TRUE(KeyWaiting());
        EXPECT_EQ(ReadKey(), c.key) << c.codes[0];
        EXPECT_FALSE(KeyWaiting());
    }
    EXPECT_EQ(ReadKey(), KEY_NONE);
    EXPECT_EQ(ReadKeyCode(), KEY_NONE);
}

TEST_F(KeyboardTest, PollingFindsAKeyWithinOnePollAndGivesUpOnTime) {
    const uint32_t start = PlatformTickMs();
    console_.KeyAt(start + 120, 0xE0);
    console_.KeyAt(start + 120, 0x51);
    EXPECT_EQ(PollKeyUntil(start + 1000), KEY_PAGE_DOWN);
    EXPECT_EQ(PlatformTickMs() - start, 150u);  // the third poll, 50 ms apart
    EXPECT_EQ(PollKeyUntil(start + 1000), KEY_NONE);
    EXPECT_EQ(PlatformTickMs() - start, 1000u);  // not a millisecond past the end
    EXPECT_EQ(PollKeyUntil(start + 500), KEY_NONE);  // already past: at once
    EXPECT_EQ(PlatformTickMs() - start, 1000u);
    console_.Key('F');
    EXPECT_EQ(PollKeyUntil(start), 'F');  // a waiting key is taken even when the time is up
}

}  // namespace
