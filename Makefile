# Front door: every target installs what is missing, configures and builds before it acts.
JOBS      ?= $(shell nproc)
BUILD     ?= build
PREFIX    ?= /usr/local
CMAKE_OPT ?=

.PHONY: all deps build run test test-asan test-tsan bench fuzz install clean

all: build

deps:
	@scripts/install-deps.sh

# $(1): build dir, $(2): sanitizer list ("" for none), $(3): build type, $(4): more options
define configure
	@cmake -S . -B $(1) -DCMAKE_BUILD_TYPE=$(3) -DORVANE_SANITIZE="$(2)" $(4) $(CMAKE_OPT) >/dev/null
	@cmake --build $(1) -j $(JOBS)
endef

build: deps
	$(call configure,$(BUILD),,RelWithDebInfo)

run: build
	@scripts/run-demo.sh $(BUILD)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

test-asan: deps
	$(call configure,$(BUILD)/asan,address;undefined,Debug,-DORVANE_BUILD_BENCH=OFF)
	@cd $(BUILD)/asan && ctest --output-on-failure -j $(JOBS) --timeout 900

test-tsan: deps
	$(call configure,$(BUILD)/tsan,thread,Debug,-DORVANE_BUILD_BENCH=OFF)
	@cd $(BUILD)/tsan && ctest --output-on-failure -j $(JOBS) --timeout 900 -L concurrency

bench: deps
	$(call configure,$(BUILD)/release,,Release,-DORVANE_BUILD_TESTS=OFF)
	@$(BUILD)/release/bin/orvane-bench

fuzz: deps
	@scripts/run-fuzzers.sh $(BUILD)/fuzz $${FUZZ_SECONDS:-60}

install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD)
