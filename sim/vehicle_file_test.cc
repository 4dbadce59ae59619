// vehicle_file_test.cc - reading vehicle files: the samples, values in their units, and the errors
#include "sim/vehicle_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sim/sim_test_support.h"
#include "sim/text_file.h"

namespace {

// Fixes the source name to "car.json", which is why the expected messages below start with
// "car.json: ".
bool Parse(const std::string &text, SimVehicle *v, std::string *error) {
    return SimParseVehicle(text, "car.json", v, error);
}

// Wraps one ECU object in the least a CAN vehicle needs. The ECU is always at index 0, so its
// problems are placed under "ecus[0]", and the 11-bit protocol makes "7E8" a fitting id. Cases
// about K-line or top-level keys write out their whole text instead.
std::string WithEcu(const std::string &ecu) { return R"({"protocol": "500K ISO15765 11 Bit", "ecus": [)" + ecu + "]}"; }

}  // namespace

// Every sample vehicle reads, and its documentation comment is allowed.
TEST(SimVehicleFile, EverySampleReads) {
    int count = 0;
    for (const auto &entry : std::filesystem::directory_iterator(KAVEL_SIM_VEHICLES)) {
        if (entry.path().extension() != ".json") continue;
        SCOPED_TRACE(entry.path().string());
        // A fresh vehicle for each file, so that what an earlier sample filled in cannot satisfy
        // the checks below.
        SimVehicle v;
        std::string error;
        // EXPECT rather than ASSERT: a sample that fails is reported and the remaining ones are
        // still read and counted.
        EXPECT_TRUE(SimReadVehicleFile(entry.path().string(), &v, &error)) << error;
        EXPECT_TRUE(v.Loaded);
        EXPECT_FALSE(v.Name.empty());
        count++;
    }
    // The number is exact, so adding or removing a sample means changing it here. It also catches
    // a directory without samples, for which the loop alone would pass.
    EXPECT_EQ(count, 10);  // seven samples and the three vehicles with many PIDs
}

// The recent ("-R") counters of INF $16 to $29 in the samples are never
// above their lifetime ("-L") twins, as on a real vehicle.
TEST(SimVehicleFile, SampleCountersAreAtMostTheirLifetimeOnes) {
    // Where an INF's lifetime values stand: right after their recent value
    // (R L R L ...), or two places later (R R L L ...).
    struct Layout {
        // Both ends are included. INF 0x20 is in no row of the table and so is not compared.
        uint8_t First, Last;
        size_t Offset;  // from a recent value to its lifetime twin
        // Offset 1 with Group 2 pairs values 0-1, 2-3 and so on; Offset 2 with Group 4 pairs 0-2
        // and 1-3, then 4-6 and 5-7.
        size_t Group;   // values a group of recent and lifetime values holds
    } const kLayouts[] = {
        {0x16, 0x1C, 1, 2}, {0x21, 0x22, 1, 2}, {0x24, 0x24, 1, 2},
        {0x1D, 0x1F, 2, 4}, {0x23, 0x23, 2, 4}, {0x25, 0x29, 2, 4},
    };
    // Counts the comparisons really made, as absent INFs and skipped values would otherwise let
    // the test pass without comparing anything.
    int checked = 0;
    for (const auto &entry : std::filesystem::directory_iterator(KAVEL_SIM_VEHICLES)) {
        if (entry.path().extension() != ".json") continue;
        SimVehicle v;
        std::string error;
        // A vehicle that did not parse has no counters worth comparing, so the test stops here,
        // unlike the test above.
        ASSERT_TRUE(SimReadVehicleFile(entry.path().string(), &v, &error)) << error;
        for (const SimEcu &e : v.Ecus)
            for (const Layout &l : kLayouts)
                for (unsigned inf = l.First; inf <= l.Last; inf++) {
                    // Binding the reference before the Present test is harmless, because no byte
                    // is read until after it. An absent INF may hold no bytes at all.
                    const SimBytes &d = e.Infs[inf].Off;
                    if (!e.Infs[inf].Present) continue;
                    SCOPED_TRACE(entry.path().filename().string() + " " + e.Name + " INF " + std::to_string(inf));
                    // Reads the k-th 4-byte value, high byte first: 00 00 01 02 gives 258. The
                    // cast keeps a top byte of 0x80 or more from being shifted into the sign bit
                    // of an int. Nothing is checked here; the caller must keep 4 * k + 3 inside
                    // the data.
                    auto value = [&](size_t k) {
                        return static_cast<uint32_t>(d[4 * k]) << 24 | d[4 * k + 1] << 16 | d[4 * k + 2] << 8 |
                               d[4 * k + 3];
                    };
                    // Takes whole groups only, which keeps value() within the data. With 16 bytes
                    // and a Group of 4, g = 0 needs 16 bytes and runs, while g = 4 would need 32
                    // and ends the loop. The inner loop stops Offset short of the group's end, so
                    // r + Offset stays in the same group.
                    for (size_t g = 0; 4 * (g + l.Group) <= d.size(); g += l.Group)
                        for (size_t r = g; r < g + l.Group - l.Offset; r++) {
                            // Pairs with an all-ones value on either side are left out and not
                            // counted. As the largest 32-bit number, it would fail the comparison
                            // when it stands on the recent side of an ordinary lifetime value.
                            if (value(r) == 0xFFFFFFFF || value(r + l.Offset) == 0xFFFFFFFF) continue;
                            EXPECT_LE(value(r), value(r + l.Offset));
                            checked++;
                        }
                }
    }
    EXPECT_GT(checked, 0);
}

