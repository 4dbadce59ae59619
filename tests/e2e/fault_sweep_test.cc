// fault_sweep_test.cc - every J2534 call of a run made to fail, one at a time, on the simulated vehicle
//
// A clean run of a flow (the vehicle report of each sample vehicle, a
// static run) records the calls the simulated device takes (sim_control.h),
// so that a call kavel makes tomorrow is swept too. Then the flow runs
// again once for each recorded call, with exactly that call failing with
// ERR_FAILED, in-process on the virtual clock. Each such run must tell the
// failure: a J2534 FAILURE line that names the call and carries the
// device's own description of that fault, in the run's log (or what
// kDesign says for the calls whose errors kavel handles otherwise on
// purpose). It must end within a bounded virtual time, leave a complete
// log and no other file, and end with a sound exit code: the report's 0 at
// the menu, a static run's FAIL once a failure was told. The sanitizer
// build runs the same sweep for what no assertion sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "app/run.h"
#include "log/log.h"
#include "obd/protocol.h"
#include "passthru/j2534.h"
#include "sequences/sections.h"
#include "sim/sim_control.h"
#include "tests/report/report_cases.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/kavel_run.h"
#include "tests/support/sim_binding.h"
#include "tests/support/sim_library.h"
#include "tests/support/system.h"
#include "verify/sid09/vin_calid_cvn.h"

