// inf_fixture.cc - connecting the simulated vehicle, asking one INF and running its checker
#include "tests/sid09/inf_fixture.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "log/log.h"
#include "obd/request.h"
#include "tests/support/vehicle_json.h"
#include "verify/sid01/support.h"
#include "verify/sid09/inf_checkers.h"
#include "verify/sid09/inf_ident.h"
#include "verify/sid09/inf_saved.h"
#include "verify/sid09/vin_calid_cvn.h"

// A constant initializer sets this pointer before any dynamic initialization, so tables in other
// source files can use it for their own globals.
const char *const CAN11 = "500K ISO15765 11 Bit";
const char *const KLINE = "ISO9141";

std::string Format(const char *format, ...) {
    // Output is cut at 1023 characters, so long texts such as the vehicle's JSON are joined as
    // strings instead.
    char text[1024];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    return text;
}

// Writes the lowest `bytes` bytes of each value, high byte first: 0x1234 with 2 gives "12 34".
std::string HexValues(const std::vector<uint32_t> &values, int bytes) {
    std::string out;
    for (uint32_t v : values)
        for (int b = bytes - 1; b >= 0; b--) out += Format("%s%02X", out.empty() ? "" : " ", (v >> (8 * b)) & 0xFF);
    return out;
}

std::string HexText(const std::string &text) {
    std::string out;
    // The unsigned type matters: where plain char is signed, a byte of $FF would be widened to -1
    // and print as FFFFFFFF.
    for (unsigned char c : text) out += Format("%s%02X", out.empty() ? "" : " ", c);
    return out;
}

// The texts go into the JSON unescaped, so they must hold no quotes or backslashes. With `times`
// at 0 or below that member is left out.
std::string Override(const std::string &request, const std::vector<std::string> &messages, int times) {
    std::string o = "{\"request\": \"" + request + "\"";
    if (times > 0) o += ", \"times\": " + std::to_string(times);
    o += ", \"answer\": [";
    for (size_t i = 0; i < messages.size(); i++) o += (i ? ", \"" : "\"") + messages[i] + "\"";
    return o + "]}";
}

std::string Silent(const std::string &request) { return "{\"request\": \"" + request + "\", \"silent\": true}"; }

std::string Answering(uint8_t inf, const std::string &answer) {
    const std::string request = Format("09 %02X", inf);
    // Tested before the general case, which would send the word itself as a message.
    if (answer == "silent") return OverridesJson({Silent(request)});
    if (answer.empty()) return "";
    return OverridesJson({Override(request, {answer})});
}

std::string InfEcu(const char *protocol, const std::string &id, const std::string &infs, const std::string &more) {
    std::string keys = "\"infs\": {" + infs + "}";
    // `more` comes without a leading comma; an empty one must add none, or the JSON would end in a
    // stray comma.
    if (!more.empty()) keys += ", " + more;
    return EcuJson(id, std::string(protocol) == KLINE ? "08 08" : "", keys);
}

std::string InfVehicle(const char *protocol, const std::vector<std::string> &ecus) { return VehicleJson(protocol, ecus); }

VehicleAnswers InfOperator(int ecus, int compliance, int year, int powertrain, int vehicle, int engine) {
    VehicleAnswers a;
    a.Ecus = ecus;
    a.ComplianceType = compliance;
    a.ModelYear = year;
    a.PowertrainType = powertrain;
    a.VehicleType = vehicle;
    a.EngineType = engine;
    return a;
}

void ClearCodes() {
    SidRequest clear = {};
    clear.Sid = 0x04;
    ASSERT_EQ(RequestSid(clear, 0), PASS);
}

// gtest builds a new fixture object for each test, so values saved during one test do not reach
// the next.
InfTest::InfTest() { memset(gstInfSavedValues, 0, sizeof gstInfSavedValues); }

// Clears what an earlier connection left before making the new one, so a test can call it once for
// each row of a table.
void InfTest::ConnectWithSupport(const std::string &vehicle, const VehicleAnswers &answers) {
    ResetEngineGlobals();
    UnbindSimulator();
    BindSimulator();
    gTestSection = gTestSubsection = 0;
    checked_.clear();
    Connect(vehicle, answers);
    // A failed ASSERT returns from this method only; the calling test goes on.
    ASSERT_EQ(VerifyIdSupport(ID_INF, 0), PASS);
    MarkLog();
}

void InfTest::ConnectOneEcu(const char *protocol, const std::string &infs, const std::string &more, int year) {
    const bool can = std::string(protocol) != KLINE;
    ConnectWithSupport(InfVehicle(protocol, {InfEcu(protocol, can ? "7E8" : "10", infs, more)}),
                       InfOperator(1, US_OBDII, can ? year : 2005));
}

int InfTest::Check(const InfStep &step, int ecu) {
    gTestSection = step.Section;
    gTestSubsection = step.Subsection;
    RequestInf(step.Inf);
    // Marked after the request, so that lines logged while asking stay out of the findings.
    MarkLog();
    const InfChecker checker = FindInfChecker(step.Inf);
    EXPECT_NE(checker, nullptr) << "INF " << static_cast<int>(step.Inf);
    // EXPECT_NE does not stop the test, so a null checker still has to be kept from being called.
    const int result = checker ? checker(ecu) : FAIL;
    const Lines lines = FindingLines();
    checked_.insert(checked_.end(), lines.begin(), lines.end());
    return result;
}

int InfTest::CheckAnnounced(int section, int subsection, uint8_t first, uint8_t last) {
    gTestSection = section;
    gTestSubsection = subsection;
    int result = PASS;
    // `inf` is wider than a byte so that the loop can end when `last` is $FF; a uint8_t would wrap
    // to 0 and go round again.
    for (unsigned inf = first; inf <= last; inf++) {
        if (inf % 0x20 == 0 || !IsIdSupported(ANY_ECU, ID_INF, inf)) continue;  // support INFs are no data
        RequestInf(static_cast<uint8_t>(inf));
        MarkLog();
        const InfChecker checker = FindInfChecker(static_cast<uint8_t>(inf));
        // An INF without a checker is passed over here, whereas Check reports it.
        for (int ecu = 0; ecu < gEcuCount && checker; ecu++) {
            if (!IsIdSupported(ecu, ID_INF, inf)) continue;
            if (checker(ecu) != PASS) result = FAIL;
            if (inf == 0x0A && CheckDuplicateEcuNames(ecu) != PASS) result = FAIL;
        }
        // Read after the duplicate check, so its findings are gathered too.
        const Lines lines = FindingLines();
        checked_.insert(checked_.end(), lines.begin(), lines.end());
    }
    return result;
}

int InfTest::Run(const std::vector<InfStep> &steps, int ecu) {
    int result = PASS;
    // Goes on after a failed step, so that the lines of the later steps are gathered as well.
    for (const InfStep &step : steps)
        if (Check(step, ecu) != PASS) result = FAIL;
    return result;
}

Lines InfTest::Findings() const { return FailuresAndWarnings(checked_); }
