// pid_data_42_7f.cc - the handlers of service $01 PIDs $42 to $7F
//
// PIDs $42 to $64 carry plain values; from $65 on most start with a support
// byte. Each PID is a row of kLayouts and its values rows of kFields (the
// columns are documented in pid_fields.h); the handlers below the tables are
// the rules no row can hold.
#include <cstring>

#include "log/user_input.h"
#include "obd/store.h"
#include "verify/sid01/pid_fields.h"
#include "verify/sid01/pid_handlers.h"
#include "verify/sid01/support.h"

namespace {

using namespace pid_bytes;
using namespace pid_gates;

// A raw $33 is 51 and gives 20.0 %, $FF gives 100 %. PID $43 uses the same factor on a two-byte
// word, so its value can go far beyond 100 %: $0100 is 256 and gives 100.4 %.
constexpr double PCT = 100.0 / 255;  // one byte as a percentage
// FAILURE and WARNING shorten the severity column of the tables. The severity belongs to the
// single rule and not to the PID: in PID $51 the ranges $00 and $0F to $17 are warnings, while $1D
// and above is a failure.
constexpr LogType FAILURE = LOG_FAILURE;
constexpr LogType WARNING = LOG_WARNING;

// PID $51 fuel types, by value.
constexpr const char *kFuelTypes[] = {
    "NONE",    "GAS",     "METH",    "ETH",     "DSL",     "LPG",      "CNG",    "PROP",
    "ELEC",    "BI_GAS",  "BI_METH", "BI_ETH",  "BI_LPG",  "BI_CNG",   "BI_PROP", "BI_ELEC",
    "BI_MIX",  "HYB_GAS", "HYB_ETH", "HYB_DSL", "HYB_ELEC", "HYB_MIX", "HYB_REG", "NOT_USED",
    "BI_NG",   "BI_DSL",  "NG",      "DSL_CNG", "DSL_LNG", "FC_H2",    "HICE_HHO", "KERO",
};
// The raw byte indexes the names, so their order is the meaning, and the 32 must match the number
// of strings. They cover $00 to $1F, while a byte can reach $FF and needs the last member as a
// fallback. Having a name does not make a value acceptable: $1F is shown as KERO, and the rules of
// PID $51 still report it as outside the permitted values.
constexpr NameList kFuelTypeNames = {kFuelTypes, 32, "RESERVED"};

// Boost pressure and turbocharger control status (PIDs $70, $71), two bits.
constexpr const char *kControlStatus[] = {"RESERVED", "OPEN LOOP", "CLOSED LOOP", "FAULT"};
// Four names cover all the values two bits can have. One status byte holds both sides: the rows
// shift it by 0 for side A and by 2 for side B, then keep two bits. With a status of $06, A is 6 &
// 3 = 2, CLOSED LOOP, and B is 6 >> 2 = 1, OPEN LOOP. The upper four bits have no name and are
// reported by a rule of the B row.
constexpr NameList kControlStatusNames = {kControlStatus, 4, "RESERVED"};

// PID $65 status bits, clear then set.
constexpr const char *kOffOn[] = {"OFF", "ON"};
// The pair has the same word for a clear bit as the one below but another for a set bit, so the
// two status bits need separate lists.
constexpr const char *kNeutDrive[] = {"NEUT", "DRIVE"};
constexpr const char *kNeutGear[] = {"NEUT", "GEAR"};
// The rows that use these three lists keep a single bit, so the index is 0 or 1 and stays inside
// the pair. A status byte of $0A has bits 1 and 3 set: PTO_STAT shows OFF, N/D_STAT shows DRIVE,
// N/G_STAT shows NEUT and GPL_STAT shows ON, while the gear number from the upper half is 0.
constexpr NameList kOffOnNames = {kOffOn, 2, "ON"};
constexpr NameList kNeutDriveNames = {kNeutDrive, 2, "DRIVE"};
// Used with a shift of 2. A wrong shift in a row would still find a valid name here and show the
// state of another bit, so the shift has to agree with the order of the support names of PID $65.
constexpr NameList kNeutGearNames = {kNeutGear, 2, "GEAR"};

// clang-format off
// One row a PID: see PidLayout. Support-byte PIDs: header line, support
// names (bit 0 upward), the finding when nothing is announced, the finding
// for a reserved bit.
constexpr PidLayout kLayouts[] = {
    Plain(0x42, 2), Plain(0x43, 2), Plain(0x44, 2), Plain(0x45, 1), Plain(0x46, 1), Plain(0x47, 1),
    Plain(0x48, 1), Plain(0x49, 1), Plain(0x4A, 1), Plain(0x4B, 1), Plain(0x4C, 1), Plain(0x4D, 2),
    Plain(0x4E, 2), Plain(0x4F, 4), Plain(0x50, 4), Plain(0x51, 1), Plain(0x52, 1), Plain(0x53, 2),
    Plain(0x54, 2), Plain(0x59, 2), Plain(0x5A, 1), Plain(0x5B, 1), Plain(0x5C, 1), Plain(0x5D, 2),
    Plain(0x5E, 2), Plain(0x5F, 1), Plain(0x61, 1), Plain(0x62, 1), Plain(0x63, 2), Plain(0x64, 5),
    Supported(0x65, 2, "ECU %X  PID $65  Auxiliary I/O Support = $%02X\n",
              {"PTO_STAT_SUP", "N/D_STAT_SUP", "N/G_STAT_SUP", "GPL_STAT_SUP", "GEAR_RCMD_SUP"})
        .IfNone(0x1F, FAILURE, "ECU %X  Auxiliary I/O Support  No devices supported\n")
        .IfAbove(0x1F, FAILURE, "ECU %X  Auxiliary I/O Support  Reserved bits set\n"),
    Supported(0x66, 5, "ECU %X  PID $66  MAF Sensor support = $%02X\n", {"MAFA_SUP", "MAFB_SUP"})
        .IfNone(0x03, FAILURE, "ECU %X  MAF Sensor support  No sensors supported\n")
        .IfAbove(0x03, FAILURE, "ECU %X  MAF Sensor support  Reserved bits set\n"),
    Supported(0x67, 3, "ECU %X  PID $67  ECT Sensor support = $%02X\n", {"ECT1_SUP", "ECT2_SUP"})
        .IfNone(0x03, FAILURE, "ECU %X  ECT Sensor support  No sensors supported\n")
        .IfAbove(0x03, FAILURE, "ECU %X  ECT Sensor support  Reserved bits set\n"),
    Supported(0x68, 7, "ECU %X  PID $68  IAT Sensor support = $%02X\n",
              {"IAT11_SUP", "IAT12_SUP", "IAT13_SUP", "IAT21_SUP", "IAT22_SUP", "IAT23_SUP"})
        .IfNone(0x3F, FAILURE, "ECU %X  IAT Sensor support  No sensors supported\n")
        .IfAbove(0x3F, FAILURE, "ECU %X  IAT Sensor support  Reserved bits set\n"),
    Supported(0x69, 7, "ECU %X  PID $69  EGR data support = $%02X\n",
              {"EGR_A_CMD_SUP", "EGR_A_ACT_SUP", "EGR_A_ERR_SUP", "EGR_B_CMD_SUP", "EGR_B_ACT_SUP", "EGR_B_ERR_SUP"})
        .IfNone(0x3F, FAILURE, "ECU %X  EGR data support  No sensors supported\n")
        .IfAbove(0x3F, FAILURE, "ECU %X  EGR data support  Reserved bits set\n"),
    Supported(0x6A, 5, "ECU %X  PID $6A  IAF data support = $%02X\n",
              {"IAF_A_CMD_SUP", "IAF_A_REL_SUP", "IAF_B_CMD_SUP", "IAF_B_REL_SUP"})
        .IfNone(0x0F, FAILURE, "ECU %X  IAF data support  No sensors supported\n")
        .IfAbove(0x0F, FAILURE, "ECU %X  IAF data support  Reserved bits set\n"),
    Supported(0x6B, 5, "ECU %X  PID $6B  EGRT sensor support = $%02X\n",
              {"EGRTA_SUP", "EGRTC_SUP", "EGRTB_SUP", "EGRTD_SUP", "EGRTA_WR_SUP", "EGRTC_WR_SUP", "EGRTB_WR_SUP",
               "EGRTD_WR_SUP"})
        .IfNone(0xFF, FAILURE, "ECU %X  EGRT sensor support  No sensors supported\n"),
    Supported(0x6C, 5, "ECU %X  PID $6C  TAC data support = $%02X\n",
              {"TAC_A_CMD_SUP", "TP_A_REL_SUP", "TAC_B_CMD_SUP", "TP_B_REL_SUP"})
        .IfNone(0x0F, FAILURE, "ECU %X  TAC data support  No sensors supported\n")
        .IfAbove(0x0F, FAILURE, "ECU %X  TAC data support  Reserved bits set\n"),
    Supported(0x6D, 11, "ECU %X  PID $6D  FRP data support = $%02X\n",
              {"FRP_A_CMD_SUP", "FRP_A_SUP", "FRT_A_SUP", "FRP_B_CMD_SUP", "FRP_B_SUP", "FRT_B_SUP"})
        .IfNone(0x3F, FAILURE, "ECU %X  FRP data support  No sensors supported\n")
        .IfAbove(0x3F, FAILURE, "ECU %X  FRP data support  Reserved bits set\n"),
    Supported(0x6E, 9, "ECU %X  PID $6E  ICP system data support = $%02X\n",
              {"ICP_A_CMD_SUP", "ICP_A_SUP", "ICP_B_CMD_SUP", "ICP_B_SUP"})
        .IfNone(0x0F, FAILURE, "ECU %X  ICP data support  No sensors supported\n")
        .IfAbove(0x0F, FAILURE, "ECU %X  ICP data support  Reserved bits set\n"),
    // The name of bit 3 repeats bit 2's, as logs have always shown it.
    Supported(0x6F, 3, "ECU %X  PID $6F  TCA sensor support = $%02X\n",
              {"TCA_CINP_SUP", "TCB_CINP_SUP", "TCA_CINP_WR_SUP", "TCA_CINP_WR_SUP"})
        .IfNone(0x0F, FAILURE, "ECU %X  TCA sensor support  No sensors supported\n")
        .IfAbove(0x0F, FAILURE, "ECU %X  TCA sensor support  Reserved bits set\n"),
    Supported(0x70, 10, "ECU %X  PID $70  BP data support = $%02X\n",
              {"BP_A_CMD_SUP", "BP_A_ACT_SUP", "BP_A_STA_SUP", "BP_B_CMD_SUP", "BP_B_ACT_SUP", "BP_B_STA_SUP"})
        .IfNone(0x3F, FAILURE, "ECU %X  BP data support  No sensors supported\n")
        .IfAbove(0x3F, FAILURE, "ECU %X  BP data support  Reserved bits set\n"),
    Supported(0x71, 6, "ECU %X  PID $71  VGT data support = $%02X\n",
              {"VGT_A_CMD_SUP", "VGT_A_ACT_SUP", "VGT_A_STA_SUP", "VGT_B_CMD_SUP", "VGT_B_ACT_SUP", "VGT_B_STA_SUP"})
        .IfNone(0x3F, FAILURE, "ECU %X  VGT data support  No sensors supported\n")
        .IfAbove(0x3F, FAILURE, "ECU %X  VGT data support  Reserved bits set\n"),
    Supported(0x72, 5, "ECU %X  PID $72  WG data support = $%02X\n",
              {"WG_A_CMD_SUP", "WG_A_ACT_SUP", "WG_B_CMD_SUP", "WG_B_ACT_SUP"})
        .IfNone(0x0F, FAILURE, "ECU %X  WG data support  No sensors supported\n")
        .IfAbove(0x0F, FAILURE, "ECU %X  WG data support  Reserved bits set\n"),
    Supported(0x73, 5, "ECU %X  PID $73  EP data support = $%02X\n", {"EP1_SUP", "EP2_SUP"})
        .IfNone(0x03, FAILURE, "ECU %X  EP data support  No sensors supported\n")
        .IfAbove(0x03, FAILURE, "ECU %X  EP data support  Reserved bits set\n"),
    Supported(0x74, 5, "ECU %X  PID $74  TC_RPM data support = $%02X\n", {"TCA_RPM_SUP", "TCB_RPM_SUP"})
        .IfNone(0x03, FAILURE, "ECU %X  TC_RPM data support  No data supported\n")
        .IfAbove(0x03, FAILURE, "ECU %X  TC_RPM data support  Reserved bits set\n"),
    Supported(0x75, 7, "ECU %X  PID $75  TC A Temp data support = $%02X\n",
              {"TCA_CINT_SUP", "TCA_COUTT_SUP", "TCA_TINT_SUP", "TCA_TOUTT_SUP"})
        .IfNone(0x0F, FAILURE, "ECU %X  TC A Temp data support  No data supported\n")
        .IfAbove(0x0F, FAILURE, "ECU %X  TC A Temp data support  Reserved bits set\n"),
    Supported(0x76, 7, "ECU %X  PID $76  TC B Temp data support = $%02X\n",
              {"TCB_CINT_SUP", "TCB_COUTT_SUP", "TCB_TINT_SUP", "TCB_TOUTT_SUP"})
        .IfNone(0x0F, FAILURE, "ECU %X  TC B Temp data support  No data supported\n")
        .IfAbove(0x0F, FAILURE, "ECU %X  TC B Temp data support  Reserved bits set\n"),
    Supported(0x77, 5, "ECU %X  PID $77  CACT data support = $%02X\n",
              {"CACT11_SUP", "CACT12_SUP", "CACT21_SUP", "CACT22_SUP"})
        .IfNone(0x0F, FAILURE, "ECU %X  CACT data support  No data supported\n")
        .IfAbove(0x0F, FAILURE, "ECU %X  CACT data support  Reserved bits set\n"),
    Supported(0x78, 9, "ECU %X  PID $78  EGT Bank 1 data support = $%02X\n",
              {"EGT11_SUP", "EGT12_SUP", "EGT13_SUP", "EGT14_SUP"})
        .IfNone(0x0F, FAILURE, "ECU %X  EGT Bank 1 data support  No data supported\n")
        .IfAbove(0x0F, FAILURE, "ECU %X  EGT Bank 1 data support  Reserved bits set\n"),
    Supported(0x79, 9, "ECU %X  PID $79  EGT Bank 2 data support = $%02X\n",
              {"EGT21_SUP", "EGT22_SUP", "EGT23_SUP", "EGT24_SUP"})
        .IfNone(0x0F, FAILURE, "ECU %X  EGT Bank 2 data support  No data supported\n")
        .IfAbove(0x0F, FAILURE, "ECU %X  EGT Bank 2 data support  Reserved bits set\n"),
    Supported(0x7A, 7, "ECU %X  PID $7A  DPF Bank 1 data support = $%02X\n",
              {"DPF1_DP_SUP", "DPF1_INP_SUP", "DPF1_OUTP_SUP"})
        .IfNone(0x07, FAILURE, "ECU %X  DPF Bank 1 data support  No data supported\n")
        .IfAbove(0x07, FAILURE, "ECU %X  DPF Bank 1 data support  Reserved bits set\n"),
    Supported(0x7B, 7, "ECU %X  PID $7B  DPF Bank 2 data support = $%02X\n",
              {"DPF2_DP_SUP", "DPF2_INP_SUP", "DPF2_OUTP_SUP"})
        .IfNone(0x07, FAILURE, "ECU %X  DPF Bank 2 data support  No data supported\n")
        .IfAbove(0x07, FAILURE, "ECU %X  DPF Bank 2 data support  Reserved bits set\n"),
    Supported(0x7C, 9, "ECU %X  PID $7C  DPF Temp data support = $%02X\n",
              {"PF1_INT_SUP", "PF1_OUTT_SUP", "PF2_INT_SUP", "PF2_OUTT_SUP"})
        .IfNone(0x0F, FAILURE, "ECU %X  DPF Temp data support  No data supported\n")
        .IfAbove(0x0F, FAILURE, "ECU %X  DPF Temp data support  Reserved bits set\n"),
    // The NTE control area status bytes read like a support byte.
    Supported(0x7D, 1, "ECU %X  PID $7D  NOx NTE control area status = $%02X\n",
              {"NNTE_IN", "NNTE_OUT", "NNTE_CAA", "NNTE_DEF"})
        .IfAbove(0x0F, FAILURE, "ECU %X  NOx NTE control area status  Reserved bits set\n"),
    Supported(0x7E, 1, "ECU %X  PID $7E  PM NTE control area status = $%02X\n",
              {"PNTE_IN", "PNTE_OUT", "PNTE_CAA", "PNTE_DEF"})
        .IfAbove(0x0F, FAILURE, "ECU %X  PM NTE control area status  Reserved bits set\n"),
    Supported(0x7F, 13, "ECU %X  PID $7F  Run Time support = $%02X\n", {"RUN_TIME_SUP", "IDLE_TIME_SUP", "PTO_TIME_SUP"})
        .IfNone(0x07, FAILURE, "ECU %X  Run Time data support  No data supported\n")
        .IfAbove(0x07, FAILURE, "ECU %X  Run Time support  Reserved bits set\n"),
    // PIDs $55 to $58 take one or two bytes by the O2 sensor layout (code below).
    Plain(0x55, 1), Plain(0x56, 1), Plain(0x57, 1), Plain(0x58, 1),
};

// One row a value: see Field in pid_fields.h. Columns: PID, first byte,
// coding, factor, offset, support bits that show it (0: always), the value
// line, the rules (see PidRule: conditions, limits, severity, message).
constexpr PidField kFields[] = {
    Field(0x42, A, U16, 0.001, 0, 0, "ECU %X  PID $42  VPWR     = %.3f V\n"),
    Field(0x43, A, U16, PCT, 0, 0, "ECU %X  PID $43  LOAD_ABS = %.1f %%\n",
          IfZero(NOT_LOG | RUN | NOT_HYB, FAILURE, "ECU %X  LOAD_ABS should be greater than 0 %% when engine is running\n"),
          IfNonZero(NOT_LOG | OFF, FAILURE, "ECU %X  LOAD_ABS should be 0 %% when engine is not running\n")),
    Field(0x45, A, U8, PCT, 0, 0, "ECU %X  PID $45  TP_R     = %.1f %%\n",
          IfAbove(SI | NOT_HYB, 50, FAILURE, "ECU %X  TP_R should be less than 50 %%\n")),
    Field(0x46, A, U8, 1, -40, 0, "ECU %X  PID $46  AAT      = %d C\n",
          IfOutside(ALWAYS, -20, 85, FAILURE, "ECU %X  AAT outside expected range (-20 to 85)\n")),
    Field(0x47, A, U8, PCT, 0, 0, "ECU %X  PID $47  TP_B     = %.1f %%\n",
          IfAbove(SI | NOT_HYB, 60, FAILURE, "ECU %X  TP_B should be less than 60 %%\n")),
    Field(0x48, A, U8, PCT, 0, 0, "ECU %X  PID $48  TP_C     = %.1f %%\n",
          IfAbove(SI | NOT_HYB, 60, FAILURE, "ECU %X  TP_C should be less than 60 %%\n")),
    Field(0x49, A, U8, PCT, 0, 0, "ECU %X  PID $49  APP_D    = %.1f %%\n",
          IfAbove(ALWAYS, 40, FAILURE, "ECU %X  APP_D should be less than 40 %%\n")),
    Field(0x4A, A, U8, PCT, 0, 0, "ECU %X  PID $4A  APP_E    = %.1f %%\n",
          IfAbove(ALWAYS, 40, FAILURE, "ECU %X  APP_E should be less than 40 %%\n")),
    Field(0x4B, A, U8, PCT, 0, 0, "ECU %X  PID $4B  APP_F    = %.1f %%\n",
          IfAbove(ALWAYS, 40, FAILURE, "ECU %X  APP_F should be less than 40 %%\n")),
    Field(0x4C, A, U8, PCT, 0, 0, "ECU %X  PID $4C  TAC_PCT  = %.1f %%\n"),
    Field(0x4D, A, U16, 1, 0, 0, "ECU %X  PID $4D  MIL_TIME = %d min\n",
          IfNonZero(ALWAYS, FAILURE, "ECU %X  MIL_TIME should be 0\n")),
    // 5 minutes pass after the drive; the clear leaves 0 in both engine states.
    Field(0x4E, A, U16, 1, 0, 0, "ECU %X  PID $4E  CLR_TIME = %d min\n",
          IfBelow(NOT_LOG | DRV, 5, FAILURE, "ECU %X  CLR_TIME should be greater than 5 min\n"),
          IfNonZero(NOT_LOG | NOT_DRV | OFF, FAILURE, "ECU %X  CLR_TIME should be 0 min\n"),
          IfNonZero(NOT_LOG | NOT_DRV | RUN | CLR, FAILURE, "ECU %X  CLR_TIME should be 0 min\n")),
    Field(0x4F, A, U8, 1, 0, 0, "ECU %X  PID $4F  EQ_RAT scaling      = %d / 65535\n"),
    Field(0x4F, B, U8, 1, 0, 0, "ECU %X  PID $4F  O2S Voltage scaling = %d * (1 V / 65535)\n"),
    Field(0x4F, C, U8, 1, 0, 0, "ECU %X  PID $4F  O2S Current scaling = %d * (1 mA / 32768)\n"),
    Field(0x4F, D, U8, 1, 0, 0, "ECU %X  PID $4F  MAP scaling         = %d * (10 kPa / 255)\n"),
    Field(0x50, A, U8, 1, 0, 0, "ECU %X  PID $50  MAF scaling         = %d * (10 g/s / 65535)\n"),
    Field(0x51, A, U8, 1, 0, 0, "ECU %X  PID $51  FUEL_TYP = $%02X (%s)\n",
          IfInside(ALWAYS, 0x00, 0x00, WARNING, "ECU %X  FUEL_TYPE must be $01 to $0E or $18 to $1C\n"),
          IfInside(ALWAYS, 0x0F, 0x17, WARNING, "ECU %X  FUEL_TYPE must be $01 to $0E or $18 to $1C\n"),
          IfInside(ALWAYS, 0x1D, 0xFF, FAILURE, "ECU %X  FUEL_TYPE must be $01 to $0E or $18 to $1C\n"))
        .WithNames(kFuelTypeNames),
    Field(0x52, A, U8, PCT, 0, 0, "ECU %X  PID $52  ALCH_PCT = %.1f %%\n"),
    Field(0x53, A, U16, 0.005, 0, 0, "ECU %X  PID $53  EVAP_VPA = %.3f kPa\n"),
    Field(0x54, A, S16, 1, 0, 0, "ECU %X  PID $54  EVAP_VP  = %d Pa\n"),
    Field(0x59, A, U16, 10, 0, 0, "ECU %X  PID $59  FRP      = %d kPa\n",
          IfZero(NOT_LOG | RUN | NOT_HYB, FAILURE, "ECU %X  FRP should not be 0\n")),
    Field(0x5A, A, U8, PCT, 0, 0, "ECU %X  PID $5A  APP_R    = %.1f %%\n",
          IfAbove(ALWAYS, 40, FAILURE, "ECU %X  APP_R should be less than 40 %%\n")),
    Field(0x5B, A, U8, PCT, 0, 0, "ECU %X  PID $5B  BAT_PWR  = %.1f %%\n",
          IfZero(NOT_LOG | RUN, FAILURE, "ECU %X  BAT_PWR should not be 0\n")),
    Field(0x5C, A, U8, 1, -40, 0, "ECU %X  PID $5C  EOT      = %d C\n",
          IfOutside(ALWAYS, -20, 150, FAILURE, "ECU %X  EOT outside expected range (-20 to 150)\n")),
    // Two bytes span -210 to 301.99 degrees, the whole range the value has.
    Field(0x5D, A, U16, 1.0 / 128, -26880.0 / 128, 0, "ECU %X  PID $5D  FUEL_TIMING = %.2f\n"),
    Field(0x5E, A, U16, 0.05, 0, 0, "ECU %X  PID $5E  FUEL_RATE = %.2f L/h\n",
          IfZero(NOT_LOG | RUN | NOT_HYB, FAILURE, "ECU %X  FUEL_RATE should not be 0 when engine running\n"),
          IfNonZero(NOT_LOG | OFF, FAILURE, "ECU %X  FUEL_RATE should be 0 when engine is not running\n")),
    Field(0x5F, A, U8, 1, 0, 0, "ECU %X  PID $5F  EMIS_SUP = $%02X\n",
          IfOutside(ALWAYS, 0x0E, 0x10, FAILURE, "ECU %X  EMIS_SUP outside expected range ($0E to $10)\n")),
    Field(0x61, A, U8, 1, -125, 0, "ECU %X  PID $61  TQ_DD    = %d %%\n"),
    Field(0x62, A, U8, 1, -125, 0, "ECU %X  PID $62  TQ_ACT   = %d %%\n",
          IfBelow(NOT_LOG | RUN, 0, FAILURE, "ECU %X  TQ_ACT should be greater than 0 when egine is running\n"),
          IfZero(NOT_LOG | RUN | NOT_HYB, FAILURE, "ECU %X  TQ_ACT should be greater than 0 when egine is running\n"),
          IfBelow(NOT_LOG | OFF, 0, FAILURE, "ECU %X  TQ_ACT should not be less than 0 when engine is not running\n")),
    Field(0x63, A, U16, 1, 0, 0, "ECU %X  PID $63  TQ_REF   = %d Nm\n",
          IfZero(NOT_LOG | RUN | NOT_HYB, FAILURE, "ECU %X  TQ_REF should be greater than 0\n")),
    Field(0x64, A, U8, 1, -125, 0, "ECU %X  PID $64  TQ_MAX1  = %d %%\n",
          IfBelow(NOT_LOG | RUN, 0, FAILURE, "ECU %X  TQ_MAX1 should be greater than 0\n"),
          IfZero(NOT_LOG | RUN | NOT_HYB, FAILURE, "ECU %X  TQ_MAX1 should be greater than 0\n")),
    Field(0x64, B, U8, 1, -125, 0, "ECU %X  PID $64  TQ_MAX2  = %d %%\n",
          IfBelow(NOT_LOG | RUN, 0, FAILURE, "ECU %X  TQ_MAX2 should be greater than 0\n"),
          IfZero(NOT_LOG | RUN | NOT_HYB, FAILURE, "ECU %X  TQ_MAX2 should be greater than 0\n")),
    Field(0x64, C, U8, 1, -125, 0, "ECU %X  PID $64  TQ_MAX3  = %d %%\n",
          IfBelow(NOT_LOG | RUN, 0, FAILURE, "ECU %X  TQ_MAX3 should be greater than 0\n"),
          IfZero(NOT_LOG | RUN | NOT_HYB, FAILURE, "ECU %X  TQ_MAX3 should be greater than 0\n")),
    Field(0x64, D, U8, 1, -125, 0, "ECU %X  PID $64  TQ_MAX4  = %d %%\n",
          IfBelow(NOT_LOG | RUN, 0, FAILURE, "ECU %X  TQ_MAX4 should be greater than 0\n"),
          IfZero(NOT_LOG | RUN | NOT_HYB, FAILURE, "ECU %X  TQ_MAX4 should be greater than 0\n")),
    Field(0x64, E, U8, 1, -125, 0, "ECU %X  PID $64  TQ_MAX5  = %d %%\n",
          IfBelow(NOT_LOG | RUN, 0, FAILURE, "ECU %X  TQ_MAX5 should be greater than 0\n"),
          IfZero(NOT_LOG | RUN | NOT_HYB, FAILURE, "ECU %X  TQ_MAX5 should be greater than 0\n")),

    // PID $65: the status byte is shown whatever A announces.
    Field(0x65, B, U8, 1, 0, 0, "ECU %X  PID $65  Auxiliary I/O Status = $%02X\n"),
    Field(0x65, B, U8, 1, 0, 0, "                  PTO_STAT  = %s\n").Masked(0, 0x01).WithNames(kOffOnNames),
    Field(0x65, B, U8, 1, 0, 0, "                  N/D_STAT  = %s\n").Masked(1, 0x01).WithNames(kNeutDriveNames),
    Field(0x65, B, U8, 1, 0, 0, "                  N/G_STAT  = %s\n").Masked(2, 0x01).WithNames(kNeutGearNames),
    Field(0x65, B, U8, 1, 0, 0, "                  GPL_STAT  = %s\n").Masked(3, 0x01).WithNames(kOffOnNames),
    Field(0x65, B, U8, 1, 0, 0, "                  GEAR_RCMD = $%02X (%s)\n").Masked(4, 0x0F).WithNames(kGearNames),

    Field(0x66, B, U16, 1.0 / 32, 0, 0x01, "ECU %X  PID $66  MAFA     = %.3f g/s\n",
          IfZero(NOT_LOG | RUN | NOT_HYB, FAILURE, "ECU %X  MAFA should be greater than 0 when engine running\n"),
          IfAbove(NOT_LOG | OFF, 5, FAILURE, "ECU %X  MAFA should be less than or equal to 5 when engine is not running\n")),
    Field(0x66, D, U16, 1.0 / 32, 0, 0x02, "ECU %X  PID $66  MAFB     = %.3f g/s\n",
          IfZero(NOT_LOG | RUN | NOT_HYB, FAILURE, "ECU %X  MAFB should be greater than 0 when engine is running\n"),
          IfAbove(NOT_LOG | OFF, 5, FAILURE, "ECU %X  MAFB should be less than or equal to 5 when engine is not running\n")),

    Field(0x67, B, U8, 1, -40, 0x01, "ECU %X  PID $67  ECT1     = %3d C\n",
          IfOutside(ALWAYS, -20, 120, FAILURE, "ECU %X  ECT1 outside expected range (-20 to 120)\n")),
    Field(0x67, C, U8, 1, -40, 0x02, "ECU %X  PID $67  ECT2     = %3d C\n",
          IfOutside(ALWAYS, -20, 120, FAILURE, "ECU %X  ECT2 outside expected range (-20 to 120)\n")),

    Field(0x68, B, U8, 1, -40, 0x01, "ECU %X  PID $68  IAT11    = %3d C\n",
          IfOutside(ALWAYS, -20, 120, FAILURE, "ECU %X  IAT11 outside expected range (-20 to 120)\n")),
    Field(0x68, C, U8, 1, -40, 0x02, "ECU %X  PID $68  IAT12    = %3d C\n",
          IfOutside(ALWAYS, -20, 120, FAILURE, "ECU %X  IAT12 outside expected range (-20 to 120)\n")),
    Field(0x68, D, U8, 1, -40, 0x04, "ECU %X  PID $68  IAT13    = %3d C\n",
          IfOutside(ALWAYS, -20, 120, FAILURE, "ECU %X  IAT13 outside expected range (-20 to 120)\n")),
    Field(0x68, E, U8, 1, -40, 0x08, "ECU %X  PID $68  IAT21    = %3d C\n",
          IfOutside(ALWAYS, -20, 120, FAILURE, "ECU %X  IAT21 outside expected range (-20 to 120)\n")),
    Field(0x68, F, U8, 1, -40, 0x10, "ECU %X  PID $68  IAT22    = %3d C\n",
          IfOutside(ALWAYS, -20, 120, FAILURE, "ECU %X  IAT22 outside expected range (-20 to 120)\n")),
    Field(0x68, G, U8, 1, -40, 0x20, "ECU %X  PID $68  IAT23    = %3d C\n",
          IfOutside(ALWAYS, -20, 120, FAILURE, "ECU %X  IAT23 outside expected range (-20 to 120)\n")),

    // PID $69: command, actual and error of each side, three rows each (Pid69
    // checks the error after each side's rows).
    Field(0x69, B, U8, PCT, 0, 0x01, "ECU %X  PID $69  EGR_A_CMD = %2.1f %%\n",
          IfAbove(RUN | SI | HYB, 50, FAILURE, "ECU %X  EGR_A_CMD should be less than or equal to 50 %% when engine is running\n"),
          IfAbove(RUN | SI | NOT_HYB, 10, FAILURE, "ECU %X  EGR_A_CMD should be less than or equal to 10 %% when engine is running\n"),
          IfAbove(OFF, 10, FAILURE, "ECU %X  EGR_A_CMD should be less than or equal to 10 %% when engine is not running\n")),
    Field(0x69, C, U8, PCT, 0, 0x02, "ECU %X  PID $69  EGR_A_ACT = %2.1f %%\n"),
    Field(0x69, D, U8, 0.78125, -100, 0x04, "ECU %X  PID $69  EGR_A_ERR = %2.1f %%\n"),
    Field(0x69, E, U8, PCT, 0, 0x08, "ECU %X  PID $69  EGR_B_CMD = %2.1f %%\n",
          IfAbove(RUN | SI | HYB, 50, FAILURE, "ECU %X  EGR_B_CMD should be less than or equal to 50 %% when engine is running\n"),
          IfAbove(RUN | SI | NOT_HYB, 10, FAILURE, "ECU %X  EGR_B_CMD should be less than or equal to 10 %% when engine is running\n"),
          IfAbove(OFF, 10, FAILURE, "ECU %X  EGR_B_CMD should be less than or equal to 10 %% when engine is not running\n")),
    Field(0x69, F, U8, PCT, 0, 0x10, "ECU %X  PID $69  EGR_B_ACT = %2.1f %%\n"),
    Field(0x69, G, U8, 0.78125, -100, 0x20, "ECU %X  PID $69  EGR_B_ERR = %2.1f %%\n"),

    Field(0x6A, B, U8, PCT, 0, 0x01, "ECU %X  PID $6A  IAF_A_CMD = %2.1f %%\n"),
    Field(0x6A, C, U8, PCT, 0, 0x02, "ECU %X  PID $6A  IAF_A_REL = %2.1f %%\n"),
    Field(0x6A, D, U8, PCT, 0, 0x04, "ECU %X  PID $6A  IAF_B_CMD = %2.1f %%\n"),
    Field(0x6A, E, U8, PCT, 0, 0x08, "ECU %X  PID $6A  IAF_B_REL = %2.1f %%\n"),

    // PID $6B: each sensor read normally (bit n) or, when only its wide-range
    // bit n + 4 is set, in steps of 4 degrees.
    Field(0x6B, B, U8, 1, -40, 0x01, "ECU %X  PID $6B  EGRT11  = %3d C\n",
          IfBelow(NOT_LOG | RUN, -20, FAILURE, "ECU %X  EGRT11 outside expected range (-20 to 215)\n"),
          IfOutside(NOT_LOG | OFF, -20, 200, FAILURE, "ECU %X  EGRT11 outside expected range (-20 to 200)\n")),
    Field(0x6B, B, U8, 4, -40, 0x10, "ECU %X  PID $6B  EGRT11  = %3d C\n",
          IfOutside(NOT_LOG | RUN, -20, 500, FAILURE, "ECU %X  EGRT11 outside expected range (-20 to 500)\n"),
          IfOutside(NOT_LOG | OFF, -20, 200, FAILURE, "ECU %X  EGRT11 outside expected range (-20 to 200)\n"))
        .ShownOnly(0, 0x01),
    Field(0x6B, C, U8, 1, -40, 0x02, "ECU %X  PID $6B  EGRT12  = %3d C\n",
          IfBelow(NOT_LOG | RUN, -20, FAILURE, "ECU %X  EGRT12 outside expected range (-20 to 215)\n"),
          IfOutside(NOT_LOG | OFF, -20, 200, FAILURE, "ECU %X  EGRT12 outside expected range (-20 to 200)\n")),
    Field(0x6B, C, U8, 4, -40, 0x20, "ECU %X  PID $6B  EGRT12  = %3d C\n",
          IfOutside(NOT_LOG | RUN, -20, 500, FAILURE, "ECU %X  EGRT12 outside expected range (-20 to 500)\n"),
          IfOutside(NOT_LOG | OFF, -20, 200, FAILURE, "ECU %X  EGRT12 outside expected range (-20 to 200)\n"))
        .ShownOnly(0, 0x02),
    Field(0x6B, D, U8, 1, -40, 0x04, "ECU %X  PID $6B  EGRT21  = %3d C\n",
          IfBelow(NOT_LOG | RUN, -20, FAILURE, "ECU %X  EGRT21 outside expected range (-20 to 215)\n"),
          IfOutside(NOT_LOG | OFF, -20, 200, FAILURE, "ECU %X  EGRT21 outside expected range (-20 to 200)\n")),
    Field(0x6B, D, U8, 4, -40, 0x40, "ECU %X  PID $6B  EGRT21  = %3d C\n",
          IfOutside(NOT_LOG | RUN, -20, 500, FAILURE, "ECU %X  EGRT21 outside expected range (-20 to 500)\n"),
          IfOutside(NOT_LOG | OFF, -20, 200, FAILURE, "ECU %X  EGRT21 outside expected range (-20 to 200)\n"))
        .ShownOnly(0, 0x04),
    Field(0x6B, E, U8, 1, -40, 0x08, "ECU %X  PID $6B  EGRT22  = %3d C\n",
          IfBelow(NOT_LOG | RUN, -20, FAILURE, "ECU %X  EGRT22 outside expected range (-20 to 215)\n"),
          IfOutside(NOT_LOG | OFF, -20, 200, FAILURE, "ECU %X  EGRT22 outside expected range (-20 to 200)\n")),
    Field(0x6B, E, U8, 4, -40, 0x80, "ECU %X  PID $6B  EGRT22  = %3d C\n",
          IfOutside(NOT_LOG | RUN, -20, 500, FAILURE, "ECU %X  EGRT22 outside expected range (-20 to 500)\n"),
          IfOutside(NOT_LOG | OFF, -20, 200, FAILURE, "ECU %X  EGRT22 outside expected range (-20 to 200)\n"))
        .ShownOnly(0, 0x08),

    Field(0x6C, B, U8, PCT, 0, 0x01, "ECU %X  PID $6C  TAC_A_CMD = %2.1f %%\n"),
    Field(0x6C, C, U8, PCT, 0, 0x02, "ECU %X  PID $6C  TP_A_REL  = %2.1f %%\n",
          IfAbove(NOT_LOG | SI | NOT_HYB, 50, FAILURE, "ECU %X  TP_A_REL should be less than or equal to 50 %%\n")),
    Field(0x6C, D, U8, PCT, 0, 0x04, "ECU %X  PID $6C  TAC_B_CMD = %2.1f %%\n"),
    Field(0x6C, E, U8, PCT, 0, 0x08, "ECU %X  PID $6C  TP_B_REL  = %2.1f %%\n",
          IfAbove(NOT_LOG | SI | NOT_HYB, 50, FAILURE, "ECU %X  TP_B_REL should be less than or equal to 50 %%\n")),

    Field(0x6D, B, U16, 10, 0, 0x01, "ECU %X  PID $6D  FRP_A_CMD = %5d kPa\n"),
    Field(0x6D, D, U16, 10, 0, 0x02, "ECU %X  PID $6D  FRP_A     = %5d kPa\n"),
    Field(0x6D, F, U8, 1, -40, 0x04, "ECU %X  PID $6D  FRT_A     = %5d C\n",
          IfOutside(ALWAYS, -20, 120, FAILURE, "ECU %X  FRT_A outside expected range (-20 to 120)\n")),
    Field(0x6D, G, U16, 10, 0, 0x08, "ECU %X  PID $6D  FRP_B_CMD = %5d kPa\n"),
    Field(0x6D, I, U16, 10, 0, 0x10, "ECU %X  PID $6D  FRP_B     = %5d kPa\n"),
    Field(0x6D, K, U8, 1, -40, 0x20, "ECU %X  PID $6D  FRT_B     = %5d C\n",
          IfOutside(ALWAYS, -20, 120, FAILURE, "ECU %X  FRT_B outside expected range (-20 to 120)\n")),

    Field(0x6E, B, U16, 10, 0, 0x01, "ECU %X  PID $6E  ICP_A_CMD = %5d kPa\n"),
    Field(0x6E, D, U16, 10, 0, 0x02, "ECU %X  PID $6E  ICP_A     = %5d kPa\n"),
    Field(0x6E, F, U16, 10, 0, 0x04, "ECU %X  PID $6E  ICP_B_CMD = %5d kPa\n"),
    Field(0x6E, H, U16, 10, 0, 0x08, "ECU %X  PID $6E  ICP_B     = %5d kPa\n"),

    // PID $6F: a wide-range bit scales its sensor by 8.
    Field(0x6F, B, U8, 1, 0, 0x01, "ECU %X  PID $6F  TCA_CINP = %5d kPa\n").ShownOnly(0, 0x04),
    Field(0x6F, B, U8, 8, 0, 0x04, "ECU %X  PID $6F  TCA_CINP = %5d kPa\n"),
    Field(0x6F, C, U8, 1, 0, 0x02, "ECU %X  PID $6F  TCB_CINP = %5d kPa\n").ShownOnly(0, 0x08),
    Field(0x6F, C, U8, 8, 0, 0x08, "ECU %X  PID $6F  TCB_CINP = %5d kPa\n"),

    Field(0x70, B, U16, 1.0 / 32, 0, 0x01, "ECU %X  PID $70  BP_A_CMD = %4.3f kPa\n"),
    Field(0x70, D, U16, 1.0 / 32, 0, 0x02, "ECU %X  PID $70  BP_A_ACT = %4.3f kPa\n"),
    Field(0x70, F, U16, 1.0 / 32, 0, 0x08, "ECU %X  PID $70  BP_B_CMD = %.3f kPa\n"),
    Field(0x70, H, U16, 1.0 / 32, 0, 0x10, "ECU %X  PID $70  BP_B_ACT = %4.3f kPa\n"),
    Field(0x70, J, U8, 1, 0, 0x24, "ECU %X  PID $70  BP control status = $%02X\n"),
    Field(0x70, J, U8, 1, 0, 0x24, "                  BP_A_STA = %s\n").Masked(0, 0x03).WithNames(kControlStatusNames),
    Field(0x70, J, U8, 1, 0, 0x24, "                  BP_B_STA = %s\n",
          IfBits(ALWAYS, 0xF0, FAILURE, "ECU %X  BP control status  Reserved bits set\n"))
        .Masked(2, 0x03).WithNames(kControlStatusNames),

    Field(0x71, B, U8, PCT, 0, 0x01, "ECU %X  PID $71  VGT_A_CMD = %2.1f %%\n"),
    Field(0x71, C, U8, PCT, 0, 0x02, "ECU %X  PID $71  VGT_A_ACT = %2.1f %%\n"),
    Field(0x71, D, U8, PCT, 0, 0x08, "ECU %X  PID $71  VGT_B_CMD = %2.1f %%\n"),
    Field(0x71, E, U8, PCT, 0, 0x10, "ECU %X  PID $71  VGT_B_ACT = %2.1f %%\n"),
    Field(0x71, F, U8, 1, 0, 0x24, "ECU %X  PID $71  VGT control status = $%02X\n"),
    Field(0x71, F, U8, 1, 0, 0x24, "                  VGT_A_STA = %s\n").Masked(0, 0x03).WithNames(kControlStatusNames),
    Field(0x71, F, U8, 1, 0, 0x24, "                  VGT_B_STA = %s\n",
          IfBits(ALWAYS, 0xF0, FAILURE, "ECU %X  VGT control status  Reserved bits set\n"))
        .Masked(2, 0x03).WithNames(kControlStatusNames),

    Field(0x72, B, U8, PCT, 0, 0x01, "ECU %X  PID $72  WG_A_CMD = %2.1f %%\n"),
    Field(0x72, C, U8, PCT, 0, 0x02, "ECU %X  PID $72  WG_A_ACT = %2.1f %%\n"),
    Field(0x72, D, U8, PCT, 0, 0x04, "ECU %X  PID $72  WG_B_CMD = %2.1f %%\n"),
    Field(0x72, E, U8, PCT, 0, 0x08, "ECU %X  PID $72  WG_B_ACT = %2.1f %%\n"),

    Field(0x73, B, U16, 0.01, 0, 0x01, "ECU %X  PID $73  EP1    = %4.2f kPa\n"),
    Field(0x73, D, U16, 0.01, 0, 0x02, "ECU %X  PID $73  EP2    = %4.2f kPa\n"),

    Field(0x74, B, U16, 1, 0, 0x01, "ECU %X  PID $74  TCA_RPM = %d RPM\n"),
    Field(0x74, D, U16, 1, 0, 0x02, "ECU %X  PID $74  TCB_RPM = %d RPM\n"),

    Field(0x75, B, U8, 1, -40, 0x01, "ECU %X  PID $75  TCA_CINT  = %3d C\n",
          IfOutside(ALWAYS, -20, 120, FAILURE, "ECU %X  TCA_CINT outside expected range (-20 to 120)\n")),
    Field(0x75, C, U8, 1, -40, 0x02, "ECU %X  PID $75  TCA_COUTT = %3d C\n",
          IfOutside(ALWAYS, -20, 120, FAILURE, "ECU %X  TCA_COUTT outside expected range (-20 to 120)\n")),
    Field(0x75, D, U16, 0.1, -40, 0x04, "ECU %X  PID $75  TCA_TINT  = %3.1f C\n",
          IfOutside(ALWAYS, -20, 1000, FAILURE, "ECU %X  TCA_TINT outside expected range (-20 to 1000)\n")),
    Field(0x75, F, U16, 0.1, -40, 0x08, "ECU %X  PID $75  TCA_TOUTT = %.1f C\n",
          IfOutside(ALWAYS, -20, 1000, FAILURE, "ECU %X  TCA_TOUTT outside expected range (-20 to 1000)\n")),

    Field(0x76, B, U8, 1, -40, 0x01, "ECU %X  PID $76  TCB_CINT  = %3d C\n",
          IfOutside(ALWAYS, -20, 120, FAILURE, "ECU %X  TCB_CINT outside expected range (-20 to 120)\n")),
    Field(0x76, C, U8, 1, -40, 0x02, "ECU %X  PID $76  TCB_COUTT = %3d C\n",
          IfOutside(ALWAYS, -20, 120, FAILURE, "ECU %X  TCB_COUTT outside expected range (-20 to 120)\n")),
    Field(0x76, D, U16, 0.1, -40, 0x04, "ECU %X  PID $76  TCB_TINT  = %3.1f C\n",
          IfOutside(ALWAYS, -20, 1000, FAILURE, "ECU %X  TCB_TINT outside expected range (-20 to 1000)\n")),
    Field(0x76, F, U16, 0.1, -40, 0x08, "ECU %X  PID $76  TCB_TOUTT = %3.1f C\n",
          IfOutside(ALWAYS, -20, 1000, FAILURE, "ECU %X  TCB_TOUTT outside expected range (-20 to 1000)\n")),

    Field(0x77, B, U8, 1, -40, 0x01, "ECU %X  PID $77  CACT11 = %3d C\n",
          IfOutside(ALWAYS, -20, 120, FAILURE, "ECU %X  CACT11 outside expected range (-20 to 120)\n")),
    Field(0x77, C, U8, 1, -40, 0x02, "ECU %X  PID $77  CACT12 = %3d C\n",
          IfOutside(ALWAYS, -20, 120, FAILURE, "ECU %X  CACT12 outside expected range (-20 to 120)\n")),
    Field(0x77, D, U8, 1, -40, 0x04, "ECU %X  PID $77  CACT21 = %3d C\n",
          IfOutside(ALWAYS, -20, 120, FAILURE, "ECU %X  CACT21 outside expected range (-20 to 120)\n")),
    Field(0x77, E, U8, 1, -40, 0x08, "ECU %X  PID $77  CACT22 = %3d C\n",
          IfOutside(ALWAYS, -20, 120, FAILURE, "ECU %X  CACT22 outside expected range (-20 to 120)\n")),

    Field(0x78, B, U16, 0.1, -40, 0x01, "ECU %X  PID $78  EGT11 = %3.1f C\n"),
    Field(0x78, D, U16, 0.1, -40, 0x02, "ECU %X  PID $78  EGT12 = %3.1f C\n"),
    Field(0x78, F, U16, 0.1, -40, 0x04, "ECU %X  PID $78  EGT13 = %3.1f C\n"),
    Field(0x78, H, U16, 0.1, -40, 0x08, "ECU %X  PID $78  EGT14 = %3.1f C\n"),
    Field(0x79, B, U16, 0.1, -40, 0x01, "ECU %X  PID $79  EGT21 = %3.1f C\n"),
    Field(0x79, D, U16, 0.1, -40, 0x02, "ECU %X  PID $79  EGT22 = %3.1f C\n"),
    Field(0x79, F, U16, 0.1, -40, 0x04, "ECU %X  PID $79  EGT23 = %3.1f C\n"),
    Field(0x79, H, U16, 0.1, -40, 0x08, "ECU %X  PID $79  EGT24 = %.1f C\n"),

    Field(0x7A, B, S16, 0.01, 0, 0x01, "ECU %X  PID $7A  DPF1_DP   = %4.1f kPa\n"),
    Field(0x7A, D, U16, 0.01, 0, 0x02, "ECU %X  PID $7A  DPF1_INP  = %4.1f kPa\n"),
    Field(0x7A, F, U16, 0.01, 0, 0x04, "ECU %X  PID $7A  DPF1_OUTP = %4.1f kPa\n"),
    Field(0x7B, B, S16, 0.01, 0, 0x01, "ECU %X  PID $7B  DPF2_DP   = %4.1f kPa\n"),
    Field(0x7B, D, U16, 0.01, 0, 0x02, "ECU %X  PID $7B  DPF2_INP  = %4.1f kPa\n"),
    Field(0x7B, F, U16, 0.01, 0, 0x04, "ECU %X  PID $7B  DPF2_OUTP = %4.1f kPa\n"),

    Field(0x7C, B, U16, 0.1, -40, 0x01, "ECU %X  PID $7C  DPF1_INT  = %3.1f C\n"),
    Field(0x7C, D, U16, 0.1, -40, 0x02, "ECU %X  PID $7C  DPF1_OUTT = %3.1f C\n"),
    Field(0x7C, F, U16, 0.1, -40, 0x04, "ECU %X  PID $7C  DPF2_INT  = %3.1f C\n"),
    Field(0x7C, H, U16, 0.1, -40, 0x08, "ECU %X  PID $7C  DPF2_OUTT = %3.1f C\n"),

    Field(0x7F, B, U32, 1, 0, 0x01, "ECU %X  PID $7F  RUN_TIME  = %u sec (%u hrs, %u mins, %u secs)\n")
        .OrNotAvailable("ECU %X  PID $7F  RUN_TIME = n.a.\n"),
    Field(0x7F, F, U32, 1, 0, 0x02, "ECU %X  PID $7F  IDLE_TIME = %u sec (%u hrs, %u mins, %u secs)\n")
        .OrNotAvailable("ECU %X  PID $7F  IDLE_TIME = n.a.\n"),
    Field(0x7F, J, U32, 1, 0, 0x04, "ECU %X  PID $7F  PTO_TIME  = %u sec (%u hrs, %u mins, %u secs)\n")
        .OrNotAvailable("ECU %X  PID $7F  PTO_TIME = n.a.\n"),
};
// clang-format on

constexpr PidTables kTables = {kLayouts, std::size(kLayouts), kFields, std::size(kFields)};
// Checks the two tables against each other during the build, so a wrong length or offset never
// reaches a car. The lengths leave no slack: PID $7F has 13 bytes, A for support and three 4-byte
// times from B, F and J, the last of which ends at M. PID $6D has 11, and its last field is the
// single byte K. Whoever adds a field at the end of a PID must raise the length in kLayouts too.
static_assert(TablesAreSound(kTables), "every field lies within its PID and is shown by a defined bit");

// The six rows of PID $69, side A then side B, follow each other.
constexpr size_t FirstFieldOf(uint8_t pid) {
    // Searches the rows one by one. That costs nothing at run time, since the result is used as a
    // constant; the bound is tested before the row is read, so a PID without rows does not lead
    // past the end.
    size_t i = 0;
    while (i < std::size(kFields) && kFields[i].Pid != pid) i++;
    // For a PID that has no row this is the number of rows, which is not a valid index. The
    // assertion below rejects that case for PID $69.
    return i;
}
// Pid69 addresses its rows by distance from this index and not by a search, so rows of other PIDs
// can be added or moved in front of them without touching the handler.
constexpr size_t kFirstEgrField = FirstFieldOf(0x69);
// The sixth row from the start must still belong to PID $69 and the seventh must not, which
// catches a row added to the group or taken out of it. The order within the six is not checked:
// they have to stay command, actual, error for side A and then the same for side B, or Pid69 would
// print a finding after the wrong lines.
static_assert(kFirstEgrField + 6 <= std::size(kFields) && kFields[kFirstEgrField + 5].Pid == 0x69 &&
              kFields[kFirstEgrField + 6].Pid != 0x69);

// Each PID gets its own function because the handler signature has no room for a PID: the caller
// passes only the ECU, the data, the size and the logging mode. Making the PID a template argument
// gives a plain function pointer that fits in kRows.
template <uint8_t Pid>
void ShowPid(int ecu, const uint8_t *data, size_t size, int logOnly) {
    // A PID whose value lines and rules all fit in the tables needs nothing more than this call.
    // The value is raw * factor + offset: the two bytes $1194 of TCA_TINT are 4500 * 0.1 - 40 =
    // 410.0 C. For the support-byte PIDs a field is shown when one of its support bits is set, and
    // so the control status of PID $70 with its mask $24 appears for side A, side B or both.
    ShowTablePid(kTables, Pid, ecu, data, size, logOnly);
}

// PID $44: the commanded equivalence ratio, scaled by PID $4F byte A when the
// ECU gives one; only the standard scaling is judged.
void Pid44(int ecu, const uint8_t *data, size_t size, int logOnly) {
    // Starts out zeroed and is filled by BeginPid, so nothing may use it before that call has
    // succeeded.
    PidCall call{};
    // Has to come before the first read of data. The layout row for $44 supplies the length of two
    // bytes, although the PID has no row in kFields: its factor depends on the ECU, and a table
    // row can hold only a fixed one.
    if (!BeginPid(&call, kTables, 0x44, ecu, data, size, logOnly)) return;
    // The high byte comes first: $80 $00 is 128 * 256 + 0 = 32768. The largest word, 65535, fits
    // easily in unsigned.
    const unsigned raw = data[A] * 256u + data[B];
    // Index 0 is byte A of PID $4F. A zero means that there is no scaling to apply, and then the
    // standard factor is used.
    const uint8_t scale = PidScaling(ecu, 0x4F, 0);
    // The f suffix matters. The constant is rounded to single precision and widened to double only
    // afterwards, so the product is slightly different from that of a double literal. Dropping the
    // suffix could change the last digit shown for some raw values.
    constexpr float kStandardScale = 0.0000305f;  // a single-precision constant, as ECUs document it
    // With raw 32768 a scale byte of 2 gives 32768 * 2 / 65535 = 1.000, while the standard factor
    // gives 0.999. The divisor is written as 65535.0 because an integer division of a byte by it
    // would be 0 for every scale.
    const double value = scale ? raw * (scale / 65535.0) : raw * static_cast<double>(kStandardScale);
    // The value is shown in every mode and before it is judged, so a finding in the log follows
    // the number it refers to.
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  PID $44  EQ_RAT   = %.3f %%\n", call.EcuId, value);
    // All four gates must hold together, and an ECU with a scale of its own is left out
    // altogether. The exact value is compared and not the rounded text: 16393 gives 0.49999 and is
    // reported although the log shows 0.500, while 16394 gives 0.50002 and passes. At the top
    // 49180 passes with 1.49999 and 49181 fails with 1.50002.
    if (!scale && call.Holds(NOT_LOG | DRV | SI | NOT_HYB) && (value < 0.5 || value > 1.5))
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  EQ_RAT outside expected range (0.5 to 1.5)\n",
            call.EcuId);
}

