// The PID $42-$DC handlers against the simulated vehicles, engine off and idling, as the service $01 step reads them.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/user_input.h"
#include "log/log.h"
#include "obd/request.h"
#include "obd/store.h"
#include "sim/sim_control.h"
#include "tests/sid01/sid01_fixture.h"
#include "verify/dtc/dtc.h"
#include "verify/sid01/pid_handlers.h"
#include "verify/sid01/support.h"

namespace {

VehicleAnswers Answers(int ecus, int compliance, int year, int engine, int powertrain, int vehicleType,
                       int iso15765Type = 1) {
    VehicleAnswers a;
    a.Ecus = ecus;
    a.ComplianceType = compliance;
    a.ModelYear = year;
    a.EngineType = engine;
    a.PowertrainType = powertrain;
    a.VehicleType = vehicleType;
    a.Iso15765Type = iso15765Type;
    return a;
}

// Columns: the vehicle file; the operator's answers; whether it is one of
// the vehicles that together answer every PID; lines (with the engine off,
// then idling) the handlers must log among the others.
struct VehicleCase {
    std::string file;
    VehicleAnswers answers;
    bool manyPids;
    Lines offLines, runningLines;
};
const VehicleCase kVehicles[] = {
    {"full-pid-phev.json", Answers(3, US_OBDII, 2022, GASOLINE, PHEV, LD), true,
     {"INFORMATION: ECU 7EA  PID $F4BD  HVESS_ENRG_TPUT = 88300 Wh",
      "INFORMATION: ECU 7E8  PID $55  STSO2FT1 = 0.0 %"},
     {"INFORMATION: ECU 7EA  PID $9A  HEV_BATT_A = 15.00 A",
      "INFORMATION: ECU 7E8  PID $9F  FUELSYSB_B1 = 69.803922 %"}},
    // Two ECUs share the four banks: the O2 PIDs carry two bytes.
    {"full-pid-v12.json", Answers(3, US_OBDII, 2022, GASOLINE, CONV, LD), true,
     {"INFORMATION: ECU 7E9  PID $55  STSO2FT3 = 0.0 %", "INFORMATION: ECU 7E8  PID $44  EQ_RAT   = 1.000 %"},
     {"INFORMATION: ECU 7E9  PID $58  LGSO2FT4 = -1.6 %", "INFORMATION: ECU 7E8  PID $75  TCA_TINT  = 400.0 C"}},
    // With the engine off the NOx sensors are not ready and report $FFFF.
    {"full-pid-diesel.json", Answers(5, HD_OBD, 2022, DIESEL, CONV, HD), true,
     {"INFORMATION: ECU 18DAF13D  PID $83  NOX11 = 65535 ppm",
      "INFORMATION: ECU 18DAF129  PID $F4CA  is a reserved DID and must not be used"},
     {"INFORMATION: ECU 18DAF13D  PID $83  NOX11 = 260 ppm",
      "INFORMATION: ECU 18DAF100  PID $70  BP_A_CMD = 105.000 kPa"}},
    {"compliant-car.json", Answers(2, US_OBDII, 2022, GASOLINE, CONV, LD), false,
     {"INFORMATION: ECU 7E8  PID $A6  ODO = 12345.6 km (7671.2 miles)"},
     {"INFORMATION: ECU 7E8  PID $43  LOAD_ABS = 25.1 %"}},
    {"heavy-duty-diesel.json", Answers(12, HD_EOBD, 2023, DIESEL, CONV, HD, 3), false,
     {"INFORMATION: ECU 18DAF100  PID $5E  FUEL_RATE = 0.00 L/h"}, {"INFORMATION: ECU 18DAF100  PID $5E  FUEL_RATE = 6.50 L/h"}},
    {TestVehicle("suv-2008-recorded.json"), Answers(1, US_OBDII, 2008, GASOLINE, CONV, LD), false,
     {"INFORMATION: ECU 7E8  PID $46  AAT      = 18 C"}, {"INFORMATION: ECU 7E8  PID $42  VPWR     = 14.100 V"}},
};

class PidFlowTest : public Sid01SimTest {
  protected:
    ~PidFlowTest() override { gEngineRunning = 0; }

