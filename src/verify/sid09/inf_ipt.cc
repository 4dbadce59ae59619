// inf_ipt.cc - the service $09 checkers of the in-use performance tracking: INF $08, $0B and $12
#include "verify/sid09/inf_checkers.h"

// Filled as the checkers of the group are built; an INF without a row is
// requested and not checked.
const InfCheckerTable kInfCheckersIpt = {nullptr, 0};
