// sim_timeline.h - a simulated vehicle that changes while kavel talks to it: the test's hook before every request
//
// The vehicle a test needs may change as the test goes on: the engine
// speeds up, the run time grows, a counter increments. A SimTimeline calls
// the test's function with each message kavel writes to the simulated
// device, before the device sees it, so that the test can load the vehicle
// of that moment (LoadSimVehicleJson) by the request, the test step or the
// number of requests so far.
#pragma once

#include <functional>

#include "passthru/j2534.h"

class SimTimeline {
  public:
    // For the object's lifetime (one at a time). A gPassThruApi bound to the
    // simulator's PassThruWriteMsgs is pointed at SimTimelineWriteMsgs, which
    // a program that binds the simulator by name (SimLibrary) gets anyway.
    explicit SimTimeline(std::function<void(const PASSTHRU_MSG &request)> beforeWrite);
    ~SimTimeline();
    SimTimeline(const SimTimeline &) = delete;
    SimTimeline &operator=(const SimTimeline &) = delete;
};

// The simulator's PassThruWriteMsgs behind the living timeline's hook (none:
// the plain entry point).
int32_t J2534_API SimTimelineWriteMsgs(uint32_t ChannelID, PASSTHRU_MSG *pMsg, uint32_t *pNumMsgs, uint32_t Timeout);