// PIDs $55 to $58, the secondary O2 sensor trims: banks 1 and 2 in byte A,
// and with the two-byte O2 sensor layout banks 3 and 4 in byte B. Columns:
// PID, the two value lines, the two range failures.
struct SecondaryTrim {
    // SecondaryO2Trim picks its row by position and not by this value, so the rows have to stay in
    // ascending order from $55 without a gap.
    uint8_t Pid;
    // Index 0 belongs to byte A and index 1 to byte B. The bank numbers therefore differ by two
    // and not by one: PID $55 shows STSO2FT1 and STSO2FT3, PID $57 shows STSO2FT2 and STSO2FT4.
    ValueFormat Line[2];
    // Indexed like Line, so that a finding names the same bank as the value line above it.
    MessageFormat Range[2];
};
// clang-format off
constexpr SecondaryTrim kSecondaryTrims[] = {
    {0x55, {"ECU %X  PID $55  STSO2FT1 = %.1f %%\n", "ECU %X  PID $55  STSO2FT3 = %.1f %%\n"},
     {"ECU %X  STSO2FT1 outside expected range (-100 to 99.2)\n", "ECU %X  STSO2FT3 outside expected range (-100 to 99.2)\n"}},
    {0x56, {"ECU %X  PID $56  LGSO2FT1 = %.1f %%\n", "ECU %X  PID $56  LGSO2FT3 = %.1f %%\n"},
     {"ECU %X  LGSO2FT1 outside expected range (-100 to 99.2)\n", "ECU %X  LGSO2FT3 outside expected range (-100 to 99.2)\n"}},
    {0x57, {"ECU %X  PID $57  STSO2FT2 = %.1f %%\n", "ECU %X  PID $57  STSO2FT4 = %.1f %%\n"},
     {"ECU %X  STSO2FT2 outside expected range (-100 to 99.2)\n", "ECU %X  STSO2FT4 outside expected range (-100 to 99.2)\n"}},
    {0x58, {"ECU %X  PID $58  LGSO2FT2 = %.1f %%\n", "ECU %X  PID $58  LGSO2FT4 = %.1f %%\n"},
     {"ECU %X  LGSO2FT2 outside expected range (-100 to 99.2)\n", "ECU %X  LGSO2FT4 outside expected range (-100 to 99.2)\n"}},
};
// clang-format on

