# The two entry points of a fresh machine:
#   make run    set up, build, start the client in mock mode
#   make test   set up, build, run every test
SHELL := /bin/bash
BUILD ?= build
# Jobs: one a core, but no more than the memory available holds at about
# 1.5 GB a job, and at least one. Most units peak well under that and the
# largest of the others at 1.84 GB; the client's six of about 3 GB the build
# runs only a few at a time (TAVRIN_HEAVY_JOBS). MemAvailable is read once, at the start: other
# programs hold the rest. JOBS=n on the command line or in the environment
# sets it.
ifeq ($(origin JOBS),undefined)
JOBS := $(shell cores=$$(nproc); \
  fit=$$(awk '/^MemAvailable:/ { print int($$2 / (1.5 * 1024 * 1024)) }' /proc/meminfo 2>/dev/null); \
  if [ -n "$$fit" ] && [ "$$fit" -lt "$$cores" ]; then cores=$$fit; fi; \
  if [ "$$cores" -lt 1 ]; then cores=1; fi; echo $$cores)
endif
# Tests run two to a core: the program runs (the client started whole, on a
# display of its own) spend much of their time waiting out their settle
# windows, and a test phase held to one test per core leaves those cores
# idle. The program runs themselves hold one of PROGRAM_SLOTS "program"
# slots each (the resource file written below), two more than the cores: a
# run draws on the software rasteriser in bursts between its settles and
# waits, and on two cores three runs side by side took the test phase from
# 254 s to 210 s (the CPU busy 92 % of it instead of 77 %), and a fourth took
# the 49 heaviest runs from 511 s to 455 s. One more job than two to a core
# leaves room for the other tests beside four runs. Half as many again on
# many cores (23 on 15) crowded the machine's timing tests.
TEST_JOBS ?= $(shell expr $(JOBS) \* 2 + 1)
PROGRAM_SLOTS ?= $(shell expr $(JOBS) + 2)
CMAKE_FLAGS ?=

.PHONY: setup configure build run test bench clean

setup:
	@bash scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	TAVRIN_LIVE=0 $(BUILD)/src/tavrin-client/tavrin-client

# Prints how long the set-up, the build and the tests took, so every CI log
# shows the figures.
test:
	@t0=$$(date +%s); rm -f $(BUILD)/ctest-output.log; \
	bash scripts/setup.sh && cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null; rc=$$?; \
	t1=$$(date +%s); \
	if [ $$rc -eq 0 ]; then cmake --build $(BUILD) -j $(JOBS); rc=$$?; fi; \
	t2=$$(date +%s); \
	if [ $$rc -eq 0 ]; then (cd $(BUILD) && printf '{"version":{"major":1,"minor":0},"local":[{"program":[{"id":"0","slots":%s}]}]}\n' $(PROGRAM_SLOTS) > program-slots.json && set -o pipefail && xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j $(TEST_JOBS) --resource-spec-file program-slots.json | tee ctest-output.log); rc=$$?; fi; \
	t3=$$(date +%s); \
	if [ $$rc -ne 0 ] && [ -f $(BUILD)/ctest-output.log ]; then bash scripts/failed-tests.sh $(BUILD)/ctest-output.log; fi; \
	echo "time: set-up and configure $$((t1 - t0)) s, build $$((t2 - t1)) s, tests $$((t3 - t2)) s"; \
	[ -f $(BUILD)/ctest-output.log ] && grep -E "tests passed|tests failed out of" $(BUILD)/ctest-output.log | tail -n 1; \
	exit $$rc

bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target benches
	@for b in $(BUILD)/bench/*/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf $(BUILD)