namespace {

constexpr int32_t FAULT = ERR_FAILED;               // what the swept call returns
constexpr uint64_t RUN_LIMIT_US = 3600ull * 1000000;  // virtual time a run may take at the most
constexpr size_t MAX_ANSWERS = 200;                  // an operator who answers more is going round in circles
constexpr int SHARDS = 4;                            // parts of a flow's sweep, run as tests of their own

// How kavel tells the failure of one call.
enum Told {
    TOLD_IN_LOG,    // its J2534 FAILURE line, in the run's log
    TOLD_ON_SCREEN, // its J2534 FAILURE line on the screen: the program ends before it keeps a log
    SHOWS_INSTEAD,  // another line says what happened, in the run's log
    NOT_TOLD,       // nothing: the error is expected in the normal course
};

// The place of a call in the recording, for rules that concern only some
// calls of an entry point.
using Where = bool (*)(const std::vector<SimCall> &calls, size_t i);

bool FirstCall(const std::vector<SimCall> &, size_t i) { return i == 0; }

// The tester-present stop of DisconnectProtocol: the ioctls right before the
// channel's disconnect.
bool BeforeDisconnect(const std::vector<SimCall> &calls, size_t i) {
    for (size_t j = i + 1; j < calls.size() && j <= i + 2; j++) {
        if (calls[j].Entry == SIM_DISCONNECT) return true;
        if (calls[j].Entry != SIM_IOCTL || calls[j].IoctlId != CLEAR_TX_BUFFER) return false;
    }
    return false;
}

// The close before the device is opened again (J2534-2 mode, a later determination).
bool BeforeReopen(const std::vector<SimCall> &calls, size_t i) {
    return i + 1 < calls.size() && calls[i + 1].Entry == SIM_OPEN;
}

// The versions read for the log header's device lines; the determination
// reads them again and then the battery voltage.
bool ForTheHeader(const std::vector<SimCall> &calls, size_t i) {
    return i + 1 >= calls.size() || calls[i + 1].Entry != SIM_IOCTL || calls[i + 1].IoctlId != READ_VBATT;
}

// The close of the closing steps: the last call of the run.
bool LastCall(const std::vector<SimCall> &calls, size_t i) { return i + 1 == calls.size(); }

// The calls whose failure kavel does not tell with a J2534 FAILURE line in
// the run's log, on purpose. Columns: the entry point; the ioctl id (0:
// any); the protocol of the call (0: any); which of its calls (null: all);
// how it is told; the line that tells it (SHOWS_INSTEAD); whether that is a
// failure of the run (its exit code FAIL where failures count); the exit
// code when the program's start ends (-1: none); why.
struct DesignRow {
    SimEntryPoint Entry;
    uint32_t IoctlId;
    uint32_t ProtocolID;
    Where Which;
    Told How;
    const char *Shows;
    bool Fails;
    int ExitCode;
    const char *Why;
};
const DesignRow kDesign[] = {
    {SIM_OPEN, 0, 0, FirstCall, TOLD_ON_SCREEN, nullptr, true, 2,
     "start-up: without the device nothing is tested; the program ends with exit code 2 and keeps no log"},
    {SIM_READ_VERSION, 0, 0, ForTheHeader, SHOWS_INSTEAD,
     "INFORMATION: **** Versions: not available (PassThruReadVersion returned 7 = ERR_FAILED) ****", false, -1,
     "the log header describes the device as far as it can: nothing is tested there"},
    {SIM_IOCTL, READ_VBATT, 0, nullptr, SHOWS_INSTEAD,
     "WARNING: Battery voltage cannot be read - PassThruIoctl(READ_VBATT) returned 7", false, -1,
     "a battery voltage the device cannot read is a warning: the determination goes on"},
    {SIM_IOCTL, FIVE_BAUD_INIT, 0, nullptr, NOT_TOLD, nullptr, false, -1,
     "a K-line initialisation that fails is a protocol the vehicle does not speak: the determination tries the next"},
    {SIM_IOCTL, FAST_INIT, 0, nullptr, NOT_TOLD, nullptr, false, -1, "as FIVE_BAUD_INIT"},
    {SIM_CONNECT, 0, ISO9141, nullptr, SHOWS_INSTEAD,
     "WARNING: PassThru Device unable to connect ISO9141 using K & L Line initialization.  Attempting to connect "
     "using K Line Only",
     false, -1, "the ISO 9141 connect on K and L line is tried again on the K line only"},
    {SIM_IOCTL, CLEAR_PERIODIC_MSGS, 0, BeforeDisconnect, NOT_TOLD, nullptr, false, -1,
     "the disconnect stops tester present without looking at errors: the channel is closed next"},
    {SIM_IOCTL, CLEAR_TX_BUFFER, 0, BeforeDisconnect, NOT_TOLD, nullptr, false, -1, "as CLEAR_PERIODIC_MSGS"},
    {SIM_CLOSE, 0, 0, BeforeReopen, SHOWS_INSTEAD, "J2534 FAILURE:  PassThruOpen (", true, -1,
     "the close before a re-open is not looked at: a device that stayed open fails the re-open, which is told"},
    {SIM_CLOSE, 0, 0, LastCall, NOT_TOLD, nullptr, false, -1,
     "the device is closed after the closing line: nothing is left that its error could change"},
};

const DesignRow *DesignFor(const std::vector<SimCall> &calls, size_t i) {
    const SimCall &c = calls[i];
    for (const DesignRow &row : kDesign)
        if (row.Entry == c.Entry && (row.IoctlId == 0 || row.IoctlId == c.IoctlId) &&
            (row.ProtocolID == 0 || row.ProtocolID == c.ProtocolID) && (!row.Which || row.Which(calls, i)))
            return &row;
    return nullptr;
}

std::string Describe(const SimCall &c) {
    std::ostringstream os;
    os << kSimEntryNames[c.Entry];
    if (c.Entry == SIM_IOCTL) os << "(ioctl $" << std::hex << c.IoctlId << std::dec << ")";
    os << " #" << c.Ordinal;
    if (c.ProtocolID) os << " on protocol " << c.ProtocolID;
    return os.str();
}

// An operator who answers by the question on the screen: the menu's
// choice the first time and E after it, the vehicle's answers, No to the
// dynamic tests, and Enter, Yes and Continue at the prompts of the run.
class Operator {
  public:
    Operator(char choice, const ReportAnswers &a) : choice_(choice), a_(a) {}

