// The determination against the simulated vehicle on every protocol class.
#include <string>
#include <vector>

#include "log/log.h"
#include "obd/protocol.h"
#include "obd/request.h"
#include "obd/store.h"
#include "tests/support/engine_fixture.h"

namespace {

class DetermineTest : public SimTest {};

TEST_F(DetermineTest, Scratch) {
    LoadVehicleJson(R"({"protocol": "500K ISO15765 11 Bit", "ecus": [
        {"id": "7E8", "pids": {"0C": 750, "05": 90}}, {"id": "7E9", "pids": {"05": 91}}]})");
    EXPECT_EQ(DetermineProtocol(), PASS);
    for (auto &l : LogLines()) printf("%s\n", l.c_str());
}

}  // namespace
