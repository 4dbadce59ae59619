// sections.cc - the test sections this version of kavel does not have yet
//
// A section that is not built must never look as if it ran: it logs one
// FAILURE that says so, and the run it belongs to fails.
#include "sequences/sections.h"

#include "log/log.h"

namespace {

int NotAvailable(int section) {
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
        "Test section %d is not available in this version of kavel\n", section);
    return FAIL;
}

}  // namespace

int TestSection11(int) { return NotAvailable(11); }
