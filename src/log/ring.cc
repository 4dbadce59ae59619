// ring.cc - the log ring: the long monitoring loops keep only their most recent requests
//
// While gLogBuffered is on, every log line goes into a 16384-byte circular
// buffer instead of the file. Each request starts a new entry; a monitor that
// finds a failure dumps the last entries (the traffic that led to it) into the
// log, and one that finds nothing simply goes on overwriting.
#include "log/ring.h"

#include <cstdio>
#include <cstring>

#include "log/log.h"

namespace {

struct LogRingSlot {
    int Start;   // buffer offset where the entry begins
    int Length;  // bytes written to it so far
};

char gRing[LOG_RING_SIZE];             // the text, circular
int gRingWritePos = 0;                 // where the next byte goes
int gRingCounter = 0;                  // entries started; stays within 9 to 17 once every slot was used
LogRingSlot gRingSlots[LOG_RING_SLOTS];

int NewestSlot() { return (gRingCounter + LOG_RING_SLOTS - 1) % LOG_RING_SLOTS; }

// Writes `length` bytes of the ring from `start` (wrapping) into the log file.
void WriteRingText(int start, int length) {
    if (!gLogFile || length <= 0) return;
    int first = length;
    if (start + first > LOG_RING_SIZE) first = LOG_RING_SIZE - start;
    AppendToLogFile(gRing + start, static_cast<size_t>(first));
    if (first < length) AppendToLogFile(gRing, static_cast<size_t>(length - first));
}

}  // namespace

void LogRingWrite(const char *text) {
    if (gRingCounter == 0) StartLogEntry();  // a line before the first request
    int len = static_cast<int>(strlen(text));
    if (len > LOG_RING_SIZE) {  // only the end of an oversized line can be kept
        text += len - LOG_RING_SIZE;
        len = LOG_RING_SIZE;
    }
    LogRingSlot &slot = gRingSlots[NewestSlot()];
    slot.Length = slot.Length + len > LOG_RING_SIZE ? LOG_RING_SIZE : slot.Length + len;
    int first = len;
    if (gRingWritePos + first > LOG_RING_SIZE) first = LOG_RING_SIZE - gRingWritePos;
    memcpy(gRing + gRingWritePos, text, static_cast<size_t>(first));
    memcpy(gRing, text + first, static_cast<size_t>(len - first));
    gRingWritePos = (gRingWritePos + len) % LOG_RING_SIZE;
}

void StartLogEntry() {
    LogRingSlot &slot = gRingSlots[gRingCounter % LOG_RING_SLOTS];
    slot.Start = gRingWritePos;
    slot.Length = 0;
    gRingCounter++;
    if (gRingCounter >= 2 * LOG_RING_SLOTS) gRingCounter = LOG_RING_SLOTS;  // 18 -> 9: same slot sequence
}

void WriteNewestLogEntry() {
    if (gRingCounter == 0 || !gLogFile) return;
    const LogRingSlot &slot = gRingSlots[NewestSlot()];
    WriteRingText(slot.Start, slot.Length);
}

void DumpLogRing() {
    if (!gLogFile) return;
    const char start[] = "\n******** Buffer dump start (Failure detected) ********\n";
    AppendToLogFile(start, sizeof start - 1);
    int used = gRingCounter < LOG_RING_SLOTS ? gRingCounter : LOG_RING_SLOTS;
    int maxEntries = used < LOG_RING_SLOTS - 1 ? used : LOG_RING_SLOTS - 1;
    // Go back from the newest entry while the entries still fit in the buffer.
    int take = 0, total = 0;
    while (take < maxEntries) {
        const LogRingSlot &s = gRingSlots[(gRingCounter - 1 - take + 2 * LOG_RING_SLOTS) % LOG_RING_SLOTS];
        if (total + s.Length > LOG_RING_SIZE) break;
        total += s.Length;
        take++;
    }
    for (int i = take - 1; i >= 0; i--) {
        const LogRingSlot &s = gRingSlots[(gRingCounter - 1 - i + 2 * LOG_RING_SLOTS) % LOG_RING_SLOTS];
        WriteRingText(s.Start, s.Length);
    }
    const char end[] = "******** Buffer dump end (Failure detected) ********\n\n";
    AppendToLogFile(end, sizeof end - 1);
    ResetLogRing();
}

void ResetLogRing() {
    gRingWritePos = 0;
    gRingCounter = 0;
    memset(gRingSlots, 0, sizeof gRingSlots);
}
