// engine_fixture.cc - the fresh request-engine state of each test, alone or on the simulated vehicle
#include "tests/support/engine_fixture.h"

#include <algorithm>

#include "log/log.h"
#include "obd/protocol.h"

// Three bytes with `checksumAt` 0 give DataSize 3 and ExtraDataIndex 3. Zero thus means that no
// separate index is set, and index 0 itself cannot be asked for.
PASSTHRU_MSG DeviceMsg(uint32_t protocolID, std::initializer_list<uint8_t> bytes, uint32_t rxStatus,
                       uint32_t timestampUs, uint32_t checksumAt) {
    PASSTHRU_MSG msg{};
    msg.ProtocolID = protocolID;
    msg.RxStatus = rxStatus;
    msg.Timestamp = timestampUs;
    // Copied without a length check, so `bytes` must fit into the message's Data array.
    std::copy(bytes.begin(), bytes.end(), msg.Data);
    msg.DataSize = static_cast<uint32_t>(bytes.size());
    msg.ExtraDataIndex = checksumAt ? checksumAt : msg.DataSize;
    return msg;
}

// A stamp is ten characters: "+", six more, then "ms ". So "+001234ms FAILURE: x" becomes
// "FAILURE: x". The length test comes first and keeps the later accesses in range; a line without
// a stamp passes unchanged.
std::vector<std::string> Unstamped(const std::vector<std::string> &lines) {
    std::vector<std::string> out;
    for (const std::string &line : lines)
        out.push_back(line.size() > 10 && line[0] == '+' && line.compare(7, 3, "ms ") == 0 ? line.substr(10) : line);
    return out;
}

std::vector<std::string> WithoutTrace(const std::vector<std::string> &lines) {
    std::vector<std::string> out;
    for (const std::string &line : lines)
        if (line.rfind("NETWORK: ", 0) != 0 && line != "INFORMATION: Receiving segmented responses, please wait...")
            out.push_back(line);
    return out;
}

// Only the start of the line counts, so a "J2534 FAILURE: " line is not picked up.
std::vector<std::string> FailuresAndWarnings(const std::vector<std::string> &lines) {
    std::vector<std::string> out;
    for (const std::string &line : lines)
        if (line.rfind("FAILURE: ", 0) == 0 || line.rfind("WARNING: ", 0) == 0) out.push_back(line);
    return out;
}

// Two ids give four lines, in the order of `ids`; an empty list leaves just the opening and
// closing lines.
std::vector<std::string> LinkActiveLines(const std::string &protocol, const std::vector<std::string> &ids) {
    std::vector<std::string> lines = {"INFORMATION: Verify Link Active"};
    for (const std::string &id : ids)
        lines.push_back("INFORMATION: ECU " + id + "  Link Active on OBD " + protocol + " protocol");
    lines.push_back("INFORMATION: Link Active");
    return lines;
}

std::vector<std::string> JoinLines(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const std::vector<std::string> &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The reset clears what an earlier test left in the globals. UseProtocol(5) comes last, so the
// test starts on class 5 whichever class SetEcuCount has just put back.
EngineTest::EngineTest(int ecus) {
    ResetEngineGlobals();
    SetEcuCount(ecus);
    UseProtocol(5);
}

EngineTest::~EngineTest() { ResetEngineGlobals(); }

void EngineTest::SetEcuCount(int ecus) {
    answers_.Ecus = ecus;
    // A failed ASSERT_EQ returns from this function at once, leaving the protocol list as the
    // questions left it. The macro also requires the function to return void.
    ASSERT_EQ(AnswerVehicleQuestions(answers_), PASS);
    UseProtocol(protocolClass_);  // the questions empty the protocol list
}

// Remembers the class so that SetEcuCount can restore it, then makes it the one entry in the list,
// with the index pointing at it.
void EngineTest::UseProtocol(int protocolClass) {
    protocolClass_ = protocolClass;
    gProtocolCount = 1;
    gProtocolIndex = 0;
    FillProtocolEntry(gProtocolList[0], protocolClass);
}

// Each entry is two adjacent literals joined into one line, so this is three lines and not six.
std::vector<std::string> SilentKLineAccount() {
    return {
        "INFORMATION: Tried ISO9141: initialisation failed: no key bytes (PassThruIoctl(FIVE_BAUD_INIT) returned "
        "ERR_FAILED)",
        "INFORMATION: Tried ISO14230 Fast Init: initialisation failed: no key bytes (PassThruIoctl(FAST_INIT) returned "
        "ERR_FAILED)",
        "INFORMATION: Tried ISO14230: initialisation failed: no key bytes (PassThruIoctl(FIVE_BAUD_INIT) returned "
        "ERR_FAILED)",
    };
}

// Nine lines: the failure and the two J1850 attempts, the three from SilentKLineAccount, then the
// two ISO15765 attempts and the advice. `battery` goes between the parentheses as it is, so it
// must be worded just as the log shows it.
std::vector<std::string> SilentVehicleAccount(const std::string &battery) {
    return JoinLines({{"FAILURE: Protocol determination unsuccessful.", "INFORMATION: Tried J1850PWM: no answer",
                       "INFORMATION: Tried J1850VPW: no answer"},
                      SilentKLineAccount(),
                      {"INFORMATION: Tried 500K ISO15765 11 Bit: no answer",
                       "INFORMATION: Tried 500K ISO15765 29 Bit: no answer",
                       "INFORMATION: No ECU answered OBD on any protocol: check that the ignition is on, that the "
                       "interface sits firmly in the vehicle's diagnostic connector, and the battery voltage read at "
                       "the start (" +
                           battery + ")"}});
}
