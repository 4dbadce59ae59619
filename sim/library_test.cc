// library_test.cc - the two shared libraries, loaded and bound by name as kavel binds a vendor's
//
// They run on the real clock (the library has its own), so these tests are
// short; the time stamps are still computed, so their differences are exact.
// Windows has the 32-bit-long DLL only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "passthru/j2534.h"
#include "platform/dynlib.h"
#include "platform/environment.h"
#include "platform/clock.h"
#include "sim/control_file.h"
#include "sim/life.h"
#include "sim/sim_control.h"
#include "sim/sim_test_support.h"
#include "tests/support/system.h"

namespace {

// The entry points of a library whose `unsigned long` is ULong.
template <typename ULong>
struct Library {
    using Msg = PassThruMsgT<ULong>;
    int32_t(J2534_API *Open)(void *, ULong *);
    int32_t(J2534_API *Close)(ULong);
    int32_t(J2534_API *Connect)(ULong, ULong, ULong, ULong, ULong *);
    int32_t(J2534_API *ReadMsgs)(ULong, Msg *, ULong *, ULong);
    int32_t(J2534_API *WriteMsgs)(ULong, Msg *, ULong *, ULong);
    int32_t(J2534_API *StartMsgFilter)(ULong, ULong, Msg *, Msg *, Msg *, ULong *);
    int32_t(J2534_API *ReadVersion)(ULong, char *, char *, char *);
    int32_t(J2534_API *GetLastError)(char *);
    int32_t(J2534_API *Ioctl)(ULong, ULong, void *, void *);
    DynLib *Handle = nullptr;

    template <typename F>
    void Bind(F *&f, const char *name) {
        void *symbol = DynLibSymbol(Handle, name);
        ASSERT_NE(symbol, nullptr) << name;
        memcpy(&f, &symbol, sizeof f);
    }
    void Load(const char *path) {
        Handle = DynLibOpen(path);
        ASSERT_NE(Handle, nullptr) << DynLibError();
        for (const char *name : kSimEntryNames) ASSERT_NE(DynLibSymbol(Handle, name), nullptr) << name;
        Bind(Open, "PassThruOpen");
        Bind(Close, "PassThruClose");
        Bind(Connect, "PassThruConnect");
        Bind(ReadMsgs, "PassThruReadMsgs");
        Bind(WriteMsgs, "PassThruWriteMsgs");
        Bind(StartMsgFilter, "PassThruStartMsgFilter");
        Bind(ReadVersion, "PassThruReadVersion");
        Bind(GetLastError, "PassThruGetLastError");
        Bind(Ioctl, "PassThruIoctl");
    }
    ~Library() {
        if (Handle) DynLibClose(Handle);
    }

    static Msg Message(uint32_t protocol, uint32_t flags, const char *hex) {
        PASSTHRU_MSG m = SimMsg(protocol, flags, hex);
        Msg out{};
        out.ProtocolID = m.ProtocolID;
        out.TxFlags = m.TxFlags;
        out.DataSize = m.DataSize;
        out.ExtraDataIndex = m.ExtraDataIndex;
        memcpy(out.Data, m.Data, m.DataSize);
        return out;
    }
};

// The control and status files go to a folder of the test's own.
class SimLibraryTest : public ::testing::Test {
  protected:
    std::string dir;
    void SetUp() override {
        dir = MakeTempFolder("kavel-sim-lib");
        ASSERT_FALSE(dir.empty());
        PlatformSetEnv("KAVEL_SIM_CONTROL", (dir + "/control").c_str());
        PlatformSetEnv("KAVEL_SIM_VEHICLE", nullptr);
    }
    void TearDown() override {
        PlatformSetEnv("KAVEL_SIM_CONTROL", nullptr);
        std::filesystem::remove_all(dir);
    }

