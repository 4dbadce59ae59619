// lifetime_test.cc - the lifetime and accumulated INF checkers ($41 to $78) against the simulated vehicle
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "log/user_input.h"
#include "log/log.h"
#include "obd/store.h"
#include "tests/sid09/inf_fixture.h"
#include "tests/support/vehicle_json.h"
#include "verify/sid09/inf_lifetime.h"
#include "verify/sid09/inf_saved.h"
#include "verify/sid09/vin_calid_cvn.h"

namespace {

using Values = std::vector<uint32_t>;
using ull = unsigned long long;

// The answer's data bytes: `values`, each as wide as its place in `widths`
// says (the widths repeat).
std::string Fields(const Values &values, const std::vector<int> &widths) {
    // Walks the values in order and appends each as hex text, high byte first, with the widths
    // reused from the start when they run out. Fields({1, 2, 3}, kAsl) gives "00 01 00 02 00 00 00
    // 03", eight bytes; nine values with kAsl give three such groups, 24 bytes. No values give an
    // empty text.
    std::string out;
    for (size_t i = 0; i < values.size(); i++) {
        // The modulo makes the widths repeat: with kAsl, value 3 takes width 2 again, as value 0
        // did. The list of widths must not be empty, or the modulo would divide by zero.
        const std::string v = HexValues({values[i]}, widths[i % widths.size()]);
        // The space goes between two fields and not before the first, so the result can be put
        // straight after a header such as "49 41 01 ".
        out += (out.empty() ? "" : " ") + v;
    }
    return out;
}

// One INF of an ECU 7E8's "infs": the data bytes in hex.
std::string Member(uint8_t inf, const std::string &hex) { return Format("\"%02X\": \"", inf) + hex + "\""; }

// Byte layouts of the answers. kFuel adds up to 16 bytes, the size of $42 and $44, with PKE as its
// one 4-byte field. kAsl is one -A/-S/-L triple of 8 bytes, where the lifetime value has the
// double width. kTech is two such triples, times and then distances, so a pair of technologies
// takes 32 bytes.
const std::vector<int> kTwo = {2}, kFour = {4}, kFuel = {2, 2, 2, 2, 4, 2, 2}, kAsl = {2, 2, 4},
                       kTech = {2, 2, 4, 2, 2, 4};

// Takes a line that is already formatted and puts the log's prefix before it, so a percent sign in
// the line would not be read as a format again.
std::string Info(const std::string &line) { return "INFORMATION: " + line; }

// ---- The value lines --------------------------------------------------------------

// The bin lines of one bin answer, from its values and scale.
Lines BinLines(uint8_t inf, const char *label, const Values &bins, double scale, const char *format) {
    // Builds one line for each bin by scaling the raw value and printing it in the given format.
    // With INF $6A, scale 0.25 and "%11.3f km", a raw bin of 100 becomes "     25.000 km" after
    // the label DTB-S[bin1].
    Lines out;
    for (size_t k = 0; k < bins.size(); k++) {
        // Holds the number and its unit alone. The formats passed in this file need well under 64
        // characters, and snprintf would cut a longer text off rather than write past the end.
        char text[64];
        // The product is a double, so a large raw value cannot wrap at 32 bits here. The format
        // has to suit a double; whole-number run times therefore go through RunTimeBinLines.
        snprintf(text, sizeof text, format, bins[k] * scale);
        // Two steps are needed because the value's format is a parameter, while Format is declared
        // with the printf attribute and gets a literal that the compiler can check. Bins count
        // from 1 in the lines and from 0 in the vector, hence k + 1.
        out.push_back(Format("INFORMATION: ECU 7E8  INF $%02X  %s[bin%d] = ", inf, label, static_cast<int>(k + 1)) +
                      text);
    }
    return out;
}
// Run times are logged as whole seconds, so they are multiplied as integers and not as doubles.
// The scale is 10 for the 2-byte bins and 1 for the 4-byte ones: raw 100 is 1000 sec in $6B and
// 100 sec in $71.
Lines RunTimeBinLines(uint8_t inf, const char *label, const Values &bins, unsigned scale) {
    Lines out;
    // The cast comes before the multiplication so that it is done in 64 bits. After it would be
    // too late: 0xFFFFFFFF times 10 is 42949672950, which 32 bits cannot hold.
    for (size_t k = 0; k < bins.size(); k++)
        out.push_back(Info(Format("ECU 7E8  INF $%02X  %s[bin%d] = %10llu sec", inf, label, static_cast<int>(k + 1),
                                  static_cast<ull>(bins[k]) * scale)));
    return out;
}

// Seventeen bins that keep the sum rule: bins 2 to 5 are 40 + 30 + 20 + 10 = 100, which is bin 1.
// Bins 15 to 17 lie outside that sum and are not zero, so their lines can be told apart. The list
// makes 34 bytes with kTwo and 68 with kFour.
const Values kBins = {100, 40, 30, 20, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 6, 7};

// One INF, one answer to it, and the complete log its checker must produce, in order. The
// INFORMATION lines are listed in full, since the test compares the whole log and not just the
// findings.
struct LifetimeLinesCase {
    uint8_t inf;
    std::string data;  // hex data bytes
    Lines lines;
};

// The raw values mostly differ within a row, so a swapped field or a wrong scale shows in the
// lines. In $41, raw 6, 4, 1 and 3 become 60 sec, 1.000 km, 0.001 MWh and 1.5 l. Scales can change
// with the width: in $47 an -A time counts tens of seconds and an -L time single seconds. A 2-byte
// power take-off value of 65535 is logged as not supported, while 0xFFFFFFFE in $46 is still a
// number. Lines are compared character by character, so the spacing after a label belongs to the
// expectation.
const LifetimeLinesCase kLifetimeLinesCases[] = {
    {0x41, Fields({6, 4, 1, 3}, kTwo),
     {Info(Format("ECU 7E8  INF $%02X  ERT-%c =  %10llu sec", 0x41, 'A', 60ull)),
      Info(Format("ECU 7E8  INF $%02X  DT-%c  =  %10.3f km", 0x41, 'A', 1.0)),
      Info(Format("ECU 7E8  INF $%02X  EOE-%c = %11.3f MWh", 0x41, 'A', 0.001)),
      Info(Format("ECU 7E8  INF $%02X  VFC-%c =  %10.1f l", 0x41, 'A', 1.5))}},
    {0x43, Fields({65535, 65535, 65535, 65535}, kTwo),
     {Info(Format("ECU 7E8  INF $%02X  ERT-%c =  %10llu sec", 0x43, 'S', 655350ull)),
      Info(Format("ECU 7E8  INF $%02X  DT-%c  =  %10.3f km", 0x43, 'S', 16383.75)),
      Info(Format("ECU 7E8  INF $%02X  EOE-%c = %11.3f MWh", 0x43, 'S', 65.535)),
      Info(Format("ECU 7E8  INF $%02X  VFC-%c =  %10.1f l", 0x43, 'S', 32767.5))}},
    // A 4-byte value times 10 needs 64 bits.
    {0x45, Fields({0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, kFour),
     {Info(Format("ECU 7E8  INF $%02X  ERT-%c =  %10llu sec", 0x45, 'L', 42949672950ull)),
      Info(Format("ECU 7E8  INF $%02X  DT-%c  =  %10.3f km", 0x45, 'L', 1073741823.75)),
      Info(Format("ECU 7E8  INF $%02X  EOE-%c = %11.3f MWh", 0x45, 'L', 4294967.295)),
      Info(Format("ECU 7E8  INF $%02X  VFC-%c =  %10.1f l", 0x45, 'L', 2147483647.5))}},
    {0x42, Fields({2, 6, 1, 0, 7, 65535, 65535}, kFuel),
     {Info(Format("ECU 7E8  INF $%02X  EFC-%c = %13.1f l", 0x42, 'A', 1.0)),
      Info(Format("ECU 7E8  INF $%02X  IERT-%c = %12llu sec", 0x42, 'A', 60ull)),
      Info(Format("ECU 7E8  INF $%02X  IEFC-%c = %12.1f l", 0x42, 'A', 0.5)),
      Info(Format("ECU 7E8  INF $%02X  UERT-%c = %12llu sec", 0x42, 'A', 0ull)),
      Info(Format("ECU 7E8  INF $%02X  PKE-%c = %13llu km2/h2", 0x42, 'A', 7ull)),
      Info(Format("ECU 7E8  INF $F8%02X  PTOERT-%c not supported", 0x42, 'A')),
      Info(Format("ECU 7E8  INF $F8%02X  PTOFC-%c not supported", 0x42, 'A'))}},
    {0x44, Fields({3, 1, 2, 4, 123456, 5, 6}, kFuel),
     {Info(Format("ECU 7E8  INF $%02X  EFC-%c = %13.1f l", 0x44, 'S', 1.5)),
      Info(Format("ECU 7E8  INF $%02X  IERT-%c = %12llu sec", 0x44, 'S', 10ull)),
      Info(Format("ECU 7E8  INF $%02X  IEFC-%c = %12.1f l", 0x44, 'S', 1.0)),
      Info(Format("ECU 7E8  INF $%02X  UERT-%c = %12llu sec", 0x44, 'S', 40ull)),
      Info(Format("ECU 7E8  INF $%02X  PKE-%c = %13llu km2/h2", 0x44, 'S', 123456ull)),
      Info(Format("ECU 7E8  INF $F8%02X  PTOERT-%c = %10llu sec", 0x44, 'S', 50ull)),
      Info(Format("ECU 7E8  INF $F8%02X  PTOFC-%c  = %10.1f l", 0x44, 'S', 3.0))}},
    {0x46, Fields({1, 2, 3, 4, 0xFFFFFFFF, 0xFFFFFFFE, 7}, kFour),
     {Info(Format("ECU 7E8  INF $%02X  EFC-%c = %13.1f l", 0x46, 'L', 0.5)),
      Info(Format("ECU 7E8  INF $%02X  IERT-%c = %12llu sec", 0x46, 'L', 2ull)),
      Info(Format("ECU 7E8  INF $%02X  IEFC-%c = %12.1f l", 0x46, 'L', 1.5)),
      Info(Format("ECU 7E8  INF $%02X  UERT-%c = %12llu sec", 0x46, 'L', 4ull)),
      Info(Format("ECU 7E8  INF $%02X  PKE-%c = %13llu km2/h2", 0x46, 'L', 21474836475ull)),
      Info(Format("ECU 7E8  INF $F8%02X  PTOERT-%c = %10llu sec", 0x46, 'L', 4294967294ull)),
      Info(Format("ECU 7E8  INF $F8%02X  PTOFC-%c  = %10.1f l", 0x46, 'L', 3.5))}},
    {0x47, Fields({1, 2, 3, 4, 5, 6, 7, 8, 9}, kAsl),
     {Info(Format("ECU 7E8  INF $47  PSA-A = %11llu sec", 10ull)), Info(Format("ECU 7E8  INF $47  PSA-S = %11llu sec", 20ull)),
      Info(Format("ECU 7E8  INF $47  PSA-L = %11llu sec", 3ull)), Info(Format("ECU 7E8  INF $47  IPSA-A = %10llu sec", 40ull)),
      Info(Format("ECU 7E8  INF $47  IPSA-S = %10llu sec", 50ull)), Info(Format("ECU 7E8  INF $47  IPSA-L = %10llu sec", 6ull)),
      Info(Format("ECU 7E8  INF $47  UPSA-A = %10llu sec", 70ull)), Info(Format("ECU 7E8  INF $47  UPSA-S = %10llu sec", 80ull)),
      Info(Format("ECU 7E8  INF $47  UPSA-L = %10llu sec", 9ull))}},
    {0x48, Fields({1, 2, 3, 4, 5, 6, 7, 8, 9}, kAsl),
     {Info(Format("ECU 7E8  INF $48  CDEODT-A = %9.3f km", 0.25)), Info(Format("ECU 7E8  INF $48  CDEODT-S = %8.3f km", 0.5)),
      Info(Format("ECU 7E8  INF $48  CDEODT-L = %8.3f km", 0.015)), Info(Format("ECU 7E8  INF $48  CDERDT-A = %9.3f km", 1.0)),
      Info(Format("ECU 7E8  INF $48  CDERDT-S = %8.3f km", 1.25)), Info(Format("ECU 7E8  INF $48  CDERDT-L = %8.3f km", 0.03)),
      Info(Format("ECU 7E8  INF $48  CIDT-A = %11.3f km", 1.75)), Info(Format("ECU 7E8  INF $48  CIDT-S = %11.3f km", 2.0)),
      Info(Format("ECU 7E8  INF $48  CIDT-L = %11.3f km", 0.045))}},
    {0x49, Fields({1, 2, 3, 4, 5, 6}, kAsl),
     {Info(Format("ECU 7E8  INF $49  CDFC-A = %12.1f l", 0.5)), Info(Format("ECU 7E8  INF $49  CDFC-S = %12.1f l", 1.0)),
      Info(Format("ECU 7E8  INF $49  CDFC-L = %10.1f l", 1.5)), Info(Format("ECU 7E8  INF $49  CIFC-A = %12.1f l", 2.0)),
      Info(Format("ECU 7E8  INF $49  CIFC-S = %12.1f l", 2.5)), Info(Format("ECU 7E8  INF $49  CIFC-L = %10.1f l", 3.0))}},
    {0x50, Fields({1, 2, 3, 4, 5, 6, 7, 8, 4000000000u}, kAsl),
     {Info(Format("ECU 7E8  INF $50  CDEOGE-A = %10llu kWh", 1ull)), Info(Format("ECU 7E8  INF $50  CDEOGE-S = %10llu kWh", 2ull)),
      Info(Format("ECU 7E8  INF $50  CDEOGE-L = %10llu kWh", 3ull)), Info(Format("ECU 7E8  INF $50  CDERGE-A = %10llu kWh", 4ull)),
      Info(Format("ECU 7E8  INF $50  CDERGE-S = %10llu kWh", 5ull)), Info(Format("ECU 7E8  INF $50  CDERGE-L = %10llu kWh", 6ull)),
      Info(Format("ECU 7E8  INF $50  GE-A = %14llu kWh", 7ull)), Info(Format("ECU 7E8  INF $50  GE-S = %14llu kWh", 8ull)),
      Info(Format("ECU 7E8  INF $50  GE-L = %14llu kWh", 4000000000ull))}},
    {0x51, Fields({1, 2, 3}, kAsl),
     {Info(Format("ECU 7E8  INF $51  ISS_TIME-A = %10llu sec", 10ull)),
      Info(Format("ECU 7E8  INF $51  ISS_TIME-S = %10llu sec", 20ull)),
      Info(Format("ECU 7E8  INF $51  ISS_TIME-L = %10llu sec", 3ull))}},
    {0x52, Fields({1, 2, 3}, kAsl),
     {Info(Format("ECU 7E8  INF $52  AES_CNT-A = %10llu sec", 10ull)),
      Info(Format("ECU 7E8  INF $52  AES_CNT-S = %10llu sec", 20ull)),
      Info(Format("ECU 7E8  INF $52  AES_CNT-L = %10llu sec", 3ull))}},
    {0x53, Fields({1, 2, 3, 4, 5, 6}, kAsl),
     {Info(Format("ECU 7E8  INF $53  WHR_TIME-A = %10llu sec", 10ull)),
      Info(Format("ECU 7E8  INF $53  WHR_TIME-S = %10llu sec", 20ull)),
      Info(Format("ECU 7E8  INF $53  WHR_TIME-L = %10llu sec", 3ull)),
      Info(Format("ECU 7E8  INF $53  WHR_DT-A = %12.3f km", 1.0)), Info(Format("ECU 7E8  INF $53  WHR_DT-S = %12.3f km", 1.25)),
      Info(Format("ECU 7E8  INF $53  WHR_DT-L = %12.3f km", 0.03))}},
    // Technologies 2 x INF - 167 and 2 x INF - 166: 1 and 2 for $54, 15 and 16 for $5B.
    {0x54, Fields({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, kTech),
     {Info(Format("ECU 7E8  INF $%02X  AT%s_TIME-A = %10llu sec", 0x54, "1", 10ull)),
      Info(Format("ECU 7E8  INF $%02X  AT%s_TIME-S = %10llu sec", 0x54, "1", 20ull)),
      Info(Format("ECU 7E8  INF $%02X  AT%s_TIME-L = %10llu sec", 0x54, "1", 3ull)),
      Info(Format("ECU 7E8  INF $%02X  AT%s_DT-A = %12.3f km", 0x54, "1", 1.0)),
      Info(Format("ECU 7E8  INF $%02X  AT%s_DT-S = %12.3f km", 0x54, "1", 1.25)),
      Info(Format("ECU 7E8  INF $%02X  AT%s_DT-L = %12.3f km", 0x54, "1", 0.03)),
      Info(Format("ECU 7E8  INF $%02X  AT%s_TIME-A = %10llu sec", 0x54, "2", 70ull)),
      Info(Format("ECU 7E8  INF $%02X  AT%s_TIME-S = %10llu sec", 0x54, "2", 80ull)),
      Info(Format("ECU 7E8  INF $%02X  AT%s_TIME-L = %10llu sec", 0x54, "2", 9ull)),
      Info(Format("ECU 7E8  INF $%02X  AT%s_DT-A = %12.3f km", 0x54, "2", 2.5)),
      Info(Format("ECU 7E8  INF $%02X  AT%s_DT-S = %12.3f km", 0x54, "2", 2.75)),
      Info(Format("ECU 7E8  INF $%02X  AT%s_DT-L = %12.3f km", 0x54, "2", 0.06))}},
    {0x5B, Fields({0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}, kTech),
     {Info(Format("ECU 7E8  INF $%02X  AT%s_TIME-A = %10llu sec", 0x5B, "15", 0ull)),
      Info(Format("ECU 7E8  INF $%02X  AT%s_TIME-S = %10llu sec", 0x5B, "15", 0ull)),
      Info(Format("ECU 7E8  INF $%02X  AT%s_TIME-L = %10llu sec", 0x5B, "15", 0ull)),
      Info(Format("ECU 7E8  INF $%02X  AT%s_DT-A = %12.3f km", 0x5B, "15", 0.0)),
      Info(Format("ECU 7E8  INF $%02X  AT%s_DT-S = %12.3f km", 0x5B, "15", 0.0)),
      Info(Format("ECU 7E8  INF $%02X  AT%s_DT-L = %12.3f km", 0x5B, "15", 0.0)),
      Info(Format("ECU 7E8  INF $%02X  AT%s_TIME-A = %10llu sec", 0x5B, "16", 10ull)),
      Info(Format("ECU 7E8  INF $%02X  AT%s_TIME-S = %10llu sec", 0x5B, "16", 0ull)),
      Info(Format("ECU 7E8  INF $%02X  AT%s_TIME-L = %10llu sec", 0x5B, "16", 0ull)),
      Info(Format("ECU 7E8  INF $%02X  AT%s_DT-A = %12.3f km", 0x5B, "16", 0.0)),
      Info(Format("ECU 7E8  INF $%02X  AT%s_DT-S = %12.3f km", 0x5B, "16", 0.0)),
      Info(Format("ECU 7E8  INF $%02X  AT%s_DT-L = %12.3f km", 0x5B, "16", 0.0))}},
    {0x61, Fields(kBins, kFour), BinLines(0x61, "NOxEOB-A", kBins, 0.000005, "%11.7f kg")},
    {0x62, Fields(kBins, kFour), BinLines(0x62, "NOxTPB-A", kBins, 0.000002, "%11.7f kg")},
    {0x68, Fields(kBins, kFour), BinLines(0x68, "NOxTPB-S", kBins, 0.000002, "%11.7f kg")},
    {0x6D, Fields(kBins, kFour), BinLines(0x6D, "NOxEOB-L", kBins, 0.001, "%11.7f kg")},
    {0x69, Fields(kBins, kTwo), BinLines(0x69, "EOEB-S", kBins, 0.001, "%10.6f MWh")},
    {0x73, Fields(kBins, kFour), BinLines(0x73, "EOEB-EAL", kBins, 0.001, "%10.6f MWh")},
    {0x6A, Fields(kBins, kTwo), BinLines(0x6A, "DTB-S", kBins, 0.25, "%11.3f km")},
    {0x74, Fields(kBins, kFour), BinLines(0x74, "DTB-EAL", kBins, 0.005, "%11.3f km")},
    {0x6B, Fields(kBins, kTwo), RunTimeBinLines(0x6B, "ERTB-S", kBins, 10)},
    {0x71, Fields(kBins, kFour), RunTimeBinLines(0x71, "ERTB-L", kBins, 1)},
    {0x6C, Fields(kBins, kTwo), BinLines(0x6C, "FCB-S", kBins, 0.5, "%11.1f l")},
    {0x72, Fields(kBins, kFour), BinLines(0x72, "IFCB-L", kBins, 0.5, "%11.1f l")},
    {0x77, Fields({1, 2, 3, 4, 5, 6, 7, 8, 9}, kFour),
     {Info(Format("ECU 7E8  INF $77  NOREDUCT_TIME-L = %11llu sec", 1ull)),
      Info(Format("ECU 7E8  INF $77  COLDEXH_TIME-L =  %11llu sec", 2ull)),
      Info(Format("ECU 7E8  INF $77  REGEN1_SDIST-L = %11.3f km", 0.015)),
      Info(Format("ECU 7E8  INF $77  REGEN1_FDIST-L = %11.3f km", 0.02)),
      Info(Format("ECU 7E8  INF $77  REGEN2_SDIST-L = %11.3f km", 0.025)),
      Info(Format("ECU 7E8  INF $77  REGEN2_FDIST-L = %11.3f km", 0.03)),
      Info(Format("ECU 7E8  INF $77  REGEN3_SDIST-L = %11.3f km", 0.035)),
      Info(Format("ECU 7E8  INF $77  REGEN3_FDIST-L = %11.3f km", 0.04)),
      Info(Format("ECU 7E8  INF $77  REGEN_CNTL-L   = %11llu", 9ull))}},
    {0x78, Fields({700, 7201}, kTwo),
     {Info(Format("ECU 7E8  INF $78  PWR_RATING = %6.1f kW", 350.0)),
      Info(Format("ECU 7E8  INF $78  RPM_RATING = %7.2f RPM", 1800.25))}},
};

// In a test without lifetime rules the checkers only log.
TEST_F(InfTest, LifetimeValueLines) {
    // Each row gets its own connection to a vehicle with a single ECU that has just this INF, so
    // no other answer can stand behind the lines.
    for (const LifetimeLinesCase &c : kLifetimeLinesCases) {
        // All rows run inside one test, and this puts the INF into the message when one of them
        // fails.
        SCOPED_TRACE(Format("INF $%02X", c.inf));
        ConnectWithSupport(InfVehicle(CAN11, {InfEcu(CAN11, "7E8", Member(c.inf, c.data))}),
                           InfOperator(1, HD_OBD, 2023, CONV, HD, DIESEL));
        // EXPECT and not ASSERT, so a wrong row is reported and the rows after it still run.
        EXPECT_EQ(Check({10, 2, c.inf}), PASS);
        // This compares against the lines of one row, so it relies on the new connection starting
        // with an empty list. Check adds to Checked() and does not replace it.
        EXPECT_EQ(Checked(), c.lines);
    }
}

// ---- The rules --------------------------------------------------------------------

struct Asked {
    // The test number decides which rules apply. In Test 5.17 an -A distance must be 0 after the
    // code clear, in Test 9.22 it must have grown, and other tests have no such rules.
    int Section, Subsection;
    uint8_t Inf;
    std::string Data;  // this request's answer (hex data bytes)
};

// A scenario for one ECU: the steps are asked in order on the same connection, so what an earlier
// step saved is what a later step is compared with. Two steps may name the same INF with different
// data, as the rows for Test 9.22 do.
struct LifetimeRuleCase {
    const char *name;
    std::vector<Asked> steps;  // in order
    // Several rules depend on this. A run time ERT-A of 0 fails for CONV and SS but passes for
    // HEV; an EFC-A of 0 is a FAILURE for CONV and a WARNING for HEV. A distance left over after a
    // code clear fails for both.
    int powertrain;
    // The model year matters to the ratings of INF $78: two zeros pass for 2023 and fail for 2024.
    int year;
    // The result over all steps: FAIL as soon as one checker failed. Warnings alone leave it at
    // PASS, as the row "only warnings pass, hybrid" shows.
    int result;
    // The FAILURE and WARNING lines of all steps together, in the order they were logged. An empty
    // list means that no step may log either kind.
    Lines findings;
};

// With bin 1 and the sum of bins 2 to 14 both 0, the sum rule holds. The form tests use the same
// list with the wrong width to get a wrong size.
const Values kZeroBins(17, 0);
// Bins 1 to 3 given, the others 0.
Values Bins(uint32_t b1, uint32_t b2, uint32_t b3) {
    // Seventeen entries give the size the checkers require. To test a comparison with the -A bins
    // alone, bins 2 and 3 have to add up to bin 1, as in Bins(4, 1, 3) or Bins(201, 1, 200);
    // otherwise the sum rule adds a finding of its own.
    Values v(17, 0);
    v[0] = b1;
    v[1] = b2;
    v[2] = b3;
    return v;
}

// Rows often stand in pairs on either side of a limit. An ERT-L equal to ERT-A passes (raw 6 in
// both, 60 sec), and raw 5, 50 sec, fails. For the sum of bins, DTB-A[bin1] is 400 x 0.25 = 100
// km: raw sums of 396 and 404 are 99 and 101 km and pass, 395 and 405 are 98.75 and 101.25 km and
// fail. The 9s in bins 15 to 17 of the first such row show that those bins are not added. The
// expected lines carry scaled values, not raw ones.
const LifetimeRuleCase kLifetimeRuleCases[] = {
    // INF $41, $43, $45 in Test 5.17.
    {"ERT-A of 0", {{5, 17, 0x41, Fields({0, 0, 1, 1}, kTwo)}}, CONV, 2023, FAIL,
     {"FAILURE: ECU 7E8  INF $41 ERT-A must return a value of greater than 1 sec"}},
    {"ERT-A of 0, stop/start", {{5, 17, 0x41, Fields({0, 0, 1, 1}, kTwo)}}, SS, 2023, FAIL,
     {"FAILURE: ECU 7E8  INF $41 ERT-A must return a value of greater than 1 sec"}},
    {"ERT-A of 0, hybrid", {{5, 17, 0x41, Fields({0, 0, 1, 1}, kTwo)}}, HEV, 2023, PASS, {}},
    {"DT-A of 0.25 km, hybrid", {{5, 17, 0x41, Fields({1, 1, 1, 1}, kTwo)}}, HEV, 2023, FAIL,
     {"FAILURE: ECU 7E8  INF $41 DT-A must return a value of 0 after a Service $04 code clear"}},
    {"INF $43 has no Test 5.17 rule", {{5, 17, 0x43, Fields({0, 5, 0, 0}, kTwo)}}, CONV, 2023, PASS, {}},
    {"lifetime totals at the -A totals",
     {{5, 17, 0x41, Fields({6, 0, 10, 10}, kTwo)}, {5, 17, 0x45, Fields({6, 0, 10, 10}, kFour)}}, CONV, 2023, PASS, {}},
    {"lifetime totals below the -A totals",
     {{5, 17, 0x41, Fields({6, 0, 10, 10}, kTwo)}, {5, 17, 0x45, Fields({5, 0, 9, 9}, kFour)}}, CONV, 2023, FAIL,
     {"FAILURE: ECU 7E8  INF $45 ERT-L must return a value of greater than ERT-A (60)",
      "FAILURE: ECU 7E8  INF $45 EOE-L must return a value of greater than EOE-A",
      "FAILURE: ECU 7E8  INF $45 VFC-L must return a value of greater than VFC-A"}},
    {"DT-L below DT-A", {{5, 17, 0x41, Fields({6, 4, 10, 10}, kTwo)}, {5, 17, 0x45, Fields({6, 3, 10, 10}, kFour)}},
     CONV, 2023, FAIL,
     {"FAILURE: ECU 7E8  INF $41 DT-A must return a value of 0 after a Service $04 code clear",
      "FAILURE: ECU 7E8  INF $45 DT-L must return a value of greater than DT-A (1.00)"}},
    {"lifetime totals below, hybrid",
     {{5, 17, 0x41, Fields({6, 0, 10, 10}, kTwo)}, {5, 17, 0x45, Fields({5, 0, 9, 9}, kFour)}}, PHEV, 2023, PASS, {}},
    // Test 9.22: $41 and $43 must have grown since Test 5.17, for every powertrain.
    {"the totals grown", {{5, 17, 0x41, Fields({6, 0, 10, 10}, kTwo)}, {9, 22, 0x41, Fields({60, 4, 11, 11}, kTwo)}},
     HEV, 2023, PASS, {}},
    {"the -A totals as in Test 5.17",
     {{5, 17, 0x41, Fields({6, 0, 10, 10}, kTwo)}, {9, 22, 0x41, Fields({60, 0, 10, 10}, kTwo)}}, HEV, 2023, FAIL,
     {"FAILURE: ECU 7E8  INF $41 DT-A must return a value of greater than in Test 5.17 (0.00)",
      "FAILURE: ECU 7E8  INF $41 EOE-A must return a value of greater than in Test 5.17 (0.010)",
      "FAILURE: ECU 7E8  INF $41 VFC-A must return a value of greater than in Test 5.17 (5.0)"}},
    {"the -S totals below Test 5.17",
     {{5, 17, 0x43, Fields({6, 8, 10, 10}, kTwo)}, {9, 22, 0x43, Fields({6, 7, 11, 11}, kTwo)}}, CONV, 2023, FAIL,
     {"FAILURE: ECU 7E8  INF $43 DT-S must return a value of greater than in Test 5.17 (2.00)"}},

    // INF $42, $44, $46 in Test 5.17.
    {"INF $42 after a clear", {{5, 17, 0x42, Fields({2, 1, 1, 0, 0, 65535, 65535}, kFuel)}}, CONV, 2023, PASS, {}},
    {"INF $42 all wrong", {{5, 17, 0x42, Fields({0, 0, 0, 1, 1, 1, 1}, kFuel)}}, CONV, 2023, FAIL,
     {"FAILURE: ECU 7E8  INF $F42 EFC-A must return a value of greater than 0",
      "FAILURE: ECU 7E8  INF $42 IERT-A must return a value of greater than 1",
      "FAILURE: ECU 7E8  INF $42 IEFC-A must return a value of greater than 0",
      "FAILURE: ECU 7E8  INF $42 UERT-A must return a value of 0 after a Service $04 code clear",
      "FAILURE: ECU 7E8  INF $42 PKE-A must return a value of 0 after a Service $04 code clear",
      "FAILURE: ECU 7E8  INF $42 PTOERT-A must return a value of 0 after a Service $04 code clear",
      "FAILURE: ECU 7E8  INF $42 PTOFC-A must return a value of 0 after a Service $04 code clear"}},
    {"INF $42 all wrong, hybrid", {{5, 17, 0x42, Fields({0, 0, 0, 1, 1, 1, 1}, kFuel)}}, HEV, 2023, FAIL,
     {"WARNING: ECU 7E8  INF $42 EFC-A must return a value of greater than 0",
      "WARNING: ECU 7E8  INF $42 IEFC-A must return a value of greater than 0",
      "FAILURE: ECU 7E8  INF $42 UERT-A must return a value of 0 after a Service $04 code clear",
      "FAILURE: ECU 7E8  INF $42 PKE-A must return a value of 0 after a Service $04 code clear",
      "FAILURE: ECU 7E8  INF $42 PTOERT-A must return a value of 0 after a Service $04 code clear",
      "FAILURE: ECU 7E8  INF $42 PTOFC-A must return a value of 0 after a Service $04 code clear"}},
    {"only warnings pass, hybrid", {{5, 17, 0x42, Fields({0, 0, 0, 0, 0, 0, 65535}, kFuel)}}, PHEV, 2023, PASS,
     {"WARNING: ECU 7E8  INF $42 EFC-A must return a value of greater than 0",
      "WARNING: ECU 7E8  INF $42 IEFC-A must return a value of greater than 0"}},
    {"the lifetime fuel totals below the -A ones",
     {{5, 17, 0x42, Fields({4, 6, 2, 0, 0, 65535, 65535}, kFuel)},
      {5, 17, 0x46, Fields({0, 59, 0, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF}, kFour)}},
     CONV, 2023, FAIL,
     {"WARNING: ECU 7E8  INF $46 EFC-L must return a value of greater than 0",
      "FAILURE: ECU 7E8  INF $46 EFC-L must return a value of greater than EFC-A (2.0)",
      "FAILURE: ECU 7E8  INF $46 IERT-L must return a value of greater than IERT-A (60)",
      "WARNING: ECU 7E8  INF $F842 IEFC-L must return a value of greater than 0",
      "FAILURE: ECU 7E8  INF $46 IEFC-L must return a value of greater than IEFC-A (1.0)"}},
    {"the lifetime fuel totals below, hybrid",
     {{5, 17, 0x42, Fields({4, 6, 2, 0, 0, 65535, 65535}, kFuel)},
      {5, 17, 0x46, Fields({0, 59, 0, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF}, kFour)}},
     HEV, 2023, PASS, {}},
    {"the power take-off totals below the -A ones",
     {{5, 17, 0x42, Fields({2, 6, 1, 0, 0, 3, 4}, kFuel)}, {5, 17, 0x46, Fields({10, 60, 10, 0, 0, 29, 3}, kFour)}},
     CONV, 2023, FAIL,
     {"FAILURE: ECU 7E8  INF $42 PTOERT-A must return a value of 0 after a Service $04 code clear",
      "FAILURE: ECU 7E8  INF $42 PTOFC-A must return a value of 0 after a Service $04 code clear",
      "FAILURE: ECU 7E8  INF $46 PTOERT-L must return a value of greater than PTOERT-A (30)",
      "FAILURE: ECU 7E8  INF $46 PTOFC-L must return a value of greater than PTOFC-A (2.0)"}},
    // A power take-off value that is not supported is held against nothing.
    {"no power take-off -A values",
     {{5, 17, 0x42, Fields({2, 6, 1, 0, 0, 65535, 65535}, kFuel)}, {5, 17, 0x46, Fields({10, 60, 10, 0, 0, 0, 0}, kFour)}},
     CONV, 2023, PASS, {}},
    {"PKE-L and UERT-L below",
     {{5, 17, 0x42, Fields({2, 6, 1, 1, 2, 65535, 65535}, kFuel)}, {5, 17, 0x46, Fields({10, 60, 10, 9, 0, 0, 0}, kFour)}},
     CONV, 2023, FAIL,
     {"FAILURE: ECU 7E8  INF $42 UERT-A must return a value of 0 after a Service $04 code clear",
      "FAILURE: ECU 7E8  INF $42 PKE-A must return a value of 0 after a Service $04 code clear",
      "FAILURE: ECU 7E8  INF $46 UERT-L must return a value of greater than UERT-A (10)",
      "FAILURE: ECU 7E8  INF $46 PKE-L must return a value of greater than PKE-A (2)"}},
    // Test 9.22: the fuel used since Test 5.17 (the saved value as a whole number).
    {"EFC-A as in Test 5.17",
     {{5, 17, 0x42, Fields({3, 6, 1, 0, 0, 65535, 65535}, kFuel)}, {9, 22, 0x42, Fields({3, 9, 9, 9, 9, 9, 9}, kFuel)}},
     CONV, 2023, FAIL, {"FAILURE: ECU 7E8  INF $42 EFC-A must return a value of greater than in Test 5.17 (1)"}},
    {"EFC-A as in Test 5.17, hybrid",
     {{5, 17, 0x42, Fields({3, 6, 1, 0, 0, 65535, 65535}, kFuel)}, {9, 22, 0x42, Fields({3, 9, 9, 9, 9, 9, 9}, kFuel)}},
     PHEV, 2023, PASS, {}},
    {"EFC-A below Test 5.17, hybrid",
     {{5, 17, 0x42, Fields({3, 6, 1, 0, 0, 65535, 65535}, kFuel)}, {9, 22, 0x42, Fields({2, 9, 9, 9, 9, 9, 9}, kFuel)}},
     PHEV, 2023, FAIL,
     {"FAILURE: ECU 7E8  INF $42 EFC-A must return a value of greater than or equal to Test 5.17 (1)"}},
    {"EFC-S as in Test 5.17",
     {{5, 17, 0x44, Fields({501, 6, 1, 0, 0, 65535, 65535}, kFuel)}, {9, 22, 0x44, Fields({501, 9, 9, 9, 9, 9, 9}, kFuel)}},
     SS, 2023, FAIL, {"FAILURE: ECU 7E8  INF $44 EFC-S must return a value of greater than in Test 5.17 (250)"}},

    // The A/S/L answers, Test 5.17 only.
    {"PSA, IPSA, UPSA", {{5, 17, 0x47, Fields({1, 0, 10, 1, 0, 11, 1, 0, 10}, kAsl)}}, CONV, 2023, FAIL,
     {"FAILURE: ECU 7E8  INF $47 PSA-L must return a value of greater than PSA_A",
      "FAILURE: ECU 7E8  INF $47 UPSA-A must return a value of 0 after a Service $04 code clear",
      "FAILURE: ECU 7E8  INF $47 UPSA-L must return a value of greater than UPSA_A"}},
    {"PSA in another test", {{9, 22, 0x47, Fields({1, 0, 10, 1, 0, 11, 1, 0, 10}, kAsl)}}, CONV, 2023, PASS, {}},
    {"charge-depleting distances, PHEV", {{5, 17, 0x48, Fields({1, 0, 0, 0, 0, 0, 1, 0, 0}, kAsl)}}, PHEV, 2023, FAIL,
     {"FAILURE: ECU 7E8  INF $48 CDEODT-A must return a value of 0 after a Service $04 code clear",
      "FAILURE: ECU 7E8  INF $48 CIDT-A must return a value of 0 after a Service $04 code clear"}},
    {"charge-depleting distances, conventional", {{5, 17, 0x48, Fields({1, 0, 0, 0, 0, 0, 1, 0, 0}, kAsl)}}, CONV,
     2023, PASS, {}},
    {"grid energy, PHEV", {{5, 17, 0x50, Fields({1, 0, 0, 0, 0, 0, 1, 0, 0}, kAsl)}}, PHEV, 2023, FAIL,
     {"FAILURE: ECU 7E8  INF $50 GE-A must return a value of 0 after a Service $04 code clear"}},
    {"$49, $51, $52, $53 have no rules",
     {{5, 17, 0x49, Fields({1, 1, 0, 1, 1, 0}, kAsl)}, {5, 17, 0x51, Fields({1, 1, 0}, kAsl)},
      {5, 17, 0x52, Fields({1, 1, 0}, kAsl)}, {5, 17, 0x53, Fields({1, 1, 0, 1, 1, 0}, kAsl)}},
     PHEV, 2023, PASS, {}},

    // INF $78 from model year 2024.
    {"no ratings, 2024", {{5, 17, 0x78, Fields({0, 0}, kTwo)}}, CONV, 2024, FAIL,
     {"FAILURE: ECU 7E8  INF $78  PWR_RATING Must be greater than 0",
      "FAILURE: ECU 7E8  INF $78 RPM_RATING Must be greater than 0"}},
    {"no ratings, 2023", {{5, 17, 0x78, Fields({0, 0}, kTwo)}}, CONV, 2023, PASS, {}},

    // Bins: bins 2 to 14 add up to bin 1 within 1 % (DTB-A bin 1 is 100 km).
    {"bins 2 to 14 at -1 %", {{5, 17, 0x64, Fields({400, 200, 100, 96, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 9, 9}, kTwo)}},
     CONV, 2023, PASS, {}},
    {"bins 2 to 14 at +1 %", {{5, 17, 0x64, Fields({400, 200, 100, 104, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kTwo)}},
     CONV, 2023, PASS, {}},
    {"bins 2 to 14 above", {{5, 17, 0x64, Fields({400, 200, 100, 105, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kTwo)}},
     CONV, 2023, FAIL,
     {"FAILURE: ECU 7E8  INF $64 the sum of DTB-A[bin2] through DTB-A[bin14] = 101.250 (Must be equal to "
      "DTB-A[bin1] (100.000 +-1%))"}},
    {"bins 2 to 14 below", {{5, 17, 0x64, Fields({400, 200, 100, 95, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kTwo)}},
     CONV, 2023, FAIL,
     {"FAILURE: ECU 7E8  INF $64 the sum of DTB-A[bin2] through DTB-A[bin14] = 98.750 (Must be equal to "
      "DTB-A[bin1] (100.000 +-1%))"}},
    {"the NOx sum", {{5, 17, 0x61, Fields(Bins(1000, 500, 0), kFour)}}, CONV, 2023, FAIL,
     {"FAILURE: ECU 7E8  INF $61 the sum of NOxEOB-A[bin2] through NOxEOB-A[bin14] = 0.0025000 (Must be equal to "
      "NOxEOB-A[bin1] (0.0050000 +-1%))"}},
    {"the run-time sum", {{5, 17, 0x65, Fields(Bins(2, 1, 0), kTwo)}}, CONV, 2023, FAIL,
     {"FAILURE: ECU 7E8  INF $F865 the sum of ERTB-A[bin2] through ERTB-A[bin14] = 10.000 (Must be equal to "
      "ERTB-A[bin1] (20.000 +-1%))"}},
    {"the fuel sum", {{5, 17, 0x76, Fields(Bins(2, 1, 0), kFour)}}, CONV, 2023, FAIL,
     {"FAILURE: ECU 7E8  INF $F876 the sum of FCB-EAL[bin2] through FCB-EAL[bin14] = 0.500 (Must be equal to "
      "FCB-EAL[bin1] (1.000 +-1%))"}},
    {"the energy sum", {{5, 17, 0x69, Fields(Bins(2, 1, 0), kTwo)}}, CONV, 2023, FAIL,
     {"FAILURE: ECU 7E8  INF $69 the sum of EOEB-S[bin2] through EOEB-S[bin14] = 0.001 (Must be equal to "
      "EOEB-S[bin1] (0.002 +-1%))"}},
    {"all bins 0", {{5, 17, 0x6E, Fields(kZeroBins, kFour)}}, CONV, 2023, PASS, {}},
    // Lifetime bins against the -A bins read before them.
    {"a distance bin below its -A bin",
     {{5, 17, 0x64, Fields(Bins(4, 1, 3), kTwo)}, {5, 17, 0x70, Fields(Bins(201, 1, 200), kFour)}}, CONV, 2023, FAIL,
     {"FAILURE: ECU 7E8  INF $70 DTB-L[bin2] must be greater than DTB-A[bin2] (0.250)"}},
    {"a distance bin of 0 below its -A bin",
     {{5, 17, 0x64, Fields(Bins(4, 1, 3), kTwo)}, {5, 17, 0x74, Fields(Bins(200, 0, 200), kFour)}}, CONV, 2023, PASS,
     {}},
    {"-S bins are held against nothing",
     {{5, 17, 0x64, Fields(Bins(4, 1, 3), kTwo)}, {5, 17, 0x6A, Fields(Bins(0, 0, 0), kTwo)}}, CONV, 2023, PASS, {}},
    {"NOx bins below",
     {{5, 17, 0x61, Fields(Bins(1000, 1000, 0), kFour)}, {5, 17, 0x6D, Fields(Bins(4, 4, 0), kFour)}}, CONV, 2023,
     FAIL,
     {"FAILURE: ECU 7E8  INF $6D NOxEOB-L[bin1] must be greater than NOxEOB-A[bin1] (0.0050000)",
      "FAILURE: ECU 7E8  INF $6D NOxEOB-L[bin2] must be greater than NOxEOB-A[bin2] (0.0050000)"}},
    {"tailpipe NOx bins against their own family",
     {{5, 17, 0x61, Fields(Bins(1000, 1000, 0), kFour)}, {5, 17, 0x6E, Fields(Bins(4, 4, 0), kFour)}}, CONV, 2023,
     PASS, {}},
    {"energy bins below",
     {{5, 17, 0x63, Fields(Bins(2, 2, 0), kTwo)}, {5, 17, 0x6F, Fields(Bins(1, 1, 0), kFour)}}, CONV, 2023, FAIL,
     {"FAILURE: ECU 7E8  INF $6F EOEB-L[bin1] must be greater than EOEB-A[bin1] (0.002000)",
      "FAILURE: ECU 7E8  INF $6F EOEB-L[bin2] must be greater than EOEB-A[bin2] (0.002000)"}},
    {"run-time bins below",
     {{5, 17, 0x65, Fields(Bins(2, 2, 0), kTwo)}, {5, 17, 0x75, Fields(Bins(19, 19, 0), kFour)}}, CONV, 2023, FAIL,
     {"FAILURE: ECU 7E8  INF $F875 ERTB-EAL[bin1] must be greater than ERTB-A[bin1] (20.000)",
      "FAILURE: ECU 7E8  INF $F875 ERTB-EAL[bin2] must be greater than ERTB-A[bin2] (20.000)"}},
    {"fuel bins below", {{5, 17, 0x66, Fields(Bins(2, 2, 0), kTwo)}, {5, 17, 0x72, Fields(Bins(1, 1, 0), kFour)}},
     CONV, 2023, FAIL,
     {"FAILURE: ECU 7E8  INF $F872 IFCB-L[bin1] must be greater than FCB-A[bin1] (1.000)",
      "FAILURE: ECU 7E8  INF $F872 IFCB-L[bin2] must be greater than FCB-A[bin2] (1.000)"}},
    // The -A bins are kept whenever they are read, in any test.
    {"-A bins read in another test",
     {{10, 2, 0x66, Fields(Bins(2, 2, 0), kTwo)}, {11, 7, 0x76, Fields(Bins(1, 1, 0), kFour)}}, CONV, 2023, FAIL,
     {"FAILURE: ECU 7E8  INF $F876 FCB-EAL[bin1] must be greater than FCB-A[bin1] (1.000)",
      "FAILURE: ECU 7E8  INF $F876 FCB-EAL[bin2] must be greater than FCB-A[bin2] (1.000)"}},
};

// Turns each row into a vehicle whose ECU gives the prepared answers one after the other, then
// runs the checkers in the same order. The vehicle is built once for a row, because the saved -A
// values have to last from one step to the next.
TEST_F(InfTest, LifetimeRules) {
    for (const LifetimeRuleCase &c : kLifetimeRuleCases) {
        SCOPED_TRACE(c.name);
        // Each INF answers as the steps say, one request after the other.
        std::string infs, overrides;
        // Collects two JSON fragments from the steps: the "infs" members, one for each INF, and
        // the overrides, one for each step.
        for (const Asked &a : c.steps) {
            // The request as the tester sends it: service 09 and the INF, for example "09 41". An
            // override is matched by this text.
            const std::string request = Format("09 %02X", a.Inf);
            // An INF asked twice must appear once among the members, since a JSON object should
            // not repeat a key. The search includes the quotation marks, so a data byte 41 in the
            // middle of another INF's hex text is not taken for the key "41".
            if (infs.find(Format("\"%02X\"", a.Inf)) == std::string::npos)
                infs += (infs.empty() ? "" : ", ") + Member(a.Inf, a.Data);
            // The count of 1 makes an override serve a single request, so the next one for the
            // same INF gets the next step's data. With the default of 0 the first answer would be
            // repeated and Test 9.22 would see the values of Test 5.17. The message is the
            // response byte 49, the INF, one data item (01) and the data.
            overrides += (overrides.empty() ? "" : ", ") +
                         Override(request, {Format("49 %02X 01 ", a.Inf) + a.Data}, 1);
        }
        // Year and powertrain come from the row because the rules depend on them; the rest is the
        // same heavy-duty diesel for each row.
        ConnectWithSupport(InfVehicle(CAN11, {InfEcu(CAN11, "7E8", infs, OverridesJson({overrides}))}),
                           InfOperator(1, HD_OBD, c.year, c.powertrain, HD, DIESEL));
        // The fixture's constructor clears the saved counters once for the whole test, but this
        // loop plays many rows in it. Without the reset, the -A totals and bins of one row would
        // be the yardstick for the next, and a row that asks for a lifetime INF alone could fail
        // on them.
        memset(gstInfSavedValues, 0, sizeof gstInfSavedValues);
        int result = PASS;
        // The loop goes on after a failed step, because later steps may have findings of their
        // own. In the row "DT-L below DT-A" both $41 and $45 fail, and both lines are expected.
        for (const Asked &a : c.steps)
            if (Check({a.Section, a.Subsection, a.Inf}) != PASS) result = FAIL;
        // Checked apart from the findings, since the two can differ: a row with warnings still has
        // to return PASS.
        EXPECT_EQ(result, c.result);
        // Findings leaves the INFORMATION lines out; their wording is covered by
        // LifetimeValueLines.
        EXPECT_EQ(Findings(), c.findings);
    }
}

// ---- Form: size, NODI, protocols ----------------------------------------------------

struct LifetimeFormCase {
    // One answer that is malformed, missing or sent over the K-line, with the log expected for it.
    // The answer is spelled with its header, service byte, INF and NODI, so the data after it can
    // have any length.
    const char *name;
    // Also decides the ECU's name in the lines: ConnectOneEcu uses 7E8 on CAN and 10 on the
    // K-line.
    const char *protocol;
    uint8_t inf;
    std::string answer;  // the whole answer; "silent" for none, "" for the ECU's own
    Lines findings;      // FAILURE lines; a size failure logs nothing else
};

// The required size is the sum of the INF's fields: four 2-byte totals make 8 bytes in $41, seven
// 4-byte ones 28 in $46, and 17 bins make 34 or 68. Several rows send the right number of values
// in the width of a related INF, such as $63 with 4-byte bins, to show that a checker does not
// accept the other layout.
const LifetimeFormCase kLifetimeFormCases[] = {
    {"10 bytes of $41", CAN11, 0x41, "49 41 01 " + Fields({1, 2, 3, 4, 5}, kTwo),
     {"FAILURE: ECU 7E8  INF $41 Data Size = 10 (Must be 8 bytes!)"}},
    {"8 bytes of $45", CAN11, 0x45, "49 45 01 " + Fields({1, 2}, kFour),
     {"FAILURE: ECU 7E8  INF $45 Data Size = 8 (Must be 16 bytes!)"}},
    {"28 bytes of $42", CAN11, 0x42, "49 42 01 " + Fields({1, 2, 3, 4, 5, 6, 7}, kFour),
     {"FAILURE: ECU 7E8  INF $42 Data Size = 28 (Must be 16 bytes!)"}},
    {"16 bytes of $46", CAN11, 0x46, "49 46 01 " + Fields({1, 2, 3, 4}, kFour),
     {"FAILURE: ECU 7E8  INF $46 Data Size = 16 (Must be 28 bytes!)"}},
    {"16 bytes of $47", CAN11, 0x47, "49 47 01 " + Fields({1, 2, 3, 4}, kFour),
     {"FAILURE: ECU 7E8  INF $47 Data Size = 16 (Must be 24 bytes!)"}},
    {"24 bytes of $53", CAN11, 0x53, "49 53 01 " + Fields({1, 2, 3, 4, 5, 6}, kFour),
     {"FAILURE: ECU 7E8  INF $53 Data Size = 24 (Must be 16 bytes!)"}},
    {"31 bytes of $55", CAN11, 0x55, "49 55 01 " + Fields({1, 2, 3, 4, 5, 6, 7}, kFour) + " 00 00 00",
     {"FAILURE: ECU 7E8  INF $55 Data Size = 31 (Must be 32 bytes!)"}},
    {"68 bytes of $63", CAN11, 0x63, "49 63 01 " + Fields(kZeroBins, kFour),
     {"FAILURE: ECU 7E8  INF $63 Data Size = 68 (Must be 34 bytes!)"}},
    {"34 bytes of $6F", CAN11, 0x6F, "49 6F 01 " + Fields(kZeroBins, kTwo),
     {"FAILURE: ECU 7E8  INF $6F Data Size = 34 (Must be 68 bytes!)"}},
    {"32 bytes of $77", CAN11, 0x77, "49 77 01 " + Fields({1, 2, 3, 4, 5, 6, 7, 8}, kFour),
     {"FAILURE: ECU 7E8  INF $77 Data Size = 32 (Must be 36 bytes!)"}},
    {"2 bytes of $78", CAN11, 0x78, "49 78 01 00 01", {"FAILURE: ECU 7E8  INF $78 Data Size = 2 (Must be 4 bytes!)"}},
    {"no answer to $47", CAN11, 0x47, "silent", {"FAILURE: ECU 7E8  No INF $47 data"}},
    {"no answer to $6E", CAN11, 0x6E, "silent", {"FAILURE: ECU 7E8  No INF $6E data"}},
    // The K-line: only whether there is an answer.
    {"the K-line", KLINE, 0x41, "", {}},
    {"a wrong size on the K-line", KLINE, 0x41, "49 41 01 00 01", {}},
    {"no answer on the K-line", KLINE, 0x78, "silent", {"FAILURE: ECU 10  No INF $78 data"}},
};

// Runs each answer in Test 5.17, where the value rules are active. A wrong size must therefore be
// reported before the values are looked at, or findings on the values would appear as well.
TEST_F(InfTest, LifetimeAnswerForm) {
    for (const LifetimeFormCase &c : kLifetimeFormCases) {
        SCOPED_TRACE(c.name);
        // The ECU's own data are two bytes, "00 01", and Answering replaces them unless the row's
        // answer is empty. In the row "the K-line" those two bytes are the real answer to $41 and
        // pass, because the size is not checked there. The year applies on CAN; on the K-line the
        // fixture takes a car of 2005.
        ConnectOneEcu(c.protocol, Member(c.inf, "00 01"), Answering(c.inf, c.answer), 2024);
        // The expected result is derived from the findings, which works because the rows list
        // FAILURE lines and no warnings.
        EXPECT_EQ(Check({5, 17, c.inf}), c.findings.empty() ? PASS : FAIL);
        // Compares the full log and not Findings(), so it also proves that no value line follows a
        // wrong size and that the K-line rows log no values.
        EXPECT_EQ(Checked(), c.findings);
    }
}

// A wrong NODI is a FAILURE, and the values are still shown.
TEST_F(InfTest, LifetimeNodi) {
    // One INF for each kind of answer layout, since NODI has to be checked for each of them.
    struct Case {
        uint8_t inf;
        // Data of the right size for the INF, so that NODI is the one thing wrong with the answer.
        std::string data;
    } const kCases[] = {
        {0x41, Fields({6, 0, 1, 1}, kTwo)},          // the run totals
        {0x46, Fields({1, 2, 3, 4, 5, 6, 7}, kFour)},  // the fuel totals
        {0x47, Fields({1, 2, 3, 4, 5, 6, 7, 8, 9}, kAsl)},
        {0x5A, Fields({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, kTech)},  // the active technologies
        {0x6B, Fields(kZeroBins, kTwo)},
        {0x77, Fields({1, 2, 3, 4, 5, 6, 7, 8, 9}, kFour)},
        {0x78, Fields({1, 1}, kTwo)},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(Format("INF $%02X", c.inf));
        // The ECU holds the valid data, and the override sends the same bytes with 02 in the place
        // of NODI. Test 10.2 has no value rules, so the FAIL below can come from NODI alone.
        ConnectWithSupport(InfVehicle(CAN11, {InfEcu(CAN11, "7E8", Member(c.inf, c.data),
                                                     Answering(c.inf, Format("49 %02X 02 ", c.inf) + c.data))}),
                           InfOperator(1, HD_OBD, 2023, CONV, HD, DIESEL));
        EXPECT_EQ(Check({10, 2, c.inf}), FAIL);
        // The lines below read entries 0 and 1. ASSERT leaves the test when there are fewer than
        // two, where EXPECT would go on and read past the end of the list.
        ASSERT_GT(Checked().size(), 1u);
        // The NODI failure has to come first, before the values.
        EXPECT_EQ(Checked()[0], Format("FAILURE: ECU 7E8  INF $%02X NODI = 2 (Must be 1)", c.inf));
        // rfind with position 0 can match at the start of the line and nowhere else, so this tests
        // for a prefix. The prefix ends before the label, which differs between the INFs; on a
        // mismatch the whole line is printed.
        EXPECT_EQ(Checked()[1].rfind(Format("INFORMATION: ECU 7E8  INF $%02X  ", c.inf), 0), 0u) << Checked()[1];
    }
}

// By name a checker of several INFs takes the stored one, and an answer of an
// INF it does not serve is none of its data.
TEST_F(InfTest, TheLifetimeCheckersByName) {
    // Two INFs of different kinds on one ECU, so that the stored answer can be switched from run
    // totals to distance bins while the connection stays the same.
    ConnectWithSupport(InfVehicle(CAN11, {InfEcu(CAN11, "7E8",
                                                 Member(0x43, Fields({1, 2, 3, 4}, kTwo)) + ", " +
                                                     Member(0x6A, Fields(kZeroBins, kTwo)))}),
                       InfOperator(1, HD_OBD, 2023, CONV, HD, DIESEL));
    // The checkers called by name take no INF. They work on the answer stored last, so the request
    // has to come before them.
    RequestInf(0x43);
    // Sets the point from which FindingLines reports, which keeps the lines of the connection and
    // the request out of the counts below.
    MarkLog();
    EXPECT_EQ(VerifyInfRunTotals(0), PASS);
    // Unlike Findings(), FindingLines includes the INFORMATION lines: here one each for ERT, DT,
    // EOE and VFC.
    EXPECT_EQ(FindingLines().size(), 4u);
    // Starts over so that the four value lines are not part of the exact comparison that follows.
    MarkLog();
    // $43 belongs to none of these three checkers. Each must fail and name the stored INF, instead
    // of reading the eight bytes in its own layout.
    EXPECT_EQ(VerifyInfFuelTotals(0), FAIL);
    EXPECT_EQ(VerifyInfActiveTech(0), FAIL);
    EXPECT_EQ(VerifyInfNoxBins(0), FAIL);
    // One identical line from each of the three calls. The constructor with a count repeats the
    // text three times.
    EXPECT_EQ(FindingLines(), Lines(3, "FAILURE: ECU 7E8  No INF $43 data"));
    // The new answer takes the place of $43 as the stored one, and now the distance checker is the
    // one that serves it.
    RequestInf(0x6A);
    MarkLog();
    EXPECT_EQ(VerifyInfDistanceBins(0), PASS);
    EXPECT_EQ(VerifyInfEnergyBins(0), FAIL);
    EXPECT_EQ(VerifyInfRunTimeBins(0), FAIL);
    EXPECT_EQ(VerifyInfFuelBins(0), FAIL);
    // One copy of the log since the last mark, so that the size check and the two index checks
    // look at the same lines.
    const Lines lines = FindingLines();
    // 17 bin lines from the distance checker and one failure from each of the other three make 20.
    // ASSERT guards the indexes used next.
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[0], "INFORMATION: ECU 7E8  INF $6A  DTB-S[bin1] =       0.000 km");
    // Entries 0 to 16 are the bins, so entry 17 is the first line of the checkers that do not
    // serve $6A.
    EXPECT_EQ(lines[17], "FAILURE: ECU 7E8  No INF $6A data");
}

// ---- The heavy-duty diesel ------------------------------------------------------

VehicleAnswers HeavyDutyTruck() {
    // The operator's answers have to suit the sample vehicle, here with 12 ECUs. HD_EOBD and
    // DIESEL differ from the defaults of InfOperator, as do the model year and the vehicle class.
    VehicleAnswers a = InfOperator(12, HD_EOBD, 2023, CONV, HD, DIESEL);
    // InfOperator has no parameter for this field, so it is set afterwards.
    a.Iso15765Type = 3;
    return a;
}

// Every lifetime INF the truck announces, in the driver's ascending order.
std::vector<InfStep> TruckSteps(int section, int subsection, uint8_t first, uint8_t last) {
    // Goes through the range and keeps the INFs that ECU 0 supports. It reads the support stored
    // by the connection, so it must be called after ConnectWithSupport; called earlier, it would
    // not describe this truck.
    std::vector<InfStep> steps;
    // The counter is wider than the bounds on purpose: a uint8_t would wrap from $FF to $00, and
    // the loop would not end for a last INF of $FF.
    for (unsigned inf = first; inf <= last; inf++)
        if (inf % 0x20 != 0 && IsIdSupported(0, ID_INF, inf))  // support INF $60 is no data
            steps.push_back({section, subsection, static_cast<uint8_t>(inf)});
    return steps;
}

// A complete, well-formed vehicle must go through the lifetime checkers without a finding, and the
// -A values must be saved on the way.
TEST_F(InfTest, TheHeavyDutyTruckAnswersItsLifetimeInfs) {
    ConnectWithSupport("heavy-duty-diesel.json", HeavyDutyTruck());
    const std::vector<InfStep> steps = TruckSteps(5, 17, 0x41, 0x78);
    // 6 + 2 + 24 = 32 steps. A change in the sample's support shows up here first, and the ASSERT
    // stops the test before it runs on the wrong list.
    ASSERT_EQ(steps.size(), 32u);  // $41 to $46, $52, $54, $61 to $78
    EXPECT_EQ(Run(steps), PASS);
    // Needed beside the PASS above, because a WARNING does not change the result.
    EXPECT_EQ(Findings(), Lines{});
    // The steps ascend, so the first line belongs to $41. It also shows that the lines name the
    // ECU by its full 8-digit identifier.
    EXPECT_EQ(Checked()[0], "INFORMATION: ECU 18DAF100  INF $41  ERT-A =          60 sec");
    // The saved value is the scaled one, in litres, for ECU 0. The comparison can be exact because
    // 1.0 has an exact form in a double, and so has the 60.0 below.
    EXPECT_EQ(gstInfSavedValues[0].FuelA[FUEL_EFC], 1.0);
    // Index 0 is bin 1. The -A run-time bin is kept in seconds, so a lifetime bin with another
    // scale can be compared with it directly.
    EXPECT_EQ(gstInfSavedValues[0].BinsA[BINS_RUN_TIME][0], 60.0);
}

// The simulator does not drive the truck: in Test 9.22 its totals have not
// grown since Test 5.17, and the lines say so with every value in place.
TEST_F(InfTest, TheUndrivenTruckInTest922) {
    // A new connection in a test of its own, so the saved counters come from the Test 5.17 steps
    // below and not from the test above.
    ConnectWithSupport("heavy-duty-diesel.json", HeavyDutyTruck());
    // Saves the totals that Test 9.22 compares with. The INFs stop at $44 because the growth rule
    // concerns the -A and -S totals, not the lifetime ones.
    Run(TruckSteps(5, 17, 0x41, 0x44));
    // Findings() goes on collecting over both runs. As it is empty here, the list compared at the
    // end belongs to the second run alone.
    EXPECT_EQ(Findings(), Lines{});
    // The same truck gives the same answers, so nothing but the test number has changed. Equal
    // values are not enough for a conventional powertrain, and the run fails.
    EXPECT_EQ(Run(TruckSteps(9, 22, 0x41, 0x44)), FAIL);
    // Three lines for each INF of run totals and one for each of fuel totals. ERT has no line,
    // since an unchanged run time is not reported. The decimals belong to the expected text: two
    // for DT, three for EOE, one for VFC and none for EFC.
    EXPECT_EQ(Findings(),
              (Lines{"FAILURE: ECU 18DAF100  INF $41 DT-A must return a value of greater than in Test 5.17 (0.00)",
                     "FAILURE: ECU 18DAF100  INF $41 EOE-A must return a value of greater than in Test 5.17 (0.001)",
                     "FAILURE: ECU 18DAF100  INF $41 VFC-A must return a value of greater than in Test 5.17 (1.0)",
                     "FAILURE: ECU 18DAF100  INF $42 EFC-A must return a value of greater than in Test 5.17 (1)",
                     "FAILURE: ECU 18DAF100  INF $43 DT-S must return a value of greater than in Test 5.17 (600.00)",
                     "FAILURE: ECU 18DAF100  INF $43 EOE-S must return a value of greater than in Test 5.17 (0.900)",
                     "FAILURE: ECU 18DAF100  INF $43 VFC-S must return a value of greater than in Test 5.17 (250.0)",
                     "FAILURE: ECU 18DAF100  INF $44 EFC-S must return a value of greater than in Test 5.17 (250)"}));
}

}  // namespace