template <uint8_t Pid>
void SecondaryO2Trim(int ecu, const uint8_t *data, size_t size, int logOnly) {
    // PID $55 takes row 0 and $58 row 3. Each instance of the template works with one row that is
    // known when it is compiled.
    const SecondaryTrim &trim = kSecondaryTrims[Pid - 0x55];
    // Keeps the subtraction above within the four rows: using the template for another PID fails
    // to compile.
    static_assert(Pid >= 0x55 && Pid <= 0x58);
    // Anything other than the two-byte layout counts as one bank, including a layout that could
    // not be determined. In that case a second byte in the answer is not shown.
    const int banks = gO2SensorLayout == O2_LAYOUT_TWO_BYTES ? 2 : 1;
    // Declared ahead of the checks because BeginPid fills it inside the condition; it is used only
    // once both checks have passed.
    PidCall call{};
    // The layout rows for these PIDs ask for one byte only, so BeginPid alone would accept an
    // answer without byte B. The bank count is therefore checked first: with the two-byte layout,
    // an answer of $55 $80 has one data byte where two are needed, and the handler stops here. If
    // this check fails, BeginPid is not called at all.
    if (!PidDataFits(ecu, data, size, static_cast<size_t>(banks)) ||
        !BeginPid(&call, kTables, Pid, ecu, data, size, logOnly))
        return;
    // Shows one bank completely, value and finding, before it turns to the next, so the lines of
    // banks 1 and 3 do not mix.
    for (int b = 0; b < banks; b++) {
        // The raw byte is centred on 128, and a step is 100 / 128 = 0.78125 %: $80 is 0 %, $40 is
        // -50 % and $00 is -100 %. The subtraction is done in int, so bytes below $80 become
        // negative and do not wrap. A + b relies on A and B being neighbouring offsets.
        const double value = (data[A + b] - 128) * 0.78125;
        // The text comes from the table and takes exactly two arguments, the ECU number and the
        // value, like every Line in kSecondaryTrims.
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, trim.Line[b].Text, call.EcuId, value);
        if (value < -100 || value > 99.2) LogFinding(call, LOG_FAILURE, trim.Range[b]);
    }
}

