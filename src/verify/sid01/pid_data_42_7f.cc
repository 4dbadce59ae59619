// pid_data_42_7f.cc - the handlers of service $01 PIDs $42 to $7F
#include "verify/sid01/pid_handlers.h"

// Filled as the handlers of the group are built; a PID without a row is
// requested and not judged.
const PidHandlerTable kPidHandlers42To7F = {nullptr, 0};
