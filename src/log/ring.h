// ring.h - the log ring's writer, used by WriteLogLine in buffered mode
#pragma once

constexpr int LOG_RING_SIZE = 16384;  // bytes of text kept
constexpr int LOG_RING_SLOTS = 9;     // entries (one per request) remembered

// Adds `text` to the newest entry, wrapping at the end of the buffer.
void LogRingWrite(const char *text);