    bool Answer(const std::string &shown, std::string *line) {
        if (++answers_ > MAX_ANSWERS) {
            unexpected_ = "more than " + std::to_string(MAX_ANSWERS) + " answers; the last question:\n" + shown;
            return false;
        }
        if (shown.find("(Q02)") != std::string::npos) {
            *line = menus_++ == 0 ? std::string(1, choice_) : "E";
            return true;
        }
        // Columns: what the question shows; the answer. The vehicle
        // questions first: Q13 is a Yes/No question too.
        const struct {
            const char *shows;
            std::string answer;
        } kAnswers[] = {
            {"(Q03)", std::to_string(a_.year)},
            {"(Q04)", "Ford"},
            {"(Q05)", "F-150"},
            {"(Q06)", std::to_string(a_.ecus)},
            {"(Q07)", std::to_string(a_.ecus)},
            {"(Q08)", std::to_string(a_.engine)},
            {"(Q09)", "1"},
            {"(Q10)", std::to_string(a_.compliance)},
            {"(Q14)", std::to_string(a_.iso15765)},
            {"(Q11)", std::to_string(a_.vehicle)},
            {"(Q15)", std::to_string(a_.engineYear)},
            {"(Q13)", "n"},
            {"Would you like to run dynamic tests?", "n"},
            {"(Press Enter to continue):  ", ""},
            {"(Enter Yes, No, All yes, or Comment):  ", "y"},
            {"(Enter Yes or No):  ", "y"},
            {"(Enter Quit or Continue):  ", "c"},
        };
        for (const auto &row : kAnswers) {
            if (shown.find(row.shows) == std::string::npos) continue;
            *line = row.answer;
            return true;
        }
        unexpected_ = shown;
        return false;
    }
    // What the screen showed when no answer fitted ("" when every question had one).
    const std::string &Unexpected() const { return unexpected_; }

  private:
    char choice_;
    ReportAnswers a_;
    size_t answers_ = 0;
    int menus_ = 0;
    std::string unexpected_;
};

// What one run of the flow left.
struct Outcome {
    int ExitCode = -1;
    bool LimitPassed = false;  // it would have run on past RUN_LIMIT_US
    std::string Unexpected;    // a question the operator had no answer for
    std::string Screen;
    Lines Files;
    std::string Log;  // the report's text ("" when it is not there)
    std::vector<SimCall> Calls;  // what the device took (a recorded run)
};

// A section 5 that stands in for the one not built yet: what a static
// section does with the pass-thru device, a determination with the engine
// off, the identification, a second determination (which opens the device
// again) with the engine running, and its step verdict.
int DeterminingTwice() {
    gTestSubsection = 1;
    Log(LOG_TEST_BEGIN, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s", "(Stand-in: Determine Protocol twice)");
    const bool passed = DetermineProtocol() == PASS && ReadVin() == PASS && ReadCalids() == PASS &&
                        ReadCvns() == PASS && DetermineProtocol() == PASS;
    Log(passed ? LOG_TEST_PASSED : LOG_TEST_FAILED, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s", "");
    return passed ? PASS : FAIL;
}

// A flow the sweep runs. Columns: what it is; the vehicle (a file of
// sim/vehicles, or a path); the menu choice; the operator's answers; the
// log it writes; whether a failure makes its exit code FAIL (else it is
// the clean run's, as the report's 0 at the menu); what a complete log
// ends with (the last lines but for J2534 FAILURE lines of the closing
// disconnect), one of them; the section 5 that the static run runs (null:
// kavel's own).
struct Flow {
    std::string Name;
    const char *Vehicle;
    char Choice;
    ReportAnswers Answers;
    std::string Log;
    bool FailuresCount;
    Lines Endings;
    int (*Section5)();
};

// One run of the flow from the program's start to its end, with the calls
// recorded, or with the `failing` call of a recording failing.
Outcome RunFlow(const Flow &flow, const SimCall *failing) {
    ResetEngineGlobals();
    SimLibrary library;  // a fresh simulator behind kavel's own device loading
    KavelRun run;
    SimLibrary::AddDevice(run.home);
    std::string error;
    EXPECT_TRUE(LoadSimVehicle(flow.Vehicle, &error)) << error;
    if (failing)
        EXPECT_TRUE(SimInjectErrorAt(failing->Entry, failing->IoctlId, FAULT, failing->Ordinal));
    else
        SimStartRecording();
    if (flow.Section5) gStaticSections[0] = flow.Section5;
    Operator op(flow.Choice, flow.Answers);
    run.console.Respond([&op](const std::string &shown, std::string *line) { return op.Answer(shown, line); });
    run.clock.LimitUs(run.clock.NowUs() + RUN_LIMIT_US);
    Outcome out;
    try {
        out.ExitCode = run.Run();
    } catch (const VirtualClock::LimitPassed &) {
        out.LimitPassed = true;
    }
    run.clock.LimitUs(0);
    gStaticSections[0] = TestSection5;
    out.Unexpected = op.Unexpected();
    out.Screen = run.console.Screen();
    out.Files = run.Files();
    out.Log = run.File(flow.Log);
    out.Calls = SimRecordedCalls();
    return out;
}

// The end of a long text, for a failure's message.
std::string Tail(const std::string &text, size_t lines = 40) {
    size_t at = text.size();
    for (size_t n = 0; n <= lines && at != std::string::npos && at > 0; n++) at = text.rfind('\n', at - 1);
    return at == std::string::npos || at == 0 ? text : "...\n" + text.substr(at + 1);
}

std::vector<std::string> SplitLines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.size() > 10 && line[0] == '+' && line.compare(7, 3, "ms ") == 0) line = line.substr(10);
        lines.push_back(line);
    }
    return lines;
}

