// vehicle.h - the simulated vehicle: its ECUs, what each one knows, and the operator's state
//
// A vehicle is described at the level of meaning (PID values, DTCs, monitors,
// VIN, counters); the service engine (services.cc) encodes the answers in the
// form of the vehicle's protocol. The record keeps two things apart: what the
// vehicle file said (gSimVehicleAsLoaded) and the vehicle as it is now
// (gSimVehicle), which the operator's actions, the vehicle's life (life.h:
// drives, cycles, faults that mature and heal) and service $04 change. The
// life's state is here too, so that a reset or a new vehicle starts it afresh.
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

// A monitor by its bit in PID $01 and $41: the continuous monitors of data
// B bits 0-2 as slots 0-2, the monitors of data C bits 0-7 as slots 8-15.
constexpr int SIM_MONITOR_SLOTS = 16;
constexpr int SimMonitorSlot(bool inB, int bit) { return inB ? bit : 8 + bit; }

// When a monitor runs (comes to a decision) in a driving cycle: once the
// engine has run RunS seconds in the cycle, the vehicle has been at 40 km/h
// or more for SpeedS seconds in all and has idled IdleS seconds without a break.
struct SimMonitorRun {
    bool Never;  // this vehicle's monitor never runs
    uint32_t RunS;
    uint32_t SpeedS;
    uint32_t IdleS;
};

// How a fault's permanent DTC goes away.
enum SimPermanentErase : uint8_t {
    SIM_ERASE_NORMAL = 0,  // with the MIL; after a code clear, at the end of a driving cycle in which
                           // its monitor passed and the general denominator's conditions were met
    SIM_ERASE_EARLY = 1,   // as soon as its monitor passes (too early)
    SIM_ERASE_NEVER = 2,
};

// A fault the vehicle file describes: the operator induces it (a sensor
// unplugged), the ECU's monitor finds it, and its codes mature and heal over
// the driving cycles (life.h).
struct SimFault {
    // As the vehicle file describes it.
    std::string Name;     // the one word the operator uses ("ect-open")
    std::string What;     // what it is, for the status
    int Ecu;              // index of the ECU whose monitor finds it
    uint16_t Dtc;
    int Monitor;          // the monitor slot that finds it
    int Trips;            // driving cycles with the fault until it is confirmed: 1 (a "type A" fault) to 3
    uint32_t DetectS;     // seconds of running with the fault before the running monitor finds it
    bool FrameAtPending;  // the freeze frame is taken when the code becomes pending (else when confirmed)
    int MilOffCycles;     // good driving cycles until the MIL goes off
    int LingerCycles;     // good driving cycles the pending code outlives the first one
    SimPermanentErase Erase;
    // Where it stands.
    bool Induced;
    uint32_t PresentS;  // seconds of running with the fault in this driving cycle
    bool Failed;        // found in this driving cycle
    bool Passed;        // its monitor ran and did not find it in this driving cycle
    int FailedCycles;   // driving cycles in a row in which it was found
    int GoodCycles;     // good driving cycles in a row since it was confirmed
    int LingerLeft;     // good driving cycles the pending code still outlives
    bool Pending;
    bool Confirmed;  // stored (service $03)
    bool Mil;
    bool Permanent;
    bool ClearedSinceMil;   // a code clear took the MIL while the permanent code stayed
    int WarmUpsWithoutMil;  // warm-up cycles since the MIL went off (40 erase the stored code)
};

// One part of a drive: Seconds at Kmh (0: idling), the engine at Rpm (0: what
// the vehicle's engine turns at that speed).
struct SimDriveSegment {
    uint32_t Seconds;
    uint8_t Kmh;
    uint16_t Rpm;
};
struct SimDrive {
    std::string Name;  // one word ("carb")
    std::vector<SimDriveSegment> Segments;
};

// When OBDCOND, the general denominator, counts (once per driving cycle).
enum SimObdcondRule : uint8_t {
    SIM_OBDCOND_NORMAL = 0,  // when 30 s of idle without a break, 300 s at 40 km/h or more and 600 s
                             // of running are all met
    SIM_OBDCOND_EARLY = 1,   // already at 240 s at speed and 480 s of running
    SIM_OBDCOND_LATE = 2,    // 60 s after the normal moment
    SIM_OBDCOND_NEVER = 3,
};

// An engine that stops by itself while the vehicle stands (stop/start and
// hybrid vehicles): the propulsion system stays active ("running"), RPM 0.
struct SimStopStart {
    bool On;
    uint32_t AfterS;       // seconds of standing before the engine stops
    bool RunTimeRestarts;  // PID $1F starts from 0 at every automatic restart (else it counts on)
};