// The examples of sim/README.md read as they are written there.
TEST(SimVehicleFile, TheReadmeExamplesRead) {
    std::string readme;
    ASSERT_TRUE(SimReadTextFile(std::string(KAVEL_SIM_VEHICLES) + "/../README.md", &readme));
    std::vector<std::string> blocks;
    // The opening fence is 9 characters long with its newline, so the block's text starts at at +
    // 9 and runs to the next fence. Searching on from at + 1 is enough, since a closing fence is
    // not followed by "jsonc".
    for (size_t at = readme.find("```jsonc\n"); at != std::string::npos; at = readme.find("```jsonc\n", at + 1)) {
        size_t start = at + 9, end = readme.find("```", start);
        blocks.push_back(readme.substr(start, end - start));
    }
    // The blocks are used by position: a whole vehicle, then top-level keys, then keys of one ECU.
    // The last two have no outer braces and are pasted into a surrounding object below. Reordering
    // or adding jsonc examples in the README therefore breaks this test.
    ASSERT_EQ(blocks.size(), 3u);
    // One vehicle serves all three parses, so the checks on a block must stay between its parse
    // and the next.
    SimVehicle v;
    std::string error;
    EXPECT_TRUE(Parse(blocks[0], &v, &error)) << error;
    EXPECT_EQ(v.Ecus.size(), 1u);
    // The life's keys, beside a vehicle's.
    EXPECT_TRUE(Parse("{\"protocol\": \"500K ISO15765 11 Bit\", \"ecus\": [{\"id\": \"7E8\"}], " + blocks[1] + "}", &v,
                      &error))
        << error;
    // ASSERT guards the [0] on the next line, which would read past the end of an empty list. The
    // counts here and below follow the README's text and change with it.
    ASSERT_EQ(v.Faults.size(), 1u);
    EXPECT_EQ(v.Faults[0].Name, "ect-open");
    ASSERT_EQ(v.Drives.size(), 1u);
    EXPECT_EQ(v.Drives[0].Segments.size(), 4u);
    EXPECT_TRUE(v.StopStart.On);
    EXPECT_TRUE(v.MonitorRuns[SimMonitorSlot(false, 2)].Never);
    EXPECT_TRUE(Parse(WithEcu("{\"id\": \"7E8\", " + blocks[2] + "}"), &v, &error)) << error;
    EXPECT_EQ(v.Ecus[0].Overrides.size(), 6u);
}