    // Opens the device, asks service $01 PID $00 on the default vehicle (the
    // compliant car) and checks what comes back.
    template <typename ULong>
    void Exercise(Library<ULong> &lib) {
        using Msg = typename Library<ULong>::Msg;
        ULong device = 0, channel = 0, filter = 0;
        ASSERT_EQ(lib.Open(nullptr, &device), STATUS_NOERROR);
        char fw[80], dll[80], api[80];
        ASSERT_EQ(lib.ReadVersion(device, fw, dll, api), STATUS_NOERROR);
        EXPECT_STREQ(fw, "kavel-sim 1.0 SIMULATED VEHICLE");
        // The voltage lands in the library's own long, all of it.
        ULong mv = ~ULong{0};
        ASSERT_EQ(lib.Ioctl(device, READ_VBATT, nullptr, &mv), STATUS_NOERROR);
        EXPECT_EQ(mv, ULong{12600});
        ASSERT_EQ(lib.Connect(device, ISO15765, 0, 500000, &channel), STATUS_NOERROR);
        SConfigT<ULong> params[2] = {{LOOPBACK, 1}, {DATA_RATE, 0}};
        SConfigListT<ULong> list{1, params};
        ASSERT_EQ(lib.Ioctl(channel, SET_CONFIG, &list, nullptr), STATUS_NOERROR);
        list.NumOfParams = 2;
        params[0].Value = 0;
        ASSERT_EQ(lib.Ioctl(channel, GET_CONFIG, &list, nullptr), STATUS_NOERROR);
        EXPECT_EQ(params[0].Value, ULong{1});
        EXPECT_EQ(params[1].Value, ULong{500000});
        Msg mask = Library<ULong>::Message(ISO15765, ISO15765_FRAME_PAD, "FF FF FF FF");
        Msg pattern = Library<ULong>::Message(ISO15765, ISO15765_FRAME_PAD, "00 00 07 E8");
        Msg flow = Library<ULong>::Message(ISO15765, ISO15765_FRAME_PAD, "00 00 07 E0");
        ASSERT_EQ(lib.StartMsgFilter(channel, FLOW_CONTROL_FILTER, &mask, &pattern, &flow, &filter), STATUS_NOERROR);
        Msg request = Library<ULong>::Message(ISO15765, ISO15765_FRAME_PAD, "00 00 07 DF 01 00");
        ULong n = 1;
        ASSERT_EQ(lib.WriteMsgs(channel, &request, &n, 500), STATUS_NOERROR);
        Msg got[4] = {};
        n = 3;
        ASSERT_EQ(lib.ReadMsgs(channel, got, &n, 1000), STATUS_NOERROR);
        ASSERT_EQ(n, ULong{3});
        EXPECT_EQ(got[0].RxStatus, ULong{TX_MSG_TYPE | TX_INDICATION});
        EXPECT_EQ(got[1].RxStatus, ULong{TX_MSG_TYPE});
        EXPECT_EQ(SimHex(got[2].Data, got[2].DataSize), "00 00 07 E8 41 00 BE 3F B8 13");
        EXPECT_EQ(got[2].Timestamp - got[1].Timestamp, ULong{12000});
        // Nothing else arrives (only the ECM has a filter).
        n = 1;
        EXPECT_EQ(lib.ReadMsgs(channel, got, &n, 30), ERR_BUFFER_EMPTY);
        EXPECT_EQ(n, ULong{0});
        char error[80];
        ASSERT_EQ(lib.GetLastError(error), STATUS_NOERROR);
        EXPECT_STREQ(error, "PassThruReadMsgs: no message");
        EXPECT_EQ(lib.Close(device), STATUS_NOERROR);
    }
};

}  // namespace

// Plain names only: a __stdcall function's decorated name (PassThruOpen@8)
// is what a DLL exports unless told otherwise.
TEST_F(SimLibraryTest, ExportsOnlyTheFourteenEntryPoints) {
    const char *const kLibraries[] = {
        KAVEL_SIM_LIBRARY,
#ifdef KAVEL_SIM64_LIBRARY
        KAVEL_SIM64_LIBRARY,
#endif
    };
    for (const char *path : kLibraries) {
        SCOPED_TRACE(path);
        DynLib *h = DynLibOpen(path);
        ASSERT_NE(h, nullptr) << DynLibError();
        for (const char *name : kSimEntryNames) EXPECT_NE(DynLibSymbol(h, name), nullptr) << name;
        for (const char *name : {"SimPassThruOpen", "PlatformNowUs", "SimReset", "_Z15SimPassThruOpenPvPj",
                                 "PassThruOpen@8", "_PassThruOpen@8"})
            EXPECT_EQ(DynLibSymbol(h, name), nullptr) << name;
        DynLibClose(h);
    }
}

