// The simulator's sample vehicles through protocol determination: what each is meant to show.
#include <algorithm>
#include <string>
#include <vector>

#include "log/user_input.h"
#include "log/log.h"
#include "obd/protocol.h"
#include "obd/store.h"
#include "passthru/channel.h"
#include "tests/support/engine_fixture.h"

namespace {

using Lines = std::vector<std::string>;

class SampleVehicleTest : public EngineSimTest {};

// Columns: the file; the operator's answers; the answer to the battery
// question (24 V trucks are outside the 11 to 18 V of a car); the
// determination's result; the protocol class found; a line the determination
// must log.
struct SampleCase {
    const char *file;
    VehicleAnswers answers;
    const char *battery;
    int result;
    int protocolClass;
    const char *line;
};

VehicleAnswers Answers(int ecus, int compliance, int year, int iso15765Type) {
    VehicleAnswers a;
    a.Ecus = ecus;
    a.ComplianceType = compliance;
    a.ModelYear = year;
    a.Iso15765Type = iso15765Type;
    return a;
}

const SampleCase kSamples[] = {
    {"compliant-car.json", Answers(2, US_OBDII, 2022, 1), nullptr, PASS, 5, "INFORMATION: 2 OBD ECU(s) found"},
    {"iso9141-car.json", Answers(1, US_OBDII, 2003, 1), nullptr, PASS, 2, "INFORMATION: Keyword 1 = $08   Keyword 2 = $08"},
    {"iso14230-car.json", Answers(2, EOBD_NO_IUMPR, 2005, 2), nullptr, PASS, 3, "INFORMATION: 2 OBD ECU(s) found"},
    {"j1850pwm-car.json", Answers(1, US_OBDII, 2003, 1), nullptr, PASS, 0, "INFORMATION: 1 OBD ECU(s) found"},
    {"j1850vpw-car.json", Answers(2, US_OBDII, 2004, 1), nullptr, PASS, 1, "INFORMATION: 2 OBD ECU(s) found"},
    // Twelve ECUs: more than a J2534-1 device's flow-control filters.
    {"heavy-duty-diesel.json", Answers(12, HD_EOBD, 2013, 3), nullptr, PASS, 8,
     "WARNING: J2534-1 mode will not support required number of ECUs."},
    // US heavy duty from 2008 must use 500 kbit/s.
    {"heavy-duty-diesel.json", Answers(12, HD_OBD, 2023, 3), nullptr, FAIL, 8,
     "FAILURE: Current protocol is not allowed for OBD"},
    // Two protocol families answer for OBD (after the TCM's busy answer was
    // asked again): the determination fails.
    {"faulty-car.json", Answers(2, US_OBDII, 2021, 1), nullptr, FAIL, 5,
     "FAILURE: Multiple protocols supporting OBD detected"},
    {"faulty-car.json", Answers(2, US_OBDII, 2021, 1), nullptr, FAIL, 5,
     "INFORMATION: ECU 7E9  SID $01 supported. Busy."},
};

TEST_F(SampleVehicleTest, EachSampleDeterminesAsItsFileSays) {
    for (const SampleCase &c : kSamples) {
        SCOPED_TRACE(c.file);
        MarkLog();
        ResetEngineGlobals();
        UnbindSimulator();
        BindSimulator();
        Answer(c.answers);
        LoadVehicle(c.file);
        if (c.battery) console_.Answer(c.battery);
        EXPECT_EQ(DetermineProtocol(), c.result);
        const Lines lines = Logged();
        if (std::find(lines.begin(), lines.end(), c.line) == lines.end()) {
            std::string all;
            for (const std::string &l : lines) all += l + "\n";
            ADD_FAILURE() << c.line << "\nnot among:\n" << all;
        }
        if (c.result == PASS) {
            EXPECT_EQ(CurrentProtocol().ProtocolClass, static_cast<uint32_t>(c.protocolClass));
            EXPECT_EQ(gEcuCount, c.answers.Ecus);
        }
        DisconnectProtocol();
    }
}

}  // namespace
