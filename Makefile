# The two commands of the README: `make run` and `make test`.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test build deps install-device clean fuzz demo

deps:
	@sh tools/deps.sh

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# Installs the simulated vehicle as a pass-thru device, the way Linux
# pass-thru drivers install themselves: one JSON file in ~/.passthru/.
install-device: build
	$(BUILD)/sim/kavel-sim install

# Starts kavel in run/, where it writes its logs, after saying which
# vehicle the simulated device presents.
run: install-device
	@mkdir -p run
	@$(BUILD)/sim/kavel-sim vehicle
	cd run && $(abspath $(BUILD))/kavel

# The whole test of the simulated vehicle without a person at the keyboard:
# kavel answers every prompt from tools/demo/operator.json and runs the
# operator's actions as kavel-sim commands; the logs, results, JUnit XML and
# HTML pages go to demo/logs. Only this terminal is used.
demo: build
	sh tools/demo.sh $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Builds the fuzz targets with clang and runs each for FUZZ_SECONDS.
FUZZ_SECONDS ?= 60
fuzz:
	sh tools/fuzz.sh $(FUZZ_SECONDS)

# Removes the build. The logs kavel wrote in run/ are the user's: they stay.
clean:
	rm -rf $(BUILD) demo
