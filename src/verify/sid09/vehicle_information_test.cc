// vehicle_information_test.cc - the INF support rules by vehicle; the service $09 step on the simulated vehicles
#include "verify/sid09/vehicle_information.h"

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "log/user_input.h"
#include "log/log.h"
#include "obd/request.h"
#include "obd/store.h"
#include "sim/sim_control.h"
#include "tests/sid01/sid01_fixture.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/vehicle_json.h"
#include "verify/sid01/readiness.h"
#include "verify/sid09/inf_ipt.h"
#include "verify/sid09/vin_calid_cvn.h"

namespace {

// ---- The support rules on announced INFs ---------------------------------------

// Marks the INFs of `infs` ("02 04 16-19") as announced by the ECU in `slot`.
void Announce(int slot, const std::string &infs) {
    // Fills the support list in the form that a support answer leaves behind, so the rules can run
    // with no request sent. Bits are only ORed in and nothing here clears old ones, so the slot
    // has to start empty if its list is to match `infs` exactly. The numbers are hexadecimal, and
    // an INF of 0 must not be passed: `inf - 1` is unsigned and would wrap round to a huge entry
    // index.
    SupportList &list = gstResponse[slot].InfSupport;
    std::istringstream words(infs);
    std::string word;
    while (words >> word) {
        const size_t dash = word.find('-');
        // A word without a dash gives `npos`, and `substr(0, npos)` is then the whole word, so
        // "04" and the "16" of "16-19" are parsed by the same line. Base 16 matters: "14" has to
        // become 20, not 14.
        const unsigned first = std::stoul(word.substr(0, dash), nullptr, 16);
        // A single INF is treated as a range of one, which lets the loop below serve both forms.
        // For "16-19" the loop runs from 22 to 25.
        const unsigned last = dash == std::string::npos ? first : std::stoul(word.substr(dash + 1), nullptr, 16);
        for (unsigned inf = first; inf <= last; inf++) {
            // One entry holds 32 INFs counted from 1, hence the `inf - 1`. INF $20 (32) is
            // therefore the last bit of entry 0 and INF $21 the first bit of entry 1; without the
            // subtraction $20 would land in the wrong entry.
            const unsigned entry = (inf - 1) / 32;
            // The Id is the support INF whose answer carries these bits: entry 0 has Id $00, entry
            // 1 has $20, entry 2 has $40.
            list.Entries[entry].Id = static_cast<uint8_t>(entry * 32);
            // The highest bit of the first byte stands for the first INF of the range. For $16
            // (22), 21 / 8 gives byte 2 and 21 % 8 gives bit 5 from the top, so Bitmap[2] gets
            // 0x04. For $45 (69) the entry is 2, 68 / 8 % 4 gives byte 0, and 68 % 8 gives 4, so
            // Bitmap[0] gets 0x08.
            list.Entries[entry].Bitmap[(inf - 1) / 8 % 4] |= static_cast<uint8_t>(0x80u >> ((inf - 1) % 8));
            // The count only grows, so the order of the INFs in the text does not matter. It also
            // spans gaps: a car that announces $17 and $45 but nothing from $21 to $40 ends with a
            // RangeCount of 3, which keeps entry 2 within the list.
            if (list.RangeCount < entry + 1) list.RangeCount = static_cast<uint8_t>(entry + 1);
        }
    }
}

// Runs VerifyInfSupportRules on a vehicle that exists only in the global tables. Vehicle writes
// the operator's answers, each ECU's header, its support list and its PID $01 bytes, which stand
// in for a connection and its requests. The rules read nothing else from the ECUs, so a table row
// can describe any combination of compliance type, year and announced INFs.
class InfSupportRulesTest : public EngineTest {
  protected:
    // The operator's vehicle with one OBD ECU (7E8, 7E9 ...) per text of
    // `ecus`, each announcing its INFs, and `reprog` reprogrammable ECUs
    // (0: all of them); PID $01 B and C of every ECU as given.
    void Vehicle(int compliance, int year, int vehicle, int powertrain, int engine,
                 const std::vector<std::string> &ecus, int reprog = 0, uint8_t pid01B = 0, uint8_t pid01C = 0) {
        answers_.ComplianceType = compliance;
        answers_.ModelYear = year;
        answers_.VehicleType = vehicle;
        answers_.PowertrainType = powertrain;
        answers_.EngineType = engine;
        SetEcuCount(static_cast<int>(ecus.size()));
        // Set after SetEcuCount so that nothing done in that call can replace the row's number. It
        // is kept apart from the ECU count because the CVN rule compares with the reprogrammable
        // ECUs: two ECUs with one CVN pass for a US car when this is 1 and fail when it is 2.
        if (reprog) gUserInput.ReprogEcuCount = static_cast<uint8_t>(reprog);
        for (size_t i = 0; i < ecus.size(); i++) {
            // The last two bytes form the CAN identifier that the log prints as the ECU's name:
            // index 0 gives 07 E8, "ECU 7E8", and index 1 gives "ECU 7E9". The expected lines
            // depend on this order of the ECUs.
            const uint8_t header[4] = {0x00, 0x00, 0x07, static_cast<uint8_t>(0xE8 + i)};
            memcpy(gstResponse[i].Header, header, sizeof header);
            Announce(static_cast<int>(i), ecus[i]);
            // Byte 0 is the PID number, so data byte A is at index 1, B at 2 and C at 3. B and C
            // are the two that the ignition pre-check needs: B for the ignition bit and the
            // continuous monitors, C for the non-continuous ones.
            const uint8_t pid01[5] = {0x01, 0x00, pid01B, pid01C, 0x00};
            memcpy(gstEcuSIDData[i].Pid01, pid01, sizeof pid01);
        }
        // Comes last so that Logged() returns just what the rules write after this point, not
        // lines from setting up the vehicle or from the row before.
        MarkLog();
    }
};

// What a vehicle needs announced to meet every support rule (one ECU).
const std::string kUsCar = "02 04 06 08 0A 13 14 16-19";             // US OBD II, light duty, spark, 2019 and later
// Adds INF $12, due from plug-in hybrids of 2014 and later, and the three INFs due from light-duty
// plug-in hybrids of 2019 and later. It is built from kUsCar when the program starts, in order of
// definition within the file, so kUsCar has to stay above it, and both above the tables that use
// them.
const std::string kUsPhev = kUsCar + " 12 1A-1C";                     // ... a plug-in hybrid
// Announces $0B and not $08, the IPT INF of compression ignition. $47 to $51 are left out on
// purpose: the rows below show $47 and $50 demanded of a plug-in hybrid, $51 of a stop/start
// truck, and $4B and $4F reported as reserved, so a conventional truck must pass without them.
const std::string kUsHdDiesel = "02 04 06 0A 0B 0D 41-46 52-5B 61-78";  // HD OBD, heavy-duty diesel, 2024
// Has no $0A, because the ECU-name rule covers the US set alone, and none of $13, $14, $16, $18
// and $19, which are demanded of US vehicles. Of the light-duty activity INFs just $17 is due from
// a conventional European car.
const std::string kEuCar = "02 04 06 08 17";                          // European light duty from 2020

// Columns: what the row shows; compliance type; model year; vehicle type;
// powertrain; engine type; the INFs each ECU announces; reprogrammable ECUs
// (0: every ECU); the lines (in the order logged).
struct RuleCase {
    // One vehicle and everything the rules should say about it. The year is often the point of a
    // row: neighbouring rows keep the vehicle and move the year across a limit, such as 2018,
    // 2019, 2020 and 2021 for $16, where the outcome goes from silence through WARNING to FAILURE.
    const char *name;
    int compliance, year, vehicle, powertrain, engine;
    // The position of a text in this list decides the ECU's name in the log: the first is 7E8, the
    // second 7E9. The number of texts is also the number of OBD ECUs, which the CALID rule takes
    // as its expected count.
    std::vector<std::string> ecus;
    int reprog;
    // Also decides the expected result: a row with at least one FAILURE line expects FAIL, while a
    // row with nothing but WARNING lines, or none, expects PASS. There is therefore no result
    // column that could disagree with the lines.
    Lines lines;
};

// clang-format off
const RuleCase kRuleCases[] = {
    {"a US car announcing what it must", US_OBDII, 2022, LD, CONV, GASOLINE, {kUsCar}, 0, {}},
    {"a European car announcing what it must", EOBD_WITH_IUMPR, 2022, LD, CONV, GASOLINE, {kEuCar}, 0, {}},
    {"a US heavy-duty diesel announcing what it must", HD_OBD, 2024, HD, CONV, DIESEL, {kUsHdDiesel}, 0, {}},
    // Rule 1: no VIN.
    {"no VIN, US", US_OBDII, 2009, LD, CONV, GASOLINE, {"04 06 08"}, 0,
     {"FAILURE: INF $2 (VIN) not supported by any ECUs"}},
    {"no VIN, HD EOBD", HD_EOBD, 2009, HD, CONV, DIESEL, {"04 06 0B"}, 0,
     {"FAILURE: INF $2 (VIN) not supported by any ECUs"}},
    {"no VIN, European", EOBD_WITH_IUMPR, 2009, LD, CONV, GASOLINE, {"04 06 08"}, 0,
     {"WARNING: INF $2 (VIN) not supported by any ECUs"}},
    // Rule 2: a VIN from more than one ECU.
    {"two VINs", EOBD_NO_IUMPR, 2009, LD, CONV, GASOLINE, {"02 04 06 08", "02 04"}, 1,
     {"FAILURE: INF $2 (VIN) supported by multiple ECUs ( ECU 7E8 )",
      "FAILURE: INF $2 (VIN) supported by multiple ECUs ( ECU 7E9 )"}},
    // Rule 3: a CALID from every OBD ECU.
    {"one CALID of two ECUs", EOBD_NO_IUMPR, 2009, LD, CONV, GASOLINE, {"02 04 06 08", "06"}, 0,
     {"FAILURE: INF $4 (CALID) not supported by expected number of ECUs ( 1 support, 2 expected)!"}},
    {"a CALID from an ECU more", EOBD_NO_IUMPR, 2009, LD, CONV, GASOLINE, {"02 04 06 08", "04"}, 0, {}},
    // Rule 4: CVNs of every reprogrammable ECU, in the US set only.
    {"one CVN of two reprogrammable ECUs, US", US_OBDII, 2009, LD, CONV, GASOLINE, {"02 04 06 08", "04"}, 2,
     {"FAILURE: INF $6 (CVN) supported by less than the expected number of ECUs ( 1 support, 2 expected)!"}},
    {"one CVN of one reprogrammable ECU, US", US_OBDII, 2009, LD, CONV, GASOLINE, {"02 04 06 08", "04"}, 1, {}},
    {"one CVN of two reprogrammable ECUs, European", EOBD_WITH_IUMPR, 2009, LD, CONV, GASOLINE, {"02 04 06 08", "04"},
     2, {}},
    // Rule 5: both IPT INFs.
    {"INF $08 and $0B, IUMPR", HD_EOBD, 2009, HD, CONV, DIESEL, {"02 04 06 08 0B"}, 0,
     {"FAILURE: Both INF $8 and INF $B are supported!"}},
    {"INF $08 and $0B, without IUMPR", EOBD_NO_IUMPR, 2009, LD, CONV, GASOLINE, {"02 04 06 08 0B"}, 0, {}},
    // Rule 6: neither.
    {"neither, US 2007", US_OBDII, 2007, LD, CONV, GASOLINE, {"02 04 06"}, 0,
     {"FAILURE: Neither INF $8 nor INF $B is supported! (Support for one required for MY 2007 and later vehicles)"}},
    {"neither, US 2006", US_OBDII, 2006, LD, CONV, GASOLINE, {"02 04 06"}, 0, {}},
    {"neither, China", CNOBD, 2006, LD, CONV, GASOLINE, {"02 04 06"}, 0,
     {"FAILURE: Neither INF $8 nor INF $B is supported!"}},
    {"neither, Brazil with IUMPR", OBDBR_WITH_IUMPR, 2015, LD, CONV, GASOLINE, {"02 04 06"}, 0, {}},
    // Rule 7 and the pre-check: an ECU name from every ECU, US set from 2010.
    {"an ECU without a name, US 2010", US_OBDII, 2010, LD, CONV, GASOLINE, {"02 04 06 08 0A", "04 06"}, 0,
     {"FAILURE: ECU 7E9  INF $A not supported! (Required for MY 2010 and later vehicles)",
      "FAILURE: INF $A (ECU_NAME) is not supported by all ECUs! (Required for MY 2010 and later vehicles)"}},
    {"an ECU without a name, US 2009", US_OBDII, 2009, LD, CONV, GASOLINE, {"02 04 06 08 0A", "04 06"}, 0, {}},
    {"an ECU without a name, HD EOBD", HD_EOBD, 2015, HD, CONV, DIESEL, {"02 04 06 0A 0B", "04 06"}, 0, {}},
    // Rule 8: one ESN, HD OBD from 2013.
    {"no ESN, HD OBD 2013", HD_OBD, 2013, HD, CONV, DIESEL, {"02 04 06 0A 0B"}, 0,
     {"FAILURE: INF $D (ESN) is not supported by one and only one ECU! (Required for MY 2013 and later Heavy Duty "
      "vehicles)"}},
    {"two ESNs, HD OBD 2013", HD_OBD, 2013, HD, CONV, DIESEL, {"02 04 06 0A 0B 0D", "04 06 0A 0D"}, 0,
     {"FAILURE: INF $D (ESN) is not supported by one and only one ECU! (Required for MY 2013 and later Heavy Duty "
      "vehicles)"}},
    {"no ESN, HD OBD 2012", HD_OBD, 2012, HD, CONV, DIESEL, {"02 04 06 0A 0B"}, 0, {}},
    // Rule 9: FEOCNTR of a plug-in hybrid.
    {"no FEOCNTR, US PHEV 2014", US_OBDII, 2014, LD, PHEV, GASOLINE, {"02 04 06 08 0A"}, 0,
     {"FAILURE: INF $12 (FEOCNTR) is not supported by any ECU! (Required for MY 2014 and later PHEV vehicles)"}},
    {"no FEOCNTR, China PHEV 2014", CNOBD, 2014, LD, PHEV, GASOLINE, {"02 04 06 08 0A"}, 0,
     {"FAILURE: INF $12 (FEOCNTR) is not supported by any ECU! (Required for MY 2014 and later PHEV vehicles)"}},
    {"no FEOCNTR, US PHEV 2013", US_OBDII, 2013, LD, PHEV, GASOLINE, {"02 04 06 08 0A"}, 0, {}},
    {"no FEOCNTR, US HEV 2014", US_OBDII, 2014, LD, HEV, GASOLINE, {"02 04 06 08 0A"}, 0, {}},
    // Rule 10: EVAP_DIST of a US spark-ignition vehicle from 2017.
    {"no EVAP_DIST, US 2017", US_OBDII, 2017, LD, CONV, GASOLINE, {"02 04 06 08 0A"}, 0,
     {"WARNING: INF $14 (EVAP_DIST) is not supported by any ECU! (Required for vehicles that meet the LEV III / Tier 3 "
      "EVAP requirements)"}},
    {"no EVAP_DIST, US 2016", US_OBDII, 2016, LD, CONV, GASOLINE, {"02 04 06 08 0A"}, 0, {}},
    {"no EVAP_DIST, US diesel 2017", US_OBDII, 2017, LD, CONV, DIESEL, {"02 04 06 0A 0B"}, 0, {}},
    // Rule 11: the light-duty INFs from 2019, WARNING to 2020, FAILURE from 2021.
    {"no ERT, US 2019", US_OBDII, 2019, LD, CONV, GASOLINE, {"02 04 06 08 0A 13 14 17-19"}, 0,
     {"WARNING: INF $16 (ERT/IERT) is not supported by any ECU! (Required for MY 2019 and later Light Duty vehicles)"}},
    {"no ERT, US 2020", US_OBDII, 2020, LD, CONV, GASOLINE, {"02 04 06 08 0A 13 14 17-19"}, 0,
     {"WARNING: INF $16 (ERT/IERT) is not supported by any ECU! (Required for MY 2019 and later Light Duty vehicles)"}},
    {"no ERT, US 2021", US_OBDII, 2021, LD, CONV, GASOLINE, {"02 04 06 08 0A 13 14 17-19"}, 0,
     {"FAILURE: INF $16 (ERT/IERT) is not supported by any ECU! (Required for MY 2019 and later Light Duty vehicles)"}},
    {"no ERT, US 2018", US_OBDII, 2018, LD, CONV, GASOLINE, {"02 04 06 08 0A 14"}, 0, {}},
    {"none of them, US medium duty 2021", US_OBDII, 2021, MD, CONV, GASOLINE, {"02 04 06 08 0A 14"}, 0,
     {"FAILURE: INF $13 (TG/EFN) is not supported by any ECU! (Required for MY 2019 and later Light Duty vehicles)",
      "FAILURE: INF $16 (ERT/IERT) is not supported by any ECU! (Required for MY 2019 and later Light Duty vehicles)",
      "FAILURE: INF $17 (DT/FC) is not supported by any ECU! (Required for MY 2019 and later Light Duty vehicles)",
      "FAILURE: INF $18 (PKE/EOE) is not supported by any ECU! (Required for MY 2019 and later Light Duty vehicles)",
      "FAILURE: INF $19 (PSA) is not supported by any ECU! (Required for MY 2019 and later Light Duty vehicles)"}},
    {"none of them, US dyno-certified medium duty 2021", US_OBDII, 2021, MDDC, CONV, GASOLINE, {"02 04 06 08 0A 14"},
     0, {}},
    {"two TG/EFNs, US 2020", US_OBDII, 2020, LD, CONV, GASOLINE, {kUsCar, "04 06 0A 13"}, 0,
     {"WARNING: INF $13 (TG/EFN) supported by more than one ECU!"}},
    // Rule 12: a US light-duty plug-in hybrid.
    {"no PHEV INFs, US 2021", US_OBDII, 2021, LD, PHEV, GASOLINE, {kUsCar + " 12"}, 0,
     {"FAILURE: INF $1A (PHEVDD) is not supported by any ECU! (Required for MY 2019 and later Light Duty PHEV "
      "vehicles)",
      "FAILURE: INF $1B (CDFC/CIFC) is not supported by any ECU! (Required for MY 2019 and later Light Duty PHEV "
      "vehicles)",
      "FAILURE: INF $1C (CDEOGE/CDERGE/GE) is not supported by any ECU! (Required for MY 2019 and later Light Duty "
      "PHEV vehicles)"}},
    {"no PHEVDD, US 2019", US_OBDII, 2019, MD, PHEV, GASOLINE, {kUsCar + " 12 1B 1C"}, 0,
     {"WARNING: INF $1A (PHEVDD) is not supported by any ECU! (Required for MY 2019 and later Light Duty PHEV "
      "vehicles)"}},
    {"a US plug-in hybrid announcing what it must", US_OBDII, 2022, LD, PHEV, GASOLINE, {kUsPhev}, 0, {}},
    // Rules 13 and 14: European light duty from 2020 (a WARNING in 2020 only).
    {"no DT/FC, European 2019", EOBD_WITH_IUMPR, 2019, LD, CONV, GASOLINE, {"02 04 06 08"}, 0, {}},
    {"no DT/FC, European 2020", EOBD_NO_IUMPR, 2020, LD, CONV, GASOLINE, {"02 04 06 08"}, 0,
     {"WARNING: INF $17 (DT/FC) is not supported by any ECU! (Required for MY 2020 and later Light Duty vehicles)"}},
    {"no DT/FC, European 2021", EOBD_WITH_IUMPR, 2021, LD, CONV, GASOLINE, {"02 04 06 08"}, 0,
     {"FAILURE: INF $17 (DT/FC) is not supported by any ECU! (Required for MY 2020 and later Light Duty vehicles)"}},
    {"no DT/FC, European medium duty 2021", EOBD_WITH_IUMPR, 2021, MD, CONV, GASOLINE, {"02 04 06 08"}, 0, {}},
    {"no PHEV INFs, European 2020", EOBD_WITH_IUMPR, 2020, LD, PHEV, GASOLINE, {kEuCar}, 0,
     {"WARNING: INF $1A (PHEVDD) is not supported by any ECU! (Required for MY 2020 and later Light Duty PHEV "
      "vehicles)",
      "WARNING: INF $1B (CDFC/CIFC) is not supported by any ECU! (Required for MY 2020 and later Light Duty PHEV "
      "vehicles)",
      "WARNING: INF $1C (CDEOGE/CDERGE/GE) is not supported by any ECU! (Required for MY 2020 and later Light Duty "
      "PHEV vehicles)"}},
    // The pre-check: INF $15 must not be announced.
    {"INF $15", EOBD_NO_IUMPR, 2009, LD, CONV, GASOLINE, {"02 04 06 08 15"}, 0,
     {"FAILURE: ECU 7E8  Supports INF $15 (Must not support INF $15)"}},
    // Table 2: the heavy-duty INFs $41 to $5B.
    {"a heavy-duty INF on a US light-duty car", US_OBDII, 2022, LD, CONV, GASOLINE, {kUsCar + " 45 5B"}, 0,
     {"FAILURE: INF $45 is supported by an ECU! (Should only be supported by Heavy Duty vehicles)",
      "FAILURE: INF $5B is supported by an ECU! (Should only be supported by Heavy Duty vehicles)"}},
    {"a heavy-duty INF on a European car", EOBD_WITH_IUMPR, 2022, LD, CONV, GASOLINE, {kEuCar + " 45"}, 0, {}},
    {"a reserved INF, in INF order", US_OBDII, 2022, LD, CONV, GASOLINE, {kUsCar + " 4B 45 50"}, 0,
     {"FAILURE: INF $45 is supported by an ECU! (Should only be supported by Heavy Duty vehicles)",
      "FAILURE: INF $4B is supported by an ECU! (Reserved infotype)",
      "FAILURE: INF $50 is supported by an ECU! (Should only be supported by Heavy Duty vehicles)"}},
    {"a reserved INF on a heavy-duty truck", HD_EOBD, 2022, HD, CONV, DIESEL, {"02 04 06 0B 4F"}, 0,
     {"FAILURE: INF $4F is supported by an ECU! (Reserved infotype)"}},
    {"HD OBD 2024 without $41", HD_OBD, 2024, HD, CONV, DIESEL, {"02 04 06 0A 0B 0D 42-46 52-5B 61-78"}, 0,
     {"FAILURE: INF $41 is not supported by any ECU! (Required for MY 2024 and later Heavy Duty vehicles)"}},
    {"HD OBD 2023 without $41", HD_OBD, 2023, HD, CONV, DIESEL, {"02 04 06 0A 0B 0D 42-46 52-5B 61-78"}, 0,
     {"WARNING: INF $41 is not supported by any ECU! ((May be supported from MY 2022, but required for MY 2024 and "
      "later Heavy Duty vehicles)"}},
    {"HD OBD 2021 without $41", HD_OBD, 2021, HD, CONV, DIESEL, {"02 04 06 0A 0B 0D"}, 0, {}},
    {"HD OBD 2024 without $52: never more than a warning", HD_OBD, 2024, HD, CONV, DIESEL,
     {"02 04 06 0A 0B 0D 41-46 53-5B 61-78"}, 0,
     {"WARNING: INF $52 is not supported by any ECU! ((May be supported from MY 2022, but required for MY 2024 and "
      "later Heavy Duty vehicles)"}},
    {"HD OBD 2024 plug-in hybrid without $41, $47 and $50", HD_OBD, 2024, HD, PHEV, DIESEL,
     {"02 04 06 0A 0B 0D 48 49 52-5B"}, 0,
     {"FAILURE: INF $47 is not supported by any ECU! (Required for MY 2024 and later Heavy Duty PHEV vehicles)",
      "FAILURE: INF $50 is not supported by any ECU! (Required for MY 2024 and later Heavy Duty PHEV vehicles)"}},
    {"HD OBD 2022 plug-in hybrid without $47", HD_OBD, 2022, HD, PHEV, DIESEL, {"02 04 06 0A 0B 0D 48 49 50 52-5B"}, 0,
     {"WARNING: INF $47 is not supported by any ECU! (May be supported from MY 2022, but required for MY 2024 and "
      "later Heavy Duty PHEV vehicles)"}},
    {"HD OBD 2023 stop/start without $51", HD_OBD, 2023, HD, SS, DIESEL, {"02 04 06 0A 0B 0D 52-5B"}, 0,
     {"WARNING: INF $51 is not supported by any ECU! ((May be supported from MY 2022, but required for MY 2024 and "
      "later Heavy Duty S/S vehicles)"}},
    {"HD OBD 2024 stop/start without $51", HD_OBD, 2024, HD, SS, DIESEL, {"02 04 06 0A 0B 0D 52-5B"}, 0,
     {"FAILURE: INF $51 is not supported by any ECU! (Required for MY 2024 and later Heavy Duty S/S vehicles)"}},
    // Table 3: INF $61 to $78.
    {"US HD diesel 2024 without $61 and $78", HD_OBD, 2024, HD, CONV, DIESEL,
     {"02 04 06 0A 0B 0D 41-46 52-5B 62-77"}, 0,
     {"FAILURE: INF $61 is not supported by any ECU! (Required for MY 2024 and later Heavy Duty and Medium Duty "
      "Diesel vehicles)",
      "FAILURE: INF $78 is not supported by any ECU! (Required for MY 2024 and later Heavy Duty and Medium Duty "
      "Diesel vehicles)"}},
    {"US HD diesel 2023 without $61 and $78", HD_OBD, 2023, HD, CONV, DIESEL,
     {"02 04 06 0A 0B 0D 41-46 52-5B 62-77"}, 0,
     {"WARNING: INF $61 is not supported by any ECU! (May be supported from MY 2022, but required for MY 2024 and "
      "later Heavy Duty and Medium Duty Diesel vehicles)"}},
    {"US medium-duty diesel 2024 without $61", US_OBDII, 2024, MDDC, CONV, DIESEL,
     {"02 04 06 0A 0B 14 62-78"}, 0,
     {"FAILURE: INF $61 is not supported by any ECU! (Required for MY 2024 and later Heavy Duty and Medium Duty "
      "Diesel vehicles)"}},
    {"European HD diesel without them", HD_EOBD, 2024, HD, CONV, DIESEL, {"02 04 06 0B"}, 0, {}},
    {"a US light-duty diesel announcing $61", US_OBDII, 2018, LD, CONV, DIESEL, {"02 04 06 0A 0B 61"}, 0,
     {"WARNING: INF $61 is supported by an ECU! (Should only be supported by Heavy Duty or Medium Duty Diesel "
      "vehicles)"}},
    {"a US spark-ignition truck announcing $78", US_OBDII, 2018, MD, CONV, GASOLINE, {"02 04 06 08 0A 14 78"}, 0,
     {"WARNING: INF $78 is supported by an ECU! (Should only be supported by Heavy Duty or Medium Duty Diesel "
      "vehicles)"}},
    {"a US hybrid diesel truck announcing $61", US_OBDII, 2018, MD, HEV, DIESEL, {"02 04 06 0A 0B 61"}, 0,
     {"WARNING: INF $61 is supported by an ECU! (Should only be supported by Heavy Duty or Medium Duty Diesel "
      "vehicles)"}},
    {"an HD OBD spark-ignition truck announcing $61", HD_OBD, 2018, HD, CONV, GASOLINE, {"02 04 06 08 0A 0D 61"}, 0,
     {}},
};
// clang-format on

TEST_F(InfSupportRulesTest, EachRuleByVehicle) {
    for (const RuleCase &c : kRuleCases) {
        SCOPED_TRACE(c.name);
        // B and C of PID $01 are not passed and default to 0. An ECU that reports no misfire,
        // fuel-system or non-continuous monitoring is left out of the ignition comparison, so
        // these rows see no ignition lines, whatever IPT INF they announce.
        Vehicle(c.compliance, c.year, c.vehicle, c.powertrain, c.engine, c.ecus, c.reprog);
        bool failure = false;
        // `rfind(text, 0) == 0` is a starts-with test: the search may match at position 0 and
        // nowhere else. A line that merely contains the word later on would not count.
        for (const std::string &line : c.lines) failure |= line.rfind("FAILURE", 0) == 0;
        EXPECT_EQ(VerifyInfSupportRules(), failure ? FAIL : PASS);
        // Compares the whole list, so an extra line, a missing one or a different order fails the
        // row. In the row of the unnamed ECU, for instance, the line of the pre-check for 7E9 has
        // to come before the line of the rule over the whole vehicle.
        EXPECT_EQ(Logged(), c.lines);
    }
}

// Columns: what the row shows; compliance type; model year; engine type; the
// IPT INF announced; PID $01 B and C; the lines.
struct IgnitionCase {
    // The rows cross three sources for the ignition type: the operator's engine type, the IPT INF
    // announced ($08 for spark, $0B for compression) and bit 3 of PID $01 B. INF and PID $01 are
    // each compared with the operator's answer, so a row can expect no line, one or two. The year
    // decides between WARNING before 2010 and FAILURE from 2010.
    const char *name;
    int compliance, year, engine;
    const char *inf;
    // Bit 3 of B set means compression ignition: 0x07 is a spark engine, 0x0F a compression one.
    // Bits 0 and 1 of B, or a bit in C, bring the ECU into the comparison. B 0x00 with C 0x10 is
    // compared because of C alone, while B 0x0C with C 0x00 has neither and stays silent although
    // its INF is $0B on a spark engine.
    uint8_t b, c;
    Lines lines;
};

// clang-format off
const IgnitionCase kIgnitionCases[] = {
    {"spark, INF $08, spark PID $01", US_OBDII, 2010, GASOLINE, "08", 0x07, 0x00, {}},
    {"spark, INF $08, compression PID $01", US_OBDII, 2010, GASOLINE, "08", 0x0F, 0x00,
     {"FAILURE: ECU 7E8  SID $01 PID $01 DATA_B Bit_3 does not match Operator Selected Ignition Type (Required for MY "
      "2010 and later vehicles)"}},
    {"the same before 2010", US_OBDII, 2009, GASOLINE, "08", 0x0F, 0x00,
     {"WARNING: ECU 7E8  SID $01 PID $01 DATA_B Bit_3 does not match Operator Selected Ignition Type (Required for MY "
      "2010 and later vehicles)"}},
    {"the same without IUMPR", EOBD_NO_IUMPR, 2010, GASOLINE, "08", 0x0F, 0x00, {}},
    {"compression, INF $08, compression PID $01", EOBD_WITH_IUMPR, 2010, DIESEL, "08", 0x09, 0x00,
     {"FAILURE: ECU 7E8  SID $09 IPT (INF $08) support does not match Operator Selected Ignition Type (Required for "
      "MY 2010 and later vehicles)"}},
    {"compression, INF $08, spark PID $01", EOBD_WITH_IUMPR, 2009, DIESEL, "08", 0x01, 0x00,
     {"WARNING: ECU 7E8  SID $09 IPT (INF $08) support does not match Operator Selected Ignition Type (Required for "
      "MY 2010 and later vehicles)",
      "WARNING: ECU 7E8  SID $01 PID $01 DATA_B Bit_3 does not match Operator Selected Ignition Type (Required for MY "
      "2010 and later vehicles)"}},
    {"compression, INF $0B, compression PID $01", EOBD_WITH_IUMPR, 2010, DIESEL, "0B", 0x0B, 0x00, {}},
    {"compression, INF $0B, spark PID $01", EOBD_WITH_IUMPR, 2010, DIESEL, "0B", 0x00, 0x10,
     {"FAILURE: ECU 7E8  SID $01 PID $01 DATA_B Bit_3 does not match Operator Selected Ignition Type (Required for MY "
      "2010 and later vehicles)"}},
    {"spark, INF $0B, spark PID $01", EOBD_WITH_IUMPR, 2010, GASOLINE, "0B", 0x02, 0x00,
     {"FAILURE: ECU 7E8  SID $09 IPT (INF $0B) support does not match Operator Selected Ignition Type (Required for "
      "MY 2010 and later vehicles)"}},
    {"spark, INF $0B, compression PID $01", EOBD_WITH_IUMPR, 2010, GASOLINE, "0B", 0x0A, 0x00,
     {"FAILURE: ECU 7E8  SID $09 IPT (INF $0B) support does not match Operator Selected Ignition Type (Required for "
      "MY 2010 and later vehicles)",
      "FAILURE: ECU 7E8  SID $01 PID $01 DATA_B Bit_3 does not match Operator Selected Ignition Type (Required for MY "
      "2010 and later vehicles)"}},
    {"the same before 2010", EOBD_WITH_IUMPR, 2009, GASOLINE, "0B", 0x0A, 0x00,
     {"WARNING: ECU 7E8  SID $09 IPT (INF $0B) support does not match Operator Selected Ignition Type (Required for "
      "MY 2010 and later vehicles)",
      "WARNING: ECU 7E8  PID 01 DATA_B Bit_3 does not match Operator Selected Ignition Type (Required for MY 2010 and "
      "later vehicles)"}},
    // Only an ECU that reports misfire, fuel-system or non-continuous monitoring is looked at.
    {"no such monitoring", EOBD_WITH_IUMPR, 2010, GASOLINE, "0B", 0x0C, 0x00, {}},
};
// clang-format on

TEST_F(InfSupportRulesTest, TheIgnitionTypeOfTheIptInf) {
    for (const IgnitionCase &c : kIgnitionCases) {
        SCOPED_TRACE(c.name);
        // $02, $04, $06 and $0A are there to keep the other rules quiet: the name INF, for one, is
        // due from a US car of 2010. The rows stay at 2009 and 2010, below the years in which the
        // light-duty INFs become due, so the ignition lines are the only ones left to appear.
        Vehicle(c.compliance, c.year, LD, CONV, c.engine, {std::string("02 04 06 0A ") + c.inf}, 0, c.b, c.c);
        VerifyInfSupportRules();
        EXPECT_EQ(Logged(), c.lines);
    }
}

// ---- The service $09 step against the simulated vehicle ---------------------------

class VehicleInformationTest : public Sid01SimTest {
  protected:
    // Test 5.17 as section 5 reaches it: the vehicle connected, its codes
    // cleared, the engine started and each ECU's PID $01 saved.
    void Prepare(const std::string &vehicle, const VehicleAnswers &answers) {
        // Makes the function usable in a loop over vehicles: state left by the previous row is
        // dropped before the next vehicle is connected.
        Reset();
        Connect(vehicle, answers);
        // A fatal assertion inside Connect returns from Connect but not from its caller, so it has
        // to be asked for here. Without this check the requests below would go to a vehicle that
        // is not connected. The ASSERT lines below likewise leave just this function, which is why
        // callers with more work to do can make the same check.
        if (HasFatalFailure()) return;
        ASSERT_NE(RequestSid(SidRequest{0x04, 0, {}}, 0), FAIL);
        SimSetEngineRunning(true);
        // The simulator and the program each hold their own idea of whether the engine runs.
        // SimSetEngineRunning changes the vehicle, this flag what the program believes, and the
        // two have to agree before PID $01 is read.
        gEngineRunning = 1;
        ASSERT_NE(RequestSid(SidRequest{0x01, 1, {0x01}}, 0), FAIL);
        // The saved copy in gstEcuSIDData is what the ignition pre-check later compares with the
        // IPT INF. It is taken straight after the PID $01 request, before the service $09 step
        // makes requests of its own.
        for (int i = 0; i < gEcuCount; i++) SavePid01Data(i);
        // Names Test 5.17 as the running test. Tests of section 9 have to set their own numbers
        // after Prepare, because it writes these two each time.
        gTestSection = 5;
        gTestSubsection = 17;
        // Placed after the preparation so that Requests() and Verdicts() start at the step under
        // test. The expected request lists begin with "09 00" for this reason and hold neither the
        // $04 nor the first $01 request.
        MarkLog();
    }
    // The FAILURE and WARNING lines since the mark.
    Lines Verdicts() {
        // Keeps the order of Findings() and drops lines that start with neither word, so the
        // tables can list verdicts without the other lines a step logs. The colon and space belong
        // to the match.
        Lines out;
        for (const std::string &line : Findings())
            if (line.rfind("FAILURE: ", 0) == 0 || line.rfind("WARNING: ", 0) == 0) out.push_back(line);
        return out;
    }
};

// Columns: the sample vehicle; the operator's answers (as its file describes it).
struct SampleCase {
    const char *file;
    // The position of the rows matters: the heavy-duty test below takes its answers from index 5,
    // the diesel truck, so a row added before it would hand that test the wrong vehicle
    // description.
    VehicleAnswers answers;
} const kCompliantSamples[] = {
    {"compliant-car.json", DescribedVehicle(2, US_OBDII, 2022)},
    {"iso9141-car.json", DescribedVehicle(1, US_OBDII, 2003)},
    {"iso14230-car.json", DescribedVehicle(2, EOBD_WITH_IUMPR, 2005)},
    {"j1850pwm-car.json", DescribedVehicle(1, US_OBDII, 2003)},
    {"j1850vpw-car.json", DescribedVehicle(2, US_OBDII, 2004)},
    {"heavy-duty-diesel.json",
     {.Ecus = 12, .ComplianceType = HD_EOBD, .ModelYear = 2023, .Iso15765Type = 3, .EngineType = DIESEL,
      .VehicleType = HD}},
};

// The counterweight to the fault table: a vehicle that does nothing wrong must cause no finding.
// The samples cover CAN, ISO 9141, ISO 14230 and both J1850 forms, so the count INFs and message
// counts of the older protocols are exercised as well as the single answers of ISO 15765.
TEST_F(VehicleInformationTest, EveryCompliantSampleVehiclePasses) {
    for (const SampleCase &c : kCompliantSamples) {
        SCOPED_TRACE(c.file);
        Prepare(c.file, c.answers);
        EXPECT_EQ(VerifyVehicleInformation(), PASS);
        // Needed besides PASS because a WARNING does not change the result: a rule that warned
        // wrongly about a sound vehicle would otherwise go unnoticed.
        EXPECT_EQ(Verdicts(), Lines{});
        // Checks the global failure flag as well as the return value, since a step could return
        // PASS and still have marked the test step as failed.
        EXPECT_EQ(gTestStepFailed, 0);
    }
}

// The in-use counters of each monitor and the PID $01 support bits (C, and
// for AFRI B) that say whether the ECU has it. Columns: INF; first and last
// counter; the PID $01 C bits of the monitor; its B bits.
struct MonitorCounters {
    uint8_t Inf;
    // Indexes into IptRecord::Counters, counted from 0 and both inclusive. Index 0 is OBDCOND and
    // 1 is IGNCNTR, so the monitors start at 2, each with pairs of a completion counter and its
    // condition counter. The range 2 to 5 is two such pairs.
    int First, Last;
    // The bits are alternatives: with C 0x03 either bit is enough for the ECU to count as having
    // the monitor. A mask of 0 can never match, so the row for counters 20 to 23 of INF $08
    // depends on B 0x02 alone. Two rows may share a bit, as 6 to 9 and 16 to 19 do with 0x20.
    uint8_t C, B;
} const kMonitorCounters[] = {
    {0x08, 2, 5, 0x03, 0},   {0x08, 6, 9, 0x20, 0},   {0x08, 10, 11, 0x80, 0}, {0x08, 12, 13, 0x08, 0},
    {0x08, 14, 15, 0x04, 0}, {0x08, 16, 19, 0x20, 0}, {0x08, 20, 23, 0, 0x02}, {0x0B, 2, 3, 0x01, 0},
    {0x0B, 4, 7, 0x02, 0},   {0x0B, 8, 9, 0x40, 0},   {0x0B, 10, 11, 0x20, 0}, {0x0B, 12, 13, 0x80, 0},
    {0x0B, 14, 15, 0x08, 0},
};

// Every sample vehicle's counters hang together as an ECU's do: IGNCNTR at
// least OBDCOND, OBDCOND at least every condition counter, each completion
// counter at most its condition counter, nothing counted for a monitor the
// ECU does not have.
TEST_F(VehicleInformationTest, TheSampleVehiclesCountersAreConsistent) {
    for (const SampleCase &sample : kCompliantSamples) {
        SCOPED_TRACE(sample.file);
        Prepare(sample.file, sample.answers);
        // The IPT INF follows the ignition type: $0B for the diesel truck, $08 for the other
        // samples. It also selects the rows of kMonitorCounters, because the same counter index
        // belongs to different monitors in the two INFs.
        const uint8_t inf = sample.answers.EngineType == DIESEL ? 0x0B : 0x08;
        // Asks for the one INF directly and not through the whole step, so the answers that
        // GetIptData reads in the loop below are those of this request. Fatal on failure, as there
        // would be no counters to compare.
        ASSERT_EQ(RequestInf(inf), PASS);
        int ecusWithCounters = 0;
        for (int i = 0; i < gEcuCount; i++) {
            IptRecord r;
            // An ECU without a usable IPT answer is passed over, since not every ECU has to report
            // these counters. The count of those that did is checked after the loop.
            if (GetIptData(i, &r) != PASS) continue;
            // Index 0 of the saved bytes is the PID number, so B is at 2 and C at 3. Prepare saved
            // them before this request.
            const uint8_t b = gstEcuSIDData[i].Pid01[2], c = gstEcuSIDData[i].Pid01[3];
            ecusWithCounters++;
            // The count is limited to the size of the array, so that a record claiming more
            // counters than it can hold does not lead the loops below past its end.
            const int n = std::min<int>(r.Count, IPT_MAX_COUNTERS);
            EXPECT_GE(r.Counters[1], r.Counters[0]) << "IGNCNTR below OBDCOND";
            // Walks the pairs: k is a completion counter, k + 1 its condition counter. The test on
            // k + 1 keeps the last pair whole. With 16 counters k takes 2, 4 and so on up to 14,
            // seven pairs; with 20 it goes up to 18, nine pairs.
            for (int k = 2; k + 1 < n; k += 2) {
                EXPECT_LE(r.Counters[k + 1], r.Counters[0]) << "COND " << k + 1 << " above OBDCOND";
                EXPECT_LE(r.Counters[k], r.Counters[k + 1]) << "COMP " << k << " above its COND";
            }
            for (const MonitorCounters &m : kMonitorCounters) {
                // Passes over a monitor of the other IPT INF, one whose counters lie beyond this
                // record, and one the ECU has. What remains is a monitor that is reported as
                // absent, whose counters must be 0. With 16 counters, for example, the rows 16 to
                // 19 and 20 to 23 are skipped because their last index is not below 16.
                if (m.Inf != inf || m.Last >= n || (c & m.C) || (b & m.B)) continue;
                for (int k = m.First; k <= m.Last; k++) EXPECT_EQ(r.Counters[k], 0) << "counter " << k;
            }
        }
        // Guards against an empty success: if no ECU gave a record, none of the comparisons above
        // would have run and the test would pass without having looked at a counter.
        EXPECT_GE(ecusWithCounters, 1);
    }
}

TEST_F(VehicleInformationTest, EveryAnnouncedInfIsAskedInAscendingOrder) {
    Prepare("compliant-car.json", DescribedVehicle(2, US_OBDII, 2022));
    ASSERT_EQ(VerifyVehicleInformation(), PASS);
    // An INF is asked once for the whole vehicle, not once per ECU: the CALID rule needs $04 from
    // both ECUs of this car, yet "09 04" appears a single time. The last request is the group
    // support request of ISO 15765, six support INFs in one message, and it comes after the
    // announced INFs.
    EXPECT_EQ(Requests(), (Lines{"09 00", "09 02", "09 04", "09 06", "09 08", "09 0A", "09 13", "09 14", "09 16",
                                 "09 17", "09 18", "09 19", "09 00 20 40 60 80 A0"}));
}

TEST_F(VehicleInformationTest, TheHeavyDutyDieselAnswersItsIptInf) {
    // Index 5 is the diesel truck in kCompliantSamples; file name and answers have to belong to
    // the same row.
    Prepare("heavy-duty-diesel.json", kCompliantSamples[5].answers);
    ASSERT_EQ(VerifyVehicleInformation(), PASS);
    const Lines requests = Requests();
    // Both directions are checked: $0B is asked because the truck announces it, and $08 is not
    // asked, which shows that the step goes by the announced list and does not try both IPT INFs.
    // The rest of the sequence is left open here.
    EXPECT_NE(std::find(requests.begin(), requests.end(), "09 0B"), requests.end());
    EXPECT_EQ(std::find(requests.begin(), requests.end(), "09 08"), requests.end());
}

// An ECU of a faulty vehicle: engine speed and coolant temperature, PID $01
// from its monitors (misfire, fuel system, components), and the keys given.
std::string InfEcu(const std::string &id, const std::string &keys, const std::string &keyBytes = "") {
    std::string ecu = "{\"id\": \"" + id + "\"";
    // Key bytes belong to the K-line start-up, so CAN vehicles leave the argument empty and the
    // key is then not written at all, instead of being written as an empty string.
    if (!keyBytes.empty()) ecu += ", \"key_bytes\": \"" + keyBytes + "\"";
    ecu += ", \"pids\": {\"01\": \"auto\", \"0C\": {\"off\": 0, \"running\": 750}, \"05\": 90}, "
           "\"monitors\": {\"MIS\": \"complete\", \"FUEL\": \"complete\", \"CCM\": \"complete\"}";
    // `keys` is a ready piece of JSON such as "\"vin\": ..., \"calids\": [...]" without a comma at
    // either end. The comma before it is added here, and left out for an empty text, because a
    // trailing comma would make the JSON invalid.
    return ecu + (keys.empty() ? "" : ", " + keys) + "}";
}
// Replaces what the simulated ECU would say to one request, which is how a fault is put into an
// otherwise sound vehicle. What the ECU announces in its support answer stays as its keys make it,
// so an INF can be announced and yet go unanswered.
std::string Override(const std::string &request, const std::string &answer) {
    // An empty answer means that the ECU stays silent. This differs from a short answer such as
    // "49 08", which does arrive but carries no NODI; the fault table has a row for each and they
    // log different lines.
    if (answer.empty()) return "{\"request\": \"" + request + "\", \"silent\": true}";
    // A text starting with '[' is already a JSON list of messages, as KlineIpt builds it, and goes
    // in without quotes. Any other text is one message and is quoted here: Override("09 01", "49
    // 01 04") becomes {"request": "09 01", "answer": "49 01 04"}.
    return "{\"request\": \"" + request + "\", \"answer\": " +
           (answer[0] == '[' ? answer : "\"" + answer + "\"") + "}";
}
// Counters 1, 2 ... n as the "ipt" key.
std::string Ipt(int n) {
    // Ipt(3) gives "ipt": [1, 2, 3]. The argument is the number of counters, not of bytes or
    // messages: 16 counters are 32 data bytes on CAN and eight messages of two counters on the
    // K-line, so Ipt(17) is enough to break the size rule with 34 bytes.
    std::string out = "\"ipt\": [";
    for (int k = 1; k <= n; k++) out += (k > 1 ? ", " : "") + std::to_string(k);
    return out + "]";
}

const char *const CAN11 = "500K ISO15765 11 Bit";
const char *const KLINE = "ISO9141";

// A European car of 2015 on CAN, a US car of 2016 on CAN and a US car of
// 2003 on the K-line, each sound as it stands.
const std::string kEu2015 =
    "\"vin\": \"1KAVLSM25FC000042\", \"calids\": [\"KAVELECM15000001\"], \"cvns\": [\"1A2B3C4D\"]";
// The ECU name is part of this car because the US set requires $0A from 2010. The year 2016 is
// late enough for the stricter IPT size (40 or 56 bytes, so 20 counters and not 16) and early
// enough to stay clear of the EVAP_DIST rule of 2017 and the light-duty INFs of 2019.
const std::string kUs2016 =
    "\"vin\": \"1KAVLSM25GC000042\", \"calids\": [\"KAVELECM16000001\"], \"cvns\": [\"1A2B3C4D\"], "
    "\"ecu_name\": \"ECM-EngineControl\"";
// Needs no ECU name, as 2003 lies before the 2010 rule. Like the other two texts it holds no IPT
// counters: each table row adds them itself, because their number is often what the row varies.
const std::string kUs2003 =
    "\"vin\": \"1KAVLSM2X3C000903\", \"calids\": [\"KAVEL9141ECM0003\"], \"cvns\": [\"0A0B0C0D\"]";

// Each text is the keys of one ECU. The first becomes 7E8 and any other 7E9, so the helper serves
// vehicles of one or two ECUs; a third would share its identifier with the second.
std::string Can(const std::vector<std::string> &ecus) {
    std::vector<std::string> list;
    for (size_t i = 0; i < ecus.size(); i++) list.push_back(InfEcu(i ? "7E9" : "7E8", ecus[i]));
    return VehicleJson(CAN11, list);
}
// One ECU at address 10, which is why the K-line rows of the fault table name "ECU 10". The key
// bytes are handed to InfEcu here and so stay out of the rows.
std::string Kline(const std::string &ecu) { return VehicleJson(KLINE, {InfEcu("10", ecu, "08 08")}); }
// The K-line car with `counters` IPT counters and the overrides given.
std::string KlineCar(int counters, const std::vector<std::string> &overrides) {
    // The overrides go in last as one more key, and the counters keep feeding the answers that are
    // not overridden. In the row with a wrong answer to $07, for example, INF $08 still comes as
    // the eight messages of Ipt(16), which is what makes the two disagree.
    return Kline(kUs2003 + ", " + Ipt(counters) + ", " + OverridesJson(overrides));
}

// K-line messages of INF $08: one per number given, two counters each.
std::string KlineIpt(const std::vector<int> &numbers) {
    // Lets a row choose the message numbers while the counter values stay right. With the numbers
    // 1 to 7 and then 9, the eighth message is "49 08 09 00 0F 00 10": it carries counters 15 and
    // 16 as it should, but claims to be the ninth. Seven numbers give seven messages, 28 data
    // bytes instead of 32.
    std::string list = "[";
    for (size_t m = 0; m < numbers.size(); m++) {
        // A message is seven bytes, 20 characters with the spaces, plus two quotes and the final
        // zero, so 23 in all. This holds as long as each number fits in two hex digits.
        char msg[40];
        snprintf(msg, sizeof msg, "\"49 08 %02X 00 %02X 00 %02X\"", numbers[m], static_cast<int>(2 * m + 1),
                 static_cast<int>(2 * m + 2));
        list += (m ? ", " : "") + std::string(msg);
    }
    return list + "]";
}

// Columns: what the row shows; the vehicle; the operator's answers; the
// result; the FAILURE and WARNING lines.
struct FaultCase {
    const char *name;
    // The JSON text of the vehicle itself, where SampleCase holds a file name; Prepare hands
    // either one to Connect.
    std::string vehicle;
    VehicleAnswers answers;
    // Given apart from the lines, since a finding need not fail the step: the K-line car with a
    // CVN count of 2 logs a WARNING and still passes.
    int result;
    Lines lines;
};

// The first three rows show the base vehicles free of findings, so a line in a later row comes
// from the change made there. The K-line counts follow from four data bytes per message: a VIN of
// 17 characters needs five messages, a CALID of 16 needs four, a CVN of 4 bytes needs one, and 18
// compression counters (36 bytes) need nine. Some faults show up twice, once in the form of the
// answer and once against the count INF.
const FaultCase kFaultCases[] = {
    {"the European car as it stands", Can({kEu2015 + ", " + Ipt(16)}), DescribedVehicle(1, EOBD_WITH_IUMPR, 2015),
     PASS, {}},
    {"the US car as it stands", Can({kUs2016 + ", " + Ipt(20)}), DescribedVehicle(1, US_OBDII, 2016), PASS, {}},
    {"the K-line car as it stands", Kline(kUs2003 + ", " + Ipt(16)), DescribedVehicle(1, US_OBDII, 2003), PASS, {}},
    // INF $08 form.
    {"17 counters", Can({kEu2015 + ", " + Ipt(17)}), DescribedVehicle(1, EOBD_WITH_IUMPR, 2015), FAIL,
     {"FAILURE: ECU 7E8  INF $08 (IPT) Data Size = 34 (Must be 32, 40 or 56 bytes!)",
      "FAILURE: ECU 7E8  INF $08 (IPT) NODI = 17 (Must be 16 ($1C), 20 ($14), or 28 ($1C))"}},
    {"a wrong NODI",
     Can({kEu2015 + ", " + Ipt(16) + ", " +
          OverridesJson({Override("09 08", "49 08 12 00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00 0A 00 0B "
                                           "00 0C 00 0D 00 0E 00 0F 00 10")})}),
     DescribedVehicle(1, EOBD_WITH_IUMPR, 2015), FAIL,
     {"FAILURE: ECU 7E8  INF $08 NODI = 18 (Must be 16 ($1C), 20 ($14), or 28 ($1C))"}},
    {"16 counters from a US car of 2016", Can({kUs2016 + ", " + Ipt(16)}), DescribedVehicle(1, US_OBDII, 2016), FAIL,
     {"FAILURE: ECU 7E8  INF $08 (IPT) Data Size = 32 (Must be 40 or 56 bytes!)",
      "FAILURE: ECU 7E8  INF $08 (IPT) NODI = 16 (Must be 20 ($14) or 28 ($1C))"}},
    // The operator says compression ignition; the car reports spark-ignition IPT.
    {"the ignition type", Can({kUs2016 + ", " + Ipt(20)}), DescribedVehicle(1, US_OBDII, 2016, DIESEL), FAIL,
     {"FAILURE: ECU 7E8  SID $09 IPT (INF $08) support does not match Operator Selected Ignition Type (Required for "
      "MY 2010 and later vehicles)",
      "FAILURE: ECU 7E8  SID $01 PID $01 DATA_B Bit_3 does not match Operator Selected Ignition Type (Required for MY "
      "2010 and later vehicles)",
      "FAILURE: ECU 7E8  INF $08 response! (Not allowed for MY 2010 and later compression ignition vehicles)",
      "FAILURE: No INF $0B (IPT) response (Required for Compression Ignition vehicles MY 2010 and later)"}},
    // INF $0B form.
    {"INF $0B with 36 bytes and NODI 16",
     Can({kEu2015 + ", \"ignition\": \"compression\", " + Ipt(18) + ", " +
          OverridesJson({Override("09 0B", "49 0B 10 00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00 0A 00 0B "
                                       "00 0C 00 0D 00 0E 00 0F 00 10 00 11 00 12")})}),
     DescribedVehicle(1, EOBD_WITH_IUMPR, 2015, DIESEL), FAIL, {"FAILURE: ECU 7E8  INF $0B NODI = 16 (Must be 18)"}},
    // INF $12: a long answer and a wrong NODI.
    {"FEOCNTR of three bytes", Can({kEu2015 + ", " + Ipt(16) + ", \"infs\": {\"12\": \"01 2C 00\"}"}),
     DescribedVehicle(1, EOBD_WITH_IUMPR, 2015), FAIL, {"FAILURE: ECU 7E8  INF $12 Data Size = 3 (Must be 2 bytes!)"}},
    {"FEOCNTR with NODI 2",
     Can({kEu2015 + ", " + Ipt(16) + ", \"feocntr\": 300, " + OverridesJson({Override("09 12", "49 12 02 01 2C")})}),
     DescribedVehicle(1, EOBD_WITH_IUMPR, 2015), FAIL, {"FAILURE: ECU 7E8  INF $12 NODI = 2 (Must be 1)"}},
    // A count INF on CAN, and INF $15.
    {"a count INF on CAN", Can({kEu2015 + ", " + Ipt(16) + ", \"infs\": {\"07\": \"08\"}"}),
     DescribedVehicle(1, EOBD_WITH_IUMPR, 2015), PASS,
     {"WARNING: ECU 7E8  INF $7 is supported (Should not be supported by ISO15765 vehicles)"}},
    {"INF $15", Can({kEu2015 + ", " + Ipt(16) + ", \"infs\": {\"15\": \"00 00\"}"}),
     DescribedVehicle(1, EOBD_WITH_IUMPR, 2015),
     FAIL, {"FAILURE: ECU 7E8  Supports INF $15 (Must not support INF $15)"}},
    // VIN.
    {"an 18-character VIN",
     Can({kEu2015 + ", " + Ipt(16) + ", " +
          OverridesJson({Override("09 02", "49 02 01 31 4B 41 56 4C 53 4D 32 35 46 43 30 30 30 30 34 32 39")})}),
     DescribedVehicle(1, EOBD_WITH_IUMPR, 2015), FAIL,
     {"FAILURE: ECU 7E8  INF $2 format error! (Must be 17 chars and no pad bytes)"}},
    {"a VIN from two ECUs",
     Can({kUs2016 + ", " + Ipt(20), "\"vin\": \"1KAVLSM25GC000042\", \"calids\": [\"KAVELTCM16000001\"], "
                                   "\"cvns\": [\"5E6F7081\"], \"ecu_name\": \"TCM-TransmisCtrl\""}),
     DescribedVehicle(2, US_OBDII, 2016), FAIL,
     {"FAILURE: INF $2 (VIN) supported by multiple ECUs ( ECU 7E8 )",
      "FAILURE: INF $2 (VIN) supported by multiple ECUs ( ECU 7E9 )",
      "FAILURE: INF $02 (VIN) response from multiple controllers!"}},
    // The counts over the vehicle.
    {"an ECU without CALID and CVN", Can({kUs2016 + ", " + Ipt(20), "\"ecu_name\": \"TCM-TransmisCtrl\""}),
     DescribedVehicle(2, US_OBDII, 2016), FAIL,
     {"FAILURE: INF $4 (CALID) not supported by expected number of ECUs ( 1 support, 2 expected)!",
      "FAILURE: INF $6 (CVN) supported by less than the expected number of ECUs ( 1 support, 2 expected)!",
      "WARNING: INF $06 (CVN) not reported by expected number of ECUs"}},
    {"an ECU without a name", Can({kUs2016 + ", " + Ipt(20), "\"calids\": [\"KAVELTCM16000001\"]"}),
     DescribedVehicle(2, US_OBDII, 2016), FAIL,
     {"FAILURE: ECU 7E9  INF $A not supported! (Required for MY 2010 and later vehicles)",
      "FAILURE: INF $6 (CVN) supported by less than the expected number of ECUs ( 1 support, 2 expected)!",
      "FAILURE: INF $A (ECU_NAME) is not supported by all ECUs! (Required for MY 2010 and later vehicles)",
      "WARNING: INF $06 (CVN) not reported by expected number of ECUs"}},
    // Answers missing.
    {"no answer to INF $08", Can({kEu2015 + ", " + Ipt(16) + ", " + OverridesJson({Override("09 08", "")})}),
     DescribedVehicle(1, EOBD_WITH_IUMPR, 2015), FAIL,
     {"WARNING: No response to OBD request", "FAILURE: INF $8 request",
      "FAILURE: No INF $08 (IPT) response (Required for Spark Ignition vehicles)"}},
    {"one ECU without its CVN answer",
     Can({kEu2015 + ", " + Ipt(16), "\"calids\": [\"KAVELTCM15000001\"], \"cvns\": [\"5E6F7081\"], " +
                                        OverridesJson({Override("09 06", "")})}),
     DescribedVehicle(2, EOBD_WITH_IUMPR, 2015), FAIL, {"FAILURE: ECU 7E9  No INF $06 data"}},
    // The CALIDs that did arrive are still checked after a failed request.
    {"no answer to INF $04", Can({kEu2015 + ", " + Ipt(16) + ", " + OverridesJson({Override("09 04", "")})}),
     DescribedVehicle(1, EOBD_WITH_IUMPR, 2015), FAIL,
     {"WARNING: No response to OBD request", "FAILURE: INF $4 request", "FAILURE: ECU 7E8  No INF $04 data"}},
    {"an answer without its NODI", Can({kEu2015 + ", " + Ipt(16) + ", " + OverridesJson({Override("09 08", "49 08")})}),
     DescribedVehicle(1, EOBD_WITH_IUMPR, 2015), FAIL,
     {"FAILURE: ECU 7E8  Not enough data in SID $09 response message to process",
      "FAILURE: Cannot save SID response data", "FAILURE: INF $8 request",
      "FAILURE: No INF $08 (IPT) response (Required for Spark Ignition vehicles)"}},
    // The K-line: count INFs and message counts.
    {"K-line: a VIN count of 4", KlineCar(16, {Override("09 01", "49 01 04")}),
     DescribedVehicle(1, US_OBDII, 2003), FAIL, {"FAILURE: ECU 10  INF $1 (VIN Count) NODI = 4 (should be 5)"}},
    {"K-line: a CALID count of 6", KlineCar(16, {Override("09 03", "49 03 06")}),
     DescribedVehicle(1, US_OBDII, 2003), FAIL,
     {"FAILURE: ECU 10  INF $3 (CALID Count) NODI = 6 (should be a multiple of 4)",
      "WARNING: ECU 10  INF $4 (CALID) NODI = 4 (should match INF $3 CALID Count 6)"}},
    {"K-line: a CVN count of 2", KlineCar(16, {Override("09 05", "49 05 02")}),
     DescribedVehicle(1, US_OBDII, 2003), PASS,
     {"WARNING: ECU 10  INF $06 NODI = 1 (should match INF $5 CVN Count 2)"}},
    {"K-line: an IPT count of 7", KlineCar(16, {Override("09 07", "49 07 07")}),
     DescribedVehicle(1, US_OBDII, 2003), FAIL,
     {"FAILURE: ECU 10  INF $7 (IPT Count) is invalid   Message Count = 7",
      "FAILURE: ECU 10  INF $8 (IPT) Message Count = 8 (should match INF7)"}},
    {"K-line: IPT messages numbered wrong",
     KlineCar(16, {Override("09 08", KlineIpt({1, 2, 3, 4, 5, 6, 7, 9}))}),
     DescribedVehicle(1, US_OBDII, 2003), FAIL,
     {"FAILURE: ECU 10  INF $08 Message Count = 9 (Must be 8 ($08) or 10 ($0A))",
      "FAILURE: ECU 10  INF $8 (IPT) Message Count = 9 (should match INF7)"}},
    {"K-line: seven IPT messages",
     KlineCar(16, {Override("09 08", KlineIpt({1, 2, 3, 4, 5, 6, 7}))}),
     DescribedVehicle(1, US_OBDII, 2003), FAIL,
     {"FAILURE: ECU 10  INF $08 (IPT) Data Size Error (Must be 32 or 40 bytes!)",
      "FAILURE: ECU 10  INF $08 Message Count = 7 (Must be 8 ($08) or 10 ($0A))",
      "FAILURE: ECU 10  INF $8 (IPT) Message Count = 7 (should match INF7)"}},
    {"K-line: an ECU-name count of 4",
     Kline(kUs2003 + ", " + Ipt(16) + ", \"ecu_name\": \"ECM-EngineControl\", " +
           OverridesJson({Override("09 09", "49 09 04")})),
     DescribedVehicle(1, US_OBDII, 2003), FAIL,
     {"FAILURE: ECU 10  INF $9 (IPT Count) is invalid   Message Count = 4 (should be 0x05)",
      "FAILURE: ECU 10  INF $A (ECU Name) Message Count = 5 (should match INF9)"}},
    {"K-line: ESN and EROTAN counts",
     Kline(kUs2003 + ", " + Ipt(16) + ", \"esn\": \"KAVLENG0300000123\", \"erotan\": \"KAVLERTAN03000001\", " +
           OverridesJson({Override("09 0C", "49 0C 06"), Override("09 0E", "49 0E 04")})),
     DescribedVehicle(1, US_OBDII, 2003), FAIL,
     {"FAILURE: ECU 10  INF $C (ESN Count) is invalid   Message Count = 6 (should be 0x05)",
      "FAILURE: ECU 10  INF $E (EROTAN Count) is invalid   Message Count = 4 (should be 0x05)"}},
    {"K-line: INF $0B of ten messages",
     Kline(kUs2003 + ", \"ignition\": \"compression\", " + Ipt(20)), DescribedVehicle(1, US_OBDII, 2003, DIESEL), FAIL,
     {"FAILURE: ECU 10  INF $0B (IPT) Data Size Error (Must be 32 or 36 bytes!)"}},
    {"K-line: INF $0B of nine messages, counted as eight",
     Kline(kUs2003 + ", \"ignition\": \"compression\", " + Ipt(18) + ", " +
           OverridesJson({Override("09 07", "49 07 08")})),
     DescribedVehicle(1, US_OBDII, 2003, DIESEL), FAIL,
     {"FAILURE: ECU 10  INF $B (IPT) Message Count = 9 (should match INF7)"}},
};

TEST_F(VehicleInformationTest, OneWrongAnswerPerRuleKind) {
    for (const FaultCase &c : kFaultCases) {
        SCOPED_TRACE(c.name);
        Prepare(c.vehicle, c.answers);
        // Leaves the whole test, not just the row: after a failed preparation the verdicts of this
        // vehicle would say nothing about the rules, and they would bury the real cause.
        if (HasFatalFailure()) return;
        EXPECT_EQ(VerifyVehicleInformation(), c.result);
        // The exact list shows two things at once: the rule in question spoke, and no other rule
        // did. For a missing answer it also fixes the sequence, from the lost request through the
        // failed INF to the rule over the whole vehicle.
        EXPECT_EQ(Verdicts(), c.lines);
    }
}

TEST_F(VehicleInformationTest, AFailedSupportCheckEndsTheStep) {
    // Without the answer to "09 00" the program does not know which INFs the ECU announces, so
    // there is nothing to go on with. The rest of the vehicle is the sound European car, which
    // would pass.
    Prepare(Can({kEu2015 + ", " + Ipt(16) + ", " + OverridesJson({Override("09 00", "")})}),
            DescribedVehicle(1, EOBD_WITH_IUMPR, 2015));
    EXPECT_EQ(VerifyVehicleInformation(), FAIL);
    // One request in all: after the failed support check neither an INF nor the closing group
    // support request goes out, although the vehicle is on ISO 15765.
    EXPECT_EQ(Requests(), (Lines{"09 00"}));
}

// ---- Tests 9.22 and 9.23 ------------------------------------------------------------

class VehicleInformationCountersTest : public VehicleInformationTest {
  protected:
    // The driver's own lines: the missing-INF rules, failed requests, missing answers.
    Lines DriverLines() {
        // Separates the driver's findings from those of the INF checkers, which may have their own
        // opinion on the counter values a test happens to use. A line has to contain "INF $" as
        // well as one of the three phrases, so "WARNING: No response to OBD request" is dropped
        // while "FAILURE: INF $19 request" is kept.
        Lines out;
        for (const std::string &line : Verdicts())
            if (line.find("INF $") != std::string::npos &&
                (line.find("is not supported by any ECU") != std::string::npos ||
                 line.find(" request") != std::string::npos || line.find(" No INF $") != std::string::npos))
                out.push_back(line);
        return out;
    }
};

// Columns: what the row shows; compliance type; model year; vehicle type;
// powertrain; the test S.N; the lines for a vehicle without any counter INF.
struct CounterRuleCase {
    const char *name;
    int compliance, year, vehicle, powertrain;
    // The number after "9.", so 22 or 23. It decides which INFs the step looks at: the same US
    // plug-in hybrid of 2021 has $1A to $1C missing in Test 9.23 and not in Test 9.22.
    int subsection;
    // As in RuleCase, the expected result follows from these lines: one FAILURE among them means
    // FAIL, otherwise PASS.
    Lines lines;
};

// Builds the line that the counter tests log for a missing INF. Unlike the lines of Test 5.17 it
// carries no short name after the number: Missing("WARNING", 0x17, kLd2020) reads "WARNING: INF
// $17 is not supported by any ECU!" followed by the reason in brackets.
std::string Missing(const char *type, unsigned inf, const char *why) {
    char line[200];
    snprintf(line, sizeof line, "%s: INF $%02X is not supported by any ECU! (%s)", type, inf, why);
    return line;
}
// The year in these reasons is the one in which the demand begins, not the one in which it becomes
// a FAILURE. A US car of 2019 gets a WARNING and one of 2021 a FAILURE, both with this same text.
constexpr const char *kLd2019 = "Required for MY 2019 and later Light Duty vehicles";
constexpr const char *kLdPhev2019 = "Required for MY 2019 and later Light Duty PHEV vehicles";
constexpr const char *kLd2020 = "Required for MY 2020 and later Light Duty vehicles";
constexpr const char *kLdPhev2020 = "Required for MY 2020 and later Light Duty PHEV vehicles";
// Used with both severities: the truck of 2022 gets it as a WARNING, the truck of 2024 as a
// FAILURE.
constexpr const char *kHd2022 = "Required for MY 2022 and later Heavy Duty vehicles";

// The rows show how the demanded set depends on vehicle and test. US light and medium duty owes
// $16 to $19, European $17 alone, and a plug-in hybrid also $1A to $1C, but in Test 9.23 only.
// Heavy duty owes $41 to $44 in Test 9.22 only, and the last row shows that the vehicle type
// decides this, not the compliance type HD_EOBD.
const CounterRuleCase kCounterRuleCases[] = {
    {"US 2018, Test 9.22", US_OBDII, 2018, LD, CONV, 22, {}},
    {"US 2019, Test 9.22", US_OBDII, 2019, LD, CONV, 22,
     {Missing("WARNING", 0x16, kLd2019), Missing("WARNING", 0x17, kLd2019), Missing("WARNING", 0x18, kLd2019),
      Missing("WARNING", 0x19, kLd2019)}},
    {"US 2021 medium duty, Test 9.22", US_OBDII, 2021, MD, CONV, 22,
     {Missing("FAILURE", 0x16, kLd2019), Missing("FAILURE", 0x17, kLd2019), Missing("FAILURE", 0x18, kLd2019),
      Missing("FAILURE", 0x19, kLd2019)}},
    {"US 2021 plug-in hybrid, Test 9.23", US_OBDII, 2021, LD, PHEV, 23,
     {Missing("FAILURE", 0x16, kLd2019), Missing("FAILURE", 0x17, kLd2019), Missing("FAILURE", 0x18, kLd2019),
      Missing("FAILURE", 0x19, kLd2019), Missing("FAILURE", 0x1A, kLdPhev2019), Missing("FAILURE", 0x1B, kLdPhev2019),
      Missing("FAILURE", 0x1C, kLdPhev2019)}},
    {"US 2021 plug-in hybrid, Test 9.22: the PHEV INFs are not asked", US_OBDII, 2021, LD, PHEV, 22,
     {Missing("FAILURE", 0x16, kLd2019), Missing("FAILURE", 0x17, kLd2019), Missing("FAILURE", 0x18, kLd2019),
      Missing("FAILURE", 0x19, kLd2019)}},
    {"European 2019, Test 9.22", EOBD_WITH_IUMPR, 2019, LD, CONV, 22, {}},
    {"European 2020, Test 9.22", EOBD_NO_IUMPR, 2020, MD, CONV, 22, {Missing("WARNING", 0x17, kLd2020)}},
    {"European 2021 plug-in hybrid, Test 9.23", EOBD_WITH_IUMPR, 2021, LD, PHEV, 23,
     {Missing("FAILURE", 0x17, kLd2020), Missing("FAILURE", 0x1A, kLdPhev2020), Missing("FAILURE", 0x1B, kLdPhev2020),
      Missing("FAILURE", 0x1C, kLdPhev2020)}},
    {"heavy duty 2022, Test 9.22", HD_EOBD, 2022, HD, CONV, 22,
     {Missing("WARNING", 0x41, kHd2022), Missing("WARNING", 0x42, kHd2022), Missing("WARNING", 0x43, kHd2022),
      Missing("WARNING", 0x44, kHd2022)}},
    {"heavy duty 2024, Test 9.22", HD_EOBD, 2024, HD, CONV, 22,
     {Missing("FAILURE", 0x41, kHd2022), Missing("FAILURE", 0x42, kHd2022), Missing("FAILURE", 0x43, kHd2022),
      Missing("FAILURE", 0x44, kHd2022)}},
    {"heavy duty 2024, Test 9.23: the lifetime INFs are not asked", HD_EOBD, 2024, HD, CONV, 23, {}},
    {"medium duty 2024, Test 9.22", HD_EOBD, 2024, MD, CONV, 22, {}},
};

TEST_F(VehicleInformationCountersTest, AnInfNoEcuAnnounces) {
    for (const CounterRuleCase &c : kCounterRuleCases) {
        SCOPED_TRACE(c.name);
        // The connected vehicle is the same in each row, a car that announces none of the counter
        // INFs; the operator's answers alone change. A difference between two rows can therefore
        // come only from the rules, not from what the ECU says.
        Prepare(Can({kEu2015 + ", " + Ipt(16)}),
                DescribedVehicle(1, c.compliance, c.year, GASOLINE, c.vehicle, c.powertrain));
        if (HasFatalFailure()) return;
        // Has to follow Prepare, which sets the numbers of Test 5.17, and has to be repeated for
        // each row for the same reason.
        gTestSection = 9;
        gTestSubsection = c.subsection;
        bool failure = false;
        for (const std::string &line : c.lines) failure |= line.rfind("FAILURE", 0) == 0;
        EXPECT_EQ(VerifyVehicleInformationCounters(), failure ? FAIL : PASS);
        // The full list of verdicts can be compared here without DriverLines: no counter INF is
        // announced, so none is asked and no checker gets an answer to comment on.
        EXPECT_EQ(Verdicts(), c.lines);
        // The support with the probe of the next support INF and the link
        // check, and nothing announced to ask.
        EXPECT_EQ(Requests(), (Lines{"09 00", "09 20", "01 00"}));
    }
}

// A heavy-duty truck of 2022 in Test 9.22: $16 to $19, then $41 to $44, also
// after a failed request of $19.
TEST_F(VehicleInformationCountersTest, TheSequenceOfTest9_22GoesOnAfterAFailedRequest) {
    // Giving an INF here is also what makes the ECU announce it. The INFs up to $44 stretch the
    // support check over more ranges than the car above needed: it goes on to "09 40" and "09 60"
    // before the link check "01 00".
    const std::string counters = "\"infs\": {\"16\": [0, 10, 0, 10, 1, 100, 1, 50], \"17\": [1, 100, 1, 100], "
                                 "\"18\": [1, 100, 1, 100], \"19\": [1, 100, 1, 100, 0, 0], "
                                 "\"41\": [1, 2, 3, 4, 5, 6, 7, 8], \"42\": [1, 2, 3, 4, 5, 6, 7, 8], "
                                 "\"43\": [1, 2, 3, 4, 5, 6, 7, 8], \"44\": [1, 2, 3, 4, 5, 6, 7, 8]}";
    // INF $19 is among the counters and so is announced, but its request meets silence. That is
    // the case under test: an INF the vehicle promises and does not deliver, in the middle of the
    // sequence and not at its end.
    Prepare(Can({kEu2015 + ", \"ignition\": \"compression\", " + Ipt(18) + ", " + counters + ", " +
                 OverridesJson({Override("09 19", "")})}),
            DescribedVehicle(1, HD_EOBD, 2022, DIESEL, HD));
    gTestSection = 9;
    gTestSubsection = 22;
    // The failure of $19 has to survive the INFs asked after it; their answers must not turn the
    // result back into PASS.
    EXPECT_EQ(VerifyVehicleInformationCounters(), FAIL);
    // "09 41" to "09 44" after "09 19" is the proof that a failed request does not end the
    // sequence. The failed request itself appears once, so it is not repeated.
    EXPECT_EQ(Requests(), (Lines{"09 00", "09 20", "09 40", "09 60", "01 00", "09 16", "09 17", "09 18", "09 19",
                                 "09 41", "09 42", "09 43", "09 44"}));
    // Compares the driver's lines alone, because the counter values above were chosen to give an
    // answer and not to satisfy the checkers. The single line also shows that no INF is reported
    // as missing.
    EXPECT_EQ(DriverLines(), (Lines{"FAILURE: INF $19 request"}));

    // Test 9.23: $16 to $29, of which this truck announces $16 to $19.
    gTestSubsection = 23;
    // The vehicle stays connected and is not prepared again, so the mark has to be moved.
    // Otherwise Requests() would still hold the whole sequence of Test 9.22 in front of this one.
    MarkLog();
    VerifyVehicleInformationCounters();
    // $41 to $44 are gone although the truck still announces them, as they belong to Test 9.22.
    // The closing "09 20" is no second support check but part of the sequence: $20 lies between
    // $16 and $29, and the truck announces it because it has INFs beyond the first range.
    EXPECT_EQ(Requests(), (Lines{"09 00", "09 20", "09 40", "09 60", "01 00", "09 16", "09 17", "09 18", "09 19",
                                 "09 20"}));
}

}  // namespace
