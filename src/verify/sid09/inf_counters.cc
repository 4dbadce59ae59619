// inf_counters.cc - the service $09 checkers of the activity and operation counters, INF $16 to $29
#include "verify/sid09/inf_checkers.h"

// Filled as the checkers of the group are built; an INF without a row is
// requested and not checked.
const InfCheckerTable kInfCheckersCounters = {nullptr, 0};