// PID $65: a diesel under the US rules reports the glow plug lamp.
void Pid65(int ecu, const uint8_t *data, size_t size, int logOnly) {
    // Does the steps of a table PID one at a time, because its own rule has to report between two
    // of them: support lines, nothing announced, the lamp, reserved bits, and then the values.
    PidCall call{};
    // Nothing is logged or judged from an answer that BeginPid turns down, as the support byte
    // could not be relied on to be there.
    if (!BeginPid(&call, kTables, 0x65, ecu, data, size, logOnly)) return;
    ShowSupportLines(call);
    // An empty support byte gives the finding from the layout row here and, for a diesel under
    // these rules, the lamp warning as well. Neither replaces the other.
    CheckSupportNone(call);
    // $08 is bit 3, and GPL_STAT_SUP is the fourth name of the layout row, counted from bit 0. A
    // support byte of $17 announces the other four and is warned about, $1F is not. The rule asks
    // for no engine state and does not look at the logging mode, so it applies in every phase.
    if (gUserInput.CompressionIgnition && IsUsOrHd(gUserInput.ComplianceType) && !(call.SupportByte() & 0x08))
        Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "ECU %X  Auxiliary I/O Support Bit 3 (GPL_STAT_SUP) must be set for diesel vehicles\n", call.EcuId);
    // Checked after the lamp so that the findings about missing bits come before the one about
    // bits that must not be set; for this PID those are the bits above $1F.
    CheckSupportReserved(call);
    // Runs last and for every support byte, because the status rows have a support mask of 0 and
    // are shown whatever is announced.
    ShowFields(call);
}

