// buffers.cc - allocation of the dynamic sections' buffers
#include "sequences/buffers.h"

#include <cstdlib>
#include <cstring>

#include "log/log.h"
#include "obd/store.h"
#include "platform/process.h"

uint8_t *pTest11_Pid01 = nullptr;
uint8_t *pPreviousPid1 = nullptr;
uint8_t *pPid41 = nullptr;
uint8_t *pTest11_5_Ipt = nullptr;
uint8_t *pTest11_11_Ipt = nullptr;
uint8_t *pTest11CurrentDisplayData = nullptr;
int32_t **Test11IMStatus = nullptr;
int32_t gTest11IMStatusRow[IM_STATUS_COUNT];

namespace {

constexpr int32_t IM_NOT_SUPPORTED = 2;
constexpr int32_t IM_ROW_START = 4;

// Logs the allocation failure of `what` (a complete message with one %d for
// the size) and ends the program as a failed run (exit code 2), whatever the
// operator answers.
[[noreturn]] void AllocationFailed(const char *what, size_t size, int index) __attribute__((format(printf, 1, 0)));
void AllocationFailed(const char *what, size_t size, int index) {
    Log(LOG_FAILURE_ALT, SCREEN_ON, LOGFILE_ON, PROMPT_YES_NO, what, static_cast<int>(size), index);
    PlatformExit(FAIL);
}

// A zeroed block of `size` bytes; the failure is logged with `what`.
void *Zeroed(size_t size, const char *what, int index = 0) __attribute__((format(printf, 2, 0)));
void *Zeroed(size_t size, const char *what, int index) {
    void *p = calloc(1, size);
    if (!p) AllocationFailed(what, size, index);
    return p;
}

template <typename T>
void Release(T *&p) {
    free(p);
    p = nullptr;
}

// Frees one ECU's in-use counter records and its FEOCNTR record.
void ReleaseCounterRecords(EcuSidData &d) {
    Release(d.pTest10_10_Ipt);
    Release(d.pIpt);
    Release(d.pFEOCNTR);
}

}  // namespace

void AllocateDynamicBuffers() {
    for (int i = 0; i < gEcuCount && i < gEcuSlots; i++) {
        EcuSidData &d = gstEcuSIDData[i];
        d.pTest10_10_Ipt = static_cast<IptRecord *>(
            Zeroed(IPT_RECORD_SIZE, "Unable to allocate memory (%d bytes) for gstEcuSIDData[%d].pTest10_10_Ipt.", i));
        d.pIpt = static_cast<IptRecord *>(
            Zeroed(IPT_RECORD_SIZE, "Unable to allocate memory (%d bytes) for gstEcuSIDData[%d].pIpt.", i));
        d.pFEOCNTR = static_cast<uint8_t *>(
            Zeroed(FEOCNTR_RECORD_SIZE, "Unable to allocate memory (%d bytes) for gstEcuSIDData[%d].pFEOCNTR.", i));
        d.pLatestFEOCNTR = static_cast<uint8_t *>(
            Zeroed(FEOCNTR_RECORD_SIZE, "Unable to allocate memory (%d bytes) for gstEcuSIDData[%d].pFEOCNTR.", i));
    }
}

void ReleaseDynamicBuffers() {
    const bool test9_19 = gTestSection == 9 && gTestSubsection == 19;
    for (int i = 0; i < gEcuSlots && gstEcuSIDData; i++) {
        EcuSidData &d = gstEcuSIDData[i];
        Release(d.pLatestFEOCNTR);
        if (test9_19) ReleaseCounterRecords(d);
    }
}

namespace {

// The per-slot byte buffers of section 11. Columns: the buffer; bytes per
// slot; the byte every slot starts with; the allocation-failure message.
struct Section11Buffer {
    uint8_t **Buffer;
    size_t RecordSize;
    uint8_t Fill;
    const char *Failure;
} const kSection11Buffers[] = {
    {&pTest11_Pid01, SID_PID01_RECORD_SIZE, 0x00, "Unable to allocate memory (%d bytes) for pTest11_Pid01."},
    {&pPreviousPid1, SID_PID01_RECORD_SIZE, 0x00, "Unable to allocate memory (%d bytes) for pPreviousPid1."},
    {&pPid41, SID_PID01_RECORD_SIZE, 0xFF, "Unable to allocate memory (%d bytes) for pPid41."},  // $FF: no answer yet
    {&pTest11_5_Ipt, IPT_RECORD_SIZE, 0x00, "Unable to allocate memory (%d bytes) for pTest11_5_Ipt."},
    {&pTest11_11_Ipt, IPT_RECORD_SIZE, 0x00, "Unable to allocate memory (%d bytes) for pTest11_11_Ipt."},
    {&pTest11CurrentDisplayData, IPT_RECORD_SIZE, 0x00,
     "Unable to allocate memory (%d bytes) for pTest11CurrentDisplayData."},
};

}  // namespace

void AllocateSection11Buffers() {
    const size_t slots = static_cast<size_t>(gEcuSlots);
    for (const Section11Buffer &b : kSection11Buffers) {
        *b.Buffer = static_cast<uint8_t *>(Zeroed(slots * b.RecordSize, b.Failure));
        if (b.Fill) memset(*b.Buffer, b.Fill, slots * b.RecordSize);
    }
    Test11IMStatus = static_cast<int32_t **>(
        Zeroed(slots * sizeof(int32_t *), "Unable to allocate memory (%d bytes) for Test11IMStatus."));
    for (int i = 0; i < gEcuCount && i < gEcuSlots; i++) {
        Test11IMStatus[i] = static_cast<int32_t *>(Zeroed(
            IM_STATUS_COUNT * sizeof(int32_t), "Unable to allocate memory (%d bytes) for Test11IMStatus[%d].", i));
        for (int m = 0; m < IM_STATUS_COUNT; m++) Test11IMStatus[i][m] = IM_NOT_SUPPORTED;
    }
    for (int32_t &s : gTest11IMStatusRow) s = IM_ROW_START;
}

void ReleaseSection11Buffers() {
    if (Test11IMStatus)
        for (int i = 0; i < gEcuSlots; i++) free(Test11IMStatus[i]);
    Release(Test11IMStatus);
    for (const Section11Buffer &b : kSection11Buffers) Release(*b.Buffer);
    for (int i = 0; i < gEcuSlots && gstEcuSIDData; i++) ReleaseCounterRecords(gstEcuSIDData[i]);
}
