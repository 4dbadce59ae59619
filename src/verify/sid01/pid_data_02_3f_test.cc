/*
 * Runs handlers of service $01 PIDs $02 to $3F on hand-made answers and compares what they log
 * with the expected text, line by line. A case is an answer plus a Context; Show copies the
 * context into the globals the handlers read, looks the handler up by the answer's first byte,
 * calls it and returns the logged lines. One table pins the value lines, a second the findings on
 * both sides of their limits, and smaller tests cover contradictory announcements, short answers,
 * handler lookup and two helpers. Because state is global, it must be set before each call, and
 * the fixture resets part of it afterwards.
 */
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "log/user_input.h"
#include "log/log.h"
#include "obd/store.h"
#include "tests/support/engine_fixture.h"
#include "verify/sid01/pid_handlers.h"
#include "verify/sid01/support.h"

namespace {

using Lines = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

// The check context of one case: engine off, conventional spark engine,
// normal mode, O2 sensor layout 1, unless a builder says otherwise.
struct Context {
    // hybrid and diesel are independent of each other, so a row can describe any of the four pairs
    // of powertrain and ignition. cleared stands for a code clear the ECU has confirmed, which
    // Show turns into a stored service $04 answer; logOnly is the one flag that reaches the
    // handler as an argument and not through a global.
    bool running = false, afterDrive = false, hybrid = false, diesel = false, cleared = false, logOnly = false;
    int layout = O2_LAYOUT_ONE_BYTE;
    // The builders are const and hand back a changed copy, so a chain such as
    // Off.Running().Hybrid() leaves Off as it was for the next row.
    Context Running() const { return With(&Context::running); }
    // Turns running on as well: the rows after the drive describe an engine that is still on, so
    // rules gated on a running engine take part in them too.
    Context AfterDrive() const { return With(&Context::running).With(&Context::afterDrive); }
    Context Hybrid() const { return With(&Context::hybrid); }
    Context Diesel() const { return With(&Context::diesel); }
    Context Cleared() const { return With(&Context::cleared); }
    Context LogOnly() const { return With(&Context::logOnly); }
    // Takes a value and not a flag, so it cannot go through With. The copy keeps the flags set
    // earlier in the chain, as in Off.AfterDrive().Layout(O2_LAYOUT_TWO_BYTES).
    Context Layout(int l) const {
        Context c = *this;
        c.layout = l;
        return c;
    }
    // The argument is a pointer to one of the bool members, which lets one function serve all the
    // flag builders. It can only turn a flag on, so the order of the calls in a chain makes no
    // difference.
    Context With(bool Context::*flag) const {
        Context c = *this;
        c.*flag = true;
        return c;
    }
};
// A const object may be declared without an initializer here only because every member of Context
// has a default value. A new member without one would stop this line from compiling.
const Context Off;

// Plays a car with a single ECU in slot 0. A test first calls Announce if support matters, then
// Show or Findings with one answer; Show rewrites the context globals on each call, while the
// support list and the scaling bytes stay until someone writes them again.
class PidData02To3FTest : public EngineTest {
  protected:
    PidData02To3FTest() {
        // The four header bytes end in $07 $E8, which is where the "ECU 7E8" of the expected lines
        // comes from. Changing them means changing the prefixes I, F and W as well.
        const uint8_t header[4] = {0x00, 0x00, 0x07, 0xE8};
        std::copy(header, header + 4, gstResponse[0].Header);
        gEcuCount = 1;
    }
    // Puts back the globals that outlive a test object: two that Show sets and the two scaling
    // tables the value test fills. Otherwise a later test in the same process would start with
    // this one's layout or scaling.
    ~PidData02To3FTest() override {
        gAfterDriveCycle = 0;
        gO2SensorLayout = O2_LAYOUT_UNKNOWN;
        memset(gPid4FScaling, 0, sizeof gPid4FScaling);
        memset(gPid50Scaling, 0, sizeof gPid50Scaling);
    }

    // ECU 7E8 announces `pids` (and nothing else).
    void Announce(const std::vector<uint8_t> &pids) {
        // PIDs are grouped in ranges of 32 that start at 1, hence the pid - 1 throughout. PID $4F
        // is 79: 78 / 32 gives entry 2 with Id $40, 78 % 32 / 8 gives bitmap byte 1, and 78 % 8 =
        // 6 gives the bit $80 >> 6 = $02. PID 0 is not a valid argument, as its shift count would
        // be negative.
        SupportList &list = gstResponse[0].PidSupport;
        // Starts from an empty list, so that a row which announces nothing does not inherit the
        // PIDs of the row before it.
        list = SupportList{};
        for (uint8_t pid : pids) {
            SupportEntry &e = list.Entries[(pid - 1) / 32];
            e.Id = static_cast<uint8_t>((pid - 1) / 32 * 32);
            // The highest bit of a bitmap byte stands for its lowest PID. The bit is or-ed in
            // because several PIDs can share a byte.
            e.Bitmap[(pid - 1) % 32 / 8] |= static_cast<uint8_t>(0x80u >> ((pid - 1) % 8));
            // Keeps the highest range seen, so the PIDs may come in any order. For PID $4F alone
            // the count is 3, and entries 0 and 1 stay zeroed.
            list.RangeCount = std::max<uint8_t>(list.RangeCount, static_cast<uint8_t>((pid - 1) / 32 + 1));
        }
    }