// PID $69: with no EGR commanded, the error of a side follows its actual
// position: 0 % at rest, the maximum 99.2 % ($FF) when the valve is open.
void Pid69(int ecu, const uint8_t *data, size_t size, int logOnly) {
    // Uses the shared steps up to the reserved bits and then walks through the rows itself.
    // ShowFields would print all six values in one go, and the findings on side A could then no
    // longer stand directly below its values.
    PidCall call{};
    if (!BeginPid(&call, kTables, 0x69, ecu, data, size, logOnly)) return;
    // The three support steps run in this fixed order, and none of them ends the handler: an
    // answer with no support bits or with reserved ones is still read further.
    ShowSupportLines(call);
    CheckSupportNone(call);
    CheckSupportReserved(call);
    // Indexed by side. The texts are used as formats, so the percent signs are doubled and the ECU
    // number is the only argument.
    static constexpr const char *kZeroError[2] = {
        "ECU %X  EGR_A_ERR should be 0%% when EGR_A_CMD == 0%% and EGR_A_ACT == 0%%\n",
        "ECU %X  EGR_B_ERR should be 0%% when EGR_B_CMD == 0%% and EGR_B_ACT == 0%%\n"};
    static constexpr const char *kFullError[2] = {
        "ECU %X  EGR_A_ERR should be 99.2%% when EGR_A_CMD == 0%% and EGR_A_ACT > 0%%\n",
        "ECU %X  EGR_B_ERR should be 99.2%% when EGR_B_CMD == 0%% and EGR_B_ACT > 0%%\n"};
    // Points to the command row of side A; entries 0 to 2 are side A and 3 to 5 side B, as the
    // assertions above kZeroError's handler and the row order require.
    const PidField *fields = &kFields[kFirstEgrField];
    // Each side is judged from its own three bytes alone, so a fault on one has no influence on
    // the other.
    for (int side = 0; side < 2; side++) {
        // Shows command, actual and error of this side first. The rules of the command row, with
        // their limits of 10 and 50 %, are part of these rows and not of the check below.
        for (int k = 0; k < 3; k++) ShowField(call, fields[side * 3 + k]);
        // The three support bits of a side are neighbours: $07 for side A, and shifted by three
        // $38 for side B. The shift is done in int, hence the cast back to a byte.
        const uint8_t all = static_cast<uint8_t>(0x07 << (3 * side));
        // Side B lies three bytes further on, so B, C and D become E, F and G. These raw bytes are
        // read even if their support bits are clear; the next line decides whether they mean
        // anything.
        const uint8_t cmd = call.Byte(B + 3 * side), act = call.Byte(C + 3 * side), err = call.Byte(D + 3 * side);
        // The comparison makes sense only if the ECU reports all three values of the side and
        // commands no EGR. A support byte of $0F covers side A but only the command of side B, so
        // B is skipped. It is a continue and not a return, because side B must still be judged
        // when side A is left out.
        if ((call.SupportByte() & all) != all || cmd != 0) continue;
        // Raw bytes are compared to avoid any rounding: $80 is 128 * 0.78125 - 100, exactly 0 %,
        // and $FF is the largest error the byte can express. With command 0 and actual 0, an error
        // of $81 is reported. With an actual of $20, an error of $80 is reported by the second
        // branch. That branch tests act again because a valve at rest with the right error also
        // gets there.
        if (act == 0 && err != 0x80)
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, kZeroError[side], call.EcuId);
        else if (act > 0 && err != 0xFF)
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, kFullError[side], call.EcuId);
    }
}

