// inf_lifetime.cc - the service $09 checkers of the lifetime and accumulated INFs, $41 to $78
#include "verify/sid09/inf_checkers.h"

// Filled as the checkers of the group are built; an INF without a row is
// requested and not checked.
const InfCheckerTable kInfCheckersLifetime = {nullptr, 0};
