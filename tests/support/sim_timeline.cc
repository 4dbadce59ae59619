// sim_timeline.cc - the test's hook in front of the simulated device's PassThruWriteMsgs
#include "tests/support/sim_timeline.h"

#include <cstdlib>

#include "passthru/passthru_api.h"

namespace {

std::function<void(const PASSTHRU_MSG &)> gBeforeWrite;
PTWRITEMSGS gDeviceWrite = nullptr;

int32_t J2534_API HookedWrite(uint32_t channel, PASSTHRU_MSG *msgs, uint32_t *count, uint32_t timeout) {
    for (uint32_t i = 0; msgs && count && i < *count; i++) gBeforeWrite(msgs[i]);
    return gDeviceWrite(channel, msgs, count, timeout);
}

}  // namespace

SimTimeline::SimTimeline(std::function<void(const PASSTHRU_MSG &request)> beforeWrite) {
    if (gDeviceWrite) abort();  // one at a time
    gBeforeWrite = std::move(beforeWrite);
    gDeviceWrite = gPassThruApi.PassThruWriteMsgs;
    gPassThruApi.PassThruWriteMsgs = HookedWrite;
}

SimTimeline::~SimTimeline() {
    gPassThruApi.PassThruWriteMsgs = gDeviceWrite;
    gDeviceWrite = nullptr;
    gBeforeWrite = nullptr;
}
