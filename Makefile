# Front door: `make run`, `make view`, `make test`, `make bench`. Builds with CMake and Ninja into build/.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
WERROR ?= OFF
PREFIX ?= /usr/local
CMAKE_CONFIGURE = cmake -S . -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOWERS_WERROR=$(WERROR)

.PHONY: all build run view test bench install sanitize clean

all: build

build:
	$(CMAKE_CONFIGURE) -B $(BUILD)
	cmake --build $(BUILD)

run: build
	./$(BUILD)/towertime/towertime

view: build
	./$(BUILD)/towerview/towerview

test: build
	ctest --test-dir $(BUILD) --output-on-failure

# ns per move and whole solves (Google Benchmark), then towertime's printed
# seconds against the line-by-line baseline's, alternating runs.
bench: build
	./$(BUILD)/bench/tower_bench --benchmark_enable_random_interleaving=true
	bench/compare.sh $(BUILD) 7

# The two programs into $(PREFIX)/bin, their manual pages into $(PREFIX)/share/man/man1.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The tests again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	$(CMAKE_CONFIGURE) -B $(SANITIZE_BUILD) -DTOWERS_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD)
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
