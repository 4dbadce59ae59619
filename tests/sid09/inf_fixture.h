// inf_fixture.h - the INF checkers against the simulated vehicle: answers asked in real request rounds, and their lines
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/engine_fixture.h"

using Lines = std::vector<std::string>;

extern const char *const CAN11;  // "500K ISO15765 11 Bit"
extern const char *const KLINE;  // "ISO9141"

// printf into a string: the tests spell the lines they expect with the
// formats those lines are defined by.
std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The hex text of `values`, each `bytes` wide, high byte first ("00 00 00 01 ...").
std::string HexValues(const std::vector<uint32_t> &values, int bytes = 4);
// The hex text of a text's bytes, each zero byte of `text` included.
std::string HexText(const std::string &text);

// An override that answers `request` (hex) with `messages` (hex, service
// byte first), the first `times` requests (0: every one).
std::string Override(const std::string &request, const std::vector<std::string> &messages, int times = 0);
// An override that leaves `request` unanswered.
std::string Silent(const std::string &request);
// The ECU key that makes INF `inf` answer `answer`: one message (hex,
// service byte first), "silent" for no answer, "" for the ECU's own answer
// (then the key is empty too).
std::string Answering(uint8_t inf, const std::string &answer);

// One ECU on `protocol` (K-line ECUs get the key bytes 08 08) with the
// members of its "infs" object (without braces) and further keys (without
// braces, e.g. an "overrides" list).
std::string InfEcu(const char *protocol, const std::string &id, const std::string &infs, const std::string &more = "");
// A vehicle on `protocol` with these ECUs.
std::string InfVehicle(const char *protocol, const std::vector<std::string> &ecus);

// The operator's answers for a vehicle of `ecus` ECUs.
VehicleAnswers InfOperator(int ecus, int compliance = US_OBDII, int year = 2022, int powertrain = CONV,
                           int vehicle = LD, int engine = GASOLINE);

// One step of a case: the test it runs in and the INF asked.
struct InfStep {
    int Section;
    int Subsection;
    uint8_t Inf;
};

// Service $04, as the sections send it; fails the test when it fails.
void ClearCodes();

class InfTest : public EngineSimTest {
  protected:
    InfTest();  // the saved counter values start from zero, as at program start

    // Connected to `vehicle` (a vehicle file's JSON text or a sample) with the
    // ECUs' INF support read, the test number 0.0.
    void ConnectWithSupport(const std::string &vehicle, const VehicleAnswers &answers);
    // Connected to a vehicle of one ECU on `protocol`, 7E8 on CAN or 10 on
    // the K-line, with these "infs" members and further keys (InfEcu): a US
    // OBD II light-duty car of `year` on CAN, of 2005 on the K-line (US cars
    // are on CAN from model year 2008).
    void ConnectOneEcu(const char *protocol, const std::string &infs, const std::string &more, int year = 2022);
    // In test S.N: asks every ECU for `inf`, then runs the checker of the
    // driver's table for `inf` for ECU `ecu`. Returns its result; the lines it
    // logged are added to Checked().
    int Check(const InfStep &step, int ecu = 0);
    // In test S.N, the driver's request loop over the INFs from `first` to
    // `last`: each INF that an ECU announces asked once, and its checker run
    // for every ECU that announces it (for INF $0A with the duplicate-name
    // check). FAIL when a checker failed.
    int CheckAnnounced(int section, int subsection, uint8_t first, uint8_t last);
    // Each step in order; FAIL when a checker failed.
    int Run(const std::vector<InfStep> &steps, int ecu = 0);
    // The lines the checkers logged (without what the requests logged).
    const Lines &Checked() const { return checked_; }
    // Only their FAILURE and WARNING lines.
    Lines Findings() const;

  private:
    Lines checked_;
};