    // The lines ECU 7E8's answer `answer` (PID byte first) gives in context `c`.
    Lines Show(const Bytes &answer, const Context &c) {
        // Every context global is written on each call, including the false ones, so a row never
        // sees what an earlier row switched on.
        gEngineRunning = c.running;
        gAfterDriveCycle = c.afterDrive;
        gUserInput.Hybrid = c.hybrid;
        // Hybrid and PowertrainType describe the same fact, as do CompressionIgnition and
        // EngineType below. They are set in pairs so that a handler gets the same answer whichever
        // of the two it reads.
        gUserInput.PowertrainType = c.hybrid ? HEV : CONV;
        gUserInput.CompressionIgnition = c.diesel;
        gUserInput.EngineType = c.diesel ? DIESEL : GASOLINE;
        // A confirmed clear looks like a stored one-byte answer $44, which is service $04 plus
        // $40, the positive response. Without it both size and byte go back to 0.
        gstResponse[0].Sid04Size = c.cleared ? 1 : 0;
        gstResponse[0].Sid04Data[0] = c.cleared ? 0x44 : 0;
        gO2SensorLayout = c.layout;
        // The answer must hold at least its PID byte; at() throws on an empty one instead of
        // reading past the end.
        PidHandler handler = FindPidHandler(answer.at(0));
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this
        // function must return Lines. The test goes on after the failure, so the call below checks
        // the pointer again.
        EXPECT_NE(handler, nullptr);
        // Comes after the setup and right before the handler: the tables call Show many times in
        // one test, and each result must hold the lines of its own call only.
        MarkLog();
        // A copy of exactly the answer's bytes, so that reading past them is caught.
        std::vector<uint8_t> data(answer);
        // The first argument is the ECU's slot, and the size counts the PID byte too: an answer of
        // {0x04} has size 1 and is reported as having 0 data bytes.
        if (handler) handler(0, data.data(), data.size(), c.logOnly);
        return Logged();
    }
    // Only the FAILURE and WARNING lines of Show.
    Lines Findings(const Bytes &answer, const Context &c) { return FailuresAndWarnings(Show(answer, c)); }
};

// These prefixes stand for the severity and the ECU name, including the two spaces after it. The
// indented lines of the bit fields carry no ECU name and are therefore written out in full.
const std::string I = "INFORMATION: ECU 7E8  ";
const std::string F = "FAILURE: ECU 7E8  ";
const std::string W = "WARNING: ECU 7E8  ";

// The value lines of every decode kind. Columns: what the row shows; the
// context; the PIDs the ECU announces besides; the scaling bytes of its PIDs
// $4F and $50; the answer; every line logged.
struct ValueCase {
    // Only labels the row in a failure message; it has no effect on the outcome.
    const char *name;
    Context context;
    std::vector<uint8_t> announced;
    // A row with {} here gets zeros, and a zero byte leaves the standard scaling in force. Nonzero
    // bytes count only if the row also announces the PID they belong to, which the two manifold
    // pressure rows with a byte D of 25 show.
    uint8_t pid4F[4], pid50[4];
    Bytes answer;
    Lines lines;
};

// Whole lines are compared, so rounding and cutting are fixed too. Engine speed $0B43 is 2883
// quarter turns, 720.75, and shows 720. Manifold pressure $65 is 101 kPa, but with byte D = 25 it
// is 101 * 25 * 10 / 255 = 99.02, shown as 99.0. Air flow $015E is 350 hundredths, 3.50 g/s, and
// with a byte A of 10 it becomes 350 * 10 * 10 / 65535 = 0.53.
TEST_F(PidData02To3FTest, EveryDecodeKindAsShown) {
    // Sensor names depend on the announced location PID. PID $16 is the third from $14: with two
    // banks of four it is bank 1 sensor 3, with four banks of two it is bank 2 sensor 1. The words
    // follow the same scaling idea: $4000 with a byte B of 8 is 16384 * 8 / 65535 = 2.000 V, and
    // the signed vapour pressure $FFE8 is -24 quarters, -6.0 Pa.
    const std::vector<ValueCase> cases = {
        {"a word in hexadecimal", Off.AfterDrive(), {}, {}, {}, {0x02, 0x01, 0x33}, {I + "PID $02  DTCFRZF  = $0133"}},
        {"a percentage", Off.Running(), {}, {}, {}, {0x04, 0x33}, {I + "PID $04  LOAD_PCT = 20.0 %"}},
        // The load rule's line is followed by an empty one.
        {"no load at idle", Off.Running(), {}, {}, {}, {0x04, 0x00},
         {I + "PID $04  LOAD_PCT = 0.0 %", F + "LOAD_PCT should be 60 % or less (but not 0) with engine running", ""}},
        {"a temperature", Off, {}, {}, {}, {0x05, 0x14}, {I + "PID $05  ECT      = -20 C"}},
        {"a fuel trim", Off, {}, {}, {}, {0x07, 0x7F}, {I + "PID $07  LONGFT1  = -0.8 %"}},
        {"fuel pressure in steps of 3 kPa", Off.Running(), {}, {}, {}, {0x0A, 0xFF}, {I + "PID $0A  FRP      = 765 kPa"}},
        {"manifold pressure", Off, {}, {}, {}, {0x0B, 0x65}, {I + "PID $0B  MAP      = 101.0 kPa"}},
        {"manifold pressure scaled by PID $4F byte D", Off, {0x4F}, {0, 0, 0, 25}, {}, {0x0B, 0x65},
         {I + "PID $0B  MAP      = 99.0 kPa"}},
        {"PID $4F's scaling without the ECU announcing PID $4F", Off, {}, {0, 0, 0, 25}, {}, {0x0B, 0x65},
         {I + "PID $0B  MAP      = 101.0 kPa"}},
        {"engine speed, quarter revolutions cut", Off.Running(), {}, {}, {}, {0x0C, 0x0B, 0x43},
         {I + "PID $0C  RPM      = 720 rpm"}},
        {"a count", Off, {}, {}, {}, {0x0D, 0x00}, {I + "PID $0D  VSS      = 0 km/h"}},
        {"spark advance", Off, {}, {}, {}, {0x0E, 0x98}, {I + "PID $0E  SPARKADV = 12.0 deg"}},
        {"air flow", Off.Running(), {}, {}, {}, {0x10, 0x01, 0x5E}, {I + "PID $10  MAF      = 3.50 g/s"}},
        {"air flow scaled by PID $50 byte A", Off.Running(), {0x50}, {}, {10}, {0x10, 0x01, 0x5E},
         {I + "PID $10  MAF      = 0.53 g/s"}},
        {"a status byte", Off, {}, {}, {}, {0x12, 0x04}, {I + "PID $12  AIR_STAT = $04"}},
        {"PTO status", Off, {}, {}, {}, {0x1E, 0x01}, {I + "PID $1E  PTO_STAT = $01"}},
        {"seconds with hours, minutes and seconds", Off.Running(), {}, {}, {}, {0x1F, 0x0E, 0x11},
         {I + "PID $1F  RUNTM    = 3601 sec (1 hrs, 0 mins, 1 secs)"}},
        {"the longest run time", Off.Running(), {}, {}, {}, {0x1F, 0xFF, 0xFF},
         {I + "PID $1F  RUNTM    = 65535 sec (18 hrs, 12 mins, 15 secs)"}},
        {"a distance", Off.Running(), {}, {}, {}, {0x21, 0x01, 0x00}, {I + "PID $21  MIL_DIST = 256 km"}},
        {"fuel pressure relative to the manifold", Off.Running(), {}, {}, {}, {0x22, 0x00, 0x3C},
         {I + "PID $22  FRP (relative to manifold) = 4.7 kPa"}},
        {"rail pressure beyond 16 bits", Off.Running(), {}, {}, {}, {0x23, 0xFF, 0xFF},
         {I + "PID $23  FRP      = 655350 kPa"}},
        {"EGR error", Off, {}, {}, {}, {0x2D, 0x00}, {I + "PID $2D  EGR_ERR  = -100.0 %"}},
        {"fuel level, without a unit", Off, {}, {}, {}, {0x2F, 0xA0}, {I + "PID $2F  FLI      = 62.7"}},
        {"a signed vapour pressure", Off, {}, {}, {}, {0x32, 0xFF, 0xE8}, {I + "PID $32  EVAP_VP  = -6.0 Pa"}},
        {"the lowest vapour pressure", Off, {}, {}, {}, {0x32, 0x80, 0x00}, {I + "PID $32  EVAP_VP  = -8192.0 Pa"}},
        {"barometric pressure", Off, {}, {}, {}, {0x33, 0x65}, {I + "PID $33  BARO     = 101 kPa"}},
        // Bit fields.
        {"the fuel system of each bank", Off.Running(), {}, {}, {}, {0x03, 0x02, 0x81},
         {I + "PID $03  FUELSYSA = $02", "INFORMATION:                   OL          = NO",
          "INFORMATION:                   CL          = YES", "INFORMATION:                   OL-Drive    = NO",
          "INFORMATION:                   OL-Fault    = NO", "INFORMATION:                   CL-Fault    = NO",
          "INFORMATION:                   OL_B2       = NO", "INFORMATION:                   OL-Drive_B2 = NO",
          "INFORMATION:                   OL-Fault_B2 = NO", I + "PID $03  FUELSYSB = $81",
          "INFORMATION:                   OL          = YES", "INFORMATION:                   CL          = NO",
          "INFORMATION:                   OL-Drive    = NO", "INFORMATION:                   OL-Fault    = NO",
          "INFORMATION:                   CL-Fault    = NO", "INFORMATION:                   OL_B2       = NO",
          "INFORMATION:                   OL-Drive_B2 = NO", "INFORMATION:                   OL-Fault_B2 = YES"}},
        {"the O2 sensors of two banks of four", Off, {0x13}, {}, {}, {0x13, 0x33},
         {I + "PID $13  2SLOC    = $33 (4 O2 Sensors)"}},
        {"the O2 sensors of four banks of two", Off, {0x1D}, {}, {}, {0x1D, 0xFF},
         {I + "PID $1D  2SLOC    = $FF (8 O2 Sensors)"}},
        // The O2 sensor layouts: the second byte shows banks 3 and 4 only in layout 2.
        {"layout 1 shows one bank of PID $06", Off, {}, {}, {}, {0x06, 0x80, 0x7F}, {I + "PID $06  SHRTFT1  = 0.0 %"}},
        {"layout 2 shows two", Off.Layout(O2_LAYOUT_TWO_BYTES), {}, {}, {}, {0x06, 0x80, 0x7F},
         {I + "PID $06  SHRTFT1  = 0.0 %", I + "PID $06  SHRTFT3  = -0.8 %"}},
        {"layout 2, PID $09", Off.Layout(O2_LAYOUT_TWO_BYTES), {}, {}, {}, {0x09, 0xC0, 0x40},
         {I + "PID $09  LONGFT2  = 50.0 %", I + "PID $09  LONGFT4  = -50.0 %"}},
        {"an undetermined layout shows one", Off.Layout(O2_LAYOUT_UNDETERMINED), {}, {}, {}, {0x08, 0x80, 0x7F},
         {I + "PID $08  SHRTFT2  = 0.0 %"}},
        // Sensor numbers: PID $13's two banks of four, PID $1D's four banks of two.
        {"PID $16 beside PID $13", Off, {0x13}, {}, {}, {0x16, 0x5A, 0x80},
         {I + "PID $16  O2S13    = 0.450 V", I + "PID $16  SHRTFT13 = 0.0 %"}},
        {"PID $17 beside PID $13", Off, {0x13}, {}, {}, {0x17, 0x00, 0xFF},
         {I + "PID $17  O2S14    = 0.000 V", I + "PID $17  SHRTFT14 = 99.2 %"}},
        {"PID $16 beside PID $1D", Off, {0x1D}, {}, {}, {0x16, 0x5A, 0x80},
         {I + "PID $16  O2S21    = 0.450 V", I + "PID $16  SHRTFT21 = 0.0 %"}},
        {"PID $1B beside PID $1D", Off, {0x1D}, {}, {}, {0x1B, 0xFF, 0x00},
         {I + "PID $1B  O2S42    = 1.275 V", I + "PID $1B  SHRTFT42 = -100.0 %"}},
        {"a wide-range sensor's voltage", Off, {0x13}, {}, {}, {0x24, 0x80, 0x00, 0x40, 0x00},
         {I + "PID $24  EQ_RAT11 = 0.999 %", I + "PID $24  O2S11    = 1.999 V"}},
        {"scaled by PID $4F bytes A and B", Off, {0x13, 0x4F}, {2, 8, 0, 0}, {}, {0x2B, 0x80, 0x00, 0x40, 0x00},
         {I + "PID $2B  EQ_RAT24 = 1.000 %", I + "PID $2B  O2S24    = 2.000 V"}},
        {"a wide-range sensor's current", Off, {0x1D}, {}, {}, {0x36, 0x80, 0x00, 0x80, 0x80},
         {I + "PID $36  EQ_RAT21 = 0.999 %", I + "PID $36  O2S21    = 0.50 mA"}},
        {"a negative current, scaled by PID $4F byte C", Off, {0x1D, 0x4F}, {0, 0, 4, 0}, {},
         {0x3B, 0x00, 0x00, 0x00, 0x00}, {I + "PID $3B  EQ_RAT42 = 0.000 %", I + "PID $3B  O2S42    = -4.00 mA"}},
        {"catalyst temperature bank 1 sensor 1", Off, {}, {}, {}, {0x3C, 0x11, 0x94}, {I + "PID $3C  CATEMP11 = 410.0 C"}},
        {"bank 2 sensor 1", Off, {}, {}, {}, {0x3D, 0x01, 0x90}, {I + "PID $3D  CATEMP21 = 0.0 C"}},
        {"bank 1 sensor 2", Off, {}, {}, {}, {0x3E, 0x00, 0x00}, {I + "PID $3E  CATEMP12 = -40.0 C"}},
        {"bank 2 sensor 2", Off, {}, {}, {}, {0x3F, 0xFF, 0xFF}, {I + "PID $3F  CATEMP22 = 6513.5 C"}},
    };
    // The trace adds the row's name to any failure, and since EXPECT does not stop the test, one
    // run reports all the rows that differ.
    for (const ValueCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Called for empty lists as well, because that is what clears the previous row's
        // announcement.
        Announce(c.announced);
        // All four bytes are copied for every row, zeros included, so scaling set by one row
        // cannot reach the next. Index 0 is the slot of the fixture's only ECU.
        std::copy(c.pid4F, c.pid4F + 4, gPid4FScaling[0]);
        std::copy(c.pid50, c.pid50 + 4, gPid50Scaling[0]);
        // Comparing the full list also catches an extra line, a missing one or a changed order,
        // for example the empty line that follows the load finding.
        EXPECT_EQ(Show(c.answer, c.context), c.lines);
    }
}

// The rules at their bounds, under the conditions that gate them. Columns:
// what the row shows; the context; the answer; the FAILURE and WARNING lines.
struct RuleCase {
    // Unlike ValueCase this has no columns for announced PIDs or scaling bytes; it judges limits
    // under conditions, and the value lines are filtered out before the comparison.
    const char *name;
    Context context;
    Bytes answer;
    // An empty list is a claim too: the answer must give neither a failure nor a warning in that
    // context.
    Lines findings;
};

// Limits are tested with neighbouring raw values, the last one allowed and the first one reported.
// Coolant $A0 is 160 - 40 = 120 C and passes, $A1 is 121 and fails; load $99 is 153 * 100 / 255 =
// 60.0 % and passes, $9A is 60.4 % and fails. Engine speed is judged after the quarters are cut:
// $04AF is 299.75 rpm, counts as 299 and fails, while $0003 counts as 0.
TEST_F(PidData02To3FTest, EveryRuleAtItsBounds) {
    // The same answer is repeated under different contexts to pin its gate. One warm-up fails with
    // the engine off but passes while running after a clear, where two fail; after the drive four
    // pass and five fail. Some findings, such as the temperatures, remain when only logging, and a
    // hybrid turns certain failures into warnings.
    const std::vector<RuleCase> cases = {
        // Ranges that apply in every mode.
        {"ECT 120 C", Off, {0x05, 0xA0}, {}},
        {"ECT 121 C", Off, {0x05, 0xA1}, {F + "ECT outside expected range (-20 to 120)"}},
        {"ECT -20 C", Off, {0x05, 0x14}, {}},
        {"ECT -21 C, logging only", Off.LogOnly(), {0x05, 0x13}, {F + "ECT outside expected range (-20 to 120)"}},
        {"IAT -21 C", Off.Running(), {0x0F, 0x13}, {F + "IAT outside expected range (-20 to 120)"}},
        {"IAT 120 C", Off, {0x0F, 0xA0}, {}},
        {"BARO 71 kPa", Off, {0x33, 71}, {}},
        {"BARO 70 kPa", Off.LogOnly(), {0x33, 70}, {F + "BARO outside expected range (71 to 110)"}},
        {"BARO 110 kPa", Off, {0x33, 110}, {}},
        {"BARO 111 kPa", Off.Running(), {0x33, 111}, {F + "BARO outside expected range (71 to 110)"}},
        {"standing still", Off.Running(), {0x0D, 0x00}, {}},
        {"moving at 1 km/h, logging only", Off.LogOnly(), {0x0D, 0x01},
         {F + "VSS > 0 km/h (There should be no vehicle speed when not moving)"}},
        {"fuel level 1.2", Off, {0x2F, 0x03}, {}},
        {"fuel level 0.8", Off.LogOnly(), {0x2F, 0x02}, {W + "FLI outside expected range (1 to 100)"}},
        {"fuel level 100", Off, {0x2F, 0xFF}, {}},
        // Throttle and EGR by engine type, in every mode.
        {"throttle 49.8 %", Off, {0x11, 0x7F}, {}},
        {"throttle 50.2 %", Off.LogOnly(), {0x11, 0x80}, {F + "TP should be 50 % or less when not driving"}},
        {"a diesel's throttle wide open", Off.Diesel(), {0x11, 0xFF}, {}},
        {"EGR 9.8 % with the engine off", Off, {0x2C, 0x19}, {}},
        {"EGR 10.2 % with the engine off", Off.Diesel(), {0x2C, 0x1A}, {F + "EGR_PCT should be less than 10 %"}},
        {"EGR 10.2 % of a running spark engine", Off.Running(), {0x2C, 0x1A}, {F + "EGR_PCT should be less than 10 %"}},
        {"EGR 49.8 % of a running spark hybrid", Off.Running().Hybrid(), {0x2C, 0x7F}, {}},
        {"EGR 50.2 % of a running spark hybrid", Off.Running().Hybrid(), {0x2C, 0x80},
         {F + "EGR_PCT should be less than 50 % "}},
        {"EGR 100 % of a running diesel", Off.Running().Diesel(), {0x2C, 0xFF}, {}},
        // Load.
        {"no load with the engine off", Off, {0x04, 0x00}, {}},
        {"load with the engine off", Off, {0x04, 0x01},
         {F + "LOAD_PCT > 0 % (There should be no load with the engine OFF)"}},
        {"load with the engine off, logging only", Off.LogOnly(), {0x04, 0x01}, {}},
        {"no load with the engine running", Off.Running(), {0x04, 0x00},
         {F + "LOAD_PCT should be 60 % or less (but not 0) with engine running"}},
        {"60 % load", Off.Running(), {0x04, 0x99}, {}},
        {"60.4 % load", Off.Running(), {0x04, 0x9A},
         {F + "LOAD_PCT should be 60 % or less (but not 0) with engine running"}},
        {"no load of a running hybrid", Off.Running().Hybrid(), {0x04, 0x00}, {}},
        // Engine speed.
        {"299 rpm", Off.Running(), {0x0C, 0x04, 0xAF}, {F + "RPM outside expected range (300 - 2000)"}},
        {"300 rpm", Off.Running(), {0x0C, 0x04, 0xB0}, {}},
        {"2000 rpm", Off.Running(), {0x0C, 0x1F, 0x40}, {}},
        {"2001 rpm", Off.Running(), {0x0C, 0x1F, 0x44}, {F + "RPM outside expected range (300 - 2000)"}},
        {"0 rpm of a running engine", Off.Running(), {0x0C, 0x00, 0x00}, {F + "RPM outside expected range (300 - 2000)"}},
        {"0 rpm of a running hybrid", Off.Running().Hybrid(), {0x0C, 0x00, 0x00}, {}},
        {"150 rpm of a running hybrid", Off.Running().Hybrid(), {0x0C, 0x02, 0x58},
         {W + "RPM outside expected range (1 - 300)"}},
        {"300 rpm of a running hybrid", Off.Running().Hybrid(), {0x0C, 0x04, 0xB0}, {}},
        {"2001 rpm of a running hybrid", Off.Running().Hybrid(), {0x0C, 0x1F, 0x44},
         {F + "RPM outside expected range (300 - 2000)"}},
        {"1 rpm with the engine off", Off, {0x0C, 0x00, 0x04}, {F + "RPM should be 0 with engine Off"}},
        {"3 rpm reads 0 rpm", Off, {0x0C, 0x00, 0x03}, {}},
        {"2001 rpm, logging only", Off.Running().LogOnly(), {0x0C, 0x1F, 0x44}, {}},
        // Zero while running.
        {"no fuel pressure while running", Off.Running(), {0x0A, 0x00}, {F + "FRP must be greater than 0"}},
        {"no fuel pressure while a hybrid runs", Off.Running().Hybrid(), {0x0A, 0x00}, {}},
        {"no manifold pressure while running", Off.Running(), {0x0B, 0x00}, {F + "MAP should be greater than 0"}},
        {"no manifold pressure, logging only", Off.Running().LogOnly(), {0x0B, 0x00}, {}},
        {"no relative fuel pressure while running", Off.Running(), {0x22, 0x00, 0x00}, {F + "FRP should be greater than 0"}},
        {"no rail pressure while running", Off.Running(), {0x23, 0x00, 0x00}, {F + "FRP should be greater than 0"}},
        {"rail pressure 10 kPa while running", Off.Running(), {0x23, 0x00, 0x01}, {}},
        {"no air flow while running", Off.Running(), {0x10, 0x00, 0x00},
         {F + "MAF should not be zero with the engine running"}},
        {"5 g/s with the engine off", Off, {0x10, 0x01, 0xF4}, {}},
        {"5.01 g/s with the engine off", Off, {0x10, 0x01, 0xF5},
         {F + "MAF should be less than 5 g/s with the engine OFF"}},
        // Run time.
        {"no run time with the engine off", Off, {0x1F, 0x00, 0x00}, {}},
        {"1 s with the engine off", Off, {0x1F, 0x00, 0x01}, {F + "RUNTM should be zero if engine is OFF"}},
        {"no run time while running", Off.Running(), {0x1F, 0x00, 0x00},
         {F + "RUNTM should not be zero if engine is running"}},
        {"no run time while a hybrid runs", Off.Running().Hybrid(), {0x1F, 0x00, 0x00}, {}},
        {"300 s after the drive", Off.AfterDrive(), {0x1F, 0x01, 0x2C}, {F + "RUNTM should be greater than 300 seconds"}},
        {"301 s after the drive", Off.AfterDrive(), {0x1F, 0x01, 0x2D}, {}},
        // Values that must be 0 after a code clear.
        {"a freeze frame stored", Off.Running(), {0x02, 0x01, 0x33},
         {F + "DTCFRZF Not 0 (Freeze frames should not be available)"}},
        {"a freeze frame after the drive", Off.AfterDrive(), {0x02, 0x01, 0x33}, {}},
        {"a freeze frame, logging only", Off.LogOnly(), {0x02, 0x01, 0x33}, {}},
        {"distance with the MIL on, engine off", Off, {0x21, 0x00, 0x01},
         {F + "MIL_DIST should not be greater than 0 after clearing DTCs"}},
        {"the same while running", Off.Running(), {0x21, 0x00, 0x01}, {}},
        {"the same while running after a confirmed clear", Off.Running().Cleared(), {0x21, 0x00, 0x01},
         {F + "MIL_DIST should not be greater than 0 after clearing DTCs"}},
        {"the same after the drive", Off.AfterDrive(), {0x21, 0x00, 0x01},
         {F + "MIL_DIST should not be greater than 0 after clearing DTCs"}},
        {"the same after the drive and a confirmed clear: once", Off.AfterDrive().Cleared(), {0x21, 0x00, 0x01},
         {F + "MIL_DIST should not be greater than 0 after clearing DTCs"}},
        {"the same, logging only", Off.LogOnly(), {0x21, 0x00, 0x01}, {}},
        {"a warm-up with the engine off", Off, {0x30, 0x01}, {F + "WARM_UPS should be less than or equal to 0"}},
        {"a warm-up while running after a clear", Off.Running().Cleared(), {0x30, 0x01}, {}},
        {"two warm-ups while running after a clear", Off.Running().Cleared(), {0x30, 0x02},
         {F + "WARM_UPS should be less than or equal to 1"}},
        {"two warm-ups while running without a confirmed clear", Off.Running(), {0x30, 0x02}, {}},
        {"four warm-ups after the drive", Off.AfterDrive(), {0x30, 0x04}, {}},
        {"five warm-ups after the drive", Off.AfterDrive().Cleared(), {0x30, 0x05},
         {F + "WARM_UPS should be less than or equal to 4"}},
        {"a warm-up, logging only", Off.LogOnly(), {0x30, 0x01}, {}},
        {"distance since the clear, engine off", Off, {0x31, 0x00, 0x01}, {F + "CLR_DIST should be 0 km after clearing DTCs"}},
        {"the same while running after a confirmed clear", Off.Running().Cleared(), {0x31, 0x00, 0x01},
         {F + "CLR_DIST should be 0 km after clearing DTCs"}},
        {"the same while running", Off.Running(), {0x31, 0x00, 0x01}, {}},
        {"49 km after the drive", Off.AfterDrive(), {0x31, 0x00, 0x31}, {}},
        {"50 km after the drive", Off.AfterDrive().Cleared(), {0x31, 0x00, 0x32},
         {F + "CLR_DIST should be less than 50km after CARB drive cycle"}},
        // Judged after the drive only.
        {"spark advance -35 after the drive", Off.AfterDrive(), {0x0E, 0x3A}, {}},
        {"spark advance -35.5 after the drive", Off.AfterDrive(), {0x0E, 0x39},
         {F + "SPARKADV outside expected range (-35 to 55)"}},
        {"spark advance 55 after the drive", Off.AfterDrive(), {0x0E, 0xEE}, {}},
        {"spark advance 55.5 after the drive", Off.AfterDrive(), {0x0E, 0xEF},
         {F + "SPARKADV outside expected range (-35 to 55)"}},
        {"spark advance 55.5 of a hybrid after the drive", Off.AfterDrive().Hybrid(), {0x0E, 0xEF},
         {W + "SPARKADV outside expected range (-35 to 55)"}},
        {"spark advance 55.5 at idle", Off.Running(), {0x0E, 0xEF}, {}},
        {"fuel trim -50 after the drive", Off.AfterDrive(), {0x06, 0x40}, {}},
        {"fuel trim -50.8 after the drive", Off.AfterDrive(), {0x06, 0x3F},
         {F + "SHRTFT1 outside expected range (-50 to 50)"}},
        {"fuel trim 50.8 at idle", Off.Running(), {0x07, 0xC1}, {}},
        {"bank 3 at 50.8 after the drive, layout 2", Off.AfterDrive().Layout(O2_LAYOUT_TWO_BYTES), {0x07, 0xC0, 0xC1},
         {F + "LONGFT3 outside expected range (-50 to 50)"}},
        {"bank 4 at -100 after the drive, layout 2", Off.AfterDrive().Layout(O2_LAYOUT_TWO_BYTES), {0x09, 0x80, 0x00},
         {F + "LONGFT4 outside expected range (-50 to 50)"}},
        {"bank 4 at -100 after the drive, layout 1: not shown", Off.AfterDrive(), {0x09, 0x80, 0x00}, {}},
        // The fuel system with the engine off.
        {"open loop with the engine off", Off, {0x03, 0x01, 0x00}, {}},
        {"fuel system A in closed loop with the engine off", Off, {0x03, 0x02, 0x00},
         {F + "FUELSYSA Bit 1 and FUELSYSB Bit 1 must both be 0 (not Closed Loop)"}},
        {"fuel system B in closed loop with the engine off", Off, {0x03, 0x00, 0x02},
         {F + "FUELSYSA Bit 1 and FUELSYSB Bit 1 must both be 0 (not Closed Loop)"}},
        {"closed loop while running", Off.Running(), {0x03, 0x02, 0x02}, {}},
        {"closed loop, logging only", Off.LogOnly(), {0x03, 0x02, 0x00}, {}},
        // O2 sensor locations.
        {"one O2 sensor of a spark engine", Off, {0x13, 0x01},
         {F + "O2S < 2 (At least 2 O2 sensors required for spark ignition enges)"}},
        {"two O2 sensors", Off.LogOnly(), {0x13, 0x11}, {}},
        {"one O2 sensor of a diesel", Off.Diesel(), {0x1D, 0x01}, {}},
    };
    for (const RuleCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing is announced or scaled in this loop; the context and the answer are all that
        // changes between rows.
        EXPECT_EQ(Findings(c.answer, c.context), c.findings);
    }
}

// Stands apart from the tables because the finding depends on two announced PIDs at once, and
// RuleCase has no column for them.
TEST_F(PidData02To3FTest, AnEcuAnnouncingBothO2SensorLocationPids) {
    // Both PIDs fall in the first range, so this fills a single entry: $13 sets $20 in bitmap byte
    // 2 and $1D sets $08 in byte 3.
    Announce({0x13, 0x1D});
    // The contradiction comes first, before the value line, and the handler then still decodes the
    // byte and judges the count of 0. The expected list stands in parentheses because the macro
    // would otherwise split it at the commas inside its braces.
    EXPECT_EQ(Show({0x13, 0x00}, Off),
              (Lines{F + "PID 13 & 1D both indicated as supported", I + "PID $13  2SLOC    = $00 (0 O2 Sensors)",
                     F + "O2S < 2 (At least 2 O2 sensors required for spark ignition enges)"}));
}

// An answer shorter than its PID's data is reported and nothing is read
// beyond it, whatever the decoder let through. Columns: the answer, the
// layout, the line.
TEST_F(PidData02To3FTest, ShortAnswersAreReportedNotRead) {
    struct Case {
        Bytes answer;
        // The layout changes how much data is needed: {0x07, 0x80} is complete with one trim byte
        // but one byte short with the two-byte layout.
        int layout;
        // Holds the text after the failure prefix; it also serves as the trace label.
        const char *line;
    } const kCases[] = {
        {{0x04}, O2_LAYOUT_ONE_BYTE, "SID $01 PID $04  has 0 data bytes (should be 1)"},
        {{0x0C, 0x0B}, O2_LAYOUT_ONE_BYTE, "SID $01 PID $0C  has 1 data bytes (should be 2)"},
        // Without a layout the decoder does not check the O2 sensor PIDs.
        {{0x06}, O2_LAYOUT_UNDETERMINED, "SID $01 PID $06  has 0 data bytes (should be 1)"},
        {{0x07, 0x80}, O2_LAYOUT_TWO_BYTES, "SID $01 PID $07  has 1 data bytes (should be 2)"},
        {{0x03, 0x02}, O2_LAYOUT_ONE_BYTE, "SID $01 PID $03  has 1 data bytes (should be 2)"},
        {{0x13}, O2_LAYOUT_ONE_BYTE, "SID $01 PID $13  has 0 data bytes (should be 1)"},
        {{0x14, 0x80}, O2_LAYOUT_ONE_BYTE, "SID $01 PID $14  has 1 data bytes (should be 2)"},
        {{0x24, 0x80, 0x00, 0x40}, O2_LAYOUT_ONE_BYTE, "SID $01 PID $24  has 3 data bytes (should be 4)"},
        {{0x3C, 0x11}, O2_LAYOUT_ONE_BYTE, "SID $01 PID $3C  has 1 data bytes (should be 2)"},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.line);
        // Exactly one line is expected, which proves that no value line follows the report. Show
        // passes a buffer of just the answer's size, so a memory checker would notice a read
        // beyond it.
        EXPECT_EQ(Show(c.answer, Off.Layout(c.layout)), Lines{F + c.line});
    }
}