// The J2534 FAILURE line of the failed call in `text`: "J2534 FAILURE:  ",
// a message that names the entry point, " returned 7", and the device's
// description of exactly this fault.
bool ToldAsJ2534Failure(const std::string &text, const SimCall &c) {
    const std::string name = kSimEntryNames[c.Entry];
    const std::string tail = " returned " + std::to_string(FAULT) + "  PassThruGetLastError=simulated fault: " + name +
                             " made to return " + std::to_string(FAULT) + "\n";
    for (size_t at = text.find(tail); at != std::string::npos; at = text.find(tail, at + 1)) {
        const size_t start = text.rfind("J2534 FAILURE:  ", at);
        if (start != std::string::npos && text.substr(start, at - start).find(name) != std::string::npos) return true;
    }
    return false;
}

// A complete log: it holds one of the flow's endings, after which come at
// most what kavel adds to a failure (the name of a J2534 status, the account
// of what a failed determination tried) and the J2534 FAILURE lines of the
// closing disconnect.
bool Complete(const Flow &flow, const std::string &text) {
    const Lines lines = SplitLines(text);
    for (size_t i = lines.size(); i-- > 0;) {
        const std::string &l = lines[i];
        if (std::find(flow.Endings.begin(), flow.Endings.end(), l) != flow.Endings.end()) return true;
        if (!l.empty() && l.rfind("J2534 FAILURE:  ", 0) != 0 && l.rfind("INFORMATION: ", 0) != 0) return false;
    }
    return false;
}

// The flows: the vehicle report of every sample vehicle, and a static run.
std::vector<Flow> AllFlows() {
    std::vector<Flow> flows;
    for (const SampleReport &s : kSampleReports) {
        std::string name;
        const char *base = strrchr(s.file, '/');
        for (const char *p = base ? base + 1 : s.file; *p && *p != '.'; p++)
            if (isalnum(static_cast<unsigned char>(*p))) name += *p;
        flows.push_back({"Report" + name, s.file, '3', s.answers, "Vehicle Report.log", false,
                         {"**** END OF VECHICLE REPORT ****", "FAILURE: Protocol determination unsuccessful."},
                         nullptr});
    }
    const Lines staticEnd = {"RESULTS: **** Failures detected, view 2022-Ford-F-150-1.log file ****"};
    flows.push_back({"StaticCompliantcar", "compliant-car.json", '1', {.year = 2022, .ecus = 2}, "2022-Ford-F-150-1.log",
                     true, staticEnd, nullptr});
    flows.push_back({"StaticStandInCompliantcar", "compliant-car.json", '1', {.year = 2022, .ecus = 2},
                     "2022-Ford-F-150-1.log", true, staticEnd, DeterminingTwice});
    return flows;
}
const std::vector<Flow> kFlows = AllFlows();

