// pid_data_81_dc.cc - the handlers of service $01 PIDs $81 to $DC
//
// Nearly all of these PIDs start with a support byte and mainly show values;
// their few rules are rows of the tables below (columns in pid_fields.h).
// PIDs from $B1 on are shown as the two-byte identifier $F4 and the PID
// ("PID $F4B1"), their support lines indented by 20 spaces. The run-time
// counters of the emission control devices and the energy storage families
// are code over their own small tables.
#include <cstdio>

#include "obd/store.h"
#include "verify/sid01/pid_fields.h"
#include "verify/sid01/pid_handlers.h"

namespace {

using namespace pid_bytes;
using namespace pid_gates;

// The divisor is 255, so a full byte gives exactly 100 and $80 gives 50.196. The 100.0 keeps the
// division in floating point; with two integers the constant would be 0. Not every percentage uses
// it: the trims of $F4B1 count in 1/128, DEF_CMD in halves, and the SOH family in steps of 0.4,
// which reach 100 at 250.
constexpr double PCT = 100.0 / 255;  // one byte as a percentage
// Short name for the severity of a broken rule in the layout and field rows. No rule in this file
// warns: a finding here is either this or the information severity below.
constexpr LogType FAILURE = LOG_FAILURE;
// Used both for value lines and for findings that are reported without failing the ECU. An example
// is reserved bit 7 of $8B, where the same kind of finding in $85 is a failure; check the severity
// of the row before copying it to another PID.
constexpr LogType INFORMATION = LOG_INFORMATION;

// The index is the value of the bit, so the clear state has to come first. Swapping the two words
// would invert each line that uses the list.
constexpr const char *kNoYes[] = {"NO", "YES"};
// Holds the names, their count and the text for a value past the list. The rows that use it,
// VOBD_RDY in $90 and NOX_WARN_ACT in $94, mask their byte down to one bit, so the value is 0 or 1
// and both cases have a name.
constexpr NameList kNoYesNames = {kNoYes, 2, "YES"};
// PID $8B: the regeneration status and type bits, clear then set.
constexpr const char *kProgress[] = {"NOT IN PROGRESS", "IN PROGRESS"};
// Indexed by bit 1 of byte B of PID $8B. It needs its own words because this bit tells the kind of
// regeneration and not whether one is running.
constexpr const char *kRegenType[] = {"PASSIVE", "ACTIVE"};
// Shared by bits 0, 2 and 3 of byte B in $8B. With byte B at $05, bits 0 and 2 are set:
// DPF_REGEN_STATUS and NOX_ADS_REGEN read IN PROGRESS and NOX_ADS_DESULF reads NOT IN PROGRESS.
// Each line still depends on its own support bit in byte A.
constexpr NameList kProgressNames = {kProgress, 2, "IN PROGRESS"};
// Used for bit 1 alone. Byte B at $03 gives IN PROGRESS for the status and ACTIVE for the type; at
// $01 the type becomes PASSIVE.
constexpr NameList kRegenTypeNames = {kRegenType, 2, "ACTIVE"};
// PID $F4B7 battery thermal management mode.
constexpr const char *kThermalModes[] = {"SYSTEM OFF", "ACTIVE COOLING", "PASSIVE COOLING", "ACTIVE HEATING",
                                         "PASSIVE HEATING"};
// The mode is the whole of byte L, without a mask, so values of 5 and above can arrive and have no
// name of their own. The third entry covers them. The row also prints the number, so a byte of 7
// can still be told from one of 9.
constexpr NameList kThermalModeNames = {kThermalModes, 5, "RESERVED"};
// PID $F4C6 inducement levels, $F4C8 warning lamps (two bits each).
constexpr const char *kInducements[] = {"INACTIVE", "ENABLED", "ACTIVE", "NOT SUPPORTED"};
// Each level is two bits wide, so its value is 0 to 3 and the four names cover it. The levels
// start at bits 1, 3 and 5 of byte B in $F4C6. With $34, level one is ($34 >> 1) & 3 = 2, ACTIVE;
// level two is ($34 >> 3) & 3 = 2, ACTIVE; level three is ($34 >> 5) & 3 = 1, ENABLED. Bit 7
// belongs to no level and has its own reserved-bit rule.
constexpr NameList kInducementNames = {kInducements, 4, "NOT SUPPORTED"};
// In the order of the two-bit code, 0 to 3. Its last entry is a defined state and not a filler for
// bad input, since two bits cannot exceed 3.
constexpr const char *kLamps[] = {"OFF", "CONTINUOUS ON", "BLINK", "NOT UTILIZED"};
// Serves three lamps packed into byte B of $F4C8 at bits 0, 2 and 4. With $24 the lamps read 0, 1
// and 2: NCD_PCD_WL is OFF, NCD_WL is CONTINUOUS ON and PCD_WL is BLINK. Bits 6 and 7 lie outside
// the three lamps and are checked as reserved.
constexpr NameList kLampNames = {kLamps, 4, "NOT UTILIZED"};
// Bit 0 of byte B in $F4C6. The words differ from the plain NO and YES list because the state
// stands in brackets after them.
constexpr const char *kWarningActive[] = {"NO (Inactive)", "YES (Active)"};
// Its row masks byte B to one bit, so two names are enough. The line is shown only while support
// bit 0 announces the warning system, as are the three inducement lines decoded from the same
// byte.
constexpr NameList kWarningActiveNames = {kWarningActive, 2, "YES (Active)"};
// PID $F4D8 battery capacity readiness: 1 is ready.
constexpr const char *kReadiness[] = {"Not Ready", "Ready"};
// BCAP_R is not masked, so the whole byte is looked up and 2 to 255 lie past the two names. The
// third entry makes such a byte read as not ready, so only the exact value 1 reads as ready.
constexpr NameList kReadinessNames = {kReadiness, 2, "Not Ready"};

// Status bits shown after their byte's line.
constexpr BitLines kScrInduce = {18, {"LEVEL_LOW", "INCORR_REAG", "CONSUMP_DEVIATION", "NOx_LEVEL", nullptr, nullptr,
                                      nullptr, "ACTIVE"}};
// One byte holds two history entries of four bits each: the names ending in 1 are bits 0 to 3 and
// those ending in 2 are bits 4 to 7. A byte of $21 has bits 0 and 5 set, which are LEVEL_LOW1 and
// INCORR_REAG2. All eight bits have names, so the row of this byte carries no reserved-bit rule,
// unlike the row of byte A.
constexpr BitLines kScrHistory12 = {18, {"LEVEL_LOW1", "INCORR_REAG1", "CONSUMP_DEVIATION1", "NOx_LEVEL1",
                                         "LEVEL_LOW2", "INCORR_REAG2", "CONSUMP_DEVIATION2", "NOx_LEVEL2"}};
// The same split for histories 3 and 4, read from byte C of $88. The names must stay in this
// order, because a name's position is its bit number: $80 is NOx_LEVEL4 and $08 is NOx_LEVEL3.
constexpr BitLines kScrHistory34 = {18, {"LEVEL_LOW3", "INCORR_REAG3", "CONSUMP_DEVIATION3", "NOx_LEVEL3",
                                         "LEVEL_LOW4", "INCORR_REAG4", "CONSUMP_DEVIATION4", "NOx_LEVEL4"}};
// Only bits 0 and 1 have names. The row of byte B in $8F therefore reports a value above 3 as
// reserved bits; a third name here would need that limit raised to 7.
constexpr BitLines kPm11Status = {18, {"PM11_ACTIVE", "PM11_REGEN"}};
// The second sensor's copy, for byte E of $8F. It is separate because the sensor number is part of
// the names.
constexpr BitLines kPm21Status = {18, {"PM21_ACTIVE", "PM21_REGEN"}};
// Names bit 0 of byte B in $A9. The row prints the whole byte first, so other bits that are set
// still appear in its hex value.
constexpr BitLines kAbsStatus = {18, {"ABS_DISABLED"}};
// The indent is 20 here and 18 in the lists above, because $F4B1 is printed with a two-byte
// identifier, two characters longer than a form such as $88. The layout rows of these PIDs ask for
// the same indent with Indented(20).
constexpr BitLines kDieselFuelSystem1 = {20, {"FUELSYS1_OL", "FUELSYS1_CL", "FUELSYS1_OL_Fault"}};
// For byte C of $F4B1, while the first list serves byte B. Each is tied to its own support bit, so
// an ECU that announces only one fuel system gets the bit lines of that one.
constexpr BitLines kDieselFuelSystem2 = {20, {"FUELSYS2_OL", "FUELSYS2_CL", "FUELSYS2_OL_Fault"}};

// clang-format off
// One row a PID: see PidLayout. Support-byte PIDs: header line, support
// names (bit 0 upward), the finding when nothing is announced, the finding
// for a reserved bit.
constexpr PidLayout kLayouts[] = {
    Supported(0x81, 41, "ECU %X  PID $81  Run Time for AECD #1-#5 support = $%02X\n",
              {"AECD1_TIME_SUP", "AECD2_TIME_SUP", "AECD3_TIME_SUP", "AECD4_TIME_SUP", "AECD5_TIME_SUP"})
        .IfNone(0x1F, FAILURE, "ECU %X  Run Time for AECD #1-#5 support  No data supported\n")
        .IfAbove(0x1F, FAILURE, "ECU %X  Run Time for AECD #1-#5 support  Reserved bits set\n"),
    Supported(0x82, 41, "ECU %X  PID $82  Run Time for AECD #6-#10 support = $%02X\n",
              {"AECD6_TIME_SUP", "AECD7_TIME_SUP", "AECD8_TIME_SUP", "AECD9_TIME_SUP", "AECD10_TIME_SUP"})
        .IfNone(0x1F, FAILURE, "ECU %X  Run Time for AECD #6-#10 support  No data supported\n")
        .IfAbove(0x1F, FAILURE, "ECU %X  Run Time for AECD #6-#10 support  Reserved bits set\n"),
    Supported(0x83, 9, "ECU %X  PID $83  NOx Sensor Data support = $%02X\n",
              {"NOX11_SUP", "NOX12_SUP", "NOX21_SUP", "NOX22_SUP", "NOX11_DAT", "NOX12_DAT", "NOX21_DAT", "NOX22_DAT"})
        .IfNone(0x0F, FAILURE, "ECU %X  NOx Sensor Data support  No data supported\n"),
    Plain(0x84, 1),
    Supported(0x85, 10, "ECU %X  PID $85  NOx Reagent data support = $%02X\n",
              {"REAG_RATE_SUP", "REAG_DEMD_SUP", "REAG_LVL_SUP", "NWI_TIME_SUP"})
        .IfNone(0x0F, FAILURE, "ECU %X  NOx Reagent data support  No data supported\n")
        .IfAbove(0x0F, FAILURE, "ECU %X  NOx Reagent data support  Reserved bits set\n"),
    Supported(0x86, 5, "ECU %X  PID $86  PM data support = $%02X\n", {"PM11_SUP", "PM21_SUP"})
        .IfNone(0x03, FAILURE, "ECU %X  PM data support  No data supported\n")
        .IfAbove(0x03, FAILURE, "ECU %X  PM data support  Reserved bits set\n"),
    Supported(0x87, 5, "ECU %X  PID $87  MAP data support = $%02X\n", {"MAP_A_SUP", "MAP_B_SUP"})
        .IfNone(0x03, FAILURE, "ECU %X  MAP data support  No data supported\n")
        .IfAbove(0x03, FAILURE, "ECU %X  MAP data support  Reserved bits set\n"),
    Plain(0x88, 13),
    Supported(0x89, 41, "ECU %X  PID $89  Run Time for AECD #11-#15 support = $%02X\n",
              {"AECD11_TIME_SUP", "AECD12_TIME_SUP", "AECD13_TIME_SUP", "AECD14_TIME_SUP", "AECD15_TIME_SUP"})
        .IfNone(0x1F, FAILURE, "ECU %X  Run Time for AECD #11-#15 support  No data supported\n")
        .IfAbove(0x1F, FAILURE, "ECU %X  Run Time for AECD #11-#15 support  Reserved bits set\n"),
    Supported(0x8A, 41, "ECU %X  PID $8A  Run Time for AECD #16-#20 support = $%02X\n",
              {"AECD16_TIME_SUP", "AECD17_TIME_SUP", "AECD18_TIME_SUP", "AECD19_TIME_SUP", "AECD20_TIME_SUP"})
        .IfNone(0x1F, FAILURE, "ECU %X  Run Time for AECD #16-#20 support  No data supported\n")
        .IfAbove(0x1F, FAILURE, "ECU %X  Run Time for AECD #16-#20 support  Reserved bits set\n"),
    Supported(0x8B, 7, "ECU %X  PID $8B  Diesel Aftertreatment support = $%02X\n",
              {"PF_REGEN_STAT_SUP", "PF_REGEN_TYPE_SUP", "NOX_ADS_REGEN_SUP", "NOX_ADS_DESULF_SUP", "PF_REGEN_PCT_SUP",
               "PF_REGEN_AVGT_SUP", "PF_REGEN_AVGD_SUP"})
        .IfAbove(0x7F, INFORMATION, "ECU %X  Diesel Aftertreatment Status support reserved bit 7 set\n"),
    Supported(0x8C, 17, "ECU %X  PID $8C  O2 Sensor (Wide Range) support = $%02X\n",
              {"O2S11_PCT_SUP", "O2S12_PCT_SUP", "O2S21_PCT_SUP", "O2S22_PCT_SUP", "LAMBDA11_SUP", "LAMBDA12_SUP",
               "LAMBDA21_SUP", "LAMBDA22_SUP"}),
    Plain(0x8D, 1), Plain(0x8E, 1),
    Supported(0x8F, 7, "ECU %X  PID $8F  PM Sensor support = $%02X\n",
              {"PM11_STA_SUP", "PM11_SUP", "PM21_STA_SUP", "PM21_SUP"})
        .IfNone(0x0F, INFORMATION, "ECU %X  PM Sensor Data support  No data supported\n")
        .IfAbove(0x0F, FAILURE, "ECU %X  PM Sensor Data support  Reserved bits set\n"),
    Plain(0x90, 3), Plain(0x91, 5),
    Supported(0x92, 2, "ECU %X  PID $92  Fuel System Control Status support = $%02X\n",
              {"FP1_CL_SUP", "FIQ1_CL_SUP", "FIT1_CL_SUP", "IFB1_CL_SUP", "FP2_CL_SUP", "FIQ2_CL_SUP", "FIT2_CL_SUP",
               "IFB2_CL_SUP"})
        .IfNone(0xFF, INFORMATION, "         Fuel System Control Status support  No data supported\n"),
    Supported(0x93, 3, "ECU %X  PID $93  WWH-OBD Vehicle OBD Counters support = $%02X\n", {"MI_TIME_CUM_SUP"})
        .IfAbove(0x01, FAILURE, "ECU %X  WWH-OBD Vehicle OBD Counters support  Reserved bits set\n"),
    Supported(0x94, 12, "ECU %X  PID $94  NOx Warning And Inducement System support = $%02X\n",
              {"NOX_WARN_ACT_STA_SUP", "REAG_QUAL_TIME_SUP", "REAG_CON_TIME_SUP", "REAG_DOSE_TIME_SUP", "EGR_TIME_SUP",
               "NOX_DTC_TIME_SUP"})
        .IfNone(0x3F, FAILURE, "ECU %X  NOx Warning And Inducement System support  No data supported\n")
        .IfAbove(0x3F, FAILURE, "ECU %X  NOx Warning And Inducement System support  Reserved bits set\n"),
    Supported(0x95, 9, "ECU %X  PID $95  SCR Catalyst NH3 Storage data support = $%02X\n",
              {"SCR_NH3_TGT_A_SUP", "SCR_NH3_ACT_A_SUP", "SCR_NH3_TGT_B_SUP", "SCR_NH3_ACT_B_SUP"})
        .IfAbove(0x0F, FAILURE, "ECU %X  SCR Catalyst NH3 Storage data support  Reserved bits set\n"),
    Supported(0x96, 6, "ECU %X  PID $96  Hydrocarbon Doser data support = $%02X\n",
              {"HC_INJ_F_SUP", "HC_INJ_DC_SUP", "AFT_FP_SUP"})
        .IfAbove(0x07, FAILURE, "ECU %X  Hydrocarbon Doser data support  Reserved bits set\n"),
    Supported(0x97, 5, "ECU %X  PID $97  NOx Mass Emission Rate data support = $%02X\n", {"NOx_EO", "NOx_TP"})
        .IfAbove(0x03, FAILURE, "ECU %X  NOx Mass Emission Rate data support  Reserved bits set\n"),
    Supported(0x98, 9, "ECU %X  PID $98  Exhaust Gas Temperature Sensor Bank 1 support = $%02X\n",
              {"EGT15_SUP", "EGT16_SUP", "EGT17_SUP", "EGT18_SUP"})
        .IfNone(0x0F, FAILURE, "ECU %X  Exhaust Gas Temperature Sensor Bank 1 support  No data supported\n")
        .IfAbove(0x0F, FAILURE, "ECU %X  Exhaust Gas Temperature Sensor Bank 1 support  Reserved bits set\n"),
    Supported(0x99, 9, "ECU %X  PID $99  Exhaust Gas Temperature Sensor Bank 2 support = $%02X\n",
              {"EGT25_SUP", "EGT26_SUP", "EGT27_SUP", "EGT28_SUP"})
        .IfNone(0x0F, FAILURE, "ECU %X  Exhaust Gas Temperature Sensor Bank 2 support  No data supported\n")
        .IfAbove(0x0F, FAILURE, "ECU %X  Exhaust Gas Temperature Sensor Bank 2 support  Reserved bits set\n"),
    Supported(0x9A, 6, "ECU %X  PID $9A  Hybrid/EV Vehicle System Data support = $%02X\n",
              {"HEV_MODE_SUP", "HEV_BATT_V_SUP", "HEV_BATT_A_SUP", "HEV_MODE_ENH_SUP"})
        .IfAbove(0x0F, FAILURE, "ECU %X  Hybrid/EV Vehicle System Data support  Reserved bits set\n"),
    // The high nibble of A is the DEF type, the low one the support bits.
    Supported(0x9B, 4, "ECU %X  PID $9B  Diesel Exhaust Fluid Sensor Data support = $%1X\n",
              {"DEF_TYPE_SUP", "DEF_CON_SUP", "DEF_T_SUP", "DEF_LVL_SUP"})
        .HeaderShows(0x0F)
        .IfNone(0x0F, FAILURE, "ECU %X  Diesel Exhaust Fluid Sensor Data support  No data supported\n"),
    Supported(0x9C, 17, "ECU %X  PID $9C  O2 Sensor Data support = $%02X\n",
              {"O2S13_PCT_SUP", "O2S14_PCT_SUP", "O2S23_PCT_SUP", "O2S24_PCT_SUP", "LAMBDA13_SUP", "LAMBDA14_SUP",
               "LAMBDA23_SUP", "LAMBDA24_SUP"})
        .IfNone(0xFF, FAILURE, "ECU %X  O2 Sensor Data support  No data supported\n"),
    Plain(0x9D, 4), Plain(0x9E, 2),
    Supported(0x9F, 9, "ECU %X  PID $9F  Fuel System Percentage Use support = $%02X\n",
              {"FUELSYSA_B1_SUP", "FUELSYSB_B1_SUP", "FUELSYSA_B2_SUP", "FUELSYSB_B2_SUP", "FUELSYSA_B3_SUP",
               "FUELSYSB_B3_SUP", "FUELSYSA_B4_SUP", "FUELSYSB_B4_SUP"})
        .IfNone(0xFF, FAILURE, "ECU %X  Fuel System Percentage Use support  (At least one bank must be supported)\n"),
    Supported(0xA1, 9, "ECU %X  PID $A1  NOx Sensor Corrected Data = $%02X\n",
              {"NOXC11_SUP", "NOXC12_SUP", "NOXC21_SUP", "NOXC22_SUP", "NOXC11_DAT_AVAIL", "NOXC12_DAT_AVAIL",
               "NOXC21_DAT_AVAIL", "NOXC22_DAT_AVAIL"})
        .IfNone(0x0F, FAILURE, "ECU %X  NOx Sensor Corrected Data  No data supported\n"),
    Plain(0xA2, 2),
    Supported(0xA3, 9, "ECU %X  PID $A3  Evaporative System Vapor Pressure support = $%02X\n",
              {"EVAP_A_VP_SUP", "EVAP_A_VP_WR_SUP", "EVAP_B_VP_SUP", "EVAP_B_VP_WR_SUP"}),
    Supported(0xA4, 4, "ECU %X  PID $A4  Transmission Actual Gear Status support = $%02X\n",
              {"GEAR_ACT_SUP", "GEAR_RAT_SUP"}),
    Supported(0xA5, 4, "ECU %X  PID $A5  Commanded DEF Dosing support = $%02X\n", {"DEF_CMD_SUP", "DEF_UCDC_SUP"}),
    Plain(0xA6, 4),
    Supported(0xA7, 9, "ECU %X  PID $A7  NOx Sensor Data support = $%02X\n",
              {"NOX13_SUP", "NOX14_SUP", "NOX23_SUP", "NOX24_SUP", "NOX13_DAT_AVAIL", "NOX14_DAT_AVAIL",
               "NOX23_DAT_AVAIL", "NOX24_DAT_AVAIL"}),
    Supported(0xA8, 9, "ECU %X  PID $A8  NOx Sensor Corrected Data = $%02X\n",
              {"NOXC13_SUP", "NOXC14_SUP", "NOXC23_SUP", "NOXC24_SUP", "NOXC13_DAT_AVAIL", "NOXC14_DAT_AVAIL",
               "NOXC23_DAT_AVAIL", "NOXC24_DAT_AVAIL"}),
    Supported(0xA9, 2, "ECU %X  PID $A9  Motorcycle Input/Output Status support = $%02X\n", {"ABS_DISABLED_SUP"}),
    Plain(0xAA, 1),
    Supported(0xAB, 9, "ECU %X  PID $AB  Alternative Fuel Vehicle Data support = $%02X\n",
              {"AFRP_AF_SUP", "FRT_AF_SUP", "FTP_AF_SUP", "FTPW_AF_SUP", "FTT_AF_SUP"}),
    Supported(0xAC, 4, "ECU %X  PID $AC Maximum DEF Dosing Rate/Mode support = $%02X\n", {"DEF_MODE_SUP", "DEF_MAX_SUP"}),
    Supported(0xAD, 5, "ECU %X  PID $AD Crankcase Data support = $%02X\n", {"CKC_P_SUP", "CKC_OSEP_RPM_SUP"}),
    Supported(0xAE, 5, "ECU %X  PID $AE Evap System Purge Pressure support = $%02X\n", {"EVAP_PP_SUP", "EVAP_PP_WR_SUP"}),
    Plain(0xAF, 2),
    Supported(0xB0, 5, "ECU %X  PID $B0  EGR Mass Flow data support = $%02X\n", {"EGR_M_FL_A_SUP", "EGR_M_FL_B_SUP"}),
    Supported(0xB1, 7, "ECU %X  PID $F4B1  Diesel Fuel System support = $%02X\n",
              {"FUELSYS1_SUP", "FUELSYS2_SUP", "SHRTFT1_SUP", "LONGFT1_SUP", "SHRTFT2_SUP", "LONGFT2_SUP"})
        .Indented(20).IfAbove(0x3F, FAILURE, "ECU %X  Diesel Fuel System Support  Reserved bits set\n"),
    Plain(0xB2, 1),
    // The energy storage families: a system value and eight pack values (code below).
    Plain(0xB3, 19), Plain(0xB4, 19), Plain(0xB5, 19), Plain(0xB6, 19),
    Plain(0xBB, 37), Plain(0xBC, 37), Plain(0xBD, 37), Plain(0xBE, 10), Plain(0xBF, 19), Plain(0xC1, 19),
    Plain(0xC2, 28),
    Supported(0xB7, 12, "ECU %X  PID $F4B7  Hybrid/EV Battery Temperature Data support = $%02X\n",
              {"HEV_BATT_MIN_CELL_TEMP_SUP", "HEV_BATT_MAX_CELL_TEMP_SUP", "HEV_BATT_AVE_CELL_TEMP_SUP",
               "HEV_BATT_BUS_BAR_TEMP_SUP", "HEV_BATT_COOLANT_TEMP_SUP", "HEV_BATT_THERM_MODE_SUP"})
        .Indented(20).IfAbove(0x3F, INFORMATION, "ECU %X  Hybrid/EV Battery Temperature Data Support  Reserved bits set\n"),
    Plain(0xB8, 3), Plain(0xB9, 5), Plain(0xBA, 6),
    Supported(0xC3, 3, "ECU %X  PID $F4C3  Fuel Level Input support = $%02X\n", {"FLI_A_SUP", "FLI_B_SUP"})
        .Indented(20).IfAbove(0x03, INFORMATION, "ECU %X  Fuel Level Input Support  Reserved bits set\n"),
    Plain(0xC4, 8),
    Supported(0xC5, 5, "ECU %X  PID $F4C5  Fuel Level Input support = $%02X\n", {"LFP_A_SUP", "LFP_B_SUP"})
        .Indented(20).IfAbove(0x03, INFORMATION, "ECU %X  Fuel Level Input Support  Reserved bits set\n"),
    Supported(0xC6, 8, "ECU %X  PID $F4C6  Particulate warning and inducement systems Data support = $%02X\n",
              {"PM_WARN_ACT_SUP", "DPF_REMOVAL_BLOCKED_TIME_SUP", "LRIS_FAILURE_TIME_SUP", "PCD_FAILURE_TIME_SUP"})
        .Indented(20)
        .IfAbove(0x0F, INFORMATION, "ECU %X  Particulate warning and inducement systems Support  Reserved bits set\n"),
    Plain(0xC7, 2), Plain(0xC8, 2),
    Supported(0xC9, 17, "ECU %X  PID $F4C9  O2 Sensor Data support = $%02X\n",
              {"O2S15_PCT_SUP", "O2S16_PCT_SUP", "O2S25_PCT_SUP", "O2S26_PCT_SUP", "LAMBDA15_SUP", "LAMBDA16_SUP",
               "LAMBDA25_SUP", "LAMBDA26_SUP"})
        .Indented(20),
    Plain(0xCA, 0),
    Supported(0xCB, 5, "ECU %X  PID $F4CB  Exhaust Pressure Sensor Data support = $%02X\n", {"EP_12_SUP", "EP_22_SUP"})
        .Indented(20).IfAbove(0x03, FAILURE, "ECU %X  PID $F4CB  Exhaust Pressure Sensor Data  Reserved bits set\n"),
    Supported(0xCC, 17, "ECU %X  PID $F4CC  Electric Motor RPM Data support = $%02X\n",
              {"EM_A_RPM_SUP", "EM_B_RPM_SUP", "EM_C_RPM_SUP", "EM_D_RPM_SUP", "EM_E_RPM_SUP", "EM_F_RPM_SUP",
               "EM_G_RPM_SUP", "EM_H_RPM_SUP"})
        .Indented(20).IfNone(0xFF, INFORMATION, "ECU %X  PID $F4CC  At least one must be supported\n"),
    Supported(0xCD, 17, "ECU %X  PID $F4CD  Electric Motor Torque Data support = $%02X\n",
              {"EM_A_TQ_SUP", "EM_B_TQ_SUP", "EM_C_TQ_SUP", "EM_D_TQ_SUP", "EM_E_TQ_SUP", "EM_F_TQ_SUP", "EM_G_TQ_SUP",
               "EM_H_TQ_SUP"})
        .Indented(20).IfNone(0xFF, INFORMATION, "ECU %X  PID $F4CD  At least one must be supported\n"),
    Supported(0xCE, 9, "ECU %X  PID $F4CE  Evap System Vapor Pressure Data support = $%02X\n",
              {"EVAP_C_VP_SUP", "EVAP_C_VP_WIDE_SUP", "EVAP_D_VP_SUP", "EVAP_D_VP_WIDE_SUP"})
        .Indented(20)
        .IfNone(0x0F, INFORMATION, "ECU %X  PID $F4CE  At least one must be supported\n")
        .IfAbove(0x0F, FAILURE, "ECU %X  PID $F4CE  Evap System Vapor Pressure Data  Reserved bits set\n"),
    Supported(0xCF, 9, "ECU %X  PID $F4CF  Catalyst Temperature Data support = $%02X\n",
              {"CATTEMPA_SUP", "CATTEMPB_SUP", "CATTEMPC_SUP", "CATTEMPD_SUP"})
        .Indented(20)
        .IfNone(0x0F, FAILURE, "ECU %X  PID $F4CF  At least one sensor must be supported\n")
        .IfAbove(0x0F, FAILURE, "ECU %X  PID $F4CF  Catalyst Temperature Data  Reserved bits set\n"),
    Supported(0xD0, 7, "ECU %X  PID $F4D0  Hybrid/EV Battery Capacity and Health Metrics Data support = $%02X\n",
              {"HEALTH_DIST_SUP", "REMAINING_ESS_RSRV_CAP_SUP", "INIT_ESS_RSRV_CAP_SUP"})
        .Indented(20)
        .IfAbove(0x07, FAILURE, "ECU %X  PID $F4D0  Hybrid/EV Battery Capacity and Health Metrics Data  Reserved bits set\n"),
    Plain(0xD1, 4),
    Supported(0xD2, 3, "ECU %X  PID $F4D2  High Voltage Battery State of Certified Energy/Range Data support = $%02X\n",
              {"SOCE_SUP", "SOCR_SUP"})
        .Indented(20)
        .IfAbove(0x03, INFORMATION,
                 "ECU %X  PID $F4D2  igh Voltage Battery State of Certified Energy/Range Data Support  Reserved bits set\n"),
    Plain(0xD3, 4), Plain(0xD4, 4),
    Supported(0xD5, 11, "ECU %X  PID $F4D5  Fuel Cell System Data support = $%02X\n",
              {"FC_VOLT_SUP", "FC_FUEL_RATE_SUP", "FC_CUMUL_CURR_SUP", "FC_CUMUL_EMER_SUP"})
        .Indented(20).IfAbove(0x0F, FAILURE, "ECU %X  PID $F4D5  Fuel Cell System Data  Reserved bits set\n"),
    Plain(0xD6, 2),
    Supported(0xD7, 5, "ECU %X  PID $F4D7  DEF Doser B Data support = $%02X\n",
              {"DEF_CMD_SUP", "DEF_MODE_SUP", "DEF_MAX_SUP"})
        .Indented(20).IfAbove(0x07, INFORMATION, "ECU %X  PID $F4D7  DEF Doser B Data Support  Reserved bits set\n"),
    Plain(0xD8, 1), Plain(0xD9, 4), Plain(0xDA, 4), Plain(0xDB, 4),
    Supported(0xDC, 41, "ECU %X  PID $F4DC  Run Time for AECD #21-#25 Data support = $%02X\n",
              {"AECD21_TIME_SUP", "AECD22_TIME_SUP", "AECD23_TIME_SUP", "AECD24_TIME_SUP", "AECD25_TIME_SUP"})
        .Indented(20)
        .IfAbove(0x1F, INFORMATION, "ECU %X  PID $F4DC  Run Time for AECD #21-#25 Data Support  Reserved bits set\n"),
};

// One row a value: see Field in pid_fields.h. Columns: PID, first byte,
// coding, factor, offset, support bits that show it (0: always), the value
// line, the rules (see PidRule: conditions, limits, severity, message).
constexpr PidField kFields[] = {
    // A sensor whose data-availability bit (4 + n) is set reports $FFFF.
    Field(0x83, B, U16, 1, 0, 0x01, "ECU %X  PID $83  NOX11 = %d ppm\n",
          IfOutside(ALWAYS, 0xFFFF, 0xFFFF, FAILURE, "ECU %X  NOX11 should report $FFFF when Byte A Bit 4 (NOX11_DAT) is set\n").Gate(0x11)),
    Field(0x83, D, U16, 1, 0, 0x02, "ECU %X  PID $83  NOX12 = %d ppm\n",
          IfOutside(ALWAYS, 0xFFFF, 0xFFFF, FAILURE, "ECU %X  NOX12 should report $FFFF when Byte A Bit 5 (NOX12_DAT) is set\n").Gate(0x22)),
    Field(0x83, F, U16, 1, 0, 0x04, "ECU %X  PID $83  NOX21 = %d ppm\n",
          IfOutside(ALWAYS, 0xFFFF, 0xFFFF, FAILURE, "ECU %X  NOX21 should report $FFFF when Byte A Bit 6 (NOX21_DAT)is set\n").Gate(0x44)),
    Field(0x83, H, U16, 1, 0, 0x08, "ECU %X  PID $83  NOX22 = %d ppm\n",
          IfOutside(ALWAYS, 0xFFFF, 0xFFFF, FAILURE, "ECU %X  NOX22 should report $FFFF when Byte A Bit 7 (NOX22_DAT)is set\n").Gate(0x88)),

    Field(0x84, A, U8, 1, -40, 0, "ECU %X  PID $84  MST   = %d C\n"),

    Field(0x85, B, U16, 0.005, 0, 0x01, "ECU %X  PID $85  REAG_RATE = %.3f L/h\n"),
    Field(0x85, D, U16, 0.005, 0, 0x02, "ECU %X  PID $85  REAG_DEMD = %.3f L/h\n"),
    Field(0x85, F, U8, PCT, 0, 0x04, "ECU %X  PID $85  REAG_LVL = %.3f %%\n"),
    Field(0x85, G, U32, 1, 0, 0x08, "ECU %X  PID $85  NWI_TIME = %u sec (%u hrs, %u mins, %u secs)\n")
        .OrNotAvailable("ECU %X  PID $85  NWI_TIME = n.a.\n"),

    Field(0x86, B, U16, 0.0125, 0, 0x01, "ECU %X  PID $86  PM11 = %.3f mg/m3\n"),
    Field(0x86, D, U16, 0.0125, 0, 0x02, "ECU %X  PID $86  PM21 = %.3f mg/m3\n"),

    Field(0x87, B, U16, 1.0 / 32, 0, 0x01, "ECU %X  PID $87  MAP_A = %.3f kPa\n",
          IfZero(NOT_LOG | RUN | NOT_HYB, FAILURE, "ECU %X  MAP_A must be non-zero when engine is running\n")),
    Field(0x87, D, U16, 1.0 / 32, 0, 0x02, "ECU %X  PID $87  MAP_B = %.3f kPa\n",
          IfZero(NOT_LOG | RUN | NOT_HYB, FAILURE, "ECU %X  MAP_B must be non-zero when engine is running\n")),

    Field(0x88, A, U8, 1, 0, 0, "ECU %X  PID $88  SCR_INDUCE_SYSTEM = $%02X\n",
          IfBits(ALWAYS, 0x70, FAILURE, "ECU %X  SCR_INDUCE_SYSTEM State  Reserved bits set\n"))
        .WithBits(&kScrInduce),
    Field(0x88, B, U8, 1, 0, 0, "ECU %X  PID $88  SCR_INDUCE_SYSTEM_HIST12 = $%02X\n").WithBits(&kScrHistory12),
    Field(0x88, C, U8, 1, 0, 0, "ECU %X  PID $88  SCR_INDUCE_SYSTEM_HIST34 = $%02X\n").WithBits(&kScrHistory34),
    Field(0x88, D, U16, 1, 0, 0, "ECU %X  PID $88  SCR_INDUCE_DIST_1N = %d km\n"),
    Field(0x88, F, U16, 1, 0, 0, "ECU %X  PID $88  SCR_INDUCE_DIST_1D = %d km\n"),
    Field(0x88, H, U16, 1, 0, 0, "ECU %X  PID $88  SCR_INDUCE_DIST_2N = %d km\n"),
    Field(0x88, J, U16, 1, 0, 0, "ECU %X  PID $88  SCR_INDUCE_DIST_3N = %d km\n"),
    Field(0x88, L, U16, 1, 0, 0, "ECU %X  PID $88  SCR_INDUCE_DIST_4N = %d km\n"),

    Field(0x8B, B, U8, 1, 0, 0, "ECU %X  PID $8B  Diesel Aftertreatment Status = $%02X\n",
          IfAbove(ALWAYS, 0x0F, INFORMATION, "ECU %X  Diesel Aftertreatment Status  Reserved bits set\n")),
    Field(0x8B, B, U8, 1, 0, 0x01, "                  DPF_REGEN_STATUS = %s\n").Masked(0, 1).WithNames(kProgressNames),
    Field(0x8B, B, U8, 1, 0, 0x02, "                  DPF_REGEN_TYPE   = %s\n").Masked(1, 1).WithNames(kRegenTypeNames),
    Field(0x8B, B, U8, 1, 0, 0x04, "                  NOX_ADS_REGEN    = %s\n").Masked(2, 1).WithNames(kProgressNames),
    Field(0x8B, B, U8, 1, 0, 0x08, "                  NOX_ADS_DESULF   = %s\n").Masked(3, 1).WithNames(kProgressNames),
    Field(0x8B, C, U8, PCT, 0, 0x10, "ECU %X  PID $8B  DPF_REGEN_PCT = %.1f %%\n"),
    Field(0x8B, D, U16, 1, 0, 0x20, "ECU %X  PID $8B  DPF_REGEN_AVGT = %d minutes\n"),
    Field(0x8B, F, U16, 1, 0, 0x40, "ECU %X  PID $8B  DPF_REGEN_AVGD = %d km\n"),

    Field(0x8C, B, U16, 0.001526, 0, 0x01, "ECU %X  PID $8C  O2S11_PCT = %3.6f %%\n"),
    Field(0x8C, D, U16, 0.001526, 0, 0x02, "ECU %X  PID $8C  O2S12_PCT = %3.6f %%\n"),
    Field(0x8C, F, U16, 0.001526, 0, 0x04, "ECU %X  PID $8C  O2S21_PCT = %3.6f %%\n"),
    Field(0x8C, H, U16, 0.001526, 0, 0x08, "ECU %X  PID $8C  O2S22_PCT = %3.6f %%\n"),
    Field(0x8C, J, U16, 0.000122, 0, 0x10, "ECU %X  PID $8C  LAMBDA11 = %.3f\n"),
    Field(0x8C, L, U16, 0.000122, 0, 0x20, "ECU %X  PID $8C  LAMBDA12 = %.3f\n"),
    Field(0x8C, N, U16, 0.000122, 0, 0x40, "ECU %X  PID $8C  LAMBDA21 = %.3f\n"),
    Field(0x8C, P, U16, 0.000122, 0, 0x80, "ECU %X  PID $8C  LAMBDA22 = %.3f\n"),

    Field(0x8D, A, U8, PCT, 0, 0, "ECU %X  PID $8D  TP_G  = %.1f %%\n"),
    Field(0x8E, A, U8, 1, -125, 0, "ECU %X  PID $8E  TQ_FR = %d %%\n"),

    Field(0x8F, B, U8, 1, 0, 0x01, "ECU %X  PID $8F  PM11 Sensor status = $%02X\n",
          IfAbove(ALWAYS, 3, FAILURE, "ECU %X  PM11 Sensor Operating Status  Reserved bits set\n"))
        .WithBits(&kPm11Status),
    Field(0x8F, C, S16, 0.01, 0, 0x02, "ECU %X  PID $8F  PM11 = %3.2f %%\n"),
    Field(0x8F, E, U8, 1, 0, 0x04, "ECU %X  PID $8F  PM21 Sensor status = $%02X\n",
          IfAbove(ALWAYS, 3, FAILURE, "ECU %X  PM21 Sensor Operating Status  Reserved bits set\n"))
        .WithBits(&kPm21Status),
    Field(0x8F, F, S16, 0.01, 0, 0x08, "ECU %X  PID $8F  PM21 = %3.2f %%\n"),

    Field(0x90, A, U8, 1, 0, 0, "ECU %X  PID $90  WWH-OBD Vehicle OBD System Information = $%02X\n"),
    Field(0x90, A, U8, 1, 0, 0, "                  MI_DISP_VOBD = $%02X\n").Masked(0, 0x03),
    Field(0x90, A, U8, 1, 0, 0, "                  MI_MODE_VOBD = $%02X\n").Masked(2, 0x0F),
    Field(0x90, A, U8, 1, 0, 0, "                  VOBD_RDY     = %s\n",
          IfBits(ALWAYS, 0x80, FAILURE, "ECU %X  WWH-OBD Vehicle OBD System Information  Reserved bits set\n"))
        .Masked(6, 0x01).WithNames(kNoYesNames),
    Field(0x90, B, U16, 1, 0, 0, "ECU %X  PID $90  VOBD_MI_TIME = %d hrs\n"),

    Field(0x91, A, U8, 1, 0, 0, "ECU %X  PID $91  WWH-OBD ECU OBD System Information  = $%02X\n"),
    Field(0x91, A, U8, 1, 0, 0, "                  MI_MODE_ECU = $%02X\n",
          IfBits(ALWAYS, 0xF0, FAILURE, "ECU %X  WWH-OBD ECU OBD System Information support  Reserved bits set\n"))
        .Masked(0, 0x0F),
    Field(0x91, B, U16, 1, 0, 0, "ECU %X  PID $91  OBD_MI_TIME = %d hrs\n"),
    Field(0x91, D, U16, 1, 0, 0, "ECU %X  PID $91  OBD_B1_TIME = %d hrs\n"),

    Field(0x92, B, U8, 1, 0, 0, "ECU %X  PID $92  FUELSYS = $%02X\n"),
    Field(0x92, B, U8, 1, 0, 0x01, "                  FP1_CL  = %c\n").Masked(0, 1),
    Field(0x92, B, U8, 1, 0, 0x02, "                  FIQ1_CL = %c\n").Masked(1, 1),
    Field(0x92, B, U8, 1, 0, 0x04, "                  FIT1_CL = %c\n").Masked(2, 1),
    Field(0x92, B, U8, 1, 0, 0x08, "                  IFB1_CL = %c\n").Masked(3, 1),
    Field(0x92, B, U8, 1, 0, 0x10, "                  FP2_CL  = %c\n").Masked(4, 1),
    Field(0x92, B, U8, 1, 0, 0x20, "                  FIQ2_CL = %c\n").Masked(5, 1),
    Field(0x92, B, U8, 1, 0, 0x40, "                  FIT2_CL = %c\n").Masked(6, 1),
    Field(0x92, B, U8, 1, 0, 0x80, "                  IFB2_CL = %c\n").Masked(7, 1),

    Field(0x93, B, U16, 1, 0, 0x01, "ECU %X  PID $93  MI_TIME_CUM = %d hrs\n"),

    // PID $94: a time whose support bit is clear reads 65535.
    Field(0x94, B, U8, 1, 0, 0, "ECU %X  PID $94  NOx Warning And Inducement System status = $%02X\n"),
    Field(0x94, B, U8, 1, 0, 0x01, "                  NOX_WARN_ACT = %s\n").Masked(0, 1).WithNames(kNoYesNames),
    Field(0x94, B, U8, 1, 0, 0x01, "                  INDUC_L1 = $%02X\n").Masked(1, 3),
    Field(0x94, B, U8, 1, 0, 0x01, "                  INDUC_L2 = $%02X\n").Masked(3, 3),
    Field(0x94, B, U8, 1, 0, 0x01, "                  INDUC_L3 = $%02X\n",
          IfBits(ALWAYS, 0x80, FAILURE, "ECU %X  NOx Warning And Inducement Ststem status  Reserved bits set\n"))
        .Masked(5, 3),
    Field(0x94, C, U16, 1, 0, 0x02, "ECU %X  PID $94  REAG_QUAL_TIME = %d hrs\n",
          IfOutside(ALWAYS, 65535, 65535, FAILURE, "ECU %X  REAG_QUAL_TIME must be 65535 if it is not supported\n").Gate(0, 0, 0x02)),
    Field(0x94, E, U16, 1, 0, 0x04, "ECU %X  PID $94  REAG_CON_TIME  = %d hrs\n",
          IfOutside(ALWAYS, 65535, 65535, FAILURE, "ECU %X  REAG_CON_TIME must be 65535 if it is not supported\n").Gate(0, 0, 0x04)),
    Field(0x94, G, U16, 1, 0, 0x08, "ECU %X  PID $94  REAG_DOSE_TIME = %d hrs\n",
          IfOutside(ALWAYS, 65535, 65535, FAILURE, "ECU %X  REAG_DOSE_TIME must be 65535 if it is not supported\n").Gate(0, 0, 0x08)),
    Field(0x94, I, U16, 1, 0, 0x10, "ECU %X  PID $94  EGR_TIME       = %d hrs\n",
          IfOutside(ALWAYS, 65535, 65535, FAILURE, "ECU %X  EGR_TIME must be 65535 if it is not supported\n").Gate(0, 0, 0x10)),
    Field(0x94, K, U16, 1, 0, 0x20, "ECU %X  PID $94  NOX_DTC_TIME   = %d hrs\n",
          IfOutside(ALWAYS, 65535, 65535, FAILURE, "ECU %X  NOX_DTC_TIME must be 65535 if it is not supported\n").Gate(0, 0, 0x20)),

    Field(0x95, B, U16, 0.0001, 0, 0x01, "ECU %X  PID $95  SCR_NH3_TGT_A = %f g/l\n"),
    Field(0x95, D, U16, 0.0001, 0, 0x02, "ECU %X  PID $95  SCR_NH3_ACT_A = %f g/l\n"),
    Field(0x95, F, U16, 0.0001, 0, 0x04, "ECU %X  PID $95  SCR_NH3_TGT_B = %f g/l\n"),
    Field(0x95, H, U16, 0.0001, 0, 0x08, "ECU %X  PID $95  SCR_NH3_ACT_B = %f g/l\n"),

    Field(0x96, B, U16, 0.05, 0, 0x01, "ECU %X  PID $96  HC_INJ_F = %f g/min\n"),
    Field(0x96, D, U8, PCT, 0, 0x02, "ECU %X  PID $96  HC_INJ_DC = %.3f %%\n"),
    Field(0x96, E, U16, 0.1, 0, 0x04, "ECU %X  PID $96  AFT_FP = %f kPa\n"),

    Field(0x97, B, U16, 0.0001, 0, 0x01, "ECU %X  PID $97  NOx_EO = %f g/s\n"),
    Field(0x97, D, U16, 0.0001, 0, 0x02, "ECU %X  PID $97  NOx_TP = %f g/s\n"),

    Field(0x98, B, U16, 0.1, -40, 0x01, "ECU %X  PID $98  EGT15 = %.1f C\n"),
    Field(0x98, D, U16, 0.1, -40, 0x02, "ECU %X  PID $98  EGT16 = %.1f C\n"),
    Field(0x98, F, U16, 0.1, -40, 0x04, "ECU %X  PID $98  EGT17 = %.1f C\n"),
    Field(0x98, H, U16, 0.1, -40, 0x08, "ECU %X  PID $98  EGT18 = %.1f C\n"),
    Field(0x99, B, U16, 0.1, -40, 0x01, "ECU %X  PID $99  EGT25 = %.1f C\n"),
    Field(0x99, D, U16, 0.1, -40, 0x02, "ECU %X  PID $99  EGT26 = %.1f C\n"),
    Field(0x99, F, U16, 0.1, -40, 0x04, "ECU %X  PID $99  EGT27 = %.1f C\n"),
    Field(0x99, H, U16, 0.1, -40, 0x08, "ECU %X  PID $99  EGT28 = %.1f C\n"),

    // PID $9A: byte B holds the charging state (bit 0) and its enhanced form
    // (bits 1-2), checked while either is announced.
    Field(0x9A, B, U8, 1, 0, 0x01, "ECU %X  PID $9A  HEV_MODE    = $%02X\n").Masked(0, 0x01),
    Field(0x9A, B, U8, 1, 0, 0x08, "ECU %X  PID $9A  HEV_MODE_ENH = $%02X\n",
          IfBits(ALWAYS, 0xF8, FAILURE, "ECU %X  HEV_MODE (Hybrid/EV Vehicle Charging state)  Reserved bits set\n").Gate(0, 0x09))
        .Masked(1, 0x03),
    Field(0x9A, C, U16, 1.0 / 64, 0, 0x02, "ECU %X  PID $9A  HEV_BATT_V = %.6f V\n",
          IfZero(ALWAYS, FAILURE, "ECU %X  HEV_BATT_V must be greater than 0 V\n")),
    Field(0x9A, E, S16, 0.1, 0, 0x04, "ECU %X  PID $9A  HEV_BATT_A = %.2f A\n"),

    Field(0x9B, A, U8, 1, 0, 0x01, "ECU %X  PID $9B  DEF_TYPE = $%1X\n").Masked(4, 0x0F),
    Field(0x9B, B, U8, 0.25, 0, 0x02, "ECU %X  PID $9B  DEF_CON = %.2f %%\n"),
    Field(0x9B, C, U8, 1, -40, 0x04, "ECU %X  PID $9B  DEF_T = %f C\n"),
    Field(0x9B, D, U8, PCT, 0, 0x08, "ECU %X  PID $9B  DEF_LVL = %.2f %%\n"),

    Field(0x9C, B, U16, 0.001526, 0, 0x01, "ECU %X  PID $9C  O2S13_PCT = %.6f %%\n"),
    Field(0x9C, D, U16, 0.001526, 0, 0x02, "ECU %X  PID $9C  O2S14_PCT = %.6f %%\n"),
    Field(0x9C, F, U16, 0.001526, 0, 0x04, "ECU %X  PID $9C  O2S23_PCT = %.6f %%\n"),
    Field(0x9C, H, U16, 0.001526, 0, 0x08, "ECU %X  PID $9C  O2S24_PCT = %.6f %%\n"),
    Field(0x9C, J, U16, 0.000122, 0, 0x10, "ECU %X  PID $9C  LAMBDA13 = %.6f\n"),
    Field(0x9C, L, U16, 0.000122, 0, 0x20, "ECU %X  PID $9C  LAMBDA14 = %.6f\n"),
    Field(0x9C, N, U16, 0.000122, 0, 0x40, "ECU %X  PID $9C  LAMBDA23 = %.6f\n"),
    Field(0x9C, P, U16, 0.000122, 0, 0x80, "ECU %X  PID $9C  LAMBDA24 = %.6f\n"),

    Field(0x9D, A, U16, 0.02, 0, 0, "ECU %X  PID $9D  ENG_FUEL_RATE = %.2f g/s\n",
          IfZero(RUN | NOT_HYB, FAILURE, "ECU %X  ENG_FUEL_RATE must be greater than 0 g/s when engine is running\n"),
          IfNonZero(OFF, FAILURE, "ECU %X  ENG_FUEL_RATE must be 0 g/s when engine is not running\n")),
    Field(0x9D, C, U16, 0.02, 0, 0, "ECU %X  PID $9D  VEH_FUEL_RATE = %.2f g/s\n",
          IfZero(RUN | NOT_HYB, FAILURE, "ECU %X  VEH_FUEL_RATE must be greater than 0 g/s when engine is running\n"),
          IfNonZero(OFF, FAILURE, "ECU %X  VEH_FUEL_RATE must be 0 g/s when engine is not running\n")),
    Field(0x9E, A, U16, 0.2, 0, 0, "ECU %X  PID $9E  EXH_RATE = %.2f kg/h\n",
          IfZero(RUN | NOT_HYB, FAILURE, "ECU %X  EXH_RATE must be greater than 0 kg/h when engine is running\n"),
          IfNonZero(OFF, FAILURE, "ECU %X  EXH_RATE must be 0 kg/h when engine is not running\n")),

    // PID $9F: Pid9F adds the rule over all banks.
    Field(0x9F, B, U8, PCT, 0, 0x01, "ECU %X  PID $9F  FUELSYSA_B1 = %.6f %%\n",
          IfNonZero(OFF, FAILURE, "ECU %X  FUELSYSA_B1 must be 0 %% when engine is not running\n")),
    Field(0x9F, C, U8, PCT, 0, 0x02, "ECU %X  PID $9F  FUELSYSB_B1 = %.6f %%\n",
          IfNonZero(OFF, FAILURE, "ECU %X  FUELSYSB_B1 must be 0 %% when engine is not running\n")),
    Field(0x9F, D, U8, PCT, 0, 0x04, "ECU %X  PID $9F  FUELSYSA_B2 = %.6f %%\n",
          IfNonZero(OFF, FAILURE, "ECU %X  FUELSYSA_B2 must be 0 %% when engine is not running\n")),
    Field(0x9F, E, U8, PCT, 0, 0x08, "ECU %X  PID $9F  FUELSYSB_B2 = %.6f %%\n",
          IfNonZero(OFF, FAILURE, "ECU %X  FUELSYSB_B2 must be 0 %% when engine is not running\n")),
    Field(0x9F, F, U8, PCT, 0, 0x10, "ECU %X  PID $9F  FUELSYSA_B3 = %.6f %%\n",
          IfNonZero(OFF, FAILURE, "ECU %X  FUELSYSA_B3 must be 0 %% when engine is not running\n")),
    Field(0x9F, G, U8, PCT, 0, 0x20, "ECU %X  PID $9F  FUELSYSB_B3 = %.6f %%\n",
          IfNonZero(OFF, FAILURE, "ECU %X  FUELSYSB_B3 must be 0 %% when engine is not running\n")),
    Field(0x9F, H, U8, PCT, 0, 0x40, "ECU %X  PID $9F  FUELSYSA_B4 = %.6f %%\n",
          IfNonZero(OFF, FAILURE, "ECU %X  FUELSYSA_B4 must be 0 %% when engine is not running\n")),
    Field(0x9F, I, U8, PCT, 0, 0x80, "ECU %X  PID $9F  FUELSYSB_B4 = %.6f %%\n",
          IfNonZero(OFF, FAILURE, "ECU %X  FUELSYSB_B4 must be 0 %% when engine is not running\n")),

    Field(0xA1, B, U16, 1, 0, 0x01, "ECU %X  PID $A1  NOXC11 = %d ppm\n",
          IfOutside(ALWAYS, 0xFFFF, 0xFFFF, FAILURE, "ECU %X  NOXC11 Data Availability Bit Set, Sensor Data should report $FFFF\n").Gate(0x11)),
    Field(0xA1, D, U16, 1, 0, 0x02, "ECU %X  PID $A1  NOXC12 = %d ppm\n",
          IfOutside(ALWAYS, 0xFFFF, 0xFFFF, FAILURE, "ECU %X  NOXC12 Data Availability Bit Set, Sensor Data should report $FFFF\n").Gate(0x22)),
    Field(0xA1, F, U16, 1, 0, 0x04, "ECU %X  PID $A1  NOXC21 = %d ppm\n",
          IfOutside(ALWAYS, 0xFFFF, 0xFFFF, FAILURE, "ECU %X  NOXC21 Data Availability Bit Set, Sensor Data should report $FFFF\n").Gate(0x44)),
    Field(0xA1, H, U16, 1, 0, 0x08, "ECU %X  PID $A1  NOXC22 = %d ppm\n",
          IfOutside(ALWAYS, 0xFFFF, 0xFFFF, FAILURE, "ECU %X  NOXC22 Data Availability Bit Set, Sensor Data should report $FFFF\n").Gate(0x88)),

    Field(0xA2, A, U16, 1.0 / 32, 0, 0, "ECU %X  PID $A2  CYL_RATE = %.5f mg/stroke\n",
          IfZero(RUN | NOT_HYB, FAILURE, "ECU %X  CYL_RATE must be greater than 0 mg/stroke when engine is running\n"),
          IfNonZero(OFF, FAILURE, "ECU %X  CYL_RATE must be 0 mg/stroke when engine is not running\n")),

    Field(0xA3, B, S16, 0.25, 0, 0x01, "ECU %X  PID $A3  EVAP_A_VP = %.2f Pa\n"),
    Field(0xA3, D, S16, 2, 0, 0x02, "ECU %X  PID $A3  EVAP_A_VP (Wide Range) = %d Pa\n"),
    Field(0xA3, F, S16, 0.25, 0, 0x04, "ECU %X  PID $A3  EVAP_B_VP = %.2f Pa\n"),
    Field(0xA3, H, S16, 2, 0, 0x08, "ECU %X  PID $A3  EVAP_B_VP (Wide Range) = %d Pa\n"),

    Field(0xA4, B, U8, 1, 0, 0x01, "ECU %X  PID $A4  GEAR_ACT = $%02X (%s)\n").Masked(4, 0x0F).WithNames(kGearNames),
    Field(0xA4, C, U16, 0.001, 0, 0x02, "ECU %X  PID $A4  GEAR_RAT = %.3f\n"),

    Field(0xA5, B, U8, 0.5, 0, 0x01, "ECU %X  PID $A5  DEF_CMD = %f %%\n"),
    Field(0xA5, C, U16, 0.0005, 0, 0x02, "ECU %X  PID $A5  DEF_UCDC = %.4f L\n"),

    // PIDs $A7 and $A8 show a sensor that is announced and has data.
    Field(0xA7, B, U16, 1, 0, 0x01, "ECU %X  PID $A7  NOX13 = %d ppm\n").ShownOnly(0x10, 0),
    Field(0xA7, D, U16, 1, 0, 0x02, "ECU %X  PID $A7  NOX14 = %d ppm\n").ShownOnly(0x20, 0),
    Field(0xA7, F, U16, 1, 0, 0x04, "ECU %X  PID $A7  NOX23 = %d ppm\n").ShownOnly(0x40, 0),
    Field(0xA7, H, U16, 1, 0, 0x08, "ECU %X  PID $A7  NOX24 = %d ppm\n").ShownOnly(0x80, 0),
    Field(0xA8, B, U16, 1, 0, 0x01, "ECU %X  PID $A8  NOXC13 = %d ppm\n").ShownOnly(0x10, 0),
    Field(0xA8, D, U16, 1, 0, 0x02, "ECU %X  PID $A8  NOXC14 = %d ppm\n").ShownOnly(0x20, 0),
    Field(0xA8, F, U16, 1, 0, 0x04, "ECU %X  PID $A8  NOXC23 = %d ppm\n").ShownOnly(0x40, 0),
    Field(0xA8, H, U16, 1, 0, 0x08, "ECU %X  PID $A8  NOXC24 = %d ppm\n").ShownOnly(0x80, 0),

    Field(0xA9, B, U8, 1, 0, 0x01, "ECU %X  PID $A9  ABS Disable Switch State = %02X\n").WithBits(&kAbsStatus),
    Field(0xAA, A, U8, 1, 0, 0, "ECU %X  PID $AA  V_SET = %d km/h\n"),

    // The fuel tank temperature takes the -40 degree offset of every one-byte
    // temperature.
    Field(0xAB, B, U16, 1.0 / 32, 0, 0x01, "ECU %X  PID $AB  FRP_AF = %.5f kPa\n"),
    Field(0xAB, D, U8, 1, -40, 0x02, "ECU %X  PID $AB  FRT_AF = %d C\n"),
    Field(0xAB, E, U16, 1.0 / 8, 0, 0x04, "ECU %X  PID $AB  FTP_AF = %.3f kPa\n"),
    Field(0xAB, G, U16, 1, 0, 0x08, "ECU %X  PID $AB  FTPW_AF = %d kPa\n"),
    Field(0xAB, I, U8, 1, -40, 0x10, "ECU %X  PID $AB  FTT_AF = %d C\n"),

    Field(0xAC, B, U8, 1, 0, 0x01, "ECU %X  PID $AC  DEF_MODE = $%02X\n"),
    Field(0xAC, C, U16, 0.3, 0, 0x02, "ECU %X  PID $AC  DEF_MAX = %.1f g/hr\n"),
    Field(0xAD, B, U16, 0.25, 0, 0x01, "ECU %X  PID $AD  CKC_P = %.2f Pa\n"),
    Field(0xAD, D, U16, 1, 0, 0x02, "ECU %X  PID $AD  CKC_OSEP_RPM = %d rpm\n"),
    Field(0xAE, B, U16, 0.25, 0, 0x01, "ECU %X  PID $AE  EVAP_PP = %.2f Pa\n"),
    Field(0xAE, D, U16, 2, 0, 0x02, "ECU %X  PID $AE  EVAP_PP_WR = %d Pa\n"),
    Field(0xAF, A, U16, 0.05, 0, 0, "ECU %X  PID $AF  AIR_FL_TGT = %.2f Pa\n"),
    Field(0xB0, B, U16, 0.05, 0, 0x01, "ECU %X  PID $B0  EGR_M_FL_A = %.2f kg/hr\n"),
    Field(0xB0, D, U16, 0.05, 0, 0x02, "ECU %X  PID $B0  EGR_M_FL_B = %.2f kg/hr\n"),

    // The diesel trims are whole percent: floor(X * 100 / 128) - 100.
    Field(0xB1, B, U8, 1, 0, 0x01, "ECU %X  PID $F4B1  FUELSYS1 = $%02X\n").WithBits(&kDieselFuelSystem1),
    Field(0xB1, C, U8, 1, 0, 0x02, "ECU %X  PID $F4B1  FUELSYS2 = $%02X\n").WithBits(&kDieselFuelSystem2),
    Field(0xB1, D, U8, 100.0 / 128, -100, 0x04, "ECU %X  PID $F4B1  SHRTFT1 = %.2f %%\n").Floored(),
    Field(0xB1, E, U8, 100.0 / 128, -100, 0x08, "ECU %X  PID $F4B1  LONGFT1 = %.2f %%\n").Floored(),
    Field(0xB1, F, U8, 100.0 / 128, -100, 0x10, "ECU %X  PID $F4B1  SHRTFT2 = %.2f %%\n").Floored(),
    Field(0xB1, G, U8, 100.0 / 128, -100, 0x20, "ECU %X  PID $F4B1  LONGFT2 = %.2f %%\n").Floored(),

    Field(0xB2, A, U8, PCT, 0, 0, "ECU %X  PID $F4B2  BAT_SOH = $%.2f %%\n",
          IfZero(RUN, FAILURE, "ECU %X  BAT_SOH must be greater than 0\n")),

    Field(0xB7, B, U16, 1, -40, 0x01, "ECU %X  PID $F4B7  HEV_BATT_MIN_CELL_TEMP = %d C\n"),
    Field(0xB7, D, U16, 1, -40, 0x02, "ECU %X  PID $F4B7  HEV_BATT_MAX_CELL_TEMP = %d C\n"),
    Field(0xB7, F, U16, 1, -40, 0x04, "ECU %X  PID $F4B7  HEV_BATT_AVE_CELL_TEMP = %d C\n"),
    Field(0xB7, H, U16, 1, -40, 0x08, "ECU %X  PID $F4B7  HEV_BATT_BUS_BAR_TEMP = %d C\n"),
    Field(0xB7, J, U16, 1, -40, 0x10, "ECU %X  PID $F4B7  HEV_BATT_COOLANT_TEMP = %d C\n"),
    Field(0xB7, L, U8, 1, 0, 0x20, "ECU %X  PID $F4B7  HEV_BATT_THERM_MODE = %02X (%s)\n").WithNames(kThermalModeNames),

    Field(0xB8, B, U16, 1, 0, 0, "ECU %X  PID $F4B8  HEV Batt Time Since Last Balance = %d min\n"),
    Field(0xB9, B, U16, 0.001, 0, 0, "ECU %X  PID $F4B9  HEV_BAT_MIN_CELL_VOLTAGE = %.2f V\n",
          IfZero(RUN, FAILURE, "ECU %X  HEV_BAT_MIN_CELL_VOLTAGE must be greater than 0\n")),
    Field(0xB9, D, U16, 0.001, 0, 0, "ECU %X  PID $F4B9  HEV_BAT_MAX_CELL_VOLTAGE = %.2f V\n",
          IfZero(RUN, FAILURE, "ECU %X  HEV_BAT_MAX_CELL_VOLTAGE must be greater than 0\n")),
    Field(0xBA, B, U8, PCT, 0, 0, "ECU %X  PID $F4BA  HEV_BAT_PWR_AVAIL = %.2f %%\n"),
    Field(0xBA, C, U16, 0.1, 0, 0, "ECU %X  PID $F4BA  HEV_BAT_CHARGE_CUR_LIMIT = %.1f A\n"),
    Field(0xBA, E, U16, 0.1, 0, 0, "ECU %X  PID $F4BA  HEV_BAT_DISCHARGE_CUR_LIMIT = %.1f A\n"),

    Field(0xC3, B, U8, PCT, 0, 0x01, "ECU %X  PID $F4C3  FLI_A = %.2f %%\n"),
    Field(0xC3, C, U8, PCT, 0, 0x02, "ECU %X  PID $F4C3  FLI_B = %.2f %%\n"),
    Field(0xC4, A, U32, 1, 0, 0, "ECU %X  PID $F4C4  EXH_PM_TIME = %lu sec\n"),
    Field(0xC4, E, U32, 1, 0, 0, "ECU %X  PID $F4C4  EXH_PM_OCC_CNT = %lu\n"),
    Field(0xC5, B, U16, 0.079, 0, 0x01, "ECU %X  PID $F4C5  FLI_A = %.2f kPa\n"),
    Field(0xC5, D, U16, 0.079, 0, 0x02, "ECU %X  PID $F4C5  FLI_B = %.2f kPa\n"),

    Field(0xC6, B, U8, 1, 0, 0x01, "ECU %X  PID $F4C6  Particulate Warning System Status = %02X\n"),
    Field(0xC6, B, U8, 1, 0, 0x01, "                    PM_WARN_ACT = %s\n").Masked(0, 1).WithNames(kWarningActiveNames),
    Field(0xC6, B, U8, 1, 0, 0x01, "                    INDUC_L1 = %d (Level one Inducement %s)\n")
        .Masked(1, 3).WithNames(kInducementNames),
    Field(0xC6, B, U8, 1, 0, 0x01, "                    INDUC_L2 = %d (Level Two Inducement %s)\n")
        .Masked(3, 3).WithNames(kInducementNames),
    Field(0xC6, B, U8, 1, 0, 0x01, "                    INDUC_L3 = %d (Level Three Inducement %s)\n",
          IfBits(ALWAYS, 0x80, INFORMATION, "ECU %X  Particulate Warning System Status  Reserved bit set\n"))
        .Masked(5, 3).WithNames(kInducementNames),
    Field(0xC6, C, U16, 1, 0, 0x02, "ECU %X  PID $F4C6  DPF_REMOVAL_BLOCKED_TIME = %lu hr\n"),
    Field(0xC6, E, U16, 1, 0, 0x04, "ECU %X  PID $F4C6  LRIS_FAILURE_TIME = %lu hr\n"),
    Field(0xC6, G, U16, 1, 0, 0x08, "ECU %X  PID $F4C6  PCD_FAILURE_TIME = %lu hr\n"),

    Field(0xC7, A, U16, 1, 0, 0, "ECU %X  PID $F4C7  REFLASH_DIST = %lu km\n"),
    Field(0xC8, A, U8, 1, 0, 0, "ECU %X  PID $F4C8  NCD and PCD Warning Lamp status = $%02X\n"),
    Field(0xC8, B, U8, 1, 0, 0, "                    NCD_PCD_WL = %d (NCD/PCD Warning Lamp %s)\n")
        .Masked(0, 3).WithNames(kLampNames),
    Field(0xC8, B, U8, 1, 0, 0, "                    NCD_WL     = %d (NCD Warning Lamp %s)\n")
        .Masked(2, 3).WithNames(kLampNames),
    Field(0xC8, B, U8, 1, 0, 0, "                    PCD_WL     = %d (PCD Warning Lamp %s)\n",
          IfBits(ALWAYS, 0xC0, INFORMATION, "ECU %X  NCD and PCD Warning Lamp status  Reserved bit set\n"))
        .Masked(4, 3).WithNames(kLampNames),

    Field(0xC9, B, U16, 0.001526, 0, 0x01, "ECU %X  PID $F4C9  O2S15_PCT = %.6f %%\n"),
    Field(0xC9, D, U16, 0.001526, 0, 0x02, "ECU %X  PID $F4C9  O2S16_PCT = %.6f %%\n"),
    Field(0xC9, F, U16, 0.001526, 0, 0x04, "ECU %X  PID $F4C9  O2S25_PCT = %.6f %%\n"),
    Field(0xC9, H, U16, 0.001526, 0, 0x08, "ECU %X  PID $F4C9  O2S26_PCT = %.6f %%\n"),
    Field(0xC9, J, U16, 0.000122, 0, 0x10, "ECU %X  PID $F4C9  LAMBDA15 = %.6f lambda\n"),
    Field(0xC9, L, U16, 0.000122, 0, 0x20, "ECU %X  PID $F4C9  LAMBDA16 = %.6f lambda\n"),
    Field(0xC9, N, U16, 0.000122, 0, 0x40, "ECU %X  PID $F4C9  LAMBDA25 = %.6f lambda\n"),
    Field(0xC9, P, U16, 0.000122, 0, 0x80, "ECU %X  PID $F4C9  LAMBDA26 = %.6f lambda\n"),

    Field(0xCB, B, U16, 0.01, 0, 0x01, "ECU %X  PID $F4CB  EP_12 = %.2f kPa\n"),
    Field(0xCB, D, U16, 0.01, 0, 0x02, "ECU %X  PID $F4CB  EP_22 = %.2f kPa\n"),

    Field(0xCC, B, U16, 1, 0, 0x01, "ECU %X  PID $F4CC  EM_A_RPM = %lu min\n"),
    Field(0xCC, D, U16, 1, 0, 0x02, "ECU %X  PID $F4CC  EM_B_RPM = %lu min\n"),
    Field(0xCC, F, U16, 1, 0, 0x04, "ECU %X  PID $F4CC  EM_C_RPM = %lu min\n"),
    Field(0xCC, H, U16, 1, 0, 0x08, "ECU %X  PID $F4CC  EM_D_RPM = %lu min\n"),
    Field(0xCC, J, U16, 1, 0, 0x10, "ECU %X  PID $F4CC  EM_E_RPM = %lu min\n"),
    Field(0xCC, L, U16, 1, 0, 0x20, "ECU %X  PID $F4CC  EM_F_RPM = %lu min\n"),
    Field(0xCC, N, U16, 1, 0, 0x40, "ECU %X  PID $F4CC  EM_G_RPM = %lu min\n"),
    Field(0xCC, P, U16, 1, 0, 0x80, "ECU %X  PID $F4CC  EM_H_RPM = %lu min\n"),
    Field(0xCD, B, U16, 1, 0, 0x01, "ECU %X  PID $F4CD  EM_A_TQ = %lu Nm\n"),
    Field(0xCD, D, U16, 1, 0, 0x02, "ECU %X  PID $F4CD  EM_B_TQ = %lu Nm\n"),
    Field(0xCD, F, U16, 1, 0, 0x04, "ECU %X  PID $F4CD  EM_C_TQ = %lu Nm\n"),
    Field(0xCD, H, U16, 1, 0, 0x08, "ECU %X  PID $F4CD  EM_D_TQ = %lu Nm\n"),
    Field(0xCD, J, U16, 1, 0, 0x10, "ECU %X  PID $F4CD  EM_E_TQ = %lu Nm\n"),
    Field(0xCD, L, U16, 1, 0, 0x20, "ECU %X  PID $F4CD  EM_F_TQ = %lu Nm\n"),
    Field(0xCD, N, U16, 1, 0, 0x40, "ECU %X  PID $F4CD  EM_G_TQ = %lu Nm\n"),
    Field(0xCD, P, U16, 1, 0, 0x80, "ECU %X  PID $F4CD  EM_H_TQ = %lu Nm\n"),

    Field(0xCE, B, U16, 0.25, 0, 0x01, "ECU %X  PID $F4CE  EVAP_C_VP = %f Pa\n"),
    Field(0xCE, D, U16, 2, 0, 0x02, "ECU %X  PID $F4CE  EVAP_C_VP_WIDE = %lu Pa\n"),
    Field(0xCE, F, U16, 0.25, 0, 0x04, "ECU %X  PID $F4CE  EVAP_D_VP = %f Pa\n"),
    Field(0xCE, H, U16, 2, 0, 0x08, "ECU %X  PID $F4CE  EVAP_D_VP_WIDE = %lu Pa\n"),

    Field(0xCF, B, U16, 1, 0, 0x01, "ECU %X  PID $F4CF  CATTEMPA = %d\n",
          IfZero(CI, INFORMATION, "ECU %X  PID $F4CF  CATTEMPA must be greater than 0\n")),
    Field(0xCF, D, U16, 1, 0, 0x02, "ECU %X  PID $F4CF  CATTEMPB = %d\n"),
    Field(0xCF, F, U16, 1, 0, 0x04, "ECU %X  PID $F4CF  CATTEMPC = %d\n"),
    Field(0xCF, H, U16, 1, 0, 0x08, "ECU %X  PID $F4CF  CATTEMPD = %d\n"),

    Field(0xD0, B, U16, 1, 0, 0x01, "ECU %X  PID $F4D0  HEALTH_DIST = %d km\n",
          IfZero(ALWAYS, INFORMATION, "ECU %X  PID $F4D0  HEALTH_DIST must be greater than 0\n")),
    Field(0xD0, D, U16, 0.1, 0, 0x02, "ECU %X  PID $F4D0  REMAINING_ESS_RSRV_CAP = %f kWh\n",
          IfZero(ALWAYS, INFORMATION, "ECU %X  PID $F4D0  REMAINING_ESS_RSRV_CAP must be greater than 0\n")),
    Field(0xD0, F, U16, 0.1, 0, 0x04, "ECU %X  PID $F4D0  INIT_ESS_RSRV_CAP = %f kWh\n",
          IfZero(ALWAYS, INFORMATION, "ECU %X  PID $F4D0  INIT_ESS_RSRV_CAP must be greater than 0\n")),

    Field(0xD1, A, U16, 0.05, 0, 0, "ECU %X  PID $F4D1  HVESS_CHARGE_LIM = %f kW\n",
          IfZero(ALWAYS, FAILURE, "ECU %X  PID $F4D1  HVESS_CHARGE_LIM must be greater than 0\n")),
    Field(0xD1, C, U16, 0.05, 0, 0, "ECU %X  PID $F4D1  HVESS_CHARGE_ACT = %f kW\n",
          IfZero(ALWAYS, FAILURE, "ECU %X  PID $F4D1  HVESS_CHARGE_ACT must be greater than 0\n")),
    Field(0xD2, B, U8, PCT, 0, 0x01, "ECU %X  PID $F4D2  SOCE = %f %%\n"),
    Field(0xD2, C, U8, PCT, 0, 0x02, "ECU %X  PID $F4D2  SOCR = %f %%\n"),
    Field(0xD3, A, U32, 0.1, 0, 0, "ECU %X  PID $F4D3  ENGODO = %f km\n",
          IfZero(ALWAYS, FAILURE, "ECU %X  PID $F4D3  ENGODO must be greater than 0\n")),
    Field(0xD4, A, U32, 0.000001, 0, 0, "ECU %X  PID $F4D4  HVESS_ENER = %f Wh/s\n",
          IfZero(ALWAYS, FAILURE, "ECU %X  PID $F4D4  HVESS_ENER must be greater than 0\n")),

    Field(0xD5, B, U16, 0.05, 0, 0x01, "ECU %X  PID $F4D5  FC_VOLT = %f V\n",
          IfZero(ALWAYS, INFORMATION, "ECU %X  PID $F4D5  FC_VOLT must be greater than 0\n")),
    Field(0xD5, D, U16, 0.0005, 0, 0x02, "ECU %X  PID $F4D5  FC_FUEL_RATE = %f g/s\n",
          IfZero(ALWAYS, INFORMATION, "ECU %X  PID $F4D5  FC_FUEL_RATE must be greater than 0\n")),
    Field(0xD5, F, U16, 0.02, 0, 0x04, "ECU %X  PID $F4D5  FC_CUMUL_CURR = %f mAh/s\n",
          IfZero(ALWAYS, INFORMATION, "ECU %X  PID $F4D5  FC_CUMUL_CURR must be greater than 0\n")),
    Field(0xD5, H, U32, 0.0001, 0, 0x08, "ECU %X  PID $F4D5  FC_CUMUL_EMER = %f Wh/s\n",
          IfZero(ALWAYS, INFORMATION, "ECU %X  PID $F4D5  FC_CUMUL_EMER must be greater than 0\n")),

    Field(0xD6, A, U16, 1, 0, 0, "ECU %X  PID $F4D6  NUMPSATRIPSFLTMEMCLR = %d\n",
          IfZero(ALWAYS, FAILURE, "ECU %X  PID $F4D6  NUMPSATRIPSFLTMEMCLR must be greater than 0\n")),
    Field(0xD7, B, U8, 0.5, 0, 0x01, "ECU %X  PID $F4D7  DEF_CMD = %f %%\n"),
    Field(0xD7, C, U8, 1, 0, 0x02, "ECU %X  PID $F4D7  DEF_MODE = $%02X\n"),
    Field(0xD7, D, U16, 0.3, 0, 0x04, "ECU %X  PID $F4D7  DEF_MAX = %f g/hr\n"),
    Field(0xD8, A, U8, 1, 0, 0, "ECU %X  PID $F4D8  BCAP_R = %d (%s)\n").WithNames(kReadinessNames),
    Field(0xD9, A, U32, 0.001, 0, 0, "ECU %X  PID $F4D9  CALCULATED_ESS_CAP = %f kWh\n"),
    Field(0xDA, A, U32, 0.000001, 0, 0, "ECU %X  PID $F4DA  HVESS_ENER = %f Ah/s\n",
          IfZero(ALWAYS, FAILURE, "ECU %X  PID $F4DA  HVESS_ENER must be greater than 0\n")),
    Field(0xDB, A, U32, 0.1, 0, 0, "ECU %X  PID $F4DB  ESS_ODO = %f km\n"),
};
// clang-format on

constexpr PidTables kTables = {kLayouts, std::size(kLayouts), kFields, std::size(kFields)};
// Checked while compiling, which works because both tables are constexpr. A field placed past the
// end of its PID, or tied to a bit its layout does not define, stops the build and never becomes a
// wrong read. For example, $8B has 7 bytes, A to G, and its last field is two bytes at F, which
// fills it exactly; the same field at G would need an eighth byte. It does not look at the handler
// rows at the end, so a PID missing there goes unnoticed.
static_assert(TablesAreSound(kTables), "every field lies within its PID and is shown by a defined bit");

// The handler for PIDs that the tables describe completely. A handler receives the ECU, the data,
// the size and the log-only flag but not the PID, so the PID is a template argument and each row
// in the handler table gets its own function. To change what such a PID shows or checks, change
// its rows and not this function. A PID whose rule looks at several fields together, such as $9F,
// needs a function of its own.
template <uint8_t Pid>
void ShowPid(int ecu, const uint8_t *data, size_t size, int logOnly) {
    // Two examples of what the rows express. In $87, support $01 and the bytes 0C 80 give 3200 /
    // 32, so MAP_A = 100.000 kPa. In $F4B1, a trim byte of $7F gives 127 * 100 / 128 = 99.2,
    // floored to 99, less 100, so -1.00 %. A Gate narrows a rule by support bits: $83 demands
    // $FFFF from NOX11 when bits 0 and 4 are both set, while $94 demands 65535 from a time whose
    // support bit is clear.
    ShowTablePid(kTables, Pid, ecu, data, size, logOnly);
}

// Joins four bytes into one number, the first byte being the highest, as the multi-byte values of
// this service are sent. The bytes 00 00 1C 20 give 7200. The caller must know that the byte at
// position at + 3 exists; both callers read only after BeginPid has accepted the answer.
uint32_t Read32(const PidCall &call, int at) {
    // The casts come before the shifts. A byte would otherwise be promoted to int, and a first
    // byte of $80 or more shifted by 24 would run into the sign bit. With them, 80 00 00 00 is
    // 2147483648 and not a negative number.
    return static_cast<uint32_t>(call.Byte(at)) << 24 | static_cast<uint32_t>(call.Byte(at + 1)) << 16 |
           static_cast<uint32_t>(call.Byte(at + 2)) << 8 | call.Byte(at + 3);
}

// The run-time counters of the auxiliary emission control devices: for each
// device the support byte announces, TIME1 and TIME2, four bytes each.
// Columns: PID, number of its first device.
struct AecdGroup {
    // Matched against the template argument of AecdTimes; each PID given to that template needs a
    // row in this table.
    uint8_t Pid;
    // The support byte numbers its devices from bit 0 in each PID, so the running number across
    // the PIDs has to come from here.
    int First;
};
// Each PID carries five devices, so the first numbers go up in steps of 5. The PIDs themselves are
// not consecutive: devices 11 to 20 are in $89 and $8A, and 21 to 25 are in $DC. That is why the
// number is looked up and not computed from the PID.
constexpr AecdGroup kAecdGroups[] = {{0x81, 1}, {0x82, 6}, {0x89, 11}, {0x8A, 16}, {0xDC, 21}};

// Shows the support byte and its findings first, then up to ten times, two for each announced
// device. The places are fixed: a device that is not announced still takes up its eight bytes, so
// the position depends on the bit number and not on how many devices came before. These PIDs have
// layout rows but no field rows, because the device number and the three ways of printing are
// worked out here.
template <uint8_t Pid>
void AecdTimes(int ecu, const uint8_t *data, size_t size, int logOnly) {
    // Starts zeroed and is filled in by BeginPid; the calls below all take their data from it.
    PidCall call{};
    // Has to come before any byte is read. When it returns false the handler ends with nothing
    // more shown, so the reads below count on an answer it has accepted.
    if (!BeginPid(&call, kTables, Pid, ecu, data, size, logOnly)) return;
    // The support lines come first, so that a reader sees which devices are announced before any
    // finding about them.
    ShowSupportLines(call);
    // For the five PIDs handled here, only the layout rows of $81, $82, $89 and $8A define a
    // finding for an empty support byte. The row of $DC has none, so an ECU that announces no
    // device there gets no failure from the table.
    CheckSupportNone(call);
    // The limit is $1F, the five device bits. Support $20 sets only a reserved bit: in $81 it
    // meets both conditions, no device announced and a value above $1F, and the loop below then
    // shows no time.
    CheckSupportReserved(call);
    // Stays 0 only for a PID without a group row. The five PIDs that the handler table passes to
    // this template all have one.
    int first = 0;
    // For PID $89 this finds 11, so bit 0 stands for device 11 and bit 4 for device 15.
    for (const AecdGroup &g : kAecdGroups)
        if (g.Pid == Pid) first = g.First;
    // Five devices of eight bytes and the support byte make 41 bytes, the length in the layout
    // rows of these PIDs. Bits 5 to 7 are never looked at here; they belong to the reserved-bit
    // check.
    for (int n = 0; n < 5; n++) {
        // The shift binds tighter than the mask, so this tests bit n alone. A clear bit skips both
        // times of the device, whatever its eight bytes hold.
        if (!(call.SupportByte() >> n & 1)) continue;
        // TIME1 and TIME2 follow each other directly, four bytes each.
        for (int t = 0; t < 2; t++) {
            // The offset counts from the first byte after the support byte. For the third device
            // (n = 2) and TIME2 (t = 1) it is 8 * 2 + 4 * 1 = 20. The largest, n = 4 and t = 1, is
            // 36; its four bytes end at offset 39, the last of the 40 bytes that follow the
            // support byte.
            const uint32_t seconds = Read32(call, B + 8 * n + 4 * t);
            // Both printed numbers start at 1 while the loops start at 0. In $82, n = 2 and t = 1
            // become device 8 and TIME2, so the line reads AECD8_TIME2.
            const int device = first + n, which = t + 1;
            // This test must come before the one for $FFFFFFFF. In $DC that value is printed as
            // the count 4294967295, while in the other four PIDs it means that no time is
            // available.
            if (Pid == 0xDC) {
                // The newest counters have no "not available" value.
                Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  PID $F4DC  AECD%d_TIME%d = %lu sec\n",
                    call.EcuId, device, which, static_cast<unsigned long>(seconds));
            } else if (seconds == 0xFFFFFFFFu) {
                // The counter is still named in the output, so an announced device without a time
                // can be told from a device that was not announced.
                Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  PID $%02X  AECD%d_TIME%d = n.a.\n",
                    call.EcuId, Pid, device, which);
            } else {
                // Breaks the count into hours, minutes and seconds for the brackets of the line;
                // 3661 seconds are 1 hour, 1 minute and 1 second.
                const PidDuration s = SplitSeconds(seconds);
                // The arguments are cast to unsigned because a variadic call does not convert them
                // to what the format expects, and %u needs exactly that type. An unsigned format
                // also keeps times above 2^31 seconds from printing as negative.
                Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                    "ECU %X  PID $%02X  AECD%d_TIME%d = %u sec (%u hrs, %u mins, %u secs)\n", call.EcuId, Pid, device,
                    which, static_cast<unsigned>(seconds), static_cast<unsigned>(s.Hours),
                    static_cast<unsigned>(s.Minutes), static_cast<unsigned>(s.Seconds));
            }
        }
    }
}