    // Up to the step that reads the PIDs: the support answers, the O2
    // sensor layout, the engine (started a minute ago), the codes cleared
    // with the engine in that state, the PID $4F and $50 scaling.
    void Prepare(const VehicleCase &v, bool running) {
        Reset();
        Connect(v.file, v.answers);
        if (HasFatalFailure()) return;
        if (running) {
            SimSetEngineRunning(true);
            clock_.AdvanceMs(60000);
        }
        gEngineRunning = running ? 1 : 0;
        ASSERT_EQ(VerifyIdSupport(ID_PID, 0), PASS);
        ASSERT_EQ(DetermineO2SensorLayout(), PASS);
        ASSERT_EQ(ClearDTCs(), PASS);
        for (uint8_t pid : {uint8_t{0x4F}, uint8_t{0x50}}) {
            if (!IsIdSupported(ANY_ECU, ID_PID, pid)) continue;
            ASSERT_EQ(RequestSid(SidRequest{0x01, 1, {pid}}, 0), PASS);
            for (int i = 0; i < gEcuCount; i++) {
                const EcuResponse &r = gstResponse[i];
                if (!IsIdSupported(i, ID_PID, pid) || r.Sid01Size < 5 || r.Sid01Data[0] != pid) continue;
                std::copy(r.Sid01Data.begin() + 1, r.Sid01Data.begin() + 5,
                          pid == 0x4F ? gPid4FScaling[i] : gPid50Scaling[i]);
            }
        }
        MarkLog();
    }

    // Every PID $42 to $DC some ECU announces, one request each, each ECU's
    // answer to its handler; the PIDs handled go into *handled.
    void ReadPids(std::set<unsigned> *handled) {
        for (unsigned pid = 0x42; pid <= 0xDC; pid++) {
            if (pid % 0x20 == 0 || !IsIdSupported(ANY_ECU, ID_PID, pid)) continue;
            EXPECT_EQ(RequestSid(SidRequest{0x01, 1, {static_cast<uint8_t>(pid)}}, 0), PASS) << std::hex << pid;
            for (int i = 0; i < gEcuCount; i++) {
                const EcuResponse &r = gstResponse[i];
                if (!IsIdSupported(i, ID_PID, pid)) continue;
                EXPECT_GT(r.Sid01Size, 0) << "ECU " << std::hex << GetEcuId(i) << " PID " << pid;
                const PidHandler handler = r.Sid01Size ? FindPidHandler(r.Sid01Data[0]) : nullptr;
                if (!handler) continue;
                handler(i, r.Sid01Data.data(), r.Sid01Size, 0);
                handled->insert(pid);
            }
        }
    }
};

bool IsFinding(const std::string &line) {
    return line.rfind("FAILURE: ", 0) == 0 || line.rfind("WARNING: ", 0) == 0;
}

// The sample vehicles are compliant: no handler finds anything wrong, engine
// off or running; the vehicles with many PIDs together have every PID from
// $42 to $DC read.
TEST_F(PidFlowTest, CompliantVehiclesPassEveryHandler) {
    std::set<unsigned> handled;
    for (const VehicleCase &v : kVehicles) {
        for (bool running : {false, true}) {
            SCOPED_TRACE(v.file + (running ? ", engine running" : ", engine off"));
            Prepare(v, running);
            if (HasFatalFailure()) return;
            std::set<unsigned> pids;
            ReadPids(&pids);
            if (v.manyPids) handled.insert(pids.begin(), pids.end());
            const Lines lines = Findings();
            Lines findings;
            std::copy_if(lines.begin(), lines.end(), std::back_inserter(findings), IsFinding);
            EXPECT_EQ(findings, Lines{});
            for (const std::string &expected : running ? v.runningLines : v.offLines)
                EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
        }
    }
    for (unsigned pid = 0x42; pid <= 0xDC; pid++) {
        if (FindPidHandler(static_cast<uint8_t>(pid))) {
            EXPECT_TRUE(handled.count(pid)) << "PID " << std::hex << pid;
        }
    }
}

}  // namespace
