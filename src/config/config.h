// config.h - kavel_config.ini: the DTCs and ECUs a test run is told to ignore
#pragma once

#include <cstdint>

#include <cstddef>

constexpr const char *CONFIG_FILE_NAME = "kavel_config.ini";  // read from the folder below

// The folder kavel_config.ini is read from: "" the current folder; the
// folder kavel was started in when --log-dir sent the logs elsewhere.
// Written by the command line.
constexpr size_t CONFIG_FOLDER_SIZE = 4096;
extern char gConfigFolder[CONFIG_FOLDER_SIZE];

// The DTC codes that the repair steps' DTC checks ignore, packed as the two DTC
// bytes of an OBD answer (letter in the top two bits: P $0000, C $4000, B $8000,
// U $C000). Null until the file's DTC section is first met; written by ReadConfigFile.
extern uint16_t *gpDTC_Ignore_List;
extern uint16_t gDtcIgnoreCount;  // entries in gpDTC_Ignore_List; written by ReadConfigFile

// The ECUs whose diagnostic identifiers the ISO 15765 channel does not set up:
// on 29-bit CAN the source address byte, on 11-bit CAN the response identifier
// ($7E8 ...). Null until the ECU section is first met; written by ReadConfigFile.
extern uint32_t *gpECU_Ignore_List;
extern uint16_t gEcuIgnoreCount;  // entries in gpECU_Ignore_List; written by ReadConfigFile

// Reads kavel_config.ini, echoes every line into the log (framed by the
// CONTENTS / END lines) and fills the two ignore lists. A missing file is not
// reported and leaves the lists as they are. Syntax problems are INFORMATION
// lines; only an allocation failure ends the program (exit code 2).
void ReadConfigFile();

// Frees both lists and sets their counts to 0 (program end; tests).
void ReleaseConfigLists();
