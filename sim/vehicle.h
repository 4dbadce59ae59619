// vehicle.h - the simulated vehicle: its ECUs, what each one knows, and the operator's state
//
// A vehicle is described at the level of meaning (PID values, DTCs, monitors,
// VIN, counters); the service engine (services.cc) encodes the answers in the
// form of the vehicle's protocol. The record keeps two things apart: what the
// vehicle file said (gSimVehicleAsLoaded) and the vehicle as it is now
// (gSimVehicle), which the operator's actions and service $04 change. Growing
// the vehicle's life over drive cycles means adding state here, not new paths.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using SimBytes = std::vector<uint8_t>;

// How the bytes of a protocol family travel.
enum SimFamily : uint8_t {
    SIM_FAMILY_J1850 = 0,  // J1850 VPW and PWM: 3 header bytes, CRC
    SIM_FAMILY_KLINE = 1,  // ISO 9141-2 and ISO 14230-4: 3 header bytes, checksum, initialisation
    SIM_FAMILY_CAN = 2,    // ISO 15765-4: CAN identifier, segmentation
};

// The initialisation a K-line ECU waits for before it talks.
enum SimInit : uint8_t {
    SIM_INIT_NONE = 0,
    SIM_INIT_FIVE_BAUD = 1,
    SIM_INIT_FAST = 2,
};

// One OBD protocol class, as the tester's protocol list names it.
struct SimProtocolClass {
    const char *Name;     // "500K ISO15765 11 Bit" ...
    uint32_t ProtocolID;  // J2534 protocol id of the OBD channel
    uint32_t BaudRate;
    bool Ext29;  // CAN with 29-bit identifiers
    SimFamily Family;
    SimInit Init;
};

constexpr int SIM_PROTOCOL_CLASS_COUNT = 9;
// The nine classes in the tester's order (class number = index).
extern const SimProtocolClass kSimProtocolClasses[SIM_PROTOCOL_CLASS_COUNT];

// Index of the class with exactly this name, or -1.
int SimFindProtocolClass(const char *name);

constexpr int SIM_MAX_ECUS = 239;  // the most OBD ECUs a vehicle can have (ISO 15765 29-bit)
constexpr int SIM_MAX_DTCS = 64;

// A value that may differ with the engine state (PID data, freeze-frame data).
struct SimValue {
    bool Present;
    SimBytes Off;      // engine off (also with the ignition off)
    SimBytes Running;  // engine running
};

// Monitor bits, in the layout of PID $01 and $41: B bits 0-2 continuous
// monitors (misfire, fuel system, components), C/D bits 0-7 the others.
struct SimMonitors {
    bool Present;
    uint8_t SupportedB;   // bits 0-2
    uint8_t SupportedC;   // bits 0-7
    uint8_t IncompleteB;  // bits 0-2: not complete since codes were cleared
    uint8_t IncompleteC;
    uint8_t CycleCompleteC;  // completed in this drive cycle (PID $41)
};

// One service $06 test record, in the ISO 15765 form; the non-CAN form is
// derived from it (test id = MID, component id = TID, one limit).
struct SimMonitorTest {
    uint8_t Mid;
    uint8_t Tid;
    uint8_t Uasid;
    uint16_t Value;
    uint16_t Min;
    uint16_t Max;
};

// A raw override: for a matching request the ECU does something else than
// its data says. All fields are optional; Answer empty = the normal answer.
struct SimOverride {
    SimBytes Request;  // service byte and data bytes
    bool Prefix;       // match requests starting with Request
    int Times;         // matching requests left; -1 = every one
    bool Silent;       // no answer at all
    bool HasNrc;
    uint8_t Nrc;                   // answer 7F SID NRC
    std::vector<SimBytes> Answer;  // messages to send instead (service byte first)
    int Pending;                   // "response pending" answers before the answer
    uint32_t PendingIntervalUs;    // between those answers
    bool HasDelay;
    uint32_t DelayUs;  // response time of the (first) answer
    int Repeat;        // the whole answer this many times (1 = once)
};

