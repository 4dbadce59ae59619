// sim_timeline.cc - the test's hook in front of the simulated device's PassThruWriteMsgs
#include "tests/support/sim_timeline.h"

#include <cstdlib>

#include "passthru/passthru_api.h"
#include "sim/sim_api.h"

namespace {

std::function<void(const PASSTHRU_MSG &)> gBeforeWrite;  // the living timeline's hook
bool gBound = false;  // the timeline pointed gPassThruApi at the hook

}  // namespace

int32_t J2534_API SimTimelineWriteMsgs(uint32_t channel, PASSTHRU_MSG *msgs, uint32_t *count, uint32_t timeout) {
    for (uint32_t i = 0; gBeforeWrite && msgs && count && i < *count; i++) gBeforeWrite(msgs[i]);
    return SimPassThruWriteMsgs(channel, msgs, count, timeout);
}

SimTimeline::SimTimeline(std::function<void(const PASSTHRU_MSG &request)> beforeWrite) {
    if (gBeforeWrite) abort();  // one at a time
    gBeforeWrite = std::move(beforeWrite);
    gBound = gPassThruApi.PassThruWriteMsgs == SimPassThruWriteMsgs;
    if (gBound) gPassThruApi.PassThruWriteMsgs = SimTimelineWriteMsgs;
}

SimTimeline::~SimTimeline() {
    if (gBound) gPassThruApi.PassThruWriteMsgs = SimPassThruWriteMsgs;
    gBound = false;
    gBeforeWrite = nullptr;
}