TEST_F(SimLibraryTest, ThirtyTwoBitLibraryAnswers) {
    Library<uint32_t> lib;
    ASSERT_NO_FATAL_FAILURE(lib.Load(KAVEL_SIM_LIBRARY));
    Exercise(lib);
}

#ifdef KAVEL_SIM64_LIBRARY
TEST_F(SimLibraryTest, SixtyFourBitLibraryAnswersInItsOwnRecords) {
    static_assert(sizeof(unsigned long) == 8, "an LP64 system");
    Library<unsigned long> lib;
    ASSERT_NO_FATAL_FAILURE(lib.Load(KAVEL_SIM64_LIBRARY));
    Exercise(lib);
}
#endif

// Without a readable vehicle the library does not open, and says why.
TEST_F(SimLibraryTest, UnreadableVehicleFileRefusesToOpen) {
    PlatformSetEnv("KAVEL_SIM_VEHICLE", (dir + "/none.json").c_str());
    Library<uint32_t> lib;
    ASSERT_NO_FATAL_FAILURE(lib.Load(KAVEL_SIM_LIBRARY));
    uint32_t device;
    EXPECT_EQ(lib.Open(nullptr, &device), ERR_FAILED);
    char error[80];
    lib.GetLastError(error);
    EXPECT_EQ(std::string(error), dir + "/none.json: cannot be read");
    PlatformSetEnv("KAVEL_SIM_VEHICLE", nullptr);
}