// Where the vehicle's life stands (life.h). Times are microseconds.
struct SimLife {
    // The vehicle's own clock: it runs TimeScale times as fast as the device's.
    uint32_t TimeScale;
    uint64_t DeviceUs;      // the device time up to which the life has been followed
    uint64_t VehicleUs;     // the vehicle's clock then
    uint64_t NextSecondUs;  // vehicle time at which the running engine's next second ends
    uint32_t RunS;          // seconds since the engine started (PID $1F)
    bool Turning;           // the engine turns (false while a stop/start engine stands still)
    uint8_t Kmh;            // vehicle speed now
    uint16_t Rpm;           // engine speed now
    double CoolantC;
    double ColdC;  // the coolant of the cold engine (PID $05 off, as the file gives it) and of the warm one
    double WarmC;
    uint64_t StoppedUs;      // vehicle time at which the engine stopped; it cools from then
    double CoolantAtStopC;
    // The drive being followed; empty: the vehicle stands.
    std::string DriveName;
    std::vector<SimDriveSegment> Drive;
    size_t Segment;     // the part of the drive now
    uint32_t SegmentS;  // seconds done of it
    // The driving cycle: from the first engine start of an ignition cycle to key off.
    bool InCycle;
    uint32_t CycleRunS;       // seconds the engine ran
    uint32_t CycleSpeedS;     // seconds at 40 km/h or more
    uint32_t IdleNowS;        // seconds of idle without a break, now
    uint32_t CycleIdleS;      // the longest such idle
    uint32_t FueledS;         // seconds the engine turned (FEOCNTR counts at 10)
    double CoolantAtStartC;   // at the cycle's first engine start
    bool WarmUp;              // the cycle is a warm-up cycle
    bool DenominatorMet;      // the general denominator's conditions were met
    bool ObdcondArmed;        // OBDCOND's rule was met; it counts at ObdcondDueS
    uint32_t ObdcondDueS;     // the cycle's run time at which OBDCOND counts
    bool ObdcondCounted;
    // Counts since the vehicle was taken into use, for the status.
    uint32_t IgnitionCycles;
    uint32_t DrivingCycles;
    uint32_t WarmUpCycles;
    uint32_t ObdcondCycles;
    uint64_t Distance;  // driven, in SIM_DISTANCE_PER_M
};

constexpr int SIM_LIFE_COUNTER_ROWS = 40;  // the most rows of the life's counter table
// The life counts distance and fuel in whole units that a second at a whole
// km/h fills exactly: a ninth of a millimetre and a ninth of a microlitre.
constexpr uint64_t SIM_DISTANCE_PER_M = 9000;
constexpr uint64_t SIM_FUEL_PER_ML = 9000;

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

    // The life (life.h).
    bool MilByFile;          // the MIL the vehicle file lit for its own DTCs, until a code clear
    // PIDs $0C, $0D and $04 running as the file gives them: the warm vehicle
    // standing at idle, which the life shows as they are and drives from.
    std::array<SimBytes, 3> StandingBytes;
    uint16_t MonitorsRan;    // monitor slots (bits) that ran in this driving cycle
    uint16_t MonitorsCounted;  // ... whose in-use performance numerators counted in this cycle
    bool EvapRan;            // the evaporative monitor ran since the codes were cleared (INF $14 counts)
    uint64_t EvapDistance;   // the distance since, in SIM_DISTANCE_PER_M
    std::array<uint64_t, SIM_LIFE_COUNTER_ROWS> CountRest;  // by counter row: what is not yet a whole unit
};

struct SimVehicle {
    bool Loaded;
    std::string Name;
    std::string Source;  // file path or "(text)"
    int ProtocolClass;
    uint32_t BatteryOffMv;
    uint32_t BatteryRunningMv;
    bool IgnitionOn;
    bool EngineRunning;  // the propulsion system is active (a stop/start engine may stand still)
    // Device properties a vehicle file may set to exercise the tester (-1: the default).
    int FlowControlFiltersJ2534_1;
    int FlowControlFiltersJ2534_2;
    int KAndLLineInit;  // 0 or 1, -1 default
    std::vector<SimEcu> Ecus;
    // The life's rules, as the vehicle file gives them, and where it stands.
    std::vector<SimFault> Faults;
    std::vector<SimDrive> Drives;  // the vehicle's own drives (life.h has built-in ones)
    std::array<SimMonitorRun, SIM_MONITOR_SLOTS> MonitorRuns;
    SimObdcondRule Obdcond;
    SimStopStart StopStart;
    SimLife Life;
};

extern SimVehicle gSimVehicle;          // the vehicle now; written by the control API and service $04
extern SimVehicle gSimVehicleAsLoaded;  // as the vehicle file said; written by the vehicle-file reader

// A fresh ECU with the defaults of a vehicle file (no data, realistic timing).
SimEcu SimNewEcu(int protocolClass);

// The value for the engine state now (Off when the engine is not running).
const SimBytes &SimValueNow(const SimValue &v);

// Service $04: forget DTCs, freeze frame and readiness as a real ECU does.
void SimClearCodes(SimEcu &ecu);

// Battery voltage at the connector, millivolts (0 without a vehicle).
uint32_t SimBatteryMv();

// DTC text ("P0301") to its two bytes; false when not a DTC.
bool SimParseDtc(const char *text, uint16_t *dtc);