// PID $6B: a sensor is read normally or in wide range, never both.
void Pid6B(int ecu, const uint8_t *data, size_t size, int logOnly) {
    // Follows the same order as the other support-byte handlers, with the check for doubly
    // announced sensors in the place of the one for reserved bits.
    PidCall call{};
    if (!BeginPid(&call, kTables, 0x6B, ecu, data, size, logOnly)) return;
    ShowSupportLines(call);
    // No reserved-bit check follows, since all eight bits of this support byte have a meaning:
    // four for normal range and four for wide range.
    CheckSupportNone(call);
    // Copied once so that both halves of the byte can be compared with each other below.
    const uint8_t a = call.SupportByte();
    // Shifting by four lays the wide-range bits over the normal ones of the same sensors. $11
    // gives 1 & $11 = 1, one sensor announced twice, and is reported. $21 gives 2 & $21 = 0: one
    // sensor is normal and another wide, which is allowed. However many sensors overlap, there is
    // one message.
    if ((a >> 4) & a)
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "ECU %X  EGRT sensor support  Both Normal and Wide Range supported for sensor(s)\n", call.EcuId);
    // Each sensor has two rows for the same byte, and the normal bit wins: the wide row is held
    // back when that bit is set, so even a doubly announced sensor gives one line. The choice
    // changes the value a lot: a byte of $64 is 100 - 40 = 60 C in normal range and 100 * 4 - 40 =
    // 360 C in wide range.
    ShowFields(call);
}

