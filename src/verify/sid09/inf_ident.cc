// inf_ident.cc - the service $09 checkers of the ECU name and identification INFs
#include "verify/sid09/inf_checkers.h"

// Filled as the checkers of the group are built; an INF without a row is
// requested and not checked.
const InfCheckerTable kInfCheckersIdent = {nullptr, 0};