constexpr int SIM_IGNITION_SPARK = 0;
constexpr int SIM_IGNITION_COMPRESSION = 1;

struct SimEcu {
    std::string Name;         // label for status texts
    uint32_t Id;              // 11-bit response CAN id (7E8...) or the address byte
    int ProtocolClass;        // index into kSimProtocolClasses
    uint8_t KeyBytes[2];      // five-baud or fast-init key bytes
    uint32_t DelayUs;         // response time as the tester measures it
    uint32_t SeparationUs;    // gap between consecutive CAN frames of one answer
    uint32_t ByteGapUs;       // gap between K-line bytes of one answer
    bool CanPadding;          // CAN frames padded to 8 bytes
    int Ignition;             // SIM_IGNITION_SPARK or _COMPRESSION
    bool RefuseClearRunning;  // service $04 answered 7F 04 22 with the engine running

    std::array<SimValue, 256> Pids;  // service $01; "auto" PIDs are derived
    std::array<bool, 256> PidAuto;   // derived: $01, $41 from monitors and DTCs, $1F from the clock
    SimMonitors Monitors;

    std::vector<uint16_t> StoredDtcs;     // service $03
    std::vector<uint16_t> PendingDtcs;    // service $07
    std::vector<uint16_t> PermanentDtcs;  // service $0A
    bool AnswersPermanent;                // service $0A is supported at all
    bool Mil;

    bool HasFreezeFrame;
    uint16_t FreezeFrameDtc;
    std::array<SimValue, 256> FreezeFrame;  // service $02 frame 0 data

    std::vector<SimMonitorTest> MonitorTests;            // service $06
    std::array<SimValue, 256> Tids;                      // service $08 data (5 bytes on K-line and J1850)
    std::array<SimValue, 256> Infs;                      // service $09 data, without the NODI byte
    std::array<uint8_t, 256> InfNodi;                    // service $09 number of data items (CAN)
    std::vector<std::pair<SimBytes, SimBytes>> O2Tests;  // service $05: (TID, sensor) -> data

    std::vector<SimOverride> Overrides;

    uint64_t ClearedAtRunUs;  // the vehicle's engine run time at the last code clear
};

struct SimVehicle {
    bool Loaded;
    std::string Name;
    std::string Source;  // file path or "(text)"
    int ProtocolClass;
    uint32_t BatteryOffMv;
    uint32_t BatteryRunningMv;
    bool IgnitionOn;
    bool EngineRunning;
    uint64_t EngineStartedUs;  // device time of the last engine start
    uint64_t EngineRunUs;      // engine run time before that start, since the vehicle was loaded
    // Device properties a vehicle file may set to exercise the tester (-1: the default).
    int FlowControlFiltersJ2534_1;
    int FlowControlFiltersJ2534_2;
    int KAndLLineInit;  // 0 or 1, -1 default
    std::vector<SimEcu> Ecus;
};

extern SimVehicle gSimVehicle;          // the vehicle now; written by the control API and service $04
extern SimVehicle gSimVehicleAsLoaded;  // as the vehicle file said; written by the vehicle-file reader

// A fresh ECU with the defaults of a vehicle file (no data, realistic timing).
SimEcu SimNewEcu(int protocolClass);

// The value for the engine state now (Off when the engine is not running).
const SimBytes &SimValueNow(const SimValue &v);

// Service $04: forget DTCs, freeze frame and readiness as a real ECU does.
void SimClearCodes(SimEcu &ecu);

// Starts or stops the engine, keeping its run time; starting turns the
// ignition on.
void SimSetEngine(SimVehicle &v, bool running);

// The engine's run time since the vehicle was loaded, and since it was last
// started (0 when it is not running), in microseconds.
uint64_t SimEngineRunUs(const SimVehicle &v);
uint64_t SimEngineOnUs(const SimVehicle &v);

// Battery voltage at the connector, millivolts (0 without a vehicle).
uint32_t SimBatteryMv();

// DTC text ("P0301") to its two bytes; false when not a DTC.
bool SimParseDtc(const char *text, uint16_t *dtc);
