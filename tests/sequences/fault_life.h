// fault_life.h - the operator of sections 6 to 11 on the simulated vehicle's life, and what the run's log shows
//
// At each of the fault sections' instructions the operator does what it
// says, in kavel-sim's words ("key off; fault induce ect-open", "engine
// start; wait 60", "drive carb"), and the simulated vehicle's life does the
// rest: the fault it induces is found by its monitor, pending, confirmed
// with the MIL on, and healed over good drive cycles after the repair, and
// the counters grow as the vehicle runs and drives. "wait N" lets N seconds
// pass on the clock (in-process the virtual clock).
#pragma once

#include <string>
#include <vector>

#include "tests/support/scripted_console.h"

using Lines = std::vector<std::string>;

// What the operator does at an instruction. Columns: a piece of the
// instruction's text; the actions (FAULT stands for the fault's name).
struct OperatorAction {
    const char *prompt;
    const char *words;
};
// The operator of sections 5 to 9, when everything goes as it should: at
// each prompt the first row whose text it shows (before them the rows a
// test gives of its own).
extern const std::vector<OperatorAction> kFaultOperator;

// Does `words` ("key off; wait 30; engine start") on the simulated vehicle,
// with FAULT replaced by `fault`; a refused action fails the test.
void DoOnVehicle(const std::string &words, const std::string &fault);

// The operator at the prompts of `console`: `own` first, then
// kFaultOperator, on the fault `fault`. A wait for a pending code that
// takes 20 minutes is given up with a key, so that a vehicle that never sets
// its code cannot hold a test.
void OperateFault(ScriptedConsole &console, const std::vector<OperatorAction> &own = {},
                  const std::string &fault = "ect-open");

// The operator of the dynamic sections 10 and 11, when everything goes as it
// should: the key and the engine as the instructions say, the car stopped
// after the CARB drive of Test 10.12 and switched off for Test 11.3.
extern const std::vector<OperatorAction> kDynamicOperator;
// The text of Test 11.2's readiness monitor screen, and the drive the
// operator takes once it is up (long enough for every monitor).
extern const char *const IM_MONITOR_SCREEN;
extern const char *const IM_MONITOR_DRIVE;

// The operator of the dynamic tests at the prompts and screens of
// `console`: `own` first, then kDynamicOperator (as OperateFault does, so
// that the CARB drive starts once the drive-cycle monitor's screen is up),
// and IM_MONITOR_DRIVE once the readiness monitor's screen is.
void OperateDynamic(ScriptedConsole &console, const std::vector<OperatorAction> &own = {});

// The dynamic run's questions for the compliant car: menu 2, model year
// 2022, two ECUs (both reprogrammable), spark ignition, conventional, US
// OBD-II, light duty, tester present on.
extern const Lines kDynamicQuestions;
// The operator's answers at section 10's prompts: Test 10.1 (key on), the
// pending-DTC note of Test 10.8, Test 10.10 (key off, start the engine),
// after the drive (stop the vehicle).
extern const Lines kSection10Answers;
// The outline (as Outline) of a run's section 11: from Test 11.1's header to
// the dynamic run's verdict.
Lines Section11Outline(const Lines &lines);
// The outline of a section 11 in which every step passes (Test 11.1 finds
// the drive cycle complete), from the header of Test `from` ("11.3") to
// the verdict of Test `to`.
Lines PassedOutline11(const std::string &from, const std::string &to);

// The compliant car (sim/vehicles/compliant-car.json), as it is or with a
// fault of its own.
enum CarVariant {
    CAR_COMPLIANT = 0,
    CAR_LINGERING_PENDING = 1,  // the pending code outlives the repair by three good cycles
    CAR_EARLY_ERASE = 2,        // the permanent code goes as soon as the monitor passes after a clear
    CAR_STUCK_COUNTERS = 3,     // INF $16, $17 and $19 never change (recent run times stay at 5 s)
    CAR_LATE_EVAP = 4,          // the EVAP monitor has not run since the last clear and needs 700 s of
                                // running with 400 s at speed: the CARB drive does not run it, the
                                // highway drive does
    CAR_EVAP_NEVER = 5,         // the EVAP monitor never runs
    CAR_AIR_COUNTERS = 6,       // the ECM reports secondary-air counters (5, 10) without the AIR monitor
};
std::string CarJson(CarVariant variant);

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
