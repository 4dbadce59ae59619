// fault_life.h - the fault of sections 6 to 9 played on the simulated vehicle, and what the run's log shows of it
//
// The operator turns the key and starts the engine as the prompts say
// (OperateKeyAndEngine). The fault's life is played by vehicle files: once
// the operator has done what a prompt asks (induced the fault, driven a
// cycle with it, repaired it, driven the cycles that heal it), the ECM
// reports the codes this gives (FaultLife).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/scripted_console.h"

using Lines = std::vector<std::string>;

// What the ECM reports of its fault, and how its counters stand.
struct Codes {
    bool pending, stored, permanent, mil;
    bool grown = false;        // the activity counters have grown since Test 5.17
    bool stuckRecent = false;  // INF $16's recent counters survive a code clear
};
inline constexpr Codes kHealthy = {false, false, false, false};
inline constexpr Codes kPending = {true, false, false, false};
inline constexpr Codes kConfirmed = {true, true, true, true};        // the MIL on, the permanent code set
inline constexpr Codes kRepairedOnce = {false, true, true, true};    // one good drive cycle after the repair
inline constexpr Codes kMilOff = {false, true, false, false};        // enough good cycles: MIL and permanent gone
inline constexpr Codes kHealed = {false, false, false, false, true};  // the permanent-code drive cycle erased the rest

// One change of the vehicle. Columns: the prompt whose action makes it; the
// ECM's codes from then on.
struct Change {
    const char *prompt;
    Codes codes;
};
// A fault's life when everything goes as it should. All changes whose
// prompt matches are made, in this order: a case's own changes come after
// and win.
inline constexpr Change kFaultLife[] = {
    {"induce a failure", kPending},                         // Tests 6.1 and 9.8
    {"a confirmed DTC and illuminate the MIL", kConfirmed},  // Tests 7.1 and 9.8
    {"(this completes one driving cycle)", kRepairedOnce},  // Test 8.1
    {"Is MIL OFF?", kMilOff},                                // Test 9.1
    {"Stop the vehicle", kHealed},                           // Test 9.19
};

// The operator at the prompts of `console`: the key off and on, the engine
// started, as each prompt says.
void OperateKeyAndEngine(ScriptedConsole &console);

// The fault of one vehicle (a file of sim/vehicles) in its first ECU, with
// the DTC `dtc` ("P0118").
class FaultLife {
  public:
    FaultLife(const std::string &vehicle, const std::string &dtc);
    // kFaultLife and `changes` at the prompts of `console`.
    void Play(ScriptedConsole &console, const std::vector<Change> &changes = {});
    // The ECM with `codes` (a freeze frame with its stored code), the key and
    // the engine as they are.
    void Become(const Codes &codes);

  private:
    nlohmann::json base_;
    std::string dtc_;
};

// The log lines of Test S.N ("6.3"): from its header to the next header.
Lines TestLines(const Lines &lines, const std::string &number);
// The run's outline: every header and verdict, the first line of every
// prompt, every FAILURE and WARNING.
Lines Outline(const Lines &lines);
// The continue question of a failed step, answered.
std::string ContinueAnswered(const std::string &answer);

// The outline of sections 6 to 9 on the compliant car, piece by piece.
extern const Lines kOutline6, kOutline6_6, kOutline7, kOutline8;
// Test 9.1 with `milQuestions` MIL questions (the drive cycle before each),
// then Tests 9.2 to 9.6.
Lines Outline9(int milQuestions);
extern const Lines kOutline9_7Chosen, kOutlinePermanentDrive, kOutline9_23;
