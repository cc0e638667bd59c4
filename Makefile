# Front door: `make run`, `make view`, `make test`, `make bench`. Builds with
# CMake into build/, with Ninja when it is installed.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
WINDOWS_BUILD ?= build-windows
WERROR ?= OFF
PREFIX ?= /usr/local

NINJA := $(shell command -v ninja 2>/dev/null)
# A build folder keeps the generator it was first configured with.
generator = $(if $(wildcard $(1)/CMakeCache.txt),,$(if $(NINJA),-G Ninja))
configure = cmake -S . -B $(1) $(call generator,$(1)) -DCMAKE_BUILD_TYPE=Release -DTOWERS_WERROR=$(WERROR)
# What CMake found missing, said again where it is needed.
require = @if [ -f $(1)/$(2)-unavailable.txt ]; then cat $(1)/$(2)-unavailable.txt >&2; exit 1; fi

.PHONY: all build run view test bench install sanitize windows test-windows dist-windows clean

all: build

build:
	$(call configure,$(BUILD))
	cmake --build $(BUILD)

run: build
	./$(BUILD)/towertime/towertime

view: build
	./$(BUILD)/towerview/towerview

test: build
	$(call require,$(BUILD),tests)
	cd $(BUILD) && ctest --output-on-failure

# ns per move and whole solves (Google Benchmark), then towertime's printed
# seconds against the line-by-line baseline's, alternating runs.
bench: build
	$(call require,$(BUILD),bench)
	./$(BUILD)/bench/tower_bench --benchmark_enable_random_interleaving=true
	bench/compare.sh $(BUILD) 7

# The two programs into $(PREFIX)/bin, their manual pages into $(PREFIX)/share/man/man1.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The tests again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	$(call configure,$(SANITIZE_BUILD)) -DTOWERS_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD)
	$(call require,$(SANITIZE_BUILD),tests)
	cd $(SANITIZE_BUILD) && ctest --output-on-failure

# Windows: both programs cross-compiled with MinGW-w64, tested under Wine.
windows:
	$(call configure,$(WINDOWS_BUILD)) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
	cmake --build $(WINDOWS_BUILD)

# The unit tests under Wine, then the programs on a terminal under Wine
# (driven from this system's own build).
test-windows: windows build
	$(call require,$(WINDOWS_BUILD),tests)
	cd $(WINDOWS_BUILD) && ctest --output-on-failure
	$(call require,$(BUILD),tests)
	TOWERS_WINDOWS_BUILD=$(abspath $(WINDOWS_BUILD)) ./$(BUILD)/tests/wine_terminal_test

# The zip for Windows users: $(WINDOWS_BUILD)/towers-windows-x86_64.zip
dist-windows: windows
	cd $(WINDOWS_BUILD) && cpack

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(WINDOWS_BUILD)
