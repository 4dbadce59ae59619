// buffers.cc - allocation of the dynamic sections' buffers
#include "sequences/buffers.h"

#include <cstdlib>
#include <cstring>

#include "log/log.h"
#include "obd/store.h"
#include "platform/process.h"

namespace {

constexpr int32_t IM_ROW_START = 4;

// Logs the allocation failure of `what` (a complete message with one %d for
// the size) and ends the program as a failed run (exit code 2), whatever the
// operator answers.
[[noreturn]] void AllocationFailed(const char *what, size_t size, int index) __attribute__((format(printf, 1, 0)));
// Messages with a single %d are fine too: printf formatting ignores the surplus index. The size is
// cast because %d reads an int. As the function never returns, Zeroed needs no path for a null
// block.
void AllocationFailed(const char *what, size_t size, int index) {
    Log(LOG_FAILURE_ALT, SCREEN_ON, LOGFILE_ON, PROMPT_YES_NO, what, static_cast<int>(size), index);
    PlatformExit(FAIL);
}

// A zeroed block of `size` bytes; the failure is logged with `what`.
void *Zeroed(size_t size, const char *what, int index = 0) __attribute__((format(printf, 2, 0)));
// Callers use the result without a null test, since a failure ends the program here. The size must
// be above 0: calloc may return null for 0 bytes, which would count as a failure.
void *Zeroed(size_t size, const char *what, int index) {
    // The zeros carry meaning: a counter record's Valid reads as false until the record is filled,
    // and the drive-cycle monitor tests it before it uses a baseline.
    void *p = calloc(1, size);
    if (!p) AllocationFailed(what, size, index);
    return p;
}

// Takes the pointer by reference so that the caller's own variable becomes null. A second release
// is then harmless, as free does nothing with null.
template <typename T>
void Release(T *&p) {
    free(p);
    p = nullptr;
}

// Frees one ECU's in-use counter records and its FEOCNTR record.
void ReleaseCounterRecords(EcuSidData &d) {
    // pLatestFEOCNTR is not among these, because ReleaseDynamicBuffers frees it at every test.
    Release(d.pTest10_10_Ipt);
    Release(d.pIpt);
    Release(d.pFEOCNTR);
}

}  // namespace

// Overwrites the four pointers of each ECU without freeing them, so earlier records must be
// released before another call.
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

// Reads the current section and subsection, so it must run while the test that used the buffers is
// still the current one.
void ReleaseDynamicBuffers() {
    const bool test9_19 = gTestSection == 9 && gTestSubsection == 19;
    // Goes through all slots, not only gEcuCount, so that records are still found if the count has
    // changed since allocation.
    for (int i = 0; i < gEcuSlots && gstEcuSIDData; i++) {
        EcuSidData &d = gstEcuSIDData[i];
        Release(d.pLatestFEOCNTR);
        if (test9_19) ReleaseCounterRecords(d);
    }
}

namespace {

// One per-slot buffer of section 11: `slots` records of `recordSize` bytes,
// each starting with the byte `fill`; the failure is logged with `failure`.
template <typename T>
void AllocateSlots(T *&buffer, size_t slots, size_t recordSize, uint8_t fill, const char *failure)
    __attribute__((format(printf, 5, 0)));
template <typename T>
void AllocateSlots(T *&buffer, size_t slots, size_t recordSize, uint8_t fill, const char *failure) {
    // Fill goes into every byte of the block, not just the first of each record. For 0 the memset
    // is skipped, as the block is already zeroed.
    void *p = Zeroed(slots * recordSize, failure);
    if (fill) memset(p, fill, slots * recordSize);
    buffer = static_cast<T *>(p);
}

}  // namespace

void AllocateSection11Buffers() {
    const size_t slots = static_cast<size_t>(gEcuSlots);
    AllocateSlots(pTest11_Pid01, slots, SID_PID01_RECORD_SIZE, 0x00,
                  "Unable to allocate memory (%d bytes) for pTest11_Pid01.");
    AllocateSlots(pPreviousPid1, slots, SID_PID01_RECORD_SIZE, 0x00,
                  "Unable to allocate memory (%d bytes) for pPreviousPid1.");
    AllocateSlots(pPid41, slots, SID_PID01_RECORD_SIZE, 0xFF,  // $FF: no answer yet
                  "Unable to allocate memory (%d bytes) for pPid41.");
    AllocateSlots(pTest11_5_Ipt, slots, sizeof(IptRecord), 0x00,
                  "Unable to allocate memory (%d bytes) for pTest11_5_Ipt.");
    AllocateSlots(pTest11_11_Ipt, slots, sizeof(IptRecord), 0x00,
                  "Unable to allocate memory (%d bytes) for pTest11_11_Ipt.");
    AllocateSlots(pTest11CurrentDisplayData, slots, sizeof(ImDisplayRecord), 0x00,
                  "Unable to allocate memory (%d bytes) for pTest11CurrentDisplayData.");
    // The table has a pointer for every slot, but only responding ECUs get a row. With 3 ECUs,
    // entries from 3 on stay null, so code must not index them.
    Test11IMStatus = static_cast<int32_t **>(
        Zeroed(slots * sizeof(int32_t *), "Unable to allocate memory (%d bytes) for Test11IMStatus."));
    for (int i = 0; i < gEcuCount && i < gEcuSlots; i++) {
        Test11IMStatus[i] = static_cast<int32_t *>(Zeroed(
            IM_STATUS_COUNT * sizeof(int32_t), "Unable to allocate memory (%d bytes) for Test11IMStatus[%d].", i));
        // Needed because the zeros from calloc are not the value for a monitor that is not
        // supported.
        for (int m = 0; m < IM_STATUS_COUNT; m++) Test11IMStatus[i][m] = IM_NOT_SUPPORTED;
    }
    for (int32_t &s : gTest11IMStatusRow) s = IM_ROW_START;
}

void ReleaseSection11Buffers() {
    // The rows go first, since the table holds the only pointers to them. Without the null test, a
    // call with no table would read through null.
    if (Test11IMStatus)
        for (int i = 0; i < gEcuSlots; i++) free(Test11IMStatus[i]);
    Release(Test11IMStatus);
    Release(pTest11_Pid01);
    Release(pPreviousPid1);
    Release(pPid41);
    Release(pTest11_5_Ipt);
    Release(pTest11_11_Ipt);
    Release(pTest11CurrentDisplayData);
    // Ends the life of the records that ReleaseDynamicBuffers leaves for section 11.
    for (int i = 0; i < gEcuSlots && gstEcuSIDData; i++) ReleaseCounterRecords(gstEcuSIDData[i]);
}
