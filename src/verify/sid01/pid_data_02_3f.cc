// pid_data_02_3f.cc - the handlers of service $01 PIDs $02 to $3F
#include "verify/sid01/pid_handlers.h"

// Filled as the handlers of the group are built; a PID without a row is
// requested and not judged.
const PidHandlerTable kPidHandlers02To3F = {nullptr, 0};
