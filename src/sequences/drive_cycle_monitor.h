// drive_cycle_monitor.h - the drive-cycle monitor of Tests 9.19 and 10.12: the general denominator watched over a drive
//
// While the operator drives, a full-screen status shows the criteria of the
// in-use performance ratio's general denominator, timed from the vehicle's
// run time: 30 s of continuous idle, 300 s at speed, 600 s since engine start
// (and 10 s of fueled engine operation on a plug-in hybrid), and every ECU's
// OBD condition counter (OBDCOND) and ignition counter beside their
// baseline. The monitor judges each ECU's OBDCOND: it must increment within
// 20 s either side of the moment the last of the three criteria was met. In
// section 9 (Test 9.19) the permanent DTC must stay while the vehicle drives,
// and an ECU that has not incremented is no failure.
#pragma once

#include <cstdint>

// The criteria, seconds.
constexpr int IDLE_CRITERION_S = 30;
constexpr int SPEED_CRITERION_S = 300;
constexpr int RUN_CRITERION_S = 600;
constexpr int FUELED_CRITERION_S = 10;    // plug-in hybrids
constexpr int OBDCOND_WINDOW_S = 20;      // either side of the completion time
constexpr uint32_t MONITOR_PASS_MS = 1000;  // passes of requests start at least this far apart

// The screen row below the monitor, where the lines after it are printed.
constexpr int MONITOR_END_ROW = 33;

// Runs the monitor until the criteria are met and every ECU's OBDCOND was
// judged, the permanent DTC is gone (section 9), a pre-check fails, or the
// operator presses ESC. `idleStartTick` is the millisecond tick when the
// operator was told to start the engine (Test 10.10) or to idle (Test 9.16);
// without PID $1F the run time is counted from it. The caller has stopped
// the periodic messages, waited the inter-request delay and switched the
// screen echo off, and undoes both afterwards; the monitor's requests leave
// the periodic messages alone and its lines go to the log file only. PASS
// or FAIL; the cursor is left on MONITOR_END_ROW once the screen was drawn.
int DriveCycleMonitor(uint32_t idleStartTick);

// Around a monitor whose requests leave the periodic messages alone (this one
// and the I/M readiness monitor of Test 11.2): before it the periodic
// messages stopped and the inter-request delay waited (`report` as
// StopTesterPresent's: with 1 a failed stop is logged and FAIL returned);
// after it they are started again, a FAILURE when they cannot be.
int PausePeriodicMessages(int report);
void ResumePeriodicMessages();

// What the callers do around the monitor: before it, the periodic messages
// stopped, the inter-request delay waited and the screen echo switched off;
// after it, the echo on and the periodic messages started again (a FAILURE
// when they cannot be). `report` as StopTesterPresent's: with 1 a failed stop
// is logged and FAIL returned.
int BeginDriveCycleMonitor(int report);
void EndDriveCycleMonitor();
