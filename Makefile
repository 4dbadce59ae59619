# The two commands of the README: `make run` and `make test`.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
DEVICE_FILE = $(HOME)/.passthru/kavel-sim.json

.PHONY: run test build deps install-device clean

deps:
	@sh tools/deps.sh

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# Installs the pass-thru device kavel runs against, the way Linux pass-thru
# drivers install themselves: one JSON file in ~/.passthru/.
install-device: build
	@mkdir -p $(HOME)/.passthru
	@printf '{\n  "NAME": "kavel test pass-thru (no vehicle behind it)",\n  "FUNCTION_LIB": "%s",\n  "CAN": true, "ISO9141": true, "ISO14230": true, "ISO15765": true,\n  "J1850VPW": true, "J1850PWM": true\n}\n' \
	  "$(abspath $(BUILD))/tests/fake_passthru/libkavel-test-passthru-32.so" > $(DEVICE_FILE)
	@echo "Installed the pass-thru device $(DEVICE_FILE)"

# Starts kavel in run/, where it writes its logs.
run: install-device
	@mkdir -p run
	cd run && ../$(BUILD)/kavel

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) run