// PID $9F: with the engine running some bank carries fuel, unless a hybrid
// runs on its motor.
void Pid9F(int ecu, const uint8_t *data, size_t size, int logOnly) {
    // Unlike the table handler, this function keeps the call for itself, because the rule at its
    // end needs the support byte and all the value bytes together.
    PidCall call{};
    // After a false return neither the value lines nor the rule over the banks is reached, so the
    // loop below does not run over bytes of a refused answer.
    if (!BeginPid(&call, kTables, 0x9F, ecu, data, size, logOnly)) return;
    // The same steps as in the other support-byte PIDs, written out so that the rule over all the
    // banks can follow the value lines.
    ShowSupportLines(call);
    // There is no reserved-bit check after this one: all eight bits of the support byte name a
    // bank and system, and the layout row of $9F defines no such finding.
    CheckSupportNone(call);
    // Shows the announced percentages and applies the rules of their rows, which demand 0 with the
    // engine off. The rule below covers the opposite state, so the two never apply to the same
    // answer.
    ShowFields(call);
    // Kept in a local because it is used twice below, for picking the banks and for the case where
    // nothing is announced.
    const uint8_t a = call.SupportByte();
    // Set by the first announced byte that is not zero and never cleared again.
    bool anyFuel = false;
    // Counts the eight value bytes, which are systems A and B of four banks. Bit n of the support
    // byte belongs to the n-th byte after it. Only announced bytes count: with support $01, byte B
    // at 0 and byte C at $50, no fuel is found, because bit 1 is clear.
    for (int bank = 0; bank < 8; bank++)
        if ((a >> bank & 1) && call.Byte(B + bank) != 0) anyFuel = true;
    // Two cases fail with the engine running. With nothing announced the rule fails a hybrid too,
    // since the answer can show no bank at all. With banks announced but all at 0 it fails only
    // where NOT_HYB holds, because a hybrid may be moving on its motor. Support $03 with both
    // bytes 0 is thus a failure for a plain engine and passes for a hybrid; support $00 fails for
    // both, on top of the finding for an empty support byte.
    if (call.Holds(RUN) && (a == 0 || (!anyFuel && call.Holds(NOT_HYB))))
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "ECU %X  At least one of the FUELSYS banks must be greater than 0 %% when engine is running\n", call.EcuId);
}

