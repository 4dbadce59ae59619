// pid_data_81_dc.cc - the handlers of service $01 PIDs $81 to $DC
#include "verify/sid01/pid_handlers.h"

// Filled as the handlers of the group are built; a PID without a row is
// requested and not judged.
const PidHandlerTable kPidHandlers81ToDC = {nullptr, 0};