// Numbers are taken in the PID's unit and stored as its raw bytes.
TEST(SimVehicleFile, NumbersAreEncodedInThePidsUnit) {
    struct Case {
        const char *Pid;
        // Pasted into the JSON as it stands, so a string value has to bring its own quotes, as the
        // last case does.
        const char *Value;
        const char *Bytes;
    };
    // The results are high byte first: 750 rpm x 4 = 3000 = 0x0BB8, and 90 degrees + 40 = 130 =
    // 0x82. The ratio case also pins rounding to the nearest step: 1.0 / 0.0000305 is about
    // 32786.9, stored as 32787 = 0x8013, where cutting off would give 0x8012.
    const Case kCases[] = {
        {"0C", "750", "0B B8"},  // rpm x 4
        {"05", "-40", "00"},     // coolant temperature + 40
        {"05", "90", "82"},
        {"04", "100", "FF"},      // percent of 255
        {"0E", "-64", "00"},      // spark advance: (value + 64) x 2
        {"10", "3.5", "01 5E"},   // air flow x 100
        {"42", "14.2", "37 78"},  // volts x 1000
        {"44", "1.0", "80 13"},   // equivalence ratio / 0.0000305
        {"3C", "450", "13 24"},   // catalyst temperature (+ 40) x 10
        {"A6", "12345.6", "00 01 E2 40"},
        {"1C", "\"01\"", "01"},  // hex bytes, for any PID
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(std::string(c.Pid) + " = " + c.Value);
        SimVehicle v;
        std::string error;
        ASSERT_TRUE(
            Parse(WithEcu(std::string(R"({"id": "7E8", "pids": {")") + c.Pid + "\": " + c.Value + "}}"), &v, &error))
            << error;
        // The key is hex text but Pids is indexed by number: "A6" becomes 166.
        uint8_t pid = static_cast<uint8_t>(std::stoi(c.Pid, nullptr, 16));
        const SimBytes &b = v.Ecus[0].Pids[pid].Off;
        // Comparing the whole text checks the width as well as the value: PID A6 has to keep its
        // leading 00.
        EXPECT_EQ(SimHex(b.data(), b.size()), c.Bytes);
    }
}

// `n` bytes as hex text, "41 41 41 ...".
std::string HexBytes(size_t n) {
    std::string text;
    // The space goes before each pair but the first, so the text has none at either end; n = 0
    // gives an empty text.
    for (size_t i = 0; i < n; i++) text += i ? " 41" : "41";
    return text;
}

