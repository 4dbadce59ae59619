// sid01_fixture.cc - the connected simulated vehicle of the service $01 verifier tests
#include "tests/sid01/sid01_fixture.h"

#include "log/log.h"
#include "obd/protocol.h"
#include "obd/request.h"
#include "sim/sim_control.h"

namespace {

// On a string shorter than the prefix, compare() takes what is there and reports a difference, so
// short lines give false.
bool StartsWith(const std::string &s, const std::string &start) { return s.compare(0, start.size(), start) == 0; }

}  // namespace

// Joins JSON fragments without checking them: the caller supplies the quotes and inner commas. An
// id of 7E8 with the PID text "0D": 0 gives {"id": "7E8", "pids": {"0D": 0}}.
std::string Sid01Ecu(const std::string &id, const std::string &pids, const std::string &more) {
    std::string ecu = "{\"id\": \"" + id + "\", \"pids\": {" + pids + "}";
    if (!more.empty()) ecu += ", " + more;
    return ecu + "}";
}

std::string Answers(const std::string &request, const std::string &answer) {
    if (answer.empty()) return "{\"request\": \"" + request + "\", \"silent\": true}";
    return "{\"request\": \"" + request + "\", \"answer\": [\"" + answer + "\"]}";
}

VehicleAnswers Sid01Answers(int ecus, int year) {
    VehicleAnswers a;
    a.Ecus = ecus;
    a.ModelYear = year;
    return a;
}

VehicleAnswers OperatorAnswers(int ecus, int compliance, int year, int engine, int vehicle, int iso15765Type,
                               int powertrain) {
    VehicleAnswers a = Sid01Answers(ecus, year);
    a.ComplianceType = compliance;
    a.EngineType = engine;
    a.VehicleType = vehicle;
    a.Iso15765Type = iso15765Type;
    a.PowertrainType = powertrain;
    return a;
}

std::string TestVehicle(const std::string &name) { return std::string(KAVEL_TEST_VEHICLES) + "/" + name; }

void Sid01SimTest::Reset() {
    ResetEngineGlobals();
    UnbindSimulator();
    BindSimulator();
    gTestSection = gTestSubsection = 0;
}

void Sid01SimTest::Connect(const std::string &vehicle, const VehicleAnswers &answers) {
    Answer(answers);
    // A leading brace marks the text as inline JSON; anything else, an empty string included, goes
    // to LoadVehicle.
    if (!vehicle.empty() && vehicle[0] == '{')
        LoadVehicleJson(vehicle);
    else
        LoadVehicle(vehicle);
    ASSERT_EQ(DetermineProtocol(), PASS);
    MarkLog();
}

// Swaps the vehicle under a standing connection: no protocol detection and no new log mark follow.
void Sid01SimTest::ThenAnswer(const std::string &vehicle) {
    std::string error;
    ASSERT_TRUE(LoadSimVehicleJson(vehicle, &error)) << error;
}

Lines Sid01SimTest::Findings() {
    Lines out;
    for (const std::string &line : Logged())
        if (!StartsWith(line, "NETWORK: ")) out.push_back(line);
    return out;
}

namespace {

bool IsRequestLine(const std::string &line) { return StartsWith(line, "NETWORK: REQ MSG:  "); }

// The request of a trace line, "01 00": "NETWORK: REQ MSG:  ISO15765 00 00
// 07 DF 01 00 " or "... ISO9141 68 6A F1 01 00 ".
std::string RequestOf(const std::string &line) {
    // Position 19 is just past the prefix, so the next blank ends the protocol name. "ISO9141 68
    // 6A F1 01 00 " leaves "68 6A F1 01 00 ", and dropping 9 header characters and the trailing
    // blank gives "01 00".
    std::string bytes = line.substr(line.find(' ', 19) + 1);
    const bool can = StartsWith(line, "NETWORK: REQ MSG:  ISO15765 ") || StartsWith(line, "NETWORK: REQ MSG:  CAN ");
    const size_t header = can ? 12 : 9;  // "00 00 07 DF " or "68 6A F1 "
    bytes = bytes.substr(header);
    while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
    return bytes;
}

}  // namespace

Lines Sid01SimTest::Requests() {
    Lines out;
    for (const std::string &line : Logged())
        if (IsRequestLine(line)) out.push_back(RequestOf(line));
    return out;
}

Lines Sid01SimTest::AfterRequest(const std::string &request) {
    Lines out;
    bool inside = false;
    for (const std::string &line : Logged()) {
        if (IsRequestLine(line)) {
            inside = RequestOf(line) == request;
            // A repeat of the same request starts over, so only the findings after its last
            // occurrence are returned.
            if (inside) out.clear();
        } else if (inside && !StartsWith(line, "NETWORK: ")) {
            out.push_back(line);
        }
    }
    return out;
}

void Sid01SimTest::ClearCodes() { ASSERT_NE(RequestSid(SidRequest{0x04, 0, {}}, 0), FAIL); }

// Changes the program's flag only; the simulator's engine state stays as it is, unlike in
// EngineRunning().
void Sid01SimTest::EngineOff() {
    gEngineRunning = 0;
    ClearCodes();
    MarkLog();
}

// The simulator is told first and its clock moved on 60 s before the flag is set. The protocol is
// then determined again and the codes cleared with the engine running, all before the log mark.
void Sid01SimTest::EngineRunning() {
    SimSetEngineRunning(true);
    clock_.AdvanceMs(60000);
    gEngineRunning = 1;
    ASSERT_EQ(DetermineProtocol(), PASS);
    ClearCodes();
    MarkLog();
}