// PID $A6: the odometer, four bytes in 0.1 km.
void PidA6(int ecu, const uint8_t *data, size_t size, int logOnly) {
    // PID $A6 has a layout row, which gives its length of four bytes, but no field row, so the
    // value is decoded and printed here.
    PidCall call{};
    // Guards the four-byte read below. The layout row of $A6 declares exactly the four bytes that
    // Read32 takes, starting at byte A because this PID has no support byte.
    if (!BeginPid(&call, kTables, 0xA6, ecu, data, size, logOnly)) return;
    // The product is a double, so the tenth of a kilometre is kept. A raw value of 123456 gives
    // 12345.6 km, and the largest raw value gives 429496729.5 km.
    const double km = Read32(call, A) * 0.1;
    // A mile is 1.609344 km, so 12345.6 km are shown as 7671.2 miles. Both figures come from the
    // same unrounded value; the miles are not computed from the printed kilometres.
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  PID $A6  ODO = %.1f km (%.1f miles)\n", call.EcuId,
        km, km / 1.609344);
}

// PID $F4CA is reserved: an ECU that answers it is told so.
void PidCA(int ecu, const uint8_t *data, size_t size, int logOnly) {
    // Needed for BeginPid and for the ECU number in the message; no data byte is read from it.
    PidCall call{};
    // The layout row of this PID has a length of 0, so an answer needs no data to reach the
    // message. The row has to exist all the same, because BeginPid is given the same tables for
    // each PID.
    if (!BeginPid(&call, kTables, 0xCA, ecu, data, size, logOnly)) return;
    // Reported as information and not as a failure, under the two-byte identifier used for the
    // PIDs from $B1 on.
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  PID $F4CA  is a reserved DID and must not be used\n",
        call.EcuId);
}

