// The PID handler tables: every PID from $42 to $DC has its handler, and no answer length makes one read too far.
#include <cstdio>
#include <string>
#include <vector>

#include "obd/decode.h"
#include "tests/sid01/pid_handler_fixture.h"

namespace {

using namespace pidtest;

class PidHandlerTableTest : public PidHandlerTest {};

bool IsSupportPid(unsigned pid) { return pid % 0x20 == 0; }

TEST_F(PidHandlerTableTest, EveryPidFrom42ToDCHasAHandler) {
    for (unsigned pid = 0x42; pid <= 0xDC; pid++)
        EXPECT_EQ(FindPidHandler(static_cast<uint8_t>(pid)) != nullptr, !IsSupportPid(pid)) << std::hex << pid;
    for (unsigned pid = 0xDD; pid <= 0xFF; pid++) EXPECT_EQ(FindPidHandler(static_cast<uint8_t>(pid)), nullptr);
}

// Every answer length from none to far too long, all bytes 0 or all $FF
// (the sanitizer build sees any read past the answer): an answer shorter
// than its PID gives exactly the data-count FAILURE, a longer one is read.
// The length a handler needs is the one the decoder checks, where it does.
TEST_F(PidHandlerTableTest, NoAnswerLengthReadsPastTheAnswer) {
    Apply({});
    for (unsigned pid = 0x42; pid <= 0xDC; pid++) {
        const PidHandler handler = FindPidHandler(static_cast<uint8_t>(pid));
        if (!handler) continue;
        bool enough = false;  // an answer without the FAILURE was seen
        int needed = 0;       // its data bytes
        for (int sent = -1; sent <= 48; sent++) {
            for (uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}}) {
                SCOPED_TRACE(testing::Message() << "PID " << std::hex << pid << std::dec << ", " << sent
                                                << " data bytes of " << int(fill));
                // sent -1: not even the PID byte
                std::vector<uint8_t> data(static_cast<size_t>(sent + 1), fill);
                if (!data.empty()) data[0] = static_cast<uint8_t>(pid);
                MarkEnd();
                handler(0, data.data(), data.size(), 0);
                const Lines lines = SinceEnd();
                // Without even the PID byte the answer names no PID ($00).
                char prefix[64];
                snprintf(prefix, sizeof prefix, "FAILURE: ECU 7E8  SID $01 PID $%02X  has %d data bytes (should be ",
                         sent < 0 ? 0u : pid, sent < 0 ? 0 : sent);
                const bool shortAnswer = !lines.empty() && lines[0].rfind(prefix, 0) == 0;
                if (shortAnswer) {
                    EXPECT_EQ(lines.size(), 1u) << "a short answer is not read";
                    EXPECT_FALSE(enough) << "a shorter answer was enough";
                } else if (!enough) {
                    enough = true;
                    needed = sent;
                }
            }
        }
        ASSERT_TRUE(enough) << std::hex << pid;
        const int checked = Sid01DataSize(static_cast<uint8_t>(pid));
        if (checked != DATA_SIZE_UNCHECKED) {
            EXPECT_EQ(needed, checked) << "PID " << std::hex << pid;
        }
    }
}

}  // namespace
