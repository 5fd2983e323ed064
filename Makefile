# Front door: every target installs what is missing, configures and builds before it acts.
JOBS      ?= $(shell nproc)
BUILD     ?= build
PREFIX    ?= /usr/local
CMAKE_OPT ?=

.PHONY: all deps build run test test-asan test-tsan bench fuzz lint windows-check format install uninstall deb clean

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

# Only what the demo needs, shown as one line of progress.
run: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_SANITIZE="" $(CMAKE_OPT) >/dev/null
	@scripts/build-quietly.sh $(BUILD) $(JOBS) orvane-demo-programs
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

# The checks of .clang-tidy on the product's code.
lint: build
	@scripts/lint.sh $(BUILD) $(JOBS)

# The component's sources against the Windows headers, 64- and 32-bit (mingw-w64, syntax only).
windows-check: deps
	@scripts/check-windows-build.sh 64 32

# Lays every C++ file out as .clang-format says.
format: deps
	@git ls-files '*.cpp' '*.h' '*.hpp' | xargs clang-format -i

# Builds only what it installs. The lists of the files it installs and the folders it makes
# are kept for make uninstall (the build's own install_manifest.txt is rewritten by every
# cmake --install, tests' too).
install: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_SANITIZE="" $(CMAKE_OPT) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target orvane-installables
	@cmake -DBUILD=$(BUILD) -DPREFIX=$(PREFIX) -P cmake/RecordedInstall.cmake

uninstall:
	@cmake -DMANIFEST=$(BUILD)/installed-files.txt -DFOLDERS=$(BUILD)/installed-folders.txt \
	  -P cmake/Uninstall.cmake

# The Debian packages, from a build of its own installed in /usr: $(BUILD)/deb/liborvane1_*.deb
# (the libraries), liborvane-dev_*.deb and orvane_*.deb (the tools and the store).
deb: deps
	@cmake -S . -B $(BUILD)/deb -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
	  -DORVANE_SYSTEM_FILES=ON -DORVANE_BUILD_TESTS=OFF -DORVANE_BUILD_BENCH=OFF $(CMAKE_OPT) >/dev/null
	@cmake --build $(BUILD)/deb -j $(JOBS) --target orvane-installables
	@rm -f $(BUILD)/deb/*.deb
	@cd $(BUILD)/deb && cpack -G DEB >/dev/null
	@ls $(BUILD)/deb/*.deb

clean:
	rm -rf $(BUILD)