// The high-voltage energy storage families: the system value at B, then
// packs A to H, each at its own place whether announced or not. Columns:
// PID, header line, the quantity in the names (HVESS_ACR, HVESPA_ACR ...),
// coding, factor, how the value prints, unit.
enum PackPrint : uint8_t { PACK_REAL, PACK_INT, PACK_ULONG, PACK_ULLONG };
// One row describes a whole family, because its members differ only in the columns here. Each
// answer is a support byte and nine values of equal width, which PackValues walks through. A new
// family needs a row here, a layout row of the matching length and a row in the handler table.
struct PackFamily {
    // Compared with the template argument of PackValues, and with the layout rows when
    // PackFamiliesFit runs.
    uint8_t Pid;
    // Printed with exactly two arguments, the ECU number and the support byte. A text with other
    // placeholders would read arguments that are not there, which is why PackFamiliesFit inspects
    // its kind.
    ValueFormat Header;
    // Becomes the middle of each name: ACR gives HVESS_ACR for the system, HVESPA_ACR for a pack
    // and HVESPA_ACR_SUP for its support line. The names are built in buffers of 32 characters, so
    // a quantity has room for at most 20; a longer one would be cut off in the support names.
    const char *Quantity;
    // Gives the width of each value, and through it the place of all nine and the length of the
    // answer.
    FieldCoding Coding;
    // Multiplied with the raw value before printing, in floating point. There is no offset column:
    // a raw value of 0 is shown as 0.
    double Factor;
    // Chooses the conversion of the printed number and has to suit the largest scaled value.
    // ENRG_TPUT multiplies a four-byte count by 100 and so needs the widest one.
    PackPrint Print;
    // Passed as an argument for %s and not as part of a format, so a percent sign is written once
    // here and not doubled as in the field rows.
    const char *Unit;
};
// clang-format off
constexpr PackFamily kPackFamilies[] = {
    {0xB3, "ECU %X  PID $F4B3  HVESP Actual Charge Rate support = $%02X\n", "ACR", U16, 0.05, PACK_REAL, "kW"},
    {0xB4, "ECU %X  PID $F4B4  HVESP Temperature support = $%02X\n", "TEMP", U16, 1, PACK_INT, "C"},
    {0xB5, "ECU %X  PID $F4B5  HVESP Current support = $%02X\n", "CUR", U16, 0.05, PACK_REAL, "A"},
    {0xB6, "ECU %X  PID $F4B6  HVESP Voltage Level support = $%02X\n", "VOLT", U16, 0.05, PACK_REAL, "V"},
    {0xBB, "ECU %X  PID $F4BB  Cumulative energy into High Voltage Energy Storage Data support = $%02X\n", "ENRG_IN", U32, 1, PACK_ULONG, "kWh"},
    {0xBC, "ECU %X  PID $F4BC  Cumulative energy out of High Voltage Energy Storage Data support = $%02X\n", "ENRG_OUT", U32, 1, PACK_ULONG, "kWh"},
    // In 100 Wh steps: a four-byte count gives more than 32 bits of Wh.
    {0xBD, "ECU %X  PID $F4BD  High Voltage Energy Storage energy throughput Data support = $%02X\n", "ENRG_TPUT", U32, 100, PACK_ULLONG, "Wh"},
    {0xBE, "ECU %X  PID $F4BE  HVESS State of Health support = $%02X\n", "SOH", U8, 0.4, PACK_REAL, "%"},
    {0xBF, "ECU %X  PID $F4BF  HVESP Recommended Minimum State Of Charge support = $%02X\n", "MIN_SOC", U16, 0.0015625, PACK_REAL, "%"},
    {0xC1, "ECU %X  PID $F4C1  HVESP Recommended Maximum State Of Charge = $%02X\n", "MAX_SOC", U16, 0.0015625, PACK_REAL, "%"},
    {0xC2, "ECU %X  PID $F4C2  HVESP Discharge Energy Capacity = $%02X\n", "DENRG_CAP", U24, 0.001, PACK_REAL, "kWh"},
};
// clang-format on

