// The handlers of PIDs $42 to $7F: the value lines of every kind of decoding, and each rule at its limits.
#include <string>
#include <vector>

#include "tests/sid01/pid_handler_fixture.h"

namespace {

using namespace pidtest;

// Starts a value line: the severity word, the ECU number and two spaces. It is a std::string so
// that the cases can join it to a literal with a plus sign, which two bare literals do not allow.
// The cases spell out the rest of the line in full, with its padding and number of decimals, so a
// handler whose spacing or rounding changes needs its expected lines changed here too.
const std::string I = "INFORMATION: ECU 7E8  ";
// Starts a finding that fails the ECU. The finding text names the quantity and mostly leaves out
// the PID, so a case lists it directly after the value line it belongs to, as with the AAT value
// and its range. The short-answer findings are different: they name the service and the PID
// themselves.
const std::string F = "FAILURE: ECU 7E8  ";
// Starts a finding that only warns. The fuel type rule uses the same text for both severities: $0F
// expects it behind this prefix and $1D behind the failure prefix. For that rule the prefix is
// therefore the whole difference between a reserved value and one beyond the list.
const std::string W = "WARNING: ECU 7E8  ";
// The 18 spaces are the width of "ECU 7E8  PID $66  ", nine characters for the ECU and nine for
// the PID. The bit names of a support or status byte therefore stand in the same column as the
// value names above and below them. These lines carry no ECU number, so they cannot be built from
// the value prefix.
const std::string S = "INFORMATION: " + std::string(18, ' ');  // a support or status line

// Adds nothing to its base and gives these tests their own suite name. A case holds a title, the
// conditions, the answer in hex and the expected lines in order; the first hex byte is the PID and
// the rest is its data. Empty conditions mean engine off, spark ignition and no hybrid: under them
// LOAD_ABS of 0.4 % fails as "not running" and TP_R of 50.2 % fails, while the diesel and hybrid
// cases pass. Helpers nest to combine conditions, as in Running(Hybrid(LogOnly())).
class Pid42To7FTest : public PidHandlerTest {};

// Each case fixes one way of turning bytes into text. For $42 the bytes 36 B0 are 14000, shown as
// 14.000 V. For $46 the byte 3C is 60, less the offset of 40, so 20 C. For $54 the bytes FF 38 are
// a signed value, -200. For $5D the raw value is divided by 128 and 210 is taken off: 69 00 is
// 26880, which gives 0.00, and FF FF gives 301.99. A torque point is the byte less 125, so FA
// gives 125 %.
TEST_F(Pid42To7FTest, ValueLinesOfEveryDecoding) {
    // Later cases trace support and status bytes. In $6B, bit 4 selects the wide range: 32 is 50,
    // times 4, less 40, so 160 C. In $65, the status 3A has bits 1 and 3 set, so DRIVE and lamp
    // ON, and its high nibble gives gear 3. In $70, the status 09 holds 1 in bits 0-1 (OPEN LOOP)
    // and 2 in bits 2-3 (CLOSED LOOP). In $71, the 13 holds 3 (FAULT), then 0 (RESERVED), and its
    // bit 4 brings the reserved-bit finding.
    RunCases({
        {"plain scaling", {}, "42 36 B0", {I + "PID $42  VPWR     = 14.000 V"}},
        {"one-byte temperature", {}, "46 3C", {I + "PID $46  AAT      = 20 C"}},
        {"signed, negative", {}, "54 FF 38", {I + "PID $54  EVAP_VP  = -200 Pa"}},
        {"signed, highest", {}, "54 7F FF", {I + "PID $54  EVAP_VP  = 32767 Pa"}},
        {"injection timing at its offset", {}, "5D 69 00", {I + "PID $5D  FUEL_TIMING = 0.00"}},
        {"injection timing, lowest", {}, "5D 00 00", {I + "PID $5D  FUEL_TIMING = -210.00"}},
        {"injection timing, highest", {}, "5D FF FF", {I + "PID $5D  FUEL_TIMING = 301.99"}},
        {"hexadecimal", {}, "5F 0E", {I + "PID $5F  EMIS_SUP = $0E"}},
        {"five torque points", {}, "64 7D 96 AF C8 FA",
         {I + "PID $64  TQ_MAX1  = 0 %", I + "PID $64  TQ_MAX2  = 25 %", I + "PID $64  TQ_MAX3  = 50 %",
          I + "PID $64  TQ_MAX4  = 75 %", I + "PID $64  TQ_MAX5  = 125 %"}},
        {"the scaling maxima", {}, "4F 02 FF 80 C8",
         {I + "PID $4F  EQ_RAT scaling      = 2 / 65535", I + "PID $4F  O2S Voltage scaling = 255 * (1 V / 65535)",
          I + "PID $4F  O2S Current scaling = 128 * (1 mA / 32768)",
          I + "PID $4F  MAP scaling         = 200 * (10 kPa / 255)"}},
        {"the air flow maximum", {}, "50 0A 00 00 00", {I + "PID $50  MAF scaling         = 10 * (10 g/s / 65535)"}},
        {"a fuel type name", {}, "51 01", {I + "PID $51  FUEL_TYP = $01 (GAS)"}},
        {"a fuel type beyond the names", {}, "51 20",
         {I + "PID $51  FUEL_TYP = $20 (RESERVED)", F + "FUEL_TYPE must be $01 to $0E or $18 to $1C"}},
        {"equivalence ratio, standard scaling", {}, "44 80 00", {I + "PID $44  EQ_RAT   = 0.999 %"}},
        {"equivalence ratio scaled by PID $4F", Scaled4F(4), "44 FF FF", {I + "PID $44  EQ_RAT   = 4.000 %"}},
        // The O2 sensor layout decides whether byte B is read at all.
        {"secondary trim, one-byte layout, two bytes sent", {}, "55 80 7F", {I + "PID $55  STSO2FT1 = 0.0 %"}},
        {"secondary trim, two-byte layout", TwoByteO2(), "55 80 7F",
         {I + "PID $55  STSO2FT1 = 0.0 %", I + "PID $55  STSO2FT3 = -0.8 %"}},
        {"support byte: header, a line a bit, the announced field", {}, "66 01 00 64 00 00",
         {I + "PID $66  MAF Sensor support = $01", S + "MAFA_SUP = YES", S + "MAFB_SUP = NO",
          I + "PID $66  MAFA     = 3.125 g/s"}},
        {"padded temperatures", {}, "67 03 28 3C",
         {I + "PID $67  ECT Sensor support = $03", S + "ECT1_SUP = YES", S + "ECT2_SUP = YES",
          I + "PID $67  ECT1     =   0 C", I + "PID $67  ECT2     =  20 C"}},
        {"support lines padded to the longest name", {}, "6B 01 50 00 00 00",
         {I + "PID $6B  EGRT sensor support = $01", S + "EGRTA_SUP    = YES", S + "EGRTC_SUP    = NO",
          S + "EGRTB_SUP    = NO", S + "EGRTD_SUP    = NO", S + "EGRTA_WR_SUP = NO", S + "EGRTC_WR_SUP = NO",
          S + "EGRTB_WR_SUP = NO", S + "EGRTD_WR_SUP = NO", I + "PID $6B  EGRT11  =  40 C"}},
        {"a wide-range temperature in steps of 4", {}, "6B 10 32 00 00 00",
         {I + "PID $6B  EGRT sensor support = $10", S + "EGRTA_SUP    = NO", S + "EGRTC_SUP    = NO",
          S + "EGRTB_SUP    = NO", S + "EGRTD_SUP    = NO", S + "EGRTA_WR_SUP = YES", S + "EGRTC_WR_SUP = NO",
          S + "EGRTB_WR_SUP = NO", S + "EGRTD_WR_SUP = NO", I + "PID $6B  EGRT11  = 160 C"}},
        // Bit 3 repeats the name of bit 2.
        {"a wide-range pressure times 8", {}, "6F 05 20 00",
         {I + "PID $6F  TCA sensor support = $05", S + "TCA_CINP_SUP    = YES", S + "TCB_CINP_SUP    = NO",
          S + "TCA_CINP_WR_SUP = YES", S + "TCA_CINP_WR_SUP = NO", I + "PID $6F  TCA_CINP =   256 kPa"}},
        {"the status shown whatever the support byte", {}, "65 1F 3A",
         {I + "PID $65  Auxiliary I/O Support = $1F", S + "PTO_STAT_SUP  = YES", S + "N/D_STAT_SUP  = YES",
          S + "N/G_STAT_SUP  = YES", S + "GPL_STAT_SUP  = YES", S + "GEAR_RCMD_SUP = YES",
          I + "PID $65  Auxiliary I/O Status = $3A", S + "PTO_STAT  = OFF", S + "N/D_STAT  = DRIVE",
          S + "N/G_STAT  = NEUT", S + "GPL_STAT  = ON", S + "GEAR_RCMD = $03 (GEAR 3)"}},
        {"no device announced, the status still shown", {}, "65 00 F1",
         {I + "PID $65  Auxiliary I/O Support = $00", S + "PTO_STAT_SUP  = NO", S + "N/D_STAT_SUP  = NO",
          S + "N/G_STAT_SUP  = NO", S + "GPL_STAT_SUP  = NO", S + "GEAR_RCMD_SUP = NO",
          F + "Auxiliary I/O Support  No devices supported", I + "PID $65  Auxiliary I/O Status = $F1",
          S + "PTO_STAT  = ON", S + "N/D_STAT  = NEUT", S + "N/G_STAT  = NEUT", S + "GPL_STAT  = OFF",
          S + "GEAR_RCMD = $0F (GEAR 15)"}},
        // The status names come from byte J, not from the support byte.
        {"boost pressure control status", {}, "70 24 00 00 00 00 00 00 00 00 09",
         {I + "PID $70  BP data support = $24", S + "BP_A_CMD_SUP = NO", S + "BP_A_ACT_SUP = NO",
          S + "BP_A_STA_SUP = YES", S + "BP_B_CMD_SUP = NO", S + "BP_B_ACT_SUP = NO", S + "BP_B_STA_SUP = YES",
          I + "PID $70  BP control status = $09", S + "BP_A_STA = OPEN LOOP", S + "BP_B_STA = CLOSED LOOP"}},
        {"turbocharger status reserved bits", {}, "71 04 00 00 00 00 13",
         {I + "PID $71  VGT data support = $04", S + "VGT_A_CMD_SUP = NO", S + "VGT_A_ACT_SUP = NO",
          S + "VGT_A_STA_SUP = YES", S + "VGT_B_CMD_SUP = NO", S + "VGT_B_ACT_SUP = NO", S + "VGT_B_STA_SUP = NO",
          I + "PID $71  VGT control status = $13", S + "VGT_A_STA = FAULT", S + "VGT_B_STA = RESERVED",
          F + "VGT control status  Reserved bits set"}},
        {"run times, one not available", {}, "7F 03 00 00 1C 20 FF FF FF FF 00 00 00 00",
         {I + "PID $7F  Run Time support = $03", S + "RUN_TIME_SUP  = YES", S + "IDLE_TIME_SUP = YES",
          S + "PTO_TIME_SUP  = NO", I + "PID $7F  RUN_TIME  = 7200 sec (2 hrs, 0 mins, 0 secs)",
          I + "PID $7F  IDLE_TIME = n.a."}},
        // A four-byte time beyond 2^31 seconds is never shown negative.
        {"a run time above 2^31 seconds", {}, "7F 04 00 00 00 00 00 00 00 00 80 00 00 00",
         {I + "PID $7F  Run Time support = $04", S + "RUN_TIME_SUP  = NO", S + "IDLE_TIME_SUP = NO",
          S + "PTO_TIME_SUP  = YES", I + "PID $7F  PTO_TIME  = 2147483648 sec (596523 hrs, 14 mins, 8 secs)"}},
        {"NTE control area status", {}, "7D 05",
         {I + "PID $7D  NOx NTE control area status = $05", S + "NNTE_IN  = YES", S + "NNTE_OUT = NO",
          S + "NNTE_CAA = YES", S + "NNTE_DEF = NO"}},
        {"NTE control area reserved bits", {}, "7E 10",
         {I + "PID $7E  PM NTE control area status = $10", S + "PNTE_IN  = NO", S + "PNTE_OUT = NO",
          S + "PNTE_CAA = NO", S + "PNTE_DEF = NO", F + "PM NTE control area status  Reserved bits set"}},
    });
}

// Each rule at its limits, under the conditions that gate it.
TEST_F(Pid42To7FTest, RulesAtTheirLimits) {
    // The raw values lie on both sides of each limit. Percentages step by 100/255: 7F gives 49.8
    // and 80 gives 50.2 around the limit of 50, and 1A gives 10.2 around the EGR limit of 10. Air
    // flow steps by 1/32: A0 is 160, exactly 5.000, and A1 gives 5.031. The expected ratios fit a
    // step of 0.0000305: 40 09 is 16393, or 0.49999, which prints as 0.500 and still fails, while
    // 40 0A gives 0.50002 and passes. The rule therefore judges the unrounded value.
    RunCases({
        // A range in every mode, also log-only.
        {"ambient at -20", {}, "46 14", {I + "PID $46  AAT      = -20 C"}},
        {"ambient at -21", {}, "46 13",
         {I + "PID $46  AAT      = -21 C", F + "AAT outside expected range (-20 to 85)"}},
        {"ambient at 85", {}, "46 7D", {I + "PID $46  AAT      = 85 C"}},
        {"ambient at 86, log-only", LogOnly(), "46 7E",
         {I + "PID $46  AAT      = 86 C", F + "AAT outside expected range (-20 to 85)"}},
        // An upper limit for spark engines that are not hybrids.
        {"relative throttle 49.8", {}, "45 7F", {I + "PID $45  TP_R     = 49.8 %"}},
        {"relative throttle 50.2", {}, "45 80",
         {I + "PID $45  TP_R     = 50.2 %", F + "TP_R should be less than 50 %"}},
        {"relative throttle 50.2, hybrid", Hybrid(), "45 80", {I + "PID $45  TP_R     = 50.2 %"}},
        {"relative throttle 50.2, diesel", Diesel(), "45 80", {I + "PID $45  TP_R     = 50.2 %"}},
        {"pedal 40.0", {}, "49 66", {I + "PID $49  APP_D    = 40.0 %"}},
        {"pedal 40.4", LogOnly(), "49 67", {I + "PID $49  APP_D    = 40.4 %", F + "APP_D should be less than 40 %"}},
        // Zero with the engine running, not zero with it off; unless log-only.
        {"absolute load 0 running", Running(), "43 00 00",
         {I + "PID $43  LOAD_ABS = 0.0 %", F + "LOAD_ABS should be greater than 0 % when engine is running"}},
        {"absolute load 0 running, hybrid", Running(Hybrid()), "43 00 00", {I + "PID $43  LOAD_ABS = 0.0 %"}},
        {"absolute load 0 running, log-only", Running(LogOnly()), "43 00 00", {I + "PID $43  LOAD_ABS = 0.0 %"}},
        {"absolute load 0.4 off", {}, "43 00 01",
         {I + "PID $43  LOAD_ABS = 0.4 %", F + "LOAD_ABS should be 0 % when engine is not running"}},
        {"absolute load 0.4 off, log-only", LogOnly(), "43 00 01", {I + "PID $43  LOAD_ABS = 0.4 %"}},
        // The time since the clear: above 4 minutes after the drive, else 0.
        {"4 minutes after the drive", Running(AfterDrive()), "4E 00 04",
         {I + "PID $4E  CLR_TIME = 4 min", F + "CLR_TIME should be greater than 5 min"}},
        {"5 minutes after the drive", Running(AfterDrive()), "4E 00 05", {I + "PID $4E  CLR_TIME = 5 min"}},
        {"4 minutes after the drive, log-only", Running(AfterDrive(LogOnly())), "4E 00 04",
         {I + "PID $4E  CLR_TIME = 4 min"}},
        {"1 minute, engine off", {}, "4E 00 01", {I + "PID $4E  CLR_TIME = 1 min", F + "CLR_TIME should be 0 min"}},
        {"1 minute running after this ECU's clear", Running(Cleared()), "4E 00 01",
         {I + "PID $4E  CLR_TIME = 1 min", F + "CLR_TIME should be 0 min"}},
        {"1 minute running, no clear confirmed", Running(), "4E 00 01", {I + "PID $4E  CLR_TIME = 1 min"}},
        // The equivalence ratio after the drive, with the standard scaling only.
        {"ratio just below 0.5", AfterDrive(), "44 40 09",
         {I + "PID $44  EQ_RAT   = 0.500 %", F + "EQ_RAT outside expected range (0.5 to 1.5)"}},
        {"ratio 0.5", AfterDrive(), "44 40 0A", {I + "PID $44  EQ_RAT   = 0.500 %"}},
        {"ratio 1.5", AfterDrive(), "44 C0 1C", {I + "PID $44  EQ_RAT   = 1.500 %"}},
        {"ratio just above 1.5", AfterDrive(), "44 C0 1D",
         {I + "PID $44  EQ_RAT   = 1.500 %", F + "EQ_RAT outside expected range (0.5 to 1.5)"}},
        {"ratio below 0.5 before the drive", {}, "44 40 09", {I + "PID $44  EQ_RAT   = 0.500 %"}},
        {"ratio below 0.5, hybrid", AfterDrive(Hybrid()), "44 40 09", {I + "PID $44  EQ_RAT   = 0.500 %"}},
        {"ratio below 0.5, diesel", AfterDrive(Diesel()), "44 40 09", {I + "PID $44  EQ_RAT   = 0.500 %"}},
        {"a scaled ratio is only shown", AfterDrive(Scaled4F(1)), "44 40 09", {I + "PID $44  EQ_RAT   = 0.250 %"}},
        // Fuel types: reserved values warn, values beyond the list fail.
        {"fuel type 0", {}, "51 00", {I + "PID $51  FUEL_TYP = $00 (NONE)", W + "FUEL_TYPE must be $01 to $0E or $18 to $1C"}},
        {"fuel type $0E", {}, "51 0E", {I + "PID $51  FUEL_TYP = $0E (BI_PROP)"}},
        {"fuel type $0F", {}, "51 0F", {I + "PID $51  FUEL_TYP = $0F (BI_ELEC)", W + "FUEL_TYPE must be $01 to $0E or $18 to $1C"}},
        {"fuel type $10", {}, "51 10", {I + "PID $51  FUEL_TYP = $10 (BI_MIX)", W + "FUEL_TYPE must be $01 to $0E or $18 to $1C"}},
        {"fuel type $17", {}, "51 17", {I + "PID $51  FUEL_TYP = $17 (NOT_USED)", W + "FUEL_TYPE must be $01 to $0E or $18 to $1C"}},
        {"fuel type $18", {}, "51 18", {I + "PID $51  FUEL_TYP = $18 (BI_NG)"}},
        {"fuel type $1C", {}, "51 1C", {I + "PID $51  FUEL_TYP = $1C (DSL_LNG)"}},
        {"fuel type $1D", {}, "51 1D", {I + "PID $51  FUEL_TYP = $1D (FC_H2)", F + "FUEL_TYPE must be $01 to $0E or $18 to $1C"}},
        {"emission requirements $0D", {}, "5F 0D",
         {I + "PID $5F  EMIS_SUP = $0D", F + "EMIS_SUP outside expected range ($0E to $10)"}},
        {"emission requirements $10", {}, "5F 10", {I + "PID $5F  EMIS_SUP = $10"}},
        {"emission requirements $11", {}, "5F 11",
         {I + "PID $5F  EMIS_SUP = $11", F + "EMIS_SUP outside expected range ($0E to $10)"}},
        // Actual torque: 0 running only for a hybrid, never below 0.
        {"torque 0 running", Running(), "62 7D",
         {I + "PID $62  TQ_ACT   = 0 %", F + "TQ_ACT should be greater than 0 when egine is running"}},
        {"torque 0 running, hybrid", Running(Hybrid()), "62 7D", {I + "PID $62  TQ_ACT   = 0 %"}},
        {"torque -1 running, hybrid", Running(Hybrid()), "62 7C",
         {I + "PID $62  TQ_ACT   = -1 %", F + "TQ_ACT should be greater than 0 when egine is running"}},
        {"torque 0 off", {}, "62 7D", {I + "PID $62  TQ_ACT   = 0 %"}},
        {"torque -1 off", {}, "62 7C",
         {I + "PID $62  TQ_ACT   = -1 %", F + "TQ_ACT should not be less than 0 when engine is not running"}},
        {"torque -1 off, log-only", LogOnly(), "62 7C", {I + "PID $62  TQ_ACT   = -1 %"}},
        {"a torque point 0 running", Running(), "64 7E 7E 7D 7E 7E",
         {I + "PID $64  TQ_MAX1  = 1 %", I + "PID $64  TQ_MAX2  = 1 %", I + "PID $64  TQ_MAX3  = 0 %",
          F + "TQ_MAX3 should be greater than 0", I + "PID $64  TQ_MAX4  = 1 %", I + "PID $64  TQ_MAX5  = 1 %"}},
        // The secondary trims: -100 is the lowest value, 99.2 is too high.
        {"secondary trims at both ends", TwoByteO2(), "58 FF 00",
         {I + "PID $58  LGSO2FT2 = 99.2 %", F + "LGSO2FT2 outside expected range (-100 to 99.2)",
          I + "PID $58  LGSO2FT4 = -100.0 %"}},
        // A diesel under the US rules must announce the glow plug lamp.
        {"diesel without the glow plug lamp", Diesel(), "65 17 00",
         {I + "PID $65  Auxiliary I/O Support = $17", S + "PTO_STAT_SUP  = YES", S + "N/D_STAT_SUP  = YES",
          S + "N/G_STAT_SUP  = YES", S + "GPL_STAT_SUP  = NO", S + "GEAR_RCMD_SUP = YES",
          W + "Auxiliary I/O Support Bit 3 (GPL_STAT_SUP) must be set for diesel vehicles",
          I + "PID $65  Auxiliary I/O Status = $00", S + "PTO_STAT  = OFF", S + "N/D_STAT  = NEUT",
          S + "N/G_STAT  = NEUT", S + "GPL_STAT  = OFF", S + "GEAR_RCMD = $00 (NEUTRAL)"}},
        {"European heavy diesel without the glow plug lamp", Diesel(Compliance(HD_EOBD)), "65 37 00",
         {I + "PID $65  Auxiliary I/O Support = $37", S + "PTO_STAT_SUP  = YES", S + "N/D_STAT_SUP  = YES",
          S + "N/G_STAT_SUP  = YES", S + "GPL_STAT_SUP  = NO", S + "GEAR_RCMD_SUP = YES",
          F + "Auxiliary I/O Support  Reserved bits set", I + "PID $65  Auxiliary I/O Status = $00",
          S + "PTO_STAT  = OFF", S + "N/D_STAT  = NEUT", S + "N/G_STAT  = NEUT", S + "GPL_STAT  = OFF",
          S + "GEAR_RCMD = $00 (NEUTRAL)"}},
        // A support byte that announces nothing, or a reserved bit.
        {"no sensor and a reserved bit", {}, "66 04 00 00 00 00",
         {I + "PID $66  MAF Sensor support = $04", S + "MAFA_SUP = NO", S + "MAFB_SUP = NO",
          F + "MAF Sensor support  No sensors supported", F + "MAF Sensor support  Reserved bits set"}},
        {"no data", {}, "74 00 00 00 00 00",
         {I + "PID $74  TC_RPM data support = $00", S + "TCA_RPM_SUP = NO", S + "TCB_RPM_SUP = NO",
          F + "TC_RPM data support  No data supported"}},
        {"air flow 5.000 off", {}, "66 02 00 00 00 A0",
         {I + "PID $66  MAF Sensor support = $02", S + "MAFA_SUP = NO", S + "MAFB_SUP = YES",
          I + "PID $66  MAFB     = 5.000 g/s"}},
        {"air flow 5.031 off", {}, "66 02 00 00 00 A1",
         {I + "PID $66  MAF Sensor support = $02", S + "MAFA_SUP = NO", S + "MAFB_SUP = YES",
          I + "PID $66  MAFB     = 5.031 g/s", F + "MAFB should be less than or equal to 5 when engine is not running"}},
        {"air flow 0 running", Running(), "66 01 00 00 00 00",
         {I + "PID $66  MAF Sensor support = $01", S + "MAFA_SUP = YES", S + "MAFB_SUP = NO",
          I + "PID $66  MAFA     = 0.000 g/s", F + "MAFA should be greater than 0 when engine running"}},
        // An unannounced field is neither shown nor judged.
        {"unannounced air flow 0 running", Running(), "66 02 00 00 00 64",
         {I + "PID $66  MAF Sensor support = $02", S + "MAFA_SUP = NO", S + "MAFB_SUP = YES",
          I + "PID $66  MAFB     = 3.125 g/s"}},
        // The EGR command limit by engine and powertrain, in every mode.
        {"EGR 10.2 running, spark", Running(), "69 01 1A 00 00 00 00 00",
         {I + "PID $69  EGR data support = $01", S + "EGR_A_CMD_SUP = YES", S + "EGR_A_ACT_SUP = NO",
          S + "EGR_A_ERR_SUP = NO", S + "EGR_B_CMD_SUP = NO", S + "EGR_B_ACT_SUP = NO", S + "EGR_B_ERR_SUP = NO",
          I + "PID $69  EGR_A_CMD = 10.2 %", F + "EGR_A_CMD should be less than or equal to 10 % when engine is running"}},
        {"EGR 9.8 running, spark", Running(), "69 01 19 00 00 00 00 00",
         {I + "PID $69  EGR data support = $01", S + "EGR_A_CMD_SUP = YES", S + "EGR_A_ACT_SUP = NO",
          S + "EGR_A_ERR_SUP = NO", S + "EGR_B_CMD_SUP = NO", S + "EGR_B_ACT_SUP = NO", S + "EGR_B_ERR_SUP = NO",
          I + "PID $69  EGR_A_CMD = 9.8 %"}},
        {"EGR 50.2 running, spark hybrid", Running(Hybrid(LogOnly())), "69 08 00 00 00 80 00 00",
         {I + "PID $69  EGR data support = $08", S + "EGR_A_CMD_SUP = NO", S + "EGR_A_ACT_SUP = NO",
          S + "EGR_A_ERR_SUP = NO", S + "EGR_B_CMD_SUP = YES", S + "EGR_B_ACT_SUP = NO", S + "EGR_B_ERR_SUP = NO",
          I + "PID $69  EGR_B_CMD = 50.2 %", F + "EGR_B_CMD should be less than or equal to 50 % when engine is running"}},
        {"EGR 100 running, diesel", Running(Diesel()), "69 01 FF 00 00 00 00 00",
         {I + "PID $69  EGR data support = $01", S + "EGR_A_CMD_SUP = YES", S + "EGR_A_ACT_SUP = NO",
          S + "EGR_A_ERR_SUP = NO", S + "EGR_B_CMD_SUP = NO", S + "EGR_B_ACT_SUP = NO", S + "EGR_B_ERR_SUP = NO",
          I + "PID $69  EGR_A_CMD = 100.0 %"}},
        {"EGR 10.2 off, diesel", Diesel(), "69 01 1A 00 00 00 00 00",
         {I + "PID $69  EGR data support = $01", S + "EGR_A_CMD_SUP = YES", S + "EGR_A_ACT_SUP = NO",
          S + "EGR_A_ERR_SUP = NO", S + "EGR_B_CMD_SUP = NO", S + "EGR_B_ACT_SUP = NO", S + "EGR_B_ERR_SUP = NO",
          I + "PID $69  EGR_A_CMD = 10.2 %",
          F + "EGR_A_CMD should be less than or equal to 10 % when engine is not running"}},
        // With no EGR commanded the error follows the valve: 0 at rest, 99.2 when open.
        {"EGR at rest with an error", {}, "69 3F 00 00 81 00 00 80",
         {I + "PID $69  EGR data support = $3F", S + "EGR_A_CMD_SUP = YES", S + "EGR_A_ACT_SUP = YES",
          S + "EGR_A_ERR_SUP = YES", S + "EGR_B_CMD_SUP = YES", S + "EGR_B_ACT_SUP = YES", S + "EGR_B_ERR_SUP = YES",
          I + "PID $69  EGR_A_CMD = 0.0 %", I + "PID $69  EGR_A_ACT = 0.0 %", I + "PID $69  EGR_A_ERR = 0.8 %",
          F + "EGR_A_ERR should be 0% when EGR_A_CMD == 0% and EGR_A_ACT == 0%", I + "PID $69  EGR_B_CMD = 0.0 %",
          I + "PID $69  EGR_B_ACT = 0.0 %", I + "PID $69  EGR_B_ERR = 0.0 %"}},
        {"EGR open with no command", {}, "69 3F 00 05 FF 00 05 FE",
         {I + "PID $69  EGR data support = $3F", S + "EGR_A_CMD_SUP = YES", S + "EGR_A_ACT_SUP = YES",
          S + "EGR_A_ERR_SUP = YES", S + "EGR_B_CMD_SUP = YES", S + "EGR_B_ACT_SUP = YES", S + "EGR_B_ERR_SUP = YES",
          I + "PID $69  EGR_A_CMD = 0.0 %", I + "PID $69  EGR_A_ACT = 2.0 %", I + "PID $69  EGR_A_ERR = 99.2 %",
          I + "PID $69  EGR_B_CMD = 0.0 %", I + "PID $69  EGR_B_ACT = 2.0 %", I + "PID $69  EGR_B_ERR = 98.4 %",
          F + "EGR_B_ERR should be 99.2% when EGR_B_CMD == 0% and EGR_B_ACT > 0%"}},
        {"EGR error not announced", {}, "69 03 00 00 81 00 00 00",
         {I + "PID $69  EGR data support = $03", S + "EGR_A_CMD_SUP = YES", S + "EGR_A_ACT_SUP = YES",
          S + "EGR_A_ERR_SUP = NO", S + "EGR_B_CMD_SUP = NO", S + "EGR_B_ACT_SUP = NO", S + "EGR_B_ERR_SUP = NO",
          I + "PID $69  EGR_A_CMD = 0.0 %", I + "PID $69  EGR_A_ACT = 0.0 %"}},
    });
}

// The EGR temperatures by range: normal, wide, both announced.
TEST_F(Pid42To7FTest, EgrTemperatureRanges) {
    // The header and eight support lines for support byte $01, shared by the normal-range cases.
    // Entry 0 is the header and entry n + 1 belongs to bit n. The bits run A, C, B, D for the
    // normal range and then A, C, B, D for the wide range, so the lines are not in alphabetical
    // order. Keep that order when editing, since the wide list below is patched by index.
    const Lines normalA = {I + "PID $6B  EGRT sensor support = $01", S + "EGRTA_SUP    = YES", S + "EGRTC_SUP    = NO",
                           S + "EGRTB_SUP    = NO",  S + "EGRTD_SUP    = NO",  S + "EGRTA_WR_SUP = NO",
                           S + "EGRTC_WR_SUP = NO",  S + "EGRTB_WR_SUP = NO",  S + "EGRTD_WR_SUP = NO"};
    // Starts as a copy, so patching it leaves the normal list unchanged. Only three entries differ
    // between support bytes $01 and $10: the header and the lines of the two bits that change.
    Lines wideA = normalA;
    // The header shows the support byte in hex; $10 has only bit 4 set, the wide-range bit of
    // sensor A.
    wideA[0] = I + "PID $6B  EGRT sensor support = $10";
    // Bit 0 is now clear. Its line stays in the list as NO, because a support line is expected for
    // a clear bit as well as for a set one.
    wideA[1] = S + "EGRTA_SUP    = NO";
    // Bit 4 sits at entry 5, after the header and the lines of bits 0 to 3. If a line were added
    // ahead of it, this index would have to move as well.
    wideA[5] = S + "EGRTA_WR_SUP = YES";
    // Returns a base list with the lines of one case appended. The list is taken by value, so each
    // call extends its own copy; with a reference, the lines of one case would pile up in the
    // next. The order of the added lines is kept, which puts the value before its finding.
    auto with = [](Lines lines, std::initializer_list<std::string> more) {
        lines.insert(lines.end(), more);
        return lines;
    };
    // A normal-range byte is the temperature plus 40: 14 is 20, so -20 C, and F1 is 241, so 201 C.
    // Running, the upper limit of 215 is also the highest value such a byte can hold (255 - 40),
    // so there is no normal case above it. A wide-range byte counts steps of 4: 05 gives -20, 04
    // gives -24, 87 gives 500 and 88 gives 504. With support $11 both ranges are announced, and 50
    // is expected as 40 C, the normal scaling; the wide one would give 280.
    RunCases({
        {"normal -20 running", Running(), "6B 01 14 00 00 00", with(normalA, {I + "PID $6B  EGRT11  = -20 C"})},
        {"normal -21 running", Running(), "6B 01 13 00 00 00",
         with(normalA, {I + "PID $6B  EGRT11  = -21 C", F + "EGRT11 outside expected range (-20 to 215)"})},
        {"normal -21 running, log-only", Running(LogOnly()), "6B 01 13 00 00 00",
         with(normalA, {I + "PID $6B  EGRT11  = -21 C"})},
        {"normal 200 off", {}, "6B 01 F0 00 00 00", with(normalA, {I + "PID $6B  EGRT11  = 200 C"})},
        {"normal 201 off", {}, "6B 01 F1 00 00 00",
         with(normalA, {I + "PID $6B  EGRT11  = 201 C", F + "EGRT11 outside expected range (-20 to 200)"})},
        {"wide -20 running", Running(), "6B 10 05 00 00 00", with(wideA, {I + "PID $6B  EGRT11  = -20 C"})},
        {"wide -24 running", Running(), "6B 10 04 00 00 00",
         with(wideA, {I + "PID $6B  EGRT11  = -24 C", F + "EGRT11 outside expected range (-20 to 500)"})},
        {"wide 500 running", Running(), "6B 10 87 00 00 00", with(wideA, {I + "PID $6B  EGRT11  = 500 C"})},
        {"wide 504 running", Running(), "6B 10 88 00 00 00",
         with(wideA, {I + "PID $6B  EGRT11  = 504 C", F + "EGRT11 outside expected range (-20 to 500)"})},
        {"wide 204 off", {}, "6B 10 3D 00 00 00",
         with(wideA, {I + "PID $6B  EGRT11  = 204 C", F + "EGRT11 outside expected range (-20 to 200)"})},
        {"normal and wide for one sensor", Running(), "6B 11 50 00 00 00",
         {I + "PID $6B  EGRT sensor support = $11", S + "EGRTA_SUP    = YES", S + "EGRTC_SUP    = NO",
          S + "EGRTB_SUP    = NO", S + "EGRTD_SUP    = NO", S + "EGRTA_WR_SUP = YES", S + "EGRTC_WR_SUP = NO",
          S + "EGRTB_WR_SUP = NO", S + "EGRTD_WR_SUP = NO",
          F + "EGRT sensor support  Both Normal and Wide Range supported for sensor(s)", I + "PID $6B  EGRT11  =  40 C"}},
        {"nothing announced", Running(), "6B 00 50 00 00 00",
         {I + "PID $6B  EGRT sensor support = $00", S + "EGRTA_SUP    = NO", S + "EGRTC_SUP    = NO",
          S + "EGRTB_SUP    = NO", S + "EGRTD_SUP    = NO", S + "EGRTA_WR_SUP = NO", S + "EGRTC_WR_SUP = NO",
          S + "EGRTB_WR_SUP = NO", S + "EGRTD_WR_SUP = NO", F + "EGRT sensor support  No sensors supported"}},
    });
}

// An answer shorter than its PID is reported and not read.
TEST_F(Pid42To7FTest, ShortAnswersAreReportedNotRead) {
    // The counts leave out the PID byte: 66 01 00 64 has 3 data bytes where $66 needs 5. Its
    // support byte and both MAFA bytes did arrive, yet only the length finding is expected,
    // without a header, support lines or value, so a partly filled answer is not decoded up to
    // where it ends. The length needed by $56 depends on the O2 sensor layout: two bytes here,
    // under the two-byte layout. The case with no data at all checks that a length of 0 is
    // reported in the same way.
    RunCases({
        {"support PID two bytes short", {}, "66 01 00 64", {F + "SID $01 PID $66  has 3 data bytes (should be 5)"}},
        {"plain PID without data", {}, "42", {F + "SID $01 PID $42  has 0 data bytes (should be 2)"}},
        {"secondary trim, two-byte layout, one byte", TwoByteO2(), "56 80",
         {F + "SID $01 PID $56  has 1 data bytes (should be 2)"}},
    });
}

}  // namespace