// The sweep of one flow, one part of its calls per test.
struct SweepPart {
    const Flow *Of;
    int Shard;
};
void PrintTo(const SweepPart &p, std::ostream *os) { *os << p.Of->Name << ", part " << p.Shard + 1; }

class FaultSweepTest : public ::testing::TestWithParam<SweepPart> {};

TEST_P(FaultSweepTest, EveryCallFailsInTurn) {
    const Flow &flow = *GetParam().Of;
    const Outcome clean = RunFlow(flow, nullptr);
    const std::vector<SimCall> &calls = clean.Calls;
    ASSERT_FALSE(clean.LimitPassed);
    ASSERT_EQ(clean.Unexpected, "");
    ASSERT_TRUE(Complete(flow, clean.Log)) << Tail(clean.Log);
    ASSERT_EQ(clean.Log.find("J2534 FAILURE:  "), std::string::npos);
    ASSERT_GE(calls.size(), 2u);  // the device's open and more

    for (size_t i = static_cast<size_t>(GetParam().Shard); i < calls.size(); i += SHARDS) {
        const SimCall &c = calls[i];
        SCOPED_TRACE(Describe(c) + ", call " + std::to_string(i + 1) + " of " + std::to_string(calls.size()));
        const DesignRow *design = DesignFor(calls, i);
        const Told how = design ? design->How : TOLD_IN_LOG;
        const Outcome out = RunFlow(flow, &c);
        const bool fails = design ? design->Fails : true;
        const int exitCode = design && design->ExitCode >= 0 ? design->ExitCode
                             : flow.FailuresCount && fails ? FAIL
                                                           : clean.ExitCode;

        ASSERT_FALSE(out.LimitPassed) << "no end in sight\n" << Tail(out.Screen);
        EXPECT_EQ(out.Unexpected, "");
        EXPECT_EQ(out.ExitCode, exitCode) << Tail(out.Screen);
        switch (how) {
        case TOLD_IN_LOG:
            EXPECT_TRUE(ToldAsJ2534Failure(out.Log, c)) << Tail(out.Log);
            break;
        case TOLD_ON_SCREEN:
            EXPECT_TRUE(ToldAsJ2534Failure(out.Screen, c)) << Tail(out.Screen);
            break;
        case SHOWS_INSTEAD:
            EXPECT_NE(out.Log.find(design->Shows), std::string::npos) << design->Why << "\n" << Tail(out.Log);
            EXPECT_FALSE(ToldAsJ2534Failure(out.Log, c)) << design->Why;
            break;
        case NOT_TOLD:
            EXPECT_FALSE(ToldAsJ2534Failure(out.Log, c)) << design->Why;
            break;
        }
        // The log is complete, and nothing else is left (the temporary log went).
        if (how == TOLD_ON_SCREEN) {
            EXPECT_EQ(out.Files, Lines{});
        } else {
            EXPECT_TRUE(Complete(flow, out.Log)) << Tail(out.Log);
            EXPECT_EQ(out.Files, WithResults({flow.Log}));
        }
    }
}

std::vector<SweepPart> AllParts() {
    std::vector<SweepPart> parts;
    for (const Flow &f : kFlows)
        for (int shard = 0; shard < SHARDS; shard++) parts.push_back({&f, shard});
    return parts;
}

INSTANTIATE_TEST_SUITE_P(Flows, FaultSweepTest, ::testing::ValuesIn(AllParts()),
                         [](const ::testing::TestParamInfo<SweepPart> &info) {
                             return info.param.Of->Name + "_" + std::to_string(info.param.Shard + 1) + "of" +
                                    std::to_string(SHARDS);
                         });

}  // namespace
