// binary_test.cc - the real kavel binary under a pseudo-terminal, as an operator runs it
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/device_home.h"
#include "tests/support/pty_kavel.h"
#include "tests/support/system.h"

namespace {

// Runs the built kavel binary as a child on a pseudo-terminal and checks what an operator would
// notice: prompts, exit code, screen and the files left behind. A DeviceHome holds the pass-thru
// devices kavel can find, and PtyKavel starts on that home's path, so devices have to be added
// before it is constructed. Expect waits for a prompt before Send types the reply, and Wait
// collects the exit code before files are examined.
TEST(KavelBinary, ExitAtTheMenuWithCode0) {
    DeviceHome home;
    home.AddDevice("fake.json", "Fake pass-thru", FAKE_PASSTHRU_32);
    PtyKavel kavel(home.Path());
    ASSERT_TRUE(kavel.Expect("Enter choice (1, 2 or 3) (E to exit): "));
    kavel.Send("E\n");
    EXPECT_EQ(kavel.Wait(), 0);
    EXPECT_TRUE(kavel.Files().empty());
}

// The home stays empty and nothing is typed: kavel has to end by itself. The static run below also
// ends with 2, so the two screen lines are what pin down the cause here.
TEST(KavelBinary, NoDeviceEndsWithCode2) {
    DeviceHome home;
    PtyKavel kavel(home.Path());
    EXPECT_EQ(kavel.Wait(), 2);
    EXPECT_NE(kavel.Screen().find("FAILURE: No interfaces found in registry"), std::string::npos);
    EXPECT_NE(kavel.Screen().find("FAILURE: J2534 interface not found"), std::string::npos);
}

TEST(KavelBinary, CtrlCEndsWithCode32) {
    DeviceHome home;
    home.AddDevice("fake.json", "Fake pass-thru", FAKE_PASSTHRU_32);
    PtyKavel kavel(home.Path());
    ASSERT_TRUE(kavel.Expect("(E to exit): "));
    kavel.Send("1\n");
    ASSERT_TRUE(kavel.Expect("(1981 to 2039): "));
    // Sent without a newline, unlike the other answers: the byte itself is the interrupt.
    kavel.Send("\x03");  // Ctrl-C while kavel waits for the answer
    EXPECT_EQ(kavel.Wait(), 32);
    EXPECT_NE(kavel.Screen().find("FAILURE: Ctrl-C :: terminating application"), std::string::npos);
    // The run had no log of its own yet: the temporary log is kept, and named.
    const std::vector<std::string> files = WithoutResults(kavel.Files());
    // Fatal, because files[0] is read below.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(kavel.Files(), WithResults(files));  // and its results beside it
    EXPECT_NE(kavel.Screen().find("RESULTS: **** Failures detected, view " + files[0] + " file ****"),
              std::string::npos);
}

// A whole static run with a device whose library uses 64-bit longs.
TEST(KavelBinary, StaticRunWritesItsLog) {
    DeviceHome home;
    home.AddDevice("a.json", "First pass-thru", FAKE_PASSTHRU_32);
    // With two devices kavel asks for a device number first. Answer 2 picks this one, and its
    // width of 8 must come back in the log as LONG_SIZE 8.
    home.AddDevice("b.json", "Wide pass-thru", FAKE_PASSTHRU_64, 8);
    PtyKavel kavel(home.Path());
    // In the order kavel asks; 2012, Honda and CR-V give the log its name, 2012-Honda-CR-V-1.log.
    const std::vector<std::pair<std::string, std::string>> dialogue = {
        {"Enter device number (1-2): ", "2"},
        {"(E to exit): ", "1"},
        {"(1981 to 2039): ", "2012"},
        {"Toyota...): ", "Honda"},
        {"CR-V...): ", "CR-V"},
        {"(239 for 29-Bit ID)):  ", "2"},
        {"(239 for 29-Bit ID)):  ", "2"},
        {"(1 to 2)? ", "1"},
        {"(1 to 4)? ", "3"},
        {"(1 to 10)? ", "1"},
        {"(1 to 3)? ", "1"},
        {"(Enter Yes or No):  ", "n"},
        {"(Press Enter to continue):  ", "A. Tester"},
        {"Type a comment (639 chars max) (Press Enter to continue):  ", "no comment"},  // the statistics
    };
    for (const auto &[prompt, answer] : dialogue) {
        // Stops at the first missing prompt, since later answers would go to the wrong questions.
        ASSERT_TRUE(kavel.Expect(prompt)) << prompt << "\n" << kavel.Screen();
        kavel.Send(answer + "\n");
    }
    EXPECT_EQ(kavel.Wait(), 2);
    std::string log = kavel.File("2012-Honda-CR-V-1.log");
    // Each line is searched for separately, so neither their order nor the text between them is
    // checked.
    for (const char *line : {
             "INFORMATION: **** LOG FILENAME 2012-Honda-CR-V-1.log ****\n",
             "INFORMATION: Device = Wide pass-thru\n",
             // The header names the device in use and the width of its library's longs.
             "INFORMATION: **** Pass-thru device: Wide pass-thru ****\n",
             "INFORMATION: **** Library: " FAKE_PASSTHRU_64 "  LONG_SIZE 8 (64-bit) ****\n",
             "INFORMATION: Device 2 selected\n",
             "INFORMATION: What type of powertrain is in this vehicle?  HEV\n",
             " (Press Enter to continue):  A. Tester\n",
             "FAILURE: Test section 5 is not available in this version of kavel\n",
             "RESULTS: **** Kavel-3 Static Test FAILED ****\n",
             "COMMENT: no comment\n",
             "RESULTS: Total number of FAILURES = 1.\n",
             "RESULTS: **** Failures detected, view 2012-Honda-CR-V-1.log file ****\n",
         })
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // The exact list also shows that no temporary log remains beside the named one.
    EXPECT_EQ(kavel.Files(), WithResults({"2012-Honda-CR-V-1.log"}));
}

}  // namespace