constexpr bool PackFamiliesFit() {
    // Runs during compilation, for the assertion below, so it costs nothing when an answer is
    // handled.
    for (const PackFamily &f : kPackFamilies) {
        // Reset for each family; one without a layout row leaves it false and fails the check.
        bool found = false;
        // Compares the declared length with the one PackValues will read. Nine values and the
        // support byte make 10 bytes for one-byte values, 19 for two, 28 for three and 37 for
        // four, which are the lengths in the layout rows. A family changed from U16 to U32 without
        // its layout fails here.
        for (const PidLayout &l : kLayouts)
            if (l.Pid == f.Pid) found = l.DataBytes == 1 + 9 * FieldBytes(f.Coding);
        // The second half checks the header text: it must take one unsigned value and the ECU
        // number, the two arguments that PackValues passes. The text is not a literal at that
        // call, so it is checked here instead.
        if (!found || f.Header.Kind != VALUE_UINT || !f.Header.HasEcu) return false;
    }
    // Reached only when each family has passed both checks, since the first mismatch returns
    // early.
    return true;
}
// A mismatch between the two tables stops the build; otherwise PackValues would look for values at
// places the answer does not have. The main table check cannot see this, as the families have no
// field rows.
static_assert(PackFamiliesFit(), "each family has a layout of a support byte and nine values");