TEST_F(PidData02To3FTest, TheGroupHasAHandlerForEveryPidButItsSupportAndObdPids) {
    // pid is unsigned and not uint8_t so that the trace prints it as a number; a byte would be
    // streamed as a character.
    for (unsigned pid = 0x02; pid <= 0x3F; pid++) {
        SCOPED_TRACE(pid);
        const bool own = pid == 0x1C || pid == 0x20;  // VerifyObdSup's; a support PID
        // Comparing the two booleans tests both directions at once: a handler missing from the
        // group fails, and so does one that turns up for $1C or $20.
        EXPECT_EQ(FindPidHandler(static_cast<uint8_t>(pid)) == nullptr, own);
    }
    // The PID just below the group is checked apart from the loop, which starts at $02.
    EXPECT_EQ(FindPidHandler(0x01), nullptr);
}

// The cases sit on either side of the minute and hour carries, plus the largest 32-bit value:
// 4294967295 is 1193046 hours with 1695 seconds left, which are 28 minutes and 15 seconds.
TEST(PidHandlerHelpers, SecondsSplitIntoHoursMinutesAndSeconds) {
    struct Case {
        uint32_t seconds;
        unsigned hours, minutes, rest;
    } const kCases[] = {
        {0, 0, 0, 0}, {59, 0, 0, 59}, {3599, 0, 59, 59}, {3600, 1, 0, 0}, {0xFFFFFFFFu, 1193046, 28, 15},
    };
    for (const Case &c : kCases) {
        const PidDuration d = SplitSeconds(c.seconds);
        EXPECT_EQ(d.Hours, c.hours);
        EXPECT_EQ(d.Minutes, c.minutes);
        EXPECT_EQ(d.Seconds, c.rest);
    }
}