TEST(SimVehicleFile, ProblemsAreNamedWithTheirPlace) {
    struct Case {
        // Owns its text, because WithEcu and HexBytes build theirs at run time and a plain pointer
        // to it would dangle once the table is set up.
        std::string Text;
        const char *Error;
    };
    // Several cases sit just past a limit: 65536 in 2 bytes, id 800 above 7FF, 4124 bytes where
    // 4123 fit. For "0C", 20000 rpm x 4 = 80000 exceeds 65535. The first case also has an empty
    // ECU list, so it fixes that the protocol is reported before the list. In the case with "2F"
    // and "12", the first PID has a scale and passes, so the error must name the second. Messages
    // with "json.exception" carry the JSON library's own wording and may change with the library.
    const Case kCases[] = {
        {R"({"protocol": "CAN 500", "ecus": []})",
         "car.json: protocol: \"CAN 500\" is not one of \"J1850PWM\", \"J1850VPW\", \"ISO9141\", \"ISO14230 Fast "
         "Init\", "
         "\"ISO14230\", \"500K ISO15765 11 Bit\", \"500K ISO15765 29 Bit\", \"250K ISO15765 11 Bit\", \"250K ISO15765 "
         "29 Bit\""},
        {R"({"protocol": "ISO9141", "ecus": []})", "car.json: ecus: must be a list of at least one ECU"},
        {R"({"ecus": [{"id": "7E8"}]})", "car.json: (top): needs the vehicle's \"protocol\""},
        {R"({"protocol": "ISO9141", "colour": "red", "ecus": [{"id": "10"}]})",
         "car.json: (top): unknown key \"colour\""},
        {WithEcu(R"({"id": "7E8", "pid": {}})"), "car.json: ecus[0]: unknown key \"pid\""},
        {WithEcu(R"({"id": "800"})"), "car.json: ecus[0].id: an 11-bit response identifier, like \"7E8\""},
        {R"({"protocol": "ISO9141", "ecus": [{"id": "10"}]})",
         "car.json: ecus[0]: a K-line ECU needs its \"key_bytes\""},
        {WithEcu(R"({"id": "7E8", "pids": {"0C": 20000}})"),
         "car.json: ecus[0].pids.0C: the value does not fit the PID's 2 bytes"},
        {WithEcu(R"({"id": "7E8", "pids": {"20": "00 00 00 01"}})"),
         "car.json: ecus[0].pids.20: support PIDs are derived from the PIDs listed"},
        {WithEcu(R"({"id": "7E8", "pids": {"0D": "0"}})"),
         "car.json: ecus[0].pids.0D: \"0\": hex digits come in pairs"},
        {WithEcu(R"({"id": "7E8", "pids": {"2F": 50, "12": 3}})"),
         "car.json: ecus[0].pids.12: this PID takes hex bytes (numbers are known for the PIDs of the scaling table)"},
        {WithEcu(R"({"id": "7E8", "pids": {"01": "auto"}})"),
         "car.json: ecus[0].pids: \"auto\" PIDs 01 and 41 need \"monitors\""},
        {WithEcu(R"({"id": "7E8", "pids": {"0C": {"off": 0}}})"),
         "car.json: ecus[0].pids.0C: needs both \"off\" and \"running\""},
        {WithEcu(R"({"id": "7E8", "dtcs": {"stored": ["P301"]}})"),
         "car.json: ecus[0].dtcs.stored[0]: must be a DTC like \"P0301\""},
        {WithEcu(R"({"id": "7E8", "monitors": {"CATALYST": "complete"}})"),
         "car.json: ecus[0].monitors.CATALYST: not a monitor name (MIS, FUEL, CCM, CAT, HCAT, EVAP, AIR, GPF, O2S, "
         "HTR, EGR, HCCAT, NCAT, BP, EGS, PM)"},
        {WithEcu(R"({"id": "7E8", "ecu_name": "ENGINE-Control"})"),
         "car.json: ecus[0].ecu_name: must be an acronym of up to 4 characters, '-', and a name of up to 15"},
        {WithEcu(R"({"id": "7E8", "calids": ["KAVELECM2200000001"]})"),
         "car.json: ecus[0].calids[0]: is longer than 16 characters"},
        {WithEcu(R"({"id": "7E8", "infs": {"41": {"bytes": 2, "values": [65536]}}})"),
         "car.json: ecus[0].infs.41.values[0]: must be a whole number from 0 to 65535"},
        {WithEcu(R"({"id": "7E8", "infs": {"41": {"bytes": [2, 5], "values": [1]}}})"),
         "car.json: ecus[0].infs.41.bytes[1]: must be a whole number from 1 to 4"},
        {WithEcu(R"({"id": "7E8", "infs": {"41": {"values": [1]}}})"),
         "car.json: ecus[0].infs.41: needs \"bytes\" and \"values\""},
        {WithEcu(R"({"id": "7E8", "infs": {"41": {"bytes": 2, "value": [1]}}})"),
         "car.json: ecus[0].infs.41: unknown key \"value\""},
        {WithEcu(R"({"id": "7E8", "overrides": [{"nrc": "21"}]})"),
         "car.json: ecus[0].overrides[0]: needs either \"request\" (exact) or \"request_prefix\""},
        {WithEcu(R"({"id": "7E8", "overrides": [{"request": "01 00", "delay": 60}]})"),
         "car.json: ecus[0].overrides[0]: unknown key \"delay\""},
        // The life's keys.
        {R"({"protocol": "500K ISO15765 11 Bit", "ecus": [{"id": "7E8"}], "faults": [{"name": "x", "dtc": "P0118"}]})",
         "car.json: faults[0].monitor: must name the monitor that finds it (MIS, FUEL, CCM, CAT, HCAT, EVAP, AIR, GPF, "
         "O2S, HTR, EGR, HCCAT, NCAT, BP, EGS, PM)"},
        {R"({"protocol": "500K ISO15765 11 Bit", "ecus": [{"id": "7E8"}],
             "faults": [{"name": "x", "dtc": "P0118", "monitor": "CCM", "ecu": "7E9"}]})",
         "car.json: faults[0].ecu: no ECU of the vehicle has this id"},
        {R"({"protocol": "500K ISO15765 11 Bit", "ecus": [{"id": "7E8"}],
             "faults": [{"name": "open circuit", "dtc": "P0118", "monitor": "CCM"}]})",
         "car.json: faults[0].name: a name of up to 40 letters, digits, '-' and '_', like \"ect-open\""},
        {R"({"protocol": "500K ISO15765 11 Bit", "ecus": [{"id": "7E8"}],
             "faults": [{"name": "x", "dtc": "P0118", "monitor": "CCM"}, {"name": "x", "dtc": "P0113", "monitor": "CCM"}]})",
         "car.json: faults[1].name: \"x\" names two faults"},
        {R"({"protocol": "500K ISO15765 11 Bit", "ecus": [{"id": "7E8", "dtcs": {"stored": ["P0118"]}}],
             "faults": [{"name": "x", "dtc": "P0118", "monitor": "CCM"}]})",
         "car.json: faults[0].dtc: the ECU lists this DTC already; a fault sets its own"},
        {R"({"protocol": "500K ISO15765 11 Bit", "ecus": [{"id": "7E8"}],
             "faults": [{"name": "x", "dtc": "P0118", "monitor": "CCM", "trips": 4}]})",
         "car.json: faults[0].trips: must be a whole number from 1 to 3"},
        {R"({"protocol": "500K ISO15765 11 Bit", "ecus": [{"id": "7E8"}], "drives": {"town": [{"kmh": 50}]}})",
         "car.json: drives.town[0]: is either {\"idle\": SECONDS} or {\"kmh\": SPEED, \"seconds\": SECONDS}"},
        {R"({"protocol": "500K ISO15765 11 Bit", "ecus": [{"id": "7E8"}], "life": {"obdcond": "sometimes"}})",
         "car.json: life.obdcond: \"sometimes\" is not one of \"normal\", \"early\", \"late\", \"never\""},
        {R"({"protocol": "500K ISO15765 11 Bit", "ecus": [{"id": "7E8"}], "life": {"time_scale": 0}})",
         "car.json: life.time_scale: must be a whole number from 1 to 1000"},
        {R"({"protocol": "500K ISO15765 11 Bit", "ecus": [{"id": "7E8"}], "life": {"monitor_runs": {"CAT": "soon"}}})",
         "car.json: life.monitor_runs.CAT: must be an object"},
        // A number no double can hold is a problem of the file, not a crash.
        {R"({"protocol": "ISO9141", "battery_mv": 1e999, "ecus": []})",
         "car.json: [json.exception.out_of_range.406] number overflow parsing '1e999'"},
        // An answer no J2534 message can hold would be written past the tester's message.
        {WithEcu(R"({"id": "7E8", "overrides": [{"request": "01 00", "answer": ")" + HexBytes(4124) + R"("}]})"),
         "car.json: ecus[0].overrides[0].answer: an answer message of 4124 bytes does not fit a J2534 message (4123 "
         "at most)"},
        {"{\"protocol\": \"ISO9141\",\n \"ecus\": [}",
         "car.json: [json.exception.parse_error.101] parse error at line 2, column 11: syntax error while parsing "
         "value - "
         "unexpected '}'; expected '[', '{', or a literal"},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.Text);
        SimVehicle v;
        std::string error;
        EXPECT_FALSE(Parse(c.Text, &v, &error));
        // The whole message is compared, not a part of it, so any change of wording, place or
        // order of checks in the parser shows up here.
        EXPECT_EQ(error, c.Error);
    }
}