// clang-format off
constexpr PidHandlerRow kRows[] = {
    {0x42, ShowPid<0x42>}, {0x43, ShowPid<0x43>}, {0x44, Pid44},          {0x45, ShowPid<0x45>},
    {0x46, ShowPid<0x46>}, {0x47, ShowPid<0x47>}, {0x48, ShowPid<0x48>}, {0x49, ShowPid<0x49>},
    {0x4A, ShowPid<0x4A>}, {0x4B, ShowPid<0x4B>}, {0x4C, ShowPid<0x4C>}, {0x4D, ShowPid<0x4D>},
    {0x4E, ShowPid<0x4E>}, {0x4F, ShowPid<0x4F>}, {0x50, ShowPid<0x50>}, {0x51, ShowPid<0x51>},
    {0x52, ShowPid<0x52>}, {0x53, ShowPid<0x53>}, {0x54, ShowPid<0x54>}, {0x55, SecondaryO2Trim<0x55>},
    {0x56, SecondaryO2Trim<0x56>}, {0x57, SecondaryO2Trim<0x57>}, {0x58, SecondaryO2Trim<0x58>},
    {0x59, ShowPid<0x59>}, {0x5A, ShowPid<0x5A>}, {0x5B, ShowPid<0x5B>}, {0x5C, ShowPid<0x5C>},
    {0x5D, ShowPid<0x5D>}, {0x5E, ShowPid<0x5E>}, {0x5F, ShowPid<0x5F>}, {0x61, ShowPid<0x61>},
    {0x62, ShowPid<0x62>}, {0x63, ShowPid<0x63>}, {0x64, ShowPid<0x64>}, {0x65, Pid65},
    {0x66, ShowPid<0x66>}, {0x67, ShowPid<0x67>}, {0x68, ShowPid<0x68>}, {0x69, Pid69},
    {0x6A, ShowPid<0x6A>}, {0x6B, Pid6B},         {0x6C, ShowPid<0x6C>}, {0x6D, ShowPid<0x6D>},
    {0x6E, ShowPid<0x6E>}, {0x6F, ShowPid<0x6F>}, {0x70, ShowPid<0x70>}, {0x71, ShowPid<0x71>},
    {0x72, ShowPid<0x72>}, {0x73, ShowPid<0x73>}, {0x74, ShowPid<0x74>}, {0x75, ShowPid<0x75>},
    {0x76, ShowPid<0x76>}, {0x77, ShowPid<0x77>}, {0x78, ShowPid<0x78>}, {0x79, ShowPid<0x79>},
    {0x7A, ShowPid<0x7A>}, {0x7B, ShowPid<0x7B>}, {0x7C, ShowPid<0x7C>}, {0x7D, ShowPid<0x7D>},
    {0x7E, ShowPid<0x7E>}, {0x7F, ShowPid<0x7F>},
};
// clang-format on

}  // namespace

// The one name in this source that lies outside the unnamed namespace, and thus the way to all the
// handlers above. The count is taken from the array, so a new row is included by itself. A new PID
// needs a row in kLayouts for its length, its values in kFields or in a handler of its own, and a
// row in kRows. $60 is absent from all three tables.
const PidHandlerTable kPidHandlers42To7F = {kRows, std::size(kRows)};