// Prints the header, eight support lines, the system value and then one value for each announced
// pack. For $F4B5 with support $04, the system value is the first two bytes after the support byte
// and pack C is at offset 6. The bytes 00 64 there are 100, times 0.05, so the line reads
// HVESPC_CUR = 5.000000 A. The system value has no support bit and is always shown.
template <uint8_t Pid>
void PackValues(int ecu, const uint8_t *data, size_t size, int logOnly) {
    // Stays null for a PID without a family row, which the test below turns into a quiet return.
    const PackFamily *family = nullptr;
    // A search over eleven rows for each answer. It leaves the order of the table free, since no
    // index is derived from the PID.
    for (const PackFamily &f : kPackFamilies)
        if (f.Pid == Pid) family = &f;
    PidCall call{};
    // The null test comes first, and the || stops there, so a PID without a family never reaches
    // BeginPid and the pointer is not followed below. A refused answer leaves by the same return.
    if (!family || !BeginPid(&call, kTables, Pid, ecu, data, size, logOnly)) return;
    // Bit 0 announces pack A and bit 7 pack H. All eight bits are in use, so there is no
    // reserved-bit check in this handler.
    const uint8_t a = call.Byte(A);
    // The header is printed here because these PIDs are Plain in the layout table, which holds
    // only their length. The cast gives %02X the unsigned argument it expects.
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, family->Header.Text, call.EcuId, static_cast<unsigned>(a));
    // Holds the text of the eight support names. It must outlive the LogBitLines call, because the
    // array below stores only pointers into it. The longest name now in the table, such as
    // HVESPA_ENRG_TPUT_SUP, takes 20 characters and its end mark.
    char names[8][32];
    // The form LogBitLines takes: one name for each bit, from bit 0 upward.
    std::array<const char *, 8> support{};
    // Fills all eight names whether the pack is announced or not, since the support lines list
    // each bit.
    for (int p = 0; p < 8; p++) {
        // The letter comes from the position: 'A' + 2 is 'C'. The sum is an int, which is what %c
        // takes. snprintf is given the size of one row, so a name that is too long is cut and
        // cannot run into the next row.
        snprintf(names[p], sizeof names[p], "HVESP%c_%s_SUP", 'A' + p, family->Quantity);
        // Stores a pointer to the row and not a copy of the text. The cast turns the loop's int
        // into the unsigned index type of std::array.
        support[static_cast<size_t>(p)] = names[p];
    }
    // Comes after the loop, when all the names are filled in. The 20 is the indent this file uses
    // for the support lines of PIDs from $B1 on.
    LogBitLines(20, support, a);
    // 1, 2, 3 or 4 bytes, the same figure PackFamiliesFit used to check the length of the answer.
    const int width = FieldBytes(family->Coding);
    // v is the place of the value in the answer: 0 is the system and v from 1 to 8 is the pack of
    // bit v - 1.
    for (int v = 0; v < 9; v++) {  // the system, then packs A to H
        // The test v > 0 comes first for two reasons: the system value has no bit to look at, and
        // for v = 0 the shift would be by -1, which C++ leaves undefined. Skipping a pack does not
        // move the ones after it, because the position is computed from v.
        if (v > 0 && !(a >> (v - 1) & 1)) continue;
        // Built anew for each value and used only by the Log call of this round.
        char name[32];
        // The system name has an S where the pack names have a P and a letter: HVESS_SOH beside
        // HVESPA_SOH. For packs the letter is 'A' + v - 1, so v = 1 is A and v = 8 is H.
        if (v == 0)
            snprintf(name, sizeof name, "HVESS_%s", family->Quantity);
        else
            snprintf(name, sizeof name, "HVESP%c_%s", 'A' + v - 1, family->Quantity);
        // 32 bits hold the widest coding in the table, U32. It has to start at 0 for each value,
        // since the loop below only shifts bytes in.
        uint32_t raw = 0;
        // Takes the bytes highest first, for any width. For DENRG_CAP the three bytes 00 30 39
        // become 0, then 48, then 48 * 256 + 57 = 12345, which the factor 0.001 turns into 12.345
        // kWh. The largest index, with v = 8 and i = width - 1, is the last byte of the length
        // checked above.
        for (int i = 0; i < width; i++) raw = raw << 8 | call.Byte(B + width * v + i);
        // The branches differ only in the conversion and the type of the value. They cannot share
        // one call, because the type passed to a variadic function must be the one the format
        // names.
        switch (family->Print) {
            // The raw value times a double is a double, printed with six decimals. A SOH byte of
            // 250 gives 250 * 0.4 = 100.000000, and a MIN_SOC of 32000 gives 32000 * 0.0015625 =
            // 50.000000.
            case PACK_REAL:
                Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  PID $F4%02X  %s = %f %s\n", call.EcuId,
                    Pid, name, raw * family->Factor, family->Unit);
                break;
            // Used by TEMP alone, a two-byte coding with factor 1. The largest product is 65535,
            // which an int holds, so the cast from double loses nothing.
            case PACK_INT:
                Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  PID $F4%02X  %s = %d %s\n", call.EcuId,
                    Pid, name, static_cast<int>(raw * family->Factor), family->Unit);
                break;
            // For the two four-byte energy counts with factor 1. A double holds each 32-bit
            // integer exactly, so the way through the factor does not change the count, and
            // unsigned long has at least 32 bits.
            case PACK_ULONG:
                Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  PID $F4%02X  %s = %lu %s\n", call.EcuId,
                    Pid, name, static_cast<unsigned long>(raw * family->Factor), family->Unit);
                break;
            // For ENRG_TPUT the largest count, 4294967295, times 100 is 429496729500, more than 32
            // bits can hold. That product is still exact in a double, and unsigned long long has
            // room for it on each platform.
            case PACK_ULLONG:
                Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  PID $F4%02X  %s = %llu %s\n",
                    call.EcuId, Pid, name, static_cast<unsigned long long>(raw * family->Factor), family->Unit);
                break;
        }
    }
}