// The meaning-level items become the bytes the services send.
TEST(SimVehicleFile, ServiceNineItems) {
    SimVehicle v;
    std::string error;
    ASSERT_TRUE(Parse(WithEcu(R"({"id": "7E8", "ignition": "compression", "ipt": [1, 2, 3],
                                 "ecu_name": "TCM1-TransmisCtrl1", "tg_efn": "NKVL", "evap_dist": 513,
                                 "infs": {"19": [1, 4294967295], "2A": "01 02",
                                          "41": {"bytes": 2, "values": [1, 65535]},
                                          "47": {"bytes": [2, 2, 4], "values": [1, 2, 3, 4]}}})"),
                      &v, &error))
        << error;
    // Refers into v, so v must not be parsed into again while e is in use.
    const SimEcu &e = v.Ecus[0];
    // The single key "ipt" feeds one of two INFs, chosen by "ignition"; the other has to stay
    // absent.
    EXPECT_TRUE(e.Infs[0x0B].Present);  // compression ignition reports INF $0B
    EXPECT_FALSE(e.Infs[0x08].Present);
    // Counts the data items, not the bytes: three counters of 2 bytes each make 3 items in 6
    // bytes.
    EXPECT_EQ(e.InfNodi[0x0B], 3);
    EXPECT_EQ(SimHex(e.Infs[0x0B].Off.data(), e.Infs[0x0B].Off.size()), "00 01 00 02 00 03");
    // The 18 characters are sent as ASCII and filled up with zero bytes to 20, with the '-' as the
    // fifth byte.
    EXPECT_EQ(SimHex(e.Infs[0x0A].Off.data(), e.Infs[0x0A].Off.size()),
              "54 43 4D 31 2D 54 72 61 6E 73 6D 69 73 43 74 72 6C 31 00 00");
    EXPECT_EQ(SimHex(e.Infs[0x13].Off.data(), e.Infs[0x13].Off.size()), "4E 4B 56 4C");
    // Two bytes, high byte first: 513 = 2 x 256 + 1. The value is chosen so that swapped bytes
    // would show.
    EXPECT_EQ(SimHex(e.Infs[0x14].Off.data(), e.Infs[0x14].Off.size()), "02 01");
    // A plain list of numbers for this INF takes 4 bytes a value. 4294967295 is the largest that
    // fits and would be lost in a signed 32-bit number.
    EXPECT_EQ(SimHex(e.Infs[0x19].Off.data(), e.Infs[0x19].Off.size()), "00 00 00 01 FF FF FF FF");
    // A string is taken as the raw bytes, with no width or scale applied.
    EXPECT_EQ(SimHex(e.Infs[0x2A].Off.data(), e.Infs[0x2A].Off.size()), "01 02");
    // A single width holds for all values of the list, and 65535 just fits its 2 bytes.
    EXPECT_EQ(SimHex(e.Infs[0x41].Off.data(), e.Infs[0x41].Off.size()), "00 01 FF FF");
    // The widths repeat: the fourth value is 2 bytes wide again.
    EXPECT_EQ(SimHex(e.Infs[0x47].Off.data(), e.Infs[0x47].Off.size()), "00 01 00 02 00 00 00 03 00 04");
    EXPECT_EQ(e.Ignition, SIM_IGNITION_COMPRESSION);
}

// A DTC packs into 16 bits: the letter in the top two (P 0, C 1, B 2, U 3), the first digit in the
// next two, and three hex digits in the rest. B1A2F is thus 0x8000 + 0x1000 + 0xA2F = 0x9A2F.
TEST(SimVehicleFile, DtcTexts) {
    struct Case {
        const char *Text;
        bool Valid;
        uint16_t Dtc;
    };
    // The other refused texts each break one rule: an unknown letter, a missing digit, a
    // lower-case letter, and a G among the hex digits.
    const Case kCases[] = {
        {"P0123", true, 0x0123}, {"C0155", true, 0x4155}, {"B1A2F", true, 0x9A2F}, {"U3FFF", true, 0xFFFF},
        {"P4000", false, 0},  // the first digit has two bits
        {"X0123", false, 0},     {"P012", false, 0},      {"p0123", false, 0},     {"P01G3", false, 0},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.Text);
        uint16_t dtc = 0;
        EXPECT_EQ(SimParseDtc(c.Text, &dtc), c.Valid);
        // For refused texts the Dtc column is only a filler; what SimParseDtc leaves in dtc after
        // a failure is not pinned here.
        if (c.Valid) {
            EXPECT_EQ(dtc, c.Dtc);
        }
    }
}
