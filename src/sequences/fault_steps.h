// fault_steps.h - what the fault sections 6 to 9 share: the wait for a pending DTC, failures the operator rules on
//
// Sections 6 to 9 take the vehicle through one fault, induced by the operator
// in section 6, confirmed in 7, repaired in 8 and healed over the drive cycles
// of 9. They tell the DTC verifiers what to find through the expectation
// flags of verify/dtc/dtc.h; the small actions here set those flags and do
// what several of their steps do alike.
#pragma once

#include <cstdint>

#include "obd/link.h"
#include "sequences/step.h"
#include "verify/dtc/freeze_frame.h"

constexpr uint32_t PENDING_POLL_MS = 500;  // between two polls for a pending DTC
// How long an unattended run (operator.h) waits for a pending DTC: nobody
// can press the key that ends the wait.
constexpr uint32_t PENDING_WAIT_UNATTENDED_MS = 600000;

// Waits for a pending DTC after the operator induced the fault: "Waiting for
// pending DTC...(press any key to stop test)" on the screen, then a poll of
// service $07 every PENDING_POLL_MS (the keyboard tested before each poll)
// until an ECU reports a code. Test 7.3's wait ("Checking for a pending
// DTC...") polls first and tests the keyboard after each pause. A key ends the
// wait with the FAILURE "User abort", and so does an operator whose input has
// ended (no key can come); an unattended run gives up after
// PENDING_WAIT_UNATTENDED_MS with a FAILURE that says so. Both end with the
// bell on the screen and an empty keyboard. PASS, or FAIL when the wait was
// stopped.
int WaitForPendingDTC();
int CheckForPendingDTC();

// An operation's failure that the operator rules on at once: FAILURE `text`
// with the continue question. No ends the section (END_SECTION); any other
// answer clears the step's failure flag and the step goes on, failed (FAIL).
// PASS when `result` is PASS and the step has logged no FAILURE.
int FailureToRuleOn(int result, const char *text);

// The compliance types whose fault may need three driving cycles to light the
// MIL (European, Indian and Brazilian OBD): they have Test 6.6 and the extra
// cycle of Test 9.8.
bool ThreeCycleFault();

// The fault the operator induces in Tests 6.1 and 9.8.
extern const char *const INDUCE_FAULT_INSTRUCTION;

// The note, in capitals, that ends most instructions to start the engine in
// sections 6 to 9 (a literal, joined to the instruction's own text; the
// instructions whose note begins "Note:" write theirs out).
#define STOP_START_NOTE                                                              \
    "NOTE: Some powertrain control systems have engine controls that can start and\n" \
    "stop the engine without regard to ignition position.\n"

// The expectation flags as the steps set them.
void ExpectPendingDTC();          // gPendingDTCExpected := 1
void ExpectNoPendingDTC();        // gPendingDTCExpected := 0
void ExpectConfirmedDTC();        // gConfirmedDTCExpected := 1
void ExpectPermanentDTC();        // gPermanentDTCExpected := 1
void ExpectNoPermanentDTC();      // gPermanentDTCExpected := 0

// After columns that set one expectation flag.
extern const StepAction kThenExpectPermanentDTC[];
extern const StepAction kThenExpectNoPermanentDTC[];

// Rows that several fault sections have: the protocol found again after the
// operator's drive cycles, and the freeze frames with the link check after
// them (`after` as the row's After column).
constexpr TestStep DetermineWithEngineRunning(int number, const StepAction *after = nullptr) {
    return {.Number = number, .Title = "(Determine Protocol, Engine Running)", .StateCheck = VerifyVehicleState,
            .Actions = {Determine()}, .After = after};
}
constexpr TestStep VerifyFreezeFrames(int number, const StepAction *after = nullptr) {
    return {.Number = number, .Title = "(Verify Freeze Frame Data (Service $02), Engine Running)",
            .StateCheck = VerifyVehicleState,
            .Actions = {Operation(VerifyFreezeFrameData), Operation(VerifyLinkActive)}, .After = after};
}

// "\a\n" on the screen, then the keyboard emptied: the operator's attention
// is wanted back.
void RingBell();