// A drive at time scale 30 through the library, on the real clock: the
// vehicle's clocks run 30 times as fast, the bus does not. At every answer
// the run time, the speed, the distance and the counters agree with the
// drive and with each other, and the run time with the time that passed.
TEST_F(SimLibraryTest, ADriveAtTimeScale30) {
    Library<uint32_t> lib;
    ASSERT_NO_FATAL_FAILURE(lib.Load(KAVEL_SIM_LIBRARY));
    using Msg = Library<uint32_t>::Msg;
    uint32_t device = 0, channel = 0, filter = 0;
    ASSERT_EQ(lib.Open(nullptr, &device), STATUS_NOERROR);  // the library's first look at the control file
    ASSERT_EQ(lib.Connect(device, ISO15765, 0, 500000, &channel), STATUS_NOERROR);
    SConfigT<uint32_t> loopback = {LOOPBACK, 1};
    SConfigListT<uint32_t> list{1, &loopback};
    ASSERT_EQ(lib.Ioctl(channel, SET_CONFIG, &list, nullptr), STATUS_NOERROR);
    Msg mask = Library<uint32_t>::Message(ISO15765, ISO15765_FRAME_PAD, "FF FF FF FF");
    Msg pattern = Library<uint32_t>::Message(ISO15765, ISO15765_FRAME_PAD, "00 00 07 E8");
    Msg flow = Library<uint32_t>::Message(ISO15765, ISO15765_FRAME_PAD, "00 00 07 E0");
    ASSERT_EQ(lib.StartMsgFilter(channel, FLOW_CONTROL_FILTER, &mask, &pattern, &flow, &filter), STATUS_NOERROR);
    // The ECM's answer to a request, its bytes after the CAN id, and when its
    // first frame came after the request went out (device time: not scaled).
    auto ask = [&](const char *hex, std::string *bytes, uint32_t *afterUs) {
        Msg request = Library<uint32_t>::Message(ISO15765, ISO15765_FRAME_PAD, hex);
        uint32_t n = 1;
        ASSERT_EQ(lib.WriteMsgs(channel, &request, &n, 500), STATUS_NOERROR);
        uint32_t sent = 0, first = 0;
        for (;;) {
            Msg got{};
            n = 1;
            ASSERT_EQ(lib.ReadMsgs(channel, &got, &n, 1000), STATUS_NOERROR);
            if (got.RxStatus == TX_MSG_TYPE) sent = got.Timestamp;  // the loopback copy
            if (got.RxStatus & TX_MSG_TYPE) continue;
            if (first == 0) first = got.Timestamp;  // the first-frame indication or the answer
            if (got.DataSize <= 4) continue;
            *bytes = SimHex(got.Data + 4, got.DataSize - 4);
            *afterUs = first - sent;
            return;
        }
    };

    // The operator starts the engine and drives, the vehicle's clocks fast.
    const SimDrive *carb = SimFindDrive(gSimVehicle, "carb");
    ASSERT_NE(carb, nullptr);
    SimControlSettings s;
    const uint64_t start = PlatformNowUs();
    s.Actions = {{1, start, "time-scale 30"}, {2, start, "engine start"}, {3, start, "drive carb"}};
    std::string error;
    ASSERT_TRUE(SimWriteControlFile(dir + "/control", s, &error)) << error;

    unsigned runTime = 0, previousRunTime = 0, obdcond = 0, igncntr = 0;
    uint64_t previousBeforeUs = start, previousAfterUs = start;
    bool counted = false;
    while (runTime < 720 && PlatformNowUs() - start < 120000000) {
        const uint64_t before = PlatformNowUs();
        std::string pids, ipt;
        uint32_t delayUs = 0;
        ASSERT_NO_FATAL_FAILURE(ask("00 00 07 DF 01 1F 0D 31", &pids, &delayUs));
        const uint64_t after = PlatformNowUs();
        EXPECT_EQ(delayUs, 12000u) << "the bus keeps the device's time";
        unsigned r1, r2, kmh, d1, d2;
        ASSERT_EQ(sscanf(pids.c_str(), "41 1F %x %x 0D %x 31 %x %x", &r1, &r2, &kmh, &d1, &d2), 5) << pids;
        runTime = r1 << 8 | r2;
        SCOPED_TRACE("run time " + std::to_string(runTime));
        EXPECT_TRUE(!counted || runTime >= 600) << "OBDCOND counted before 600 s";
        // The run time grew by 30 times the time that passed between the two
        // answers (each somewhere in its request), give or take a whole second.
        EXPECT_LE(runTime, previousRunTime + 30 * (after - previousBeforeUs) / 1000000 + 1);
        EXPECT_GE(runTime + 1, previousRunTime + 30 * (before - previousAfterUs) / 1000000);
        previousRunTime = runTime;
        previousBeforeUs = before;
        previousAfterUs = after;
        // Speed and distance are the drive's at that run time.
        uint64_t ninthsOfMm = 0, position = 0, kmhThen = 0;
        for (const SimDriveSegment &part : carb->Segments)
            for (uint32_t k = 0; k < part.Seconds; k++, position++) {
                if (position == runTime) kmhThen = part.Kmh;
                if (position < runTime) ninthsOfMm += part.Kmh * 2500u;
            }
        EXPECT_EQ(kmh, kmhThen);
        EXPECT_EQ(d1 << 8 | d2, 3500u + ninthsOfMm / 9000000);
        // OBDCOND counts once, when the run time passes 600 s; IGNCNTR counted the start.
        ASSERT_NO_FATAL_FAILURE(ask("00 00 07 DF 09 08", &ipt, &delayUs));
        unsigned o1, o2, i1, i2;
        ASSERT_EQ(sscanf(ipt.c_str(), "49 08 1C %x %x %x %x", &o1, &o2, &i1, &i2), 4) << ipt;
        obdcond = o1 << 8 | o2;
        igncntr = i1 << 8 | i2;
        EXPECT_EQ(igncntr, 351u);
        EXPECT_TRUE(obdcond == (runTime >= 600 ? 121u : obdcond)) << obdcond;  // counted by now
        EXPECT_TRUE(obdcond == 120u || obdcond == 121u) << obdcond;
        counted = obdcond == 121;
        PlatformSleepMs(100);
    }
    EXPECT_GE(runTime, 720u) << "the drive did not finish in time";
    EXPECT_TRUE(counted);
    EXPECT_EQ(lib.Close(device), STATUS_NOERROR);
}