// clang-format off
constexpr PidHandlerRow kRows[] = {
    {0x81, AecdTimes<0x81>}, {0x82, AecdTimes<0x82>}, {0x83, ShowPid<0x83>}, {0x84, ShowPid<0x84>},
    {0x85, ShowPid<0x85>},   {0x86, ShowPid<0x86>},   {0x87, ShowPid<0x87>}, {0x88, ShowPid<0x88>},
    {0x89, AecdTimes<0x89>}, {0x8A, AecdTimes<0x8A>}, {0x8B, ShowPid<0x8B>}, {0x8C, ShowPid<0x8C>},
    {0x8D, ShowPid<0x8D>},   {0x8E, ShowPid<0x8E>},   {0x8F, ShowPid<0x8F>}, {0x90, ShowPid<0x90>},
    {0x91, ShowPid<0x91>},   {0x92, ShowPid<0x92>},   {0x93, ShowPid<0x93>}, {0x94, ShowPid<0x94>},
    {0x95, ShowPid<0x95>},   {0x96, ShowPid<0x96>},   {0x97, ShowPid<0x97>}, {0x98, ShowPid<0x98>},
    {0x99, ShowPid<0x99>},   {0x9A, ShowPid<0x9A>},   {0x9B, ShowPid<0x9B>}, {0x9C, ShowPid<0x9C>},
    {0x9D, ShowPid<0x9D>},   {0x9E, ShowPid<0x9E>},   {0x9F, Pid9F},         {0xA1, ShowPid<0xA1>},
    {0xA2, ShowPid<0xA2>},   {0xA3, ShowPid<0xA3>},   {0xA4, ShowPid<0xA4>}, {0xA5, ShowPid<0xA5>},
    {0xA6, PidA6},           {0xA7, ShowPid<0xA7>},   {0xA8, ShowPid<0xA8>}, {0xA9, ShowPid<0xA9>},
    {0xAA, ShowPid<0xAA>},   {0xAB, ShowPid<0xAB>},   {0xAC, ShowPid<0xAC>}, {0xAD, ShowPid<0xAD>},
    {0xAE, ShowPid<0xAE>},   {0xAF, ShowPid<0xAF>},   {0xB0, ShowPid<0xB0>}, {0xB1, ShowPid<0xB1>},
    {0xB2, ShowPid<0xB2>},   {0xB3, PackValues<0xB3>}, {0xB4, PackValues<0xB4>}, {0xB5, PackValues<0xB5>},
    {0xB6, PackValues<0xB6>}, {0xB7, ShowPid<0xB7>},  {0xB8, ShowPid<0xB8>}, {0xB9, ShowPid<0xB9>},
    {0xBA, ShowPid<0xBA>},   {0xBB, PackValues<0xBB>}, {0xBC, PackValues<0xBC>}, {0xBD, PackValues<0xBD>},
    {0xBE, PackValues<0xBE>}, {0xBF, PackValues<0xBF>}, {0xC1, PackValues<0xC1>}, {0xC2, PackValues<0xC2>},
    {0xC3, ShowPid<0xC3>},   {0xC4, ShowPid<0xC4>},   {0xC5, ShowPid<0xC5>}, {0xC6, ShowPid<0xC6>},
    {0xC7, ShowPid<0xC7>},   {0xC8, ShowPid<0xC8>},   {0xC9, ShowPid<0xC9>}, {0xCA, PidCA},
    {0xCB, ShowPid<0xCB>},   {0xCC, ShowPid<0xCC>},   {0xCD, ShowPid<0xCD>}, {0xCE, ShowPid<0xCE>},
    {0xCF, ShowPid<0xCF>},   {0xD0, ShowPid<0xD0>},   {0xD1, ShowPid<0xD1>}, {0xD2, ShowPid<0xD2>},
    {0xD3, ShowPid<0xD3>},   {0xD4, ShowPid<0xD4>},   {0xD5, ShowPid<0xD5>}, {0xD6, ShowPid<0xD6>},
    {0xD7, ShowPid<0xD7>},   {0xD8, ShowPid<0xD8>},   {0xD9, ShowPid<0xD9>}, {0xDA, ShowPid<0xDA>},
    {0xDB, ShowPid<0xDB>},   {0xDC, AecdTimes<0xDC>},
};
// clang-format on

}  // namespace

// The only definition outside the unnamed namespace, and so the way to the handlers above. A const
// object at this level is local to its file unless it was declared extern before, so the header
// with that declaration must stay included. The count is taken from the array and follows added
// rows by itself. A row names its PID twice, once as the key and once as the template argument,
// and the two must agree. $A0 and $C0 have neither a layout nor a handler row here.
const PidHandlerTable kPidHandlers81ToDC = {kRows, std::size(kRows)};
