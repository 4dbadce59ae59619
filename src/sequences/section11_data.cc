// section11_data.cc - the per-ECU records of dynamic section 11 (allocated by the main flow)
#include "sequences/section11_data.h"

uint8_t *pTest11_Pid01 = nullptr;
uint8_t *pPreviousPid1 = nullptr;
uint8_t *pPid41 = nullptr;
IptRecord *pTest11_5_Ipt = nullptr;
IptRecord *pTest11_11_Ipt = nullptr;
ImDisplayRecord *pTest11CurrentDisplayData = nullptr;
int32_t **Test11IMStatus = nullptr;
int32_t gTest11IMStatusRow[IM_STATUS_COUNT];
