// sim_timeline.h - a simulated vehicle that changes while kavel talks to it: the test's hook before every request
//
// The vehicle a test needs may change as the test goes on: the engine
// speeds up, the run time grows, a counter increments. A SimTimeline calls
// the test's function with each message kavel writes to the device, before
// the device sees it, so that the test can load the vehicle of that moment
// (LoadSimVehicleJson) by the request, the number of requests so far or the
// virtual clock.
#pragma once

#include <functional>

#include "passthru/j2534.h"

class SimTimeline {
  public:
    // Installed into gPassThruApi (which must be bound to the simulator) for
    // the object's lifetime; one at a time.
    explicit SimTimeline(std::function<void(const PASSTHRU_MSG &request)> beforeWrite);
    ~SimTimeline();
    SimTimeline(const SimTimeline &) = delete;
    SimTimeline &operator=(const SimTimeline &) = delete;
};
