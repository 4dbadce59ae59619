// pid_handler_fixture.h - one ECU's answer to one PID through its handler, in a check context set up in the store
//
// The handler is found as the data verifier finds it (FindPidHandler of the
// answer's first byte) and called for the ECU 7E8 in slot 0; the context of
// the rules (engine state, log-only mode, powertrain, engine, compliance
// type, drive cycle, code clear, O2 sensor layout, PID $4F scaling) is set in
// the globals and the store the handlers read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "log/user_input.h"
#include "obd/store.h"
#include "tests/support/engine_fixture.h"
#include "verify/sid01/pid_handlers.h"
#include "verify/sid01/support.h"

namespace pidtest {

using Lines = std::vector<std::string>;

// The check context of one case.
struct Context {
    int running = 0;      // gEngineRunning
    int logOnly = 0;      // the verifier's log-only mode
    int powertrain = CONV;
    int engine = GASOLINE;
    int compliance = US_OBDII;
    int afterDrive = 0;   // gAfterDriveCycle
    bool cleared = false; // the ECU's answer to the last service $04 request was $44
    int layout = O2_LAYOUT_ONE_BYTE;
    uint8_t scale4F = 0;  // PID $4F byte A, announced when not 0
};
inline Context Running(Context c = {}) {
    c.running = 1;
    return c;
}
inline Context LogOnly(Context c = {}) {
    c.logOnly = 1;
    return c;
}
inline Context Hybrid(Context c = {}) {
    c.powertrain = HEV;
    return c;
}
inline Context Diesel(Context c = {}) {
    c.engine = DIESEL;
    return c;
}
inline Context Compliance(int compliance, Context c = {}) {
    c.compliance = compliance;
    return c;
}
inline Context AfterDrive(Context c = {}) {
    c.afterDrive = 1;
    return c;
}
inline Context Cleared(Context c = {}) {
    c.cleared = true;
    return c;
}
inline Context TwoByteO2(Context c = {}) {
    c.layout = O2_LAYOUT_TWO_BYTES;
    return c;
}
inline Context Scaled4F(uint8_t a, Context c = {}) {
    c.scale4F = a;
    return c;
}

// `n` zero bytes in hex, each with a blank in front: "66 01" + Zeros(4).
inline std::string Zeros(int n) {
    std::string out;
    for (int i = 0; i < n; i++) out += " 00";
    return out;
}

// "66 01 00 64" as bytes.
inline std::vector<uint8_t> HexBytes(const std::string &hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < hex.size(); i += 3)
        out.push_back(static_cast<uint8_t>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    return out;
}

// One case of a handler table test: what it shows, the context, the answer
// (hex, PID byte first) and every line logged.
struct Case {
    const char *what;
    Context context;
    std::string data;
    Lines lines;
};

class PidHandlerTest : public EngineTest {
  protected:
    PidHandlerTest() {
        const uint8_t header[4] = {0x00, 0x00, 0x07, 0xE8};
        std::copy(header, header + 4, gstResponse[0].Header);
    }
    ~PidHandlerTest() override { gO2SensorLayout = O2_LAYOUT_UNKNOWN; }

    void Apply(const Context &c) {
        gEngineRunning = c.running;
        gUserInput.PowertrainType = c.powertrain;
        gUserInput.Hybrid = c.powertrain == SS || c.powertrain == HEV || c.powertrain == PHEV;
        gUserInput.PlugInHybrid = c.powertrain == PHEV;
        gUserInput.EngineType = c.engine;
        gUserInput.CompressionIgnition = c.engine == DIESEL;
        gUserInput.ComplianceType = c.compliance;
        gAfterDriveCycle = c.afterDrive;
        EcuResponse &r = gstResponse[0];
        r.Sid04Size = c.cleared ? 1 : 0;
        r.Sid04Data[0] = c.cleared ? 0x44 : 0x00;
        gO2SensorLayout = c.layout;
        // PID $4F is bit 15 of the support entry of $40.
        r.PidSupport.Entries[2].Bitmap[1] = c.scale4F ? 0x02 : 0x00;
        gPid4FScaling[0][0] = c.scale4F;
    }

    // Where the log file ends now, and the lines logged after it: cheap
    // also when thousands of answers are logged.
    void MarkEnd() {
        fflush(gLogFile);
        end_ = ftell(gLogFile);
    }
    Lines SinceEnd() {
        fflush(gLogFile);
        std::ifstream in(logPath_, std::ios::binary);
        in.seekg(end_);
        Lines lines;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        return Unstamped(lines);
    }

    // The lines the handler of `data` (PID byte first) logs for ECU 7E8.
    Lines Call(const std::vector<uint8_t> &data, int logOnly) {
        MarkEnd();
        const PidHandler handler = data.empty() ? nullptr : FindPidHandler(data[0]);
        if (!handler) {
            ADD_FAILURE() << "no handler";
            return {};
        }
        handler(0, data.data(), data.size(), logOnly);
        return SinceEnd();
    }
    Lines Run(const Context &c, const std::string &hex) {
        Apply(c);
        return Call(HexBytes(hex), c.logOnly);
    }

    void RunCases(const std::vector<Case> &cases) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ": " << c.data);
            EXPECT_EQ(Run(c.context, c.data), c.lines);
        }
    }

  private:
    long end_ = 0;
};

}  // namespace pidtest