// The second argument has one letter for each argument the format consumes. Being static_asserts,
// most of these checks stop the build and not the test run.
TEST(PidHandlerHelpers, FormatsTakeTheirArguments) {
    // The three hexadecimal placeholders, whatever their width or case, each take an x and %.3f
    // takes an f; a doubled percent sign, as in the next line, takes nothing.
    static_assert(FormatTakes("ECU %X  PID $%02X  O2S%x    = %.3f V\n", "xxxf"));
    static_assert(FormatTakes("%d sec (%d hrs)%%", "dd"));
    // Long integers have capital letters of their own, D and U. The star of %-*s consumes an int
    // for the width before the string, hence the d before the s.
    static_assert(FormatTakes("%ld kPa %lu %-*s", "DUds"));
    static_assert(FormatTakes("FRT_AF = %.d C", "d"));
    // From here on the mismatches: a wrong type, an argument too few, a length modifier that is
    // not accepted for f, and a percent sign with nothing after it.
    static_assert(!FormatTakes("%d", "f"));
    static_assert(!FormatTakes("%d %d", "d"));
    static_assert(!FormatTakes("%lf", "f"));
    static_assert(!FormatTakes("%", ""));
    // Calls the same function at run time as well, with a text that consumes no argument.
    EXPECT_TRUE(FormatTakes("no placeholder", ""));
}

}  // namespace
