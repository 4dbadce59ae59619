// freeze_frame.h - service $02: the freeze frame's DTC, its support chain, its PIDs and the group requests
//
// An ECU stores a freeze frame (frame $00, the only one kavel asks for) when
// a DTC is confirmed, on some vehicles already when it becomes pending; PID
// $02 of the frame names that DTC. The checks below hold the frames to what
// the test step expects (the expectation flags of dtc.h), to the DTCs the
// vehicle reported (gstDTCList) and to the PIDs the regulations require.
#pragma once

#include <array>
#include <cstdint>

#include "obd/store.h"

// One value per ECU slot: the DTC of the ECU's frame (first byte x 256 +
// second), 0 when the ECU reported no frame. Built by VerifyFreezeFrameDTC.
using FreezeFrameDtcTable = std::array<uint16_t, MAX_ECU_SLOTS>;

extern FreezeFrameDtcTable gPendingFreezeFrameDTCs;  // the frames of section 6 (the pending fault), compared in
                                                     // section 7; written by VerifyFreezeFrameData

// The freeze-frame step of sections 5 to 9. PASS or FAIL.
int VerifyFreezeFrameData();

// The parts of VerifyFreezeFrameData; each returns PASS or FAIL.
//
// Asks every ECU for PID $02 and fills `table`; *answered counts the ECUs that
// answered, *frames those that reported a frame (a frame number or DTC not
// zero), *pendingFrame is set when a frame was stored on the pending fault.
int VerifyFreezeFrameDTC(FreezeFrameDtcTable &table, int *answered, int *frames, int *pendingFrame);
// Follows the chain of support PIDs, checks that a frame's ECU announces
// something and that nobody answers the first unannounced support PID.
int VerifyFreezeFrameSupport(const FreezeFrameDtcTable &table, int frames);
// Asks each ECU for every PID it announces and checks the required set.
int VerifyFreezeFramePIDs(const FreezeFrameDtcTable &table, int answered, int frames);
// Each frame's DTC must be among the stored or pending DTCs kept in gstDTCList.
int VerifyFreezeFrameDTCInList(const FreezeFrameDtcTable &table);
// ISO 15765: the support PIDs asked three at a time must give the bitmaps of
// the single requests; on a mismatch the single-request bitmaps are put back.
int VerifyFreezeFrameGroupSupport(const FreezeFrameDtcTable &table);
// ISO 15765: a frame's first three PIDs asked in one request must give the
// bytes of the single requests.
int VerifyFreezeFrameGroupData(const FreezeFrameDtcTable &table);
